#pragma once

#include "core/ListLines.h"
#include "core/RecordLayout.h"

#include <QByteArray>
#include <QString>
#include <QVector>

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
    // The lines' beginning of fixed width: its labels, and blanks where its fields go.
    QByteArray m_blank;
    qsizetype m_fixedPieces = 0;
    // The fields of that beginning in their order: a field that starts its
    // column goes at `start`, one after it follows a blank past the one
    // before; none runs past `end`.
    struct Slot {
        FieldRef field;
        int start;
        int end;
        bool follows;
    };
    QVector<Slot> m_slots;
};
