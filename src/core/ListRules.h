#pragma once

#include "core/ArchiveFile.h"
#include "core/LineSort.h"
#include "core/ListLines.h"
#include "core/RecordLayout.h"
#include "core/TextRules.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QVector>

#include <functional>
#include <stdexcept>
#include <initializer_list>

// Fixed-width text lines of the summary lists and search results.

// The text followed by spaces, cut to exactly `width` characters.
QString fitColumn(QStringView text, int width);

// One piece of a line: a fixed label, or one or more record fields joined
// by single spaces, fitted to a width (-1: the last column, not cut).
struct LinePiece {
    const char *label = nullptr;
    std::initializer_list<const char *> fields = {};
    int width = -1;
};

class LineLayout
{
public:
    LineLayout(const RecordLayout &layout, std::initializer_list<LinePiece> pieces);
    QString build(const Record &record) const;
    // The same from raw record bytes, decoding only the fields it needs.
    QString build(const char *record) const;
    // Appends the line of a record to a list, as its Windows-1252 bytes.
    void appendTo(const char *record, ListLines &lines) const;
    // Asks the processor for the fields of a record the scan reaches next.
    void prefetch(const char *record) const
    {
        for (const Piece &p : m_pieces)
            for (const FieldRef &f : p.fields) {
                __builtin_prefetch(record + f.offset);
                __builtin_prefetch(record + f.offset + f.capacity);
            }
    }
    const RecordLayout &recordLayout() const { return *m_layout; }

private:
    // Writes the line's bytes at `out`, which holds m_bound bytes; returns the end.
    char *write(const char *record, char *out) const;

    struct Piece {
        QByteArray label;
        QVector<FieldRef> fields;
        int width;
    };
    const RecordLayout *m_layout;
    QVector<Piece> m_pieces;
    int m_bound = 0;   // the longest line the pieces can make
};

// A value of a record that a list, count or total needs cannot be read (a
// date or number that does not parse): the record is left out, the scan
// goes on.
class UnreadableValue : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Scans an archive of the line's record layout in position order and
// appends the lines of the records the filter accepts (all when it is
// empty). A record whose filter throws UnreadableValue is left out and
// counted; the count is returned. An archive failure throws ArchiveError,
// leaving the lines found so far in `out`; more than `maxLines` lines throw
// ArchiveTooLarge and leave none.
int scanLines(const QString &path, const LineLayout &line, const std::function<bool(const char *record)> &filter, ListLines &out,
              qint64 maxLines = kMaxListLines);

// The one-line notice of a list that left out `excluded` records, and the
// mark of a total that excludes them; both empty when none was left out.
QString excludedNotice(int excluded);
QString excludedTotalMark(int excluded);

// Hands the memory of the lists let go back to the system at once, rather
// than keeping it for the next list.
void releaseListMemory();

// "Trova" inside a list: returns the line to select, or -1 when none
// matches (the selection stays). `previous` is updated.
int findInList(const QStringList &lines, int selected, const QString &typed, QString &previous);
int findInList(const ListLines &lines, int selected, const QString &typed, QString &previous);

// The search match rule: every criterion in use (not blank once trimmed) is
// a case-insensitive (A to Z) substring of its field, spaces as typed.
class MatchRule
{
public:
    MatchRule(const RecordLayout &layout, const QVector<QPair<const char *, QString>> &criteria);
    int inUse() const { return int(m_criteria.size()); }
    bool matches(const char *record) const;

private:
    struct Criterion {
        FieldRef field;
        QByteArray needle;   // lower-cased Windows-1252 bytes
        bool impossible;     // holds a character no field can hold
    };
    QVector<Criterion> m_criteria;
};

