// The spreadsheets an office hands to the import: CSV, XLSX, ODS, the
// program's own .xls and any bytes at all. Each is read or refused with a
// reason, within the limits; CSV cells written back as CSV read the same;
// the rows checked for the vehicle archive store values that the same
// check keeps as they are.
//
// Input: the first byte chooses the case, the rest is what it reads.
//   'c' CSV (the second byte picks the separator); 'x' the XML of an XLSX's
//   shared strings, sheet and styles, split by NUL bytes, zipped here;
//   'o' the content of an ODS, zipped here; 'h' an HTML table; anything
//   else the bytes as a file.
#include "FuzzCheck.h"

#include "core/ImportRules.h"
#include "core/SheetRead.h"
#include "core/SheetTemplate.h"
#include "fleet/VehicleRecord.h"

namespace {

QByteArray csvOf(const QVector<QStringList> &rows, QChar separator)
{
    QString out;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (QString c : row)
            cells << QLatin1Char('"') + c.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        out += cells.join(separator) + QStringLiteral("\r\n");
    }
    return "\xEF\xBB\xBF" + out.toUtf8();
}

void checkLimits(const SheetRead::Book &book)
{
    for (const SheetRead::Table &t : book.sheets) {
        FUZZ_CHECK(t.rows.size() <= SheetRead::kMaxRows);
        FUZZ_CHECK(t.rows.isEmpty() || !t.rows.last().isEmpty());
        for (const QStringList &row : t.rows) {
            FUZZ_CHECK(row.size() <= SheetRead::kMaxColumns);
            FUZZ_CHECK(row.isEmpty() || !row.last().isEmpty());
        }
    }
}

void checkRows(const SheetRead::Table &table)
{
    const Import::Target &target = VehicleRecord::importTarget();
    const Import::Checked checked = Import::check(target, table, Import::matchColumns(target, table.rows.value(0)), {});
    int refused = 0;
    for (const Import::Row &row : checked.rows) {
        FUZZ_CHECK(row.record.isEmpty() == !row.refusal.isEmpty());
        if (!row.refusal.isEmpty()) {
            ++refused;
            continue;
        }
        FUZZ_CHECK(row.record.size() == target.layout->size());
        for (int f = 0; f < target.fields.size(); ++f) {
            QString why;
            const QString again = Import::convert(target, target.fields[f], row.values[f], &why);
            FUZZ_CHECK(why.isEmpty());
            FUZZ_CHECK(again == row.values[f]);
        }
    }
    FUZZ_CHECK(refused == checked.refused);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char mode = char(data[0]);
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    try {
        if (mode == 'c' && !rest.isEmpty()) {
            const QChar separator = QStringLiteral(";,\t").at(uchar(rest[0]) % 3);
            const SheetRead::Book book = SheetRead::readCsv(rest.mid(1), separator);
            checkLimits(book);
            const SheetRead::Table &table = book.sheets.value(0);
            // Rows whose cells are all empty come back as empty rows.
            QVector<QStringList> expected = table.rows;
            const SheetRead::Book again = SheetRead::readCsv(csvOf(table.rows, separator), separator);
            FUZZ_CHECK(again.sheets.value(0).rows == expected);
            checkRows(table);
        } else if (mode == 'x') {
            const QList<QByteArray> parts = rest.split('\0');
            const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
            const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
            const QByteArray zip = SheetTemplate::zipParts({
                {QStringLiteral("xl/workbook.xml"),
                 "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets><sheet name=\"F\" r:id=\"rId1\"/></sheets></workbook>"},
                {QStringLiteral("xl/_rels/workbook.xml.rels"),
                 "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                {QStringLiteral("xl/sharedStrings.xml"), parts.value(0)},
                {QStringLiteral("xl/worksheets/sheet1.xml"), parts.value(1)},
                {QStringLiteral("xl/styles.xml"), parts.value(2)},
            });
            const SheetRead::Book book = SheetRead::readXlsx(zip);
            checkLimits(book);
            checkRows(book.sheets.value(0));
        } else if (mode == 'o') {
            const SheetRead::Book book = SheetRead::readOds(SheetTemplate::zipParts({{QStringLiteral("content.xml"), rest}}));
            checkLimits(book);
            checkRows(book.sheets.value(0));
        } else if (mode == 'h') {
            const SheetRead::Book book = SheetRead::readHtml(rest);
            checkLimits(book);
            checkRows(book.sheets.value(0));
        } else {
            checkLimits(SheetRead::readBytes(rest));
        }
    } catch (const SheetError &e) {
        FUZZ_CHECK(!e.reason().isEmpty());
    }
    return 0;
}
