#pragma once

#include "core/SheetRead.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <stdexcept>

class RecordLayout;

// Rows of a spreadsheet checked one by one and made into the records a
// card would have saved: nothing is cut, guessed or turned into 0 in
// silence; a row that cannot be stored whole is refused with its reason.
namespace Import {

// What a field does with a value, as its card does on leaving it.
enum class Kind {
    Text,          // trimmed
    Upper,         // trimmed, a to z upper-cased
    Plate,         // upper-cased; the characters the plate keys refuse are refused
    Date,          // any date a spreadsheet writes, stored as dd/mm/yyyy
    Number,        // a number read the Italian way, stored as written
    Amount2,       // a number read the Italian way, stored with two decimals
    Digits,        // blanks dropped, digits only
    VatDigits,     // the same, an "IT" in front dropped
    Tick,          // Sì or No
};

struct Field {
    const char *field;            // the record's field
    const char *caption;          // the column title of the template
    Kind kind = Kind::Text;
    bool required = false;
    QStringList otherTitles = {}; // further titles a column may carry
    // A check that flags a value without refusing it: what is wrong, or
    // empty.
    QString (*flag)(const QString &value) = nullptr;
};

struct Target {
    const RecordLayout *layout;
    QVector<Field> fields;
    // The field that names a record once (a plate, a tax code): a value
    // already in the archive or twice in the file is a duplicate. Null: a
    // row equal in every field to a record is one.
    const char *uniqueField = nullptr;
};

// A column title reduced to what matching looks at: lower case, no
// accents, letters and digits separated by single blanks.
QString titleKey(QStringView title);
// For each column of `titles`, the index of the field it fills, or -1;
// a field is taken by its first column only.
QVector<int> matchColumns(const Target &target, const QStringList &titles);

// The key a record is found again by, for duplicates.
QString recordKey(const Target &target, const QByteArray &record);
// The keys of the records of an archive (a missing archive has none).
// Throws ArchiveError.
QSet<QString> archiveKeys(const Target &target, const QString &path);

struct Row {
    int line = 0;             // the row's number in the sheet, from 1
    QStringList values;       // one per field, as it will be stored
    QByteArray record;        // empty when refused
    QString refusal;          // why it is refused, empty when accepted
    QString warning;          // flagged values, kept
    QString duplicate;        // why it is a duplicate, empty when not
};

struct Checked {
    QVector<Row> rows;        // the sheet's rows after the titles, empty ones left out
    int refused = 0;
    int duplicates = 0;
    int warned = 0;
    int accepted(bool withDuplicates) const;
};

// Checks every row of `table` after its first (the titles), `columns` as
// matchColumns gives them. `progress(done, total)` may stop the work by
// returning false (the rows so far are returned).
Checked check(const Target &target, const SheetRead::Table &table, const QVector<int> &columns,
              const QSet<QString> &existing, const std::function<bool(qint64, qint64)> &progress = {});

// Marks again which accepted rows are duplicates, against the keys of the
// archive as it is now and of the rows before them.
void markDuplicates(const Target &target, Checked &checked, const QSet<QString> &existing);

// The value of one cell as field `field` will store it; `refusal` gets why
// it cannot be stored, empty when it can.
QString convert(const Target &target, const Field &field, const QString &cell, QString *refusal);

// The records to append: the accepted rows, duplicates only when asked.
QByteArray records(const Checked &checked, bool withDuplicates, int *count = nullptr);

// The records were appended but the archive could not be closed after.
class WrittenButNotClosed : public std::runtime_error
{
public:
    explicit WrittenButNotClosed(qint64 first) : std::runtime_error("archive not closed after the import"), first(first) {}
    qint64 first;
};

// Appends `records` to the archive at `path` in one write under its lock;
// if the write fails the archive is put back to its length before. Returns
// the position of the first. Throws ArchiveError, or WrittenButNotClosed.
qint64 append(const QString &path, int recordSize, const QByteArray &records);

} // namespace Import
