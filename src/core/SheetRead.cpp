/*
 * Turns the bytes of a spreadsheet file into a Book of named tables of text rows, choosing XLSX,
 * ODS, an HTML table or CSV from the content's first bytes. Zip archives are opened in memory with
 * libzip and their XML parts read with QXmlStreamReader. Every reader passes cells through shared
 * limits: a per-book cell budget, a per-cell length, and row, column, sheet and part-size caps, so
 * a small crafted file cannot exhaust memory. Damage or excess throws SheetError with a message
 * for the user. Numbers get a decimal comma, dates the forms' date format, and booleans VERO or
 * FALSO.
 */
#include "core/SheetRead.h"

#include "core/CountedString.h"
#include "core/Dates.h"
#include "core/Decimals.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace SheetRead {

namespace {

// Every failure leaves through this one throw; being noreturn, it can stand where a return value
// would be needed.
[[noreturn]] void fail(const char *why)
{
    throw SheetError(why);
}

const char *const kDamaged = "il file \u00e8 danneggiato o non \u00e8 un foglio di calcolo leggibile";
const char *const kTooLarge = "il file \u00e8 troppo grande per essere importato";

// The cells a book may make, empty ones before a filled one included, and
// the characters a cell may hold (a spreadsheet's own limit): a small file
// that repeats or expands its content cannot take the machine's memory.
constexpr qint64 kMaxCells = 16LL << 20;
constexpr qsizetype kMaxCellChars = 32767;
// XLSX and ODS throw when a book's sheets would pass this count.
constexpr int kMaxSheets = 256;

// Counts the cells of one book against kMaxCells.
class CellBudget
{
public:
    // Adds n and throws once the running total passes kMaxCells. The count belongs to one book and
    // never shrinks, so every sheet of the book draws on the same total.
    void take(qint64 n)
    {
        m_cells += n;
        if (m_cells > kMaxCells)
            fail(kTooLarge);
    }

private:
    qint64 m_cells = 0;
};

void checkCellText(const QString &text)
{
    if (text.size() > kMaxCellChars)
        fail(kTooLarge);
}

// The rows of a sheet as they are read: cells placed by their column,
// empty ones at the end of a row and empty rows at the end dropped.
class Rows
{
public:
    explicit Rows(CellBudget &budget) : m_budget(budget) {}
    // An index at kMaxRows or beyond throws. The index may jump ahead; the rows skipped stay
    // empty.
    void newRow(int index)
    {
        if (index >= kMaxRows)
            fail(kTooLarge);
        m_row = index;
    }
    void put(int column, const QString &text)
    {
        // An empty text allocates nothing, which is how trailing empty cells and rows are left
        // out: rows and columns grow only up to the last filled cell. Columns from kMaxColumns on
        // are quietly dropped.
        if (text.isEmpty() || column >= kMaxColumns)
            return;
        if (m_rows.size() <= m_row)
            m_rows.resize(m_row + 1);
        QStringList &row = m_rows[m_row];
        if (row.size() <= column) {
            // The budget pays for every cell the row grows by, gaps included. For example, a first
            // cell in column 5 of an empty row takes 6.
            m_budget.take(column + 1 - row.size());
            row.resize(column + 1);
        }
        row[column] = text;
    }
    int row() const { return m_row; }
    // Moves the rows out, leaving this object empty.
    QVector<QStringList> take() { return std::move(m_rows); }

private:
    CellBudget &m_budget;
    QVector<QStringList> m_rows;
    int m_row = 0;
};

// ---- zip parts ----

class Zip
{
public:
    explicit Zip(const QByteArray &bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        // The buffer is wrapped without a copy (freep 0), so the bytes must outlive the Zip. An
        // opened archive owns its source, so the source is freed here only when opening failed.
        zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (source && !m_zip)
            zip_source_free(source);
        zip_error_fini(&error);
        if (!m_zip)
            fail(kDamaged);
    }
    ~Zip()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    bool has(const char *name) const { return zip_name_locate(m_zip, name, 0) >= 0; }
    // The unpacked part, read to its end whatever its directory says its
    // size is; empty when there is no such part.
    QByteArray part(const QString &name) const
    {
        const QByteArray n = name.toUtf8();
        zip_int64_t index = zip_name_locate(m_zip, n.constData(), 0);
        // An exact match on the name is tried first, then one that ignores case.
        if (index < 0)
            index = zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return {};
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            fail(kDamaged);
        // Closes the part on every way out, throws included.
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, zip_fclose);
        QByteArray out;
        char chunk[64 * 1024];
        for (;;) {
            const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
            if (got < 0)
                fail(kDamaged);
            if (got == 0)
                break;
            // The limit counts bytes actually unpacked, so a part whose directory understates its
            // size still stops at kMaxPartBytes.
            if (out.size() + got > kMaxPartBytes)
                fail(kTooLarge);
            out.append(chunk, qsizetype(got));
        }
        return out;
    }

private:
    zip_t *m_zip = nullptr;
};

bool isName(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.name() == name;
}

void checkXml(const QXmlStreamReader &xml)
{
    // A document that ends too early still counts, and what was parsed so far stands; any other
    // XML error throws.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        fail(kDamaged);
}

// "B12" to column 1; -1 when there is no column in it.
int columnOf(QStringView ref)
{
    // Letters fold in base 26 with A as 1: "AB" gives 1*26+2 = 28, which is column 27. A fourth
    // letter returns kMaxColumns, a column that put() drops.
    qint64 column = 0;
    int letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        column = column * 26 + (u - 'A' + 1);
        if (++letters > 3)
            return kMaxColumns;
    }
    return letters == 0 ? -1 : int(column - 1);
}

int rowOf(QStringView ref)
{
    // Skips the letters and reads the rest as the row number: "B12" gives 11. No digits, trailing
    // characters after them, or a 0 give -1, and the caller then uses the next row.
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    return ok && row >= 1 ? row - 1 : -1;
}

// The text of an element with runs of text in it (a shared string, an
// inline string), leaving out phonetic hints.
QString runsText(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    // Phonetic runs can nest, so a depth count rather than a flag keeps their text out.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (isName(xml, QLatin1StringView("rPh")))
                ++phonetic;
            else if (isName(xml, QLatin1StringView("t")) && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (isName(xml, QLatin1StringView("rPh")))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    checkXml(xml);
    checkCellText(text);
    return text;
}

// Number formats that show a date: the built-in ones and any code with a
// day, month or year in it outside quotes and brackets.
bool isDateFormat(int id, const QString &code)
{
    // A built-in id may have no numFmt entry, so the id alone decides for these.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    bool quoted = false;
    int bracket = 0;
    // Quoted literals and bracketed parts are skipped: "[Red]0.00" is not a date, "dd/mm" is. A
    // time-only code such as "h:mm" is not taken as a date either.
    for (QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            ++bracket;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = qMax(0, bracket - 1);
        else if (!quoted && bracket == 0 && QStringLiteral("dDyY").contains(c))
            return true;
    }
    return false;
}

// Which cell styles show dates, by their index.
QVector<bool> dateStyles(const QByteArray &styles)
{
    // The lookup relies on numFmt elements coming before cellXfs, as the styles schema orders
    // them. An id with no code gets an empty code and is judged by its id alone.
    QHash<int, QString> codes;
    QVector<bool> dated;
    QXmlStreamReader xml(styles);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (isName(xml, QLatin1StringView("numFmt")))
                codes.insert(xml.attributes().value(QLatin1StringView("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1StringView("formatCode")).toString());
            else if (isName(xml, QLatin1StringView("cellXfs")))
                inCellXfs = true;
            else if (inCellXfs && isName(xml, QLatin1StringView("xf"))) {
                const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                // The position in the vector is the xf's index, which is what a cell's s attribute
                // refers to.
                dated.append(isDateFormat(id, codes.value(id)));
                if (dated.size() > 65536)
                    fail(kTooLarge);
            }
        } else if (xml.isEndElement() && isName(xml, QLatin1StringView("cellXfs"))) {
            inCellXfs = false;
        }
    }
    checkXml(xml);
    return dated;
}

QString dateText(QStringView stored, bool from1904)
{
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    // Text that is not a valid serial, such as one below 1, 60, or one too large, is shown as a
    // number instead.
    const QDate date = ok ? serialDate(serial, from1904) : QDate();
    return date.isValid() ? FormRules::formatDate(date) : numberText(stored);
}

// "xl/worksheets/sheet1.xml" from a relationship's target, relative to xl/.
QString partPath(QString target)
{
    // An absolute target is taken from the zip root, and a relative one is resolved against xl/. A
    // '..' pops one segment but never goes above the root: "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and "../x.xml" gives "x.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = QStringLiteral("xl").split(QLatin1Char('/'));
    for (const QString &p : target.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            !parts.isEmpty() ? parts.removeLast() : void();
        else if (!p.isEmpty() && p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

void readXlsxSheet(const QByteArray &part, const QStringList &shared, const QVector<bool> &dated, bool from1904, Table &table,
                   CellBudget &budget)
{
    Rows rows(budget);
    QXmlStreamReader xml(part);
    // A row or cell without an r attribute takes the place after the previous one.
    int nextRow = 0, nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (isName(xml, QLatin1StringView("row"))) {
            const int r = rowOf(xml.attributes().value(QLatin1StringView("r")));
            rows.newRow(r >= 0 ? r : nextRow);
            nextRow = rows.row() + 1;
            nextColumn = 0;
        } else if (isName(xml, QLatin1StringView("c"))) {
            const QXmlStreamAttributes a = xml.attributes();
            const int c = columnOf(a.value(QLatin1StringView("r")));
            const int column = c >= 0 ? c : nextColumn;
            nextColumn = column + 1;
            const QString type = a.value(QLatin1StringView("t")).toString();
            // A missing s reads as 0, the first xf.
            const int style = a.value(QLatin1StringView("s")).toInt();
            QString value;
            bool inlineText = false;
            // Reads the cell's children up to its end tag. Only v and is are used, so for a
            // formula cell the cached value in v is what is shown.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && isName(xml, QLatin1StringView("v")))
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml.isStartElement() && isName(xml, QLatin1StringView("is"))) {
                    value = runsText(xml);
                    inlineText = true;
                } else if (xml.isEndElement() && isName(xml, QLatin1StringView("c")))
                    break;
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                // A shared-string index that is missing or out of range means the file is damaged.
                if (!ok || i < 0 || i >= shared.size())
                    fail(kDamaged);
                text = shared.at(i);
            } else if (type == QLatin1String("inlineStr") || inlineText || type == QLatin1String("str")) {
                text = value;
            } else if (type == QLatin1String("b")) {
                // Anything other than "1" reads as false.
                text = value.trimmed() == QLatin1String("1") ? QStringLiteral("VERO") : QStringLiteral("FALSO");
            } else if (type == QLatin1String("e")) {
                text = value;
            } else if (!value.isEmpty()) {
                // A number in a date style becomes a date; a style index outside the table counts
                // as not a date.
                text = style >= 0 && style < dated.size() && dated.at(style) ? dateText(value, from1904) : numberText(value);
            }
            rows.put(column, text);
        }
    }
    checkXml(xml);
    table.rows = rows.take();
}

// ---- ODS ----

// The text of a cell's paragraphs, spaces, tabs and line breaks included.
QString odsCellText(QXmlStreamReader &xml)
{
    QString text;
    int paragraphs = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (isName(xml, QLatin1StringView("p")) || isName(xml, QLatin1StringView("h"))) {
                // Paragraphs after the first are joined with a line break.
                if (paragraphs++ > 0)
                    text += QLatin1Char('\n');
            } else if (isName(xml, QLatin1StringView("s"))) {
                // text:s stands for a run of spaces. The count is clamped to 1..1000 and the
                // length checked at once, so repeated runs cannot grow the text unchecked.
                const int n = qBound(1, xml.attributes().value(QLatin1StringView("text:c")).toInt(), 1000);
                text += QString(n, QLatin1Char(' '));
                checkCellText(text);
            } else if (isName(xml, QLatin1StringView("tab"))) {
                text += QLatin1Char('\t');
            } else if (isName(xml, QLatin1StringView("line-break"))) {
                text += QLatin1Char('\n');
            } else if (isName(xml, QLatin1StringView("annotation"))) {
                // Annotations are skipped, so their text never reaches the cell.
                xml.skipCurrentElement();
            }
        } else if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isEndElement()
                   && (isName(xml, QLatin1StringView("table-cell")) || isName(xml, QLatin1StringView("covered-table-cell")))) {
            break;
        }
    }
    checkCellText(text);
    return text;
}

QString odsValue(const QXmlStreamAttributes &a, QXmlStreamReader &xml)
{
    const QStringView type = a.value(QLatin1StringView("office:value-type"));
    // The shown text is always read first, so the reader ends past the cell's end tag even when a
    // typed value replaces that text.
    const QString shown = odsCellText(xml);
    if (type == QLatin1String("float") || type == QLatin1String("currency") || type == QLatin1String("percentage"))
        return numberText(a.value(QLatin1StringView("office:value")));
    if (type == QLatin1String("date")) {
        // Only the first ten characters, the YYYY-MM-DD part of a date-time, are parsed.
        const QDate date = QDate::fromString(a.value(QLatin1StringView("office:date-value")).left(10).toString(), Qt::ISODate);
        return date.isValid() ? FormRules::formatDate(date) : shown;
    }
    if (type == QLatin1String("boolean"))
        return a.value(QLatin1StringView("office:boolean-value")) == QLatin1String("true") ? QStringLiteral("VERO") : QStringLiteral("FALSO");
    return shown;
}

void readOdsTable(QXmlStreamReader &xml, Table &table, CellBudget &budget)
{
    Rows rows(budget);
    int row = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && isName(xml, QLatin1StringView("table")))
            break;
        if (!xml.isStartElement() || !isName(xml, QLatin1StringView("table-row")))
            continue;
        const int repeatRows = qMax(1, xml.attributes().value(QLatin1StringView("table:number-rows-repeated")).toInt());
        // A row's cells, repeated cells once with their count.
        struct Cell {
            QString text;
            int repeat;
        };
        QVector<Cell> cells;
        qint64 width = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && isName(xml, QLatin1StringView("table-row")))
                break;
            if (!xml.isStartElement())
                continue;
            const bool covered = isName(xml, QLatin1StringView("covered-table-cell"));
            if (!covered && !isName(xml, QLatin1StringView("table-cell")))
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            const int repeat = qMax(1, a.value(QLatin1StringView("table:number-columns-repeated")).toInt());
            QString text = odsValue(a, xml);
            // A covered cell still takes up its width but holds no text.
            if (covered)
                text.clear();
            // Once the row reaches kMaxColumns, further cells are not stored, but their repeats
            // still count in width, so a huge repeat count takes no memory.
            if (width < kMaxColumns)
                cells.append({text, repeat});
            width += repeat;
        }
        // An all-empty row, however often repeated, only moves the row index forward, capped at
        // kMaxRows. A filled row after that cap throws in newRow.
        const bool blank = std::all_of(cells.cbegin(), cells.cend(), [](const Cell &c) { return c.text.isEmpty(); });
        if (!blank) {
            // A filled row repeated stands for each of its copies.
            for (int r = 0; r < repeatRows && row < kMaxRows; ++r, ++row) {
                rows.newRow(row);
                int column = 0;
                for (const Cell &c : cells) {
                    for (int k = 0; k < c.repeat && column < kMaxColumns; ++k, ++column)
                        rows.put(column, c.text);
                    if (column >= kMaxColumns)
                        break;
                }
            }
            // Once writing filled rows has brought the index to kMaxRows, the table is taken as
            // too large.
            if (row >= kMaxRows && repeatRows > 0)
                fail(kTooLarge);
        } else {
            // The sum is done in 64 bits, so a huge repeat count cannot overflow the int.
            row = int(qMin<qint64>(qint64(row) + repeatRows, kMaxRows));
        }
    }
    checkXml(xml);
    table.rows = rows.take();
}

// ---- CSV ----

QString decodeText(const QByteArray &bytes, QString *encoding)
{
    // Excel's "Unicode text" is UTF-16 with its byte order mark.
    for (const auto &[mark, kind] : {std::pair{QByteArrayView("\xFF\xFE"), QStringDecoder::Utf16LE},
                                     std::pair{QByteArrayView("\xFE\xFF"), QStringDecoder::Utf16BE}})
        if (bytes.startsWith(mark)) {
            *encoding = QStringLiteral("UTF-16");
            // Only a byte order mark selects UTF-16, and the mark itself is dropped. The encoding
            // found goes back to the Book through *encoding.
            QStringDecoder utf16(kind);
            QString text = utf16.decode(QByteArrayView(bytes).sliced(2));
            // A surrogate without its pair stands for no character.
            for (qsizetype i = 0; i < text.size(); ++i) {
                // A valid pair is stepped over, while a lone high or low surrogate becomes U+FFFD;
                // a text cut right after a high surrogate therefore ends in U+FFFD.
                if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    ++i;
                else if (text[i].isSurrogate())
                    text[i] = QChar::ReplacementCharacter;
            }
            return text;
        }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = QStringLiteral("UTF-8");
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    }
    // The whole buffer is decoded at once, so any invalid sequence sets hasError, and the bytes
    // are then read as Windows-1252 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        *encoding = QStringLiteral("UTF-8");
        return text;
    }
    *encoding = QStringLiteral("Windows-1252");
    return Cp1252::decode(bytes);
}

// ---- the program's .xls (an HTML table) ----

QString entityText(QStringView name)
{
    // Only these named entities and numeric ones are known. Any other name gives an empty text,
    // and the caller keeps the & as written.
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("euro"), QString(QChar(0x20AC))},
    };
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        // Zero, values past U+10FFFF and numbers that do not parse give an empty text, so the
        // entity stays literal; "#x41" and "#65" both give A.
        if (!ok || code == 0 || code > 0x10FFFF)
            return {};
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    }
    return named.value(name.toString());
}

QString htmlCellText(QStringView html)
{
    QString out;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            // A tag runs to the next >. Only tags starting with br give a line break and every
            // other tag is dropped; an unclosed < ends the cell text there.
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            if (end < 0)
                break;
            const QStringView tag = html.mid(i + 1, end - i - 1).trimmed();
            if (tag.startsWith(QLatin1String("br"), Qt::CaseInsensitive))
                out += QLatin1Char('\n');
            i = end;
        } else if (c == QLatin1Char('&')) {
            // The ; is looked for only within 12 characters of the &. For example, "&amp;" has its
            // ; at 4, giving the name "amp", and i moves onto the ;.
            const qsizetype end = html.mid(i, 12).indexOf(QLatin1Char(';'));
            const QString text = end > 0 ? entityText(html.mid(i + 1, end - 1)) : QString();
            if (text.isEmpty()) {
                out += c;
            } else {
                out += text;
                i += end;
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QDate serialDate(double serial, bool from1904)
{
    // Serials outside the range from 1 to below 2958466 give an invalid date, and the fraction of
    // a day, the time, is dropped.
    if (!std::isfinite(serial) || serial < 1 || serial >= 2958466)
        return {};
    const qint64 day = qint64(std::floor(serial));
    if (from1904)
        return QDate(1904, 1, 1).addDays(day);
    // The 1900 system counts a 29 February 1900 that never was.
    if (day == 60)
        return {};
    // Counting below 60 starts one day later than from 61 on, so serials 59 and 61 are consecutive
    // days.
    return QDate(1899, 12, day < 60 ? 31 : 30).addDays(day);
}

QString numberText(QStringView stored)
{
    const QStringView s = stored.trimmed();
    if (s.isEmpty())
        return {};
    // A plain number is digits and dots with at most a leading minus. It is rewritten without
    // going through a double, so no digit is lost.
    bool plain = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!(c.isDigit() || c == QLatin1Char('.') || (i == 0 && c == QLatin1Char('-'))))
            plain = false;
    }
    if (plain && s.count(QLatin1Char('.')) <= 1) {
        QString t = s.toString();
        t.replace(QLatin1Char('.'), QLatin1Char(','));
        // Zeros are stripped only after a decimal comma: "-12.500" gives "-12,5" and "3.0" gives
        // "3", while "120" stays "120".
        if (t.contains(QLatin1Char(','))) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char(',')))
                t.chop(1);
        }
        return t;
    }
    // An exponent: the forms' own shortest form of the value.
    bool ok = false;
    const double v = s.toDouble(&ok);
    // Anything else, such as "1E-3", goes through a double to the forms' shortest decimal; text
    // that is not a number comes back trimmed.
    return ok && std::isfinite(v) ? FormRules::shortestDecimal(v) : s.toString();
}

QChar detectSeparator(QStringView text)
{
    // Only the first line is counted, separators inside quotes excluded. The most frequent wins
    // and a tie goes to the earlier candidate, so a line with none gives ';' and "a,b;c,d" gives
    // ','.
    int counts[3] = {};
    const QChar candidates[3] = {QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char(',')};
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted)
            for (int i = 0; i < 3; ++i)
                counts[i] += c == candidates[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

Book readCsv(const QByteArray &bytes, QChar separator)
{
    Book book;
    book.format = Format::Csv;
    const QString text = decodeText(bytes, &book.encoding);
    // A null separator asks for detection from the text.
    book.separator = separator.isNull() ? detectSeparator(text) : separator;
    Table table;
    CellBudget budget;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    // Cells past the last column a sheet may have are left out as they come.
    auto endField = [&] {
        // The length is checked even for a cell that the column limit will then drop.
        checkCellText(field);
        if (row.size() < kMaxColumns) {
            // Only cells that are kept are charged to the budget.
            budget.take(1);
            row << field;
        }
        field.clear();
    };
    auto endRow = [&] {
        endField();
        // Trailing empty cells of each row are dropped.
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        if (table.rows.size() >= kMaxRows)
            fail(kTooLarge);
        table.rows << row;
        row.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one quote, and a single quote ends the
                // quoting.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                    field += text[++i];
                else
                    quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field. A quote inside unquoted text is kept
        // as a character, and text after a closing quote is appended: "\"ab\"c" gives abc.
        if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = any = true;
        } else if (c == book.separator) {
            endField();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CRLF ends one row; a lone CR or LF ends a row too.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            field += c;
            any = true;
        }
    }
    // A last line without a newline is still ended, while a text ending in a newline adds no extra
    // row.
    if (any || !field.isEmpty() || !row.isEmpty())
        endRow();
    // Only trailing empty rows go; empty rows inside the table stay.
    while (!table.rows.isEmpty() && table.rows.last().isEmpty())
        table.rows.removeLast();
    book.sheets << table;
    return book;
}

Book readXlsx(const QByteArray &bytes)
{
    // Shared strings and date styles are read before any sheet, because cells refer to both by
    // index.
    const Zip zip(bytes);
    Book book;
    book.format = Format::Xlsx;
    CellBudget budget;
    QStringList shared;
    {
        // A missing part reads as empty bytes, which checkXml lets pass, so the book simply has no
        // shared strings.
        QXmlStreamReader xml(zip.part(QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && isName(xml, QLatin1StringView("si"))) {
                // Each shared string costs one cell of the budget.
                budget.take(1);
                shared << runsText(xml);
            }
        }
        checkXml(xml);
    }
    const QVector<bool> dated = dateStyles(zip.part(QStringLiteral("xl/styles.xml")));
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(zip.part(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && isName(xml, QLatin1StringView("Relationship")))
                targets.insert(xml.attributes().value(QLatin1StringView("Id")).toString(),
                               partPath(xml.attributes().value(QLatin1StringView("Target")).toString()));
        }
        checkXml(xml);
    }
    const QByteArray workbook = zip.part(QStringLiteral("xl/workbook.xml"));
    if (workbook.isEmpty())
        fail(kDamaged);
    QXmlStreamReader xml(workbook);
    bool from1904 = false;
    QVector<std::pair<QString, QString>> sheets;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (isName(xml, QLatin1StringView("workbookPr"))) {
            const QStringView d = a.value(QLatin1StringView("date1904"));
            from1904 = d == QLatin1String("1") || d == QLatin1String("true");
        } else if (isName(xml, QLatin1StringView("sheet"))) {
            QString id;
            // The relationship id is matched by its local name alone, whatever namespace prefix
            // the file gives it.
            for (const QXmlStreamAttribute &attr : a)
                if (attr.name() == QLatin1String("id"))
                    id = attr.value().toString();
            if (sheets.size() >= kMaxSheets)
                fail(kTooLarge);
            // An id with no relationship gives an empty path, and the sheet is then kept as an
            // empty named table.
            sheets.append({a.value(QLatin1StringView("name")).toString(), targets.value(id)});
        }
    }
    checkXml(xml);
    for (const auto &[name, path] : sheets) {
        Table table;
        table.name = name;
        if (!path.isEmpty())
            readXlsxSheet(zip.part(path), shared, dated, from1904, table, budget);
        book.sheets << table;
    }
    if (book.sheets.isEmpty())
        fail(kDamaged);
    return book;
}

Book readOds(const QByteArray &bytes)
{
    const Zip zip(bytes);
    Book book;
    book.format = Format::Ods;
    CellBudget budget;
    const QByteArray content = zip.part(QStringLiteral("content.xml"));
    if (content.isEmpty())
        fail(kDamaged);
    QXmlStreamReader xml(content);
    while (!xml.atEnd()) {
        xml.readNext();
        // Only a table element in a namespace ending in ":table:1.0" starts a sheet, so elements
        // of the same name in other vocabularies are ignored.
        if (xml.isStartElement() && isName(xml, QLatin1StringView("table"))
            && xml.namespaceUri().endsWith(QLatin1String(":table:1.0"))) {
            if (book.sheets.size() >= kMaxSheets)
                fail(kTooLarge);
            Table table;
            table.name = xml.attributes().value(QLatin1StringView("table:name")).toString();
            // readOdsTable leaves the reader at the table's end tag, and the outer loop goes on
            // from there.
            readOdsTable(xml, table, budget);
            book.sheets << table;
        }
    }
    checkXml(xml);
    if (book.sheets.isEmpty())
        fail(kDamaged);
    return book;
}

Book readHtml(const QByteArray &bytes)
{
    Book book;
    book.format = Format::Html;
    const QByteArray head = bytes.left(2048).toLower();
    // Only a UTF-8 charset named within the first 2048 bytes selects UTF-8; otherwise the text is
    // read as Windows-1252.
    const QString text = head.contains("charset=utf-8") ? QString::fromUtf8(bytes) : Cp1252::decode(bytes);
    Table table;
    const QStringView all(text);
    // Each search looks only as far as the next row or cell begins, so that
    // a file of unclosed rows and cells is read in one pass.
    qsizetype nextRow = all.indexOf(QLatin1String("<tr"), 0, Qt::CaseInsensitive);
    while (nextRow >= 0) {
        const qsizetype at = nextRow;
        nextRow = all.indexOf(QLatin1String("<tr"), at + 3, Qt::CaseInsensitive);
        // A row spans to the next "<tr" and is then cut at its "</tr" if it has one.
        QStringView row = all.mid(at, (nextRow < 0 ? all.size() : nextRow) - at);
        if (const qsizetype end = row.indexOf(QLatin1String("</tr"), 0, Qt::CaseInsensitive); end >= 0)
            row = row.left(end);
        QStringList cells;
        qsizetype nextCell = row.indexOf(QLatin1String("<td"), 0, Qt::CaseInsensitive);
        while (nextCell >= 0) {
            const qsizetype from = nextCell;
            nextCell = row.indexOf(QLatin1String("<td"), from + 3, Qt::CaseInsensitive);
            const QStringView cell = row.mid(from, (nextCell < 0 ? row.size() : nextCell) - from);
            const qsizetype open = cell.indexOf(QLatin1Char('>'));
            // A cell whose span holds no > is skipped.
            if (open < 0)
                continue;
            qsizetype close = cell.indexOf(QLatin1String("</td"), open, Qt::CaseInsensitive);
            if (close < 0)
                close = cell.size();
            // Cells beyond kMaxColumns are dropped; only their text is lost.
            if (cells.size() < kMaxColumns)
                cells << htmlCellText(cell.mid(open + 1, close - open - 1));
        }
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        if (table.rows.size() >= kMaxRows)
            fail(kTooLarge);
        table.rows << cells;
    }
    while (!table.rows.isEmpty() && table.rows.last().isEmpty())
        table.rows.removeLast();
    book.sheets << table;
    return book;
}

Book readBytes(const QByteArray &bytes, QChar separator)
{
    if (bytes.size() > kMaxFileBytes)
        fail(kTooLarge);
    // The zip's contents decide the format: xl/workbook.xml means XLSX, content.xml means ODS.
    if (bytes.startsWith("PK\x03\x04")) {
        const Zip zip(bytes);
        if (zip.has("xl/workbook.xml"))
            return readXlsx(bytes);
        if (zip.has("content.xml"))
            return readOds(bytes);
        fail("il file compresso non contiene un foglio di calcolo (XLSX o ODS)");
    }
    // A compound binary file, the old Excel format, is refused with advice to save it in another
    // format.
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        fail("il file \u00e8 nel vecchio formato binario di Excel: salvarlo come .xlsx, .ods o .csv e importare quello");
    const QByteArray start = bytes.left(4096).trimmed().toLower();
    // Anything that does not start like HTML is read as CSV.
    if (start.startsWith("<html") || start.startsWith("<!doctype html") || (start.startsWith("<") && start.contains("<table")))
        return readHtml(bytes);
    return readCsv(bytes, separator);
}

Book readFile(const QString &path, QChar separator)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("il file non si pu\u00f2 aprire");
    // The size is checked before reading, and the read is capped at one byte past the limit, so a
    // file that grows meanwhile is still caught by readBytes.
    if (file.size() > kMaxFileBytes)
        fail(kTooLarge);
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        fail("il file non si pu\u00f2 leggere");
    return readBytes(bytes, separator);
}

} // namespace SheetRead
