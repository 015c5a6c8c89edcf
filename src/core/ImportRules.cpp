/*
 * Turns spreadsheet rows into the fixed-size records of an archive. matchColumns maps column
 * titles to fields, and check runs each row's cells through convert into one reused Record while
 * it collects refusals and warnings. markDuplicates then compares each accepted record's key with
 * the archive's keys from archiveKeys and with the earlier rows. records gathers the bytes to
 * write and append writes them. A refused row keeps its values for display but has no record
 * bytes. markDuplicates may run again on its own against fresh archive keys without converting the
 * rows again.
 */
#include "core/ImportRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/Dates.h"
#include "core/Decimals.h"
#include "core/RecordLayout.h"
#include "core/TextRules.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace Import {

namespace {

// Wraps a value in the quotation marks the messages use.
QString quoted(const QString &text)
{
    return QStringLiteral("\u00ab") + text + QStringLiteral("\u00bb");
}

// "1.234,50", "1234,5", "€ 12", "12.5" as the forms write numbers
// ("1234,50"); empty when it is not a number.
QString italianNumber(QStringView text)
{
    // Blanks and euro signs are removed wherever they stand, and a leading plus sign is dropped,
    // so "+ 12" becomes "12". The text returned is the cleaned text, not the cell.
    QString t;
    for (QChar c : text)
        if (!c.isSpace() && c != QChar(0x20AC))
            t += c;
    if (t.endsWith(QLatin1String("EUR"), Qt::CaseInsensitive))
        t.chop(3);
    if (t.startsWith(QLatin1String("EUR"), Qt::CaseInsensitive))
        t.remove(0, 3);
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    // The grouped pattern is tried first. "1.234" is read as 1234, and "1.23", "0.5" and "1.2345"
    // fail it and become "1,23", "0,5" and "1,2345". A trailing comma is then dropped, so "12,"
    // gives "12".
    static const QRegularExpression grouped(QStringLiteral("^-?[1-9]\\d{0,2}(\\.\\d{3})+(,\\d*)?$"));
    static const QRegularExpression point(QStringLiteral("^-?\\d*\\.\\d+$"));
    if (grouped.match(t).hasMatch())
        t.remove(QLatin1Char('.'));
    else if (point.match(t).hasMatch())
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    double value = 0;
    return FormRules::parseDecimal(t, &value) && !t.isEmpty() ? t : QString();
}

QDate readDate(QStringView text)
{
    // ISO form first, with any time part after a T or a blank ignored. Parts out of range give an
    // invalid QDate, which convert refuses.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ].*)?$"));
    // Day comes first, and the separators /, . and - may be mixed. "5.3-24" is 5 March 2024, while
    // "5/3/70" falls in 1970.
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})$"));
    static const QRegularExpression serial(QStringLiteral("^\\d{1,7}(?:[.,]\\d+)?$"));
    const QString t = text.toString();
    if (const QRegularExpressionMatch m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const QRegularExpressionMatch m = dmy.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        // Two digits: up to 69 this century, from 70 the last one.
        if (m.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
        return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    // A spreadsheet's serial day, taken only between 1950 and 2099: a year
    // or a count typed in a date column is not guessed into a date.
    if (serial.match(t).hasMatch()) {
        // A comma in a serial is taken as its decimal separator. An invalid date has year 0, so it
        // also falls outside the range.
        const QDate date = SheetRead::serialDate(QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        return date.year() >= 1950 && date.year() <= 2099 ? date : QDate();
    }
    return {};
}

// The key has already been through titleKey, so it is lower case and has no accents: "Sì" arrives
// as "si" and " X " as "x". An empty cell counts as No. Anything outside both lists sets *ok to
// false.
bool isTicked(const QString &key, bool *ok)
{
    static const QStringList yes = {QStringLiteral("si"), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("vero"),
                                    QStringLiteral("true"), QStringLiteral("s")};
    static const QStringList no = {QString(), QStringLiteral("no"), QStringLiteral("0"), QStringLiteral("falso"),
                                   QStringLiteral("false"), QStringLiteral("n")};
    *ok = yes.contains(key) || no.contains(key);
    return yes.contains(key);
}

QString withoutBlanks(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// Matches by the characters of the name, not by pointer. Gives -1 when the name is not among the
// target's fields.
int fieldIndex(const Target &target, const char *name)
{
    for (int i = 0; i < target.fields.size(); ++i)
        if (qstrcmp(target.fields[i].field, name) == 0)
            return i;
    return -1;
}

// The key ignores blanks and the case of a to z, so "ab 123 cd" and "AB123CD" are the same key.
QString uniqueKey(const QString &value)
{
    return FormRules::upperAZ(withoutBlanks(value));
}

} // namespace

// NFKD splits an accented letter into its base letter and marks, and the marks are dropped. Each
// run of other characters becomes one blank between words, with none at either end. "  Partita-IVA
// " becomes "partita iva" and "Città" becomes "citta".
QString titleKey(QStringView title)
{
    const QString decomposed = title.toString().normalized(QString::NormalizationForm_KD).toLower();
    QString out;
    bool blank = false;
    for (QChar c : decomposed) {
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber()) {
            if (blank && !out.isEmpty())
                out += QLatin1Char(' ');
            out += c;
            blank = false;
        } else {
            blank = true;
        }
    }
    return out;
}

QVector<int> matchColumns(const Target &target, const QStringList &titles)
{
    QHash<QString, int> known;
    // A field is known by its other titles, its caption, and its field name from the fourth
    // character on. The first field to claim a key keeps it, so when two fields share a title, the
    // earlier field wins.
    for (int f = 0; f < target.fields.size(); ++f) {
        const Field &field = target.fields[f];
        QStringList names = field.otherTitles;
        names << QLatin1String(field.caption) << QLatin1String(field.field).mid(3);
        for (const QString &n : names)
            if (!known.contains(titleKey(n)))
                known.insert(titleKey(n), f);
    }
    QVector<int> columns;
    QSet<int> taken;
    // A column whose field is already taken gets -1. Of two columns both titled for one field,
    // only the leftmost fills it.
    for (const QString &t : titles) {
        const int f = known.value(titleKey(t), -1);
        columns << (f >= 0 && !taken.contains(f) ? f : -1);
        if (f >= 0)
            taken.insert(f);
    }
    return columns;
}

// Every case either returns early, with the refusal set and the value as far as it was converted,
// or falls through to the required check and the capacity check.
QString convert(const Target &target, const Field &field, const QString &cell, QString *refusal)
{
    refusal->clear();
    const auto caption = [&field] { return quoted(QString::fromUtf8(field.caption)); };
    // Every kind starts from the trimmed cell. A cell of blanks is therefore empty, and the
    // required check below catches it.
    QString value = FormRules::trimmed(cell);
    switch (field.kind) {
    case Kind::Text:
        break;
    case Kind::Upper:
        value = FormRules::upperAZ(value);
        break;
    case Kind::Plate:
        value = FormRules::upperAZ(value);
        // The check runs on the upper-cased value. The first refused character ends it, and the
        // message shows the whole value.
        for (QChar c : value)
            if (FormRules::isPlateRefused(c)) {
                *refusal = caption() + QStringLiteral(" contiene un carattere che una targa non pu\u00f2 avere: ") + quoted(value) + QLatin1Char('.');
                return value;
            }
        break;
    case Kind::Date:
        // An empty date stays empty, so only the required check can refuse it. A valid date is
        // rewritten, so "2024-3-5" becomes "05/03/2024".
        if (!value.isEmpty()) {
            const QDate date = readDate(value);
            if (!date.isValid()) {
                *refusal = caption() + QStringLiteral(" non \u00e8 una data valida: ") + quoted(value) + QLatin1Char('.');
                return value;
            }
            value = FormRules::formatDate(date);
        }
        break;
    case Kind::Number:
    case Kind::Amount2:
        if (!value.isEmpty()) {
            const QString number = italianNumber(value);
            if (number.isEmpty()) {
                *refusal = caption() + QStringLiteral(" non \u00e8 un numero: ") + quoted(value) + QLatin1Char('.');
                return value;
            }
            // For Number the trimmed cell is stored as it is, and italianNumber serves only to
            // accept it. For Amount2 the cleaned number is stored with two decimals, so "€
            // 1.234,5" becomes "1234,50".
            if (field.kind == Kind::Amount2)
                value = FormRules::normaliseAmount(number, 2);
        }
        break;
    case Kind::Digits:
    case Kind::VatDigits: {
        // Blanks anywhere are dropped, so "12 345" becomes "12345", and for VatDigits "it 0123"
        // becomes "0123". An empty cell passes all_of and stays empty.
        QString digits = withoutBlanks(value);
        if (field.kind == Kind::VatDigits && digits.startsWith(QLatin1String("IT"), Qt::CaseInsensitive))
            digits.remove(0, 2);
        if (!std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
            *refusal = caption() + QStringLiteral(" pu\u00f2 contenere solo cifre: ") + quoted(value) + QLatin1Char('.');
            return value;
        }
        value = digits;
        break;
    }
    case Kind::Tick: {
        bool ok = false;
        // Only the two stored forms come out: tickedText() or "No".
        const bool ticked = isTicked(titleKey(value), &ok);
        if (!ok) {
            *refusal = caption() + QStringLiteral(" deve essere S\u00ec o No: ") + quoted(value) + QLatin1Char('.');
            return value;
        }
        value = ticked ? tickedText() : QStringLiteral("No");
        break;
    }
    }
    if (field.required && value.isEmpty()) {
        *refusal = caption() + QStringLiteral(" \u00e8 obbligatorio e manca.");
        return value;
    }
    // What the code page holds is what will be stored, and what is shown.
    const QByteArray bytes = Cp1252::encode(value);
    // The capacity counts code-page bytes, so the count in the message is in bytes. Decoding the
    // bytes back gives the text as the archive will hold it.
    const int capacity = target.layout->field(field.field).capacity;
    if (bytes.size() > capacity) {
        *refusal = caption() + QStringLiteral(" ha ") + QString::number(bytes.size()) + QStringLiteral(" caratteri, il campo ne contiene al massimo ")
                   + QString::number(capacity) + QLatin1Char('.');
        return value;
    }
    return Cp1252::decode(bytes);
}

// Without a unique field the whole record, read as Latin-1, is the key, so only rows equal in
// every byte collide. An empty key is skipped both here and in markDuplicates, so an empty unique
// field never makes a duplicate.
QString recordKey(const Target &target, const QByteArray &record)
{
    if (!target.uniqueField)
        return QString::fromLatin1(record);
    return uniqueKey(target.layout->field(target.uniqueField).string(record.constData()));
}

QSet<QString> archiveKeys(const Target &target, const QString &path)
{
    QSet<QString> keys;
    // A missing archive gives an empty set without being opened.
    if (!QFileInfo::exists(path))
        return keys;
    ArchiveFile file;
    file.openForReading(path, target.layout->size());
    const int size = target.layout->size();
    QByteArray buffer;
    for (;;) {
        const QByteArrayView block = file.readNextRecords(buffer);
        if (block.isEmpty())
            break;
        // Only whole records are taken from each block. Bytes after the last whole record of a
        // block are ignored.
        for (qsizetype at = 0; at + size <= block.size(); at += size) {
            const QString key = recordKey(target, QByteArray(block.data() + at, size));
            if (!key.isEmpty())
                keys.insert(key);
        }
    }
    file.close();
    return keys;
}

// duplicates counts only rows that have a record, because markDuplicates skips refused ones. So no
// row is subtracted twice.
int Checked::accepted(bool withDuplicates) const
{
    return int(rows.size()) - refused - (withDuplicates ? 0 : duplicates);
}

Checked check(const Target &target, const SheetRead::Table &table, const QVector<int> &columns, const QSet<QString> &existing,
              const std::function<bool(qint64, qint64)> &progress)
{
    // The layout index of each field is looked up once here, not once per row.
    Checked out;
    QVector<int> indexes;
    for (const Field &field : target.fields)
        indexes << target.layout->indexOf(QLatin1String(field.field));
    Record record(*target.layout);
    // The blank bytes are captured once and restored before each row, so a refused field never
    // keeps the previous row's value.
    const QByteArray blank = record.bytes();
    // The total leaves out the title row, and is never negative when the table is empty.
    const qint64 total = qMax<qint64>(0, table.rows.size() - 1);
    for (qsizetype r = 1; r < table.rows.size(); ++r) {
        // Progress is reported every 256 rows. When it returns false the loop stops, and
        // duplicates are still marked for the rows read so far.
        if (progress && (r & 255) == 0 && !progress(r - 1, total))
            break;
        const QStringList &cells = table.rows[r];
        // A row with every cell blank after trimming is left out. Later rows still carry their
        // sheet number.
        if (std::all_of(cells.cbegin(), cells.cend(), [](const QString &c) { return FormRules::trimmed(c).isEmpty(); }))
            continue;
        Row row;
        row.line = int(r) + 1;
        QStringList given(target.fields.size());
        // Unmatched columns and cells past the matched ones are ignored. A field with no column
        // converts an empty cell, so a Tick field becomes "No".
        for (int c = 0; c < columns.size() && c < cells.size(); ++c)
            if (columns[c] >= 0)
                given[columns[c]] = cells[c];
        QStringList refusals, warnings;
        record.setBytes(blank);
        for (int f = 0; f < target.fields.size(); ++f) {
            const Field &field = target.fields[f];
            QString why;
            // Every field is converted even after a refusal, so the row reports all of its reasons
            // at once.
            const QString value = convert(target, field, given[f], &why);
            row.values << value;
            if (!why.isEmpty())
                refusals << why;
            else
                record.setText(indexes[f], value);
            // The flag sees only values that converted and are not empty. A warning never refuses
            // the row.
            if (why.isEmpty() && field.flag && !value.isEmpty()) {
                const QString wrong = field.flag(value);
                if (!wrong.isEmpty())
                    warnings << wrong;
            }
        }
        row.refusal = refusals.join(QLatin1Char(' '));
        row.warning = warnings.join(QLatin1Char(' '));
        if (!row.warning.isEmpty())
            ++out.warned;
        if (row.refusal.isEmpty())
            row.record = record.bytes();
        else
            ++out.refused;
        out.rows << row;
    }
    markDuplicates(target, out, existing);
    return out;
}

void markDuplicates(const Target &target, Checked &checked, const QSet<QString> &existing)
{
    // The message names the unique field's caption, or uses a generic subject when there is no
    // unique field.
    const int unique = target.uniqueField ? fieldIndex(target, target.uniqueField) : -1;
    const QString what = unique >= 0 ? quoted(QString::fromUtf8(target.fields[unique].caption)) + QLatin1Char(' ')
                                     : QStringLiteral("La stessa scheda ");
    QHash<QString, int> seen;   // key, line
    // The counts restart because this may be called again after the archive has changed.
    checked.duplicates = 0;
    for (Row &row : checked.rows) {
        row.duplicate.clear();
        if (row.record.isEmpty())
            continue;
        const QString key = recordKey(target, row.record);
        if (key.isEmpty())
            continue;
        if (existing.contains(key))
            row.duplicate = what + QStringLiteral("\u00e8 gi\u00e0 in archivio.");
        else if (const auto at = seen.constFind(key); at != seen.cend())
            row.duplicate = what + QStringLiteral("\u00e8 gi\u00e0 alla riga ") + QString::number(at.value()) + QLatin1Char('.');
        else
            seen.insert(key, row.line);
        if (!row.duplicate.isEmpty())
            ++checked.duplicates;
    }
}

// Concatenates the records in row order. The count is written only when a pointer is given.
QByteArray records(const Checked &checked, bool withDuplicates, int *count)
{
    QByteArray out;
    int n = 0;
    for (const Row &row : checked.rows)
        if (!row.record.isEmpty() && (withDuplicates || row.duplicate.isEmpty())) {
            out += row.record;
            ++n;
        }
    if (count)
        *count = n;
    return out;
}

qint64 append(const QString &path, int recordSize, const QByteArray &records)
{
    ArchiveFile file;
    file.openOrCreate(path, recordSize);
    const qint64 first = file.appendAll(records);
    // Only a failure to close becomes WrittenButNotClosed. It carries the first record's position,
    // so the caller knows the records are in.
    try {
        file.close();
    } catch (const ArchiveError &) {
        // The records went down whole; only the closing failed.
        throw WrittenButNotClosed(first);
    }
    return first;
}

} // namespace Import
