// Spreadsheets read as people save them, and rows checked before anything
// is written.
#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/ImportRules.h"
#include "core/SheetRead.h"
#include "core/SheetTemplate.h"
#include "core/SpreadsheetWriter.h"
#include "drivers/DriverRecord.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleRecord.h"

#include "SmallDisk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using SheetRead::Book;
using Rows = QVector<QStringList>;

// Turns a UTF-8 literal into a QString; the tables use it for every text with accents, quotes or
// line breaks, so their escapes are read as UTF-8 bytes.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// UTF-16 little-endian bytes of a text, as Windows writes them.
QByteArray utf16le(const char16_t *text)
{
    // Each code unit is written low byte first, then high byte, so "à" (0x00E0) becomes E0 00; the
    // loop stops at the terminating zero, which is not written.
    QByteArray out;
    for (const char16_t *p = text; *p; ++p)
        out.append(char(*p & 0xFF)).append(char(*p >> 8));
    return out;
}

std::string show(const Rows &rows)
{
    // Cells are joined with '|' and rows with a newline, so on a mismatch gtest prints both tables
    // as readable lines rather than as nested containers.
    QStringList lines;
    for (const QStringList &r : rows)
        lines << r.join(QLatin1Char('|'));
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Three parts of an XLSX written here by hand, as Excel writes them.
QByteArray xlsxFile(const QByteArray &sheet1, const QByteArray &shared, const QByteArray &sheet2 = {})
{
    // Builds a minimal package: the workbook, its relationships, styles, shared strings and one or
    // two worksheets, all zipped by SheetTemplate::zipParts.
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The first sheet's id is rId7 rather than rId1, and sheet2's target is written from the
    // package root while sheet1's is relative to xl/, so a reader must follow the relationships
    // and resolve both kinds of target to reach the sheets.
    QByteArray sheets = "<sheet name=\"Flotta\" sheetId=\"1\" r:id=\"rId7\"/>";
    QByteArray rels = "<Relationship Id=\"rId7\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!sheet2.isEmpty()) {
        sheets += "<sheet name=\"Costi 2025\" sheetId=\"2\" r:id=\"rId8\"/>";
        rels += "<Relationship Id=\"rId8\" Type=\"" + rel + "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>";
    }
    // The styles give cellXfs index 1 the built-in date format 14 and index 2 the custom format
    // 164 (dd/mm/yyyy); cells refer to them as s="1" and s="2".
    QVector<SheetTemplate::Part> parts = {
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><workbookPr/><sheets>" + sheets + "</sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels + "</Relationships>"},
        {QStringLiteral("xl/styles.xml"),
         "<styleSheet xmlns=\"" + main + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy;@\"/></numFmts>"
         "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"},
        {QStringLiteral("xl/sharedStrings.xml"), "<sst xmlns=\"" + main + "\">" + shared + "</sst>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheet1 + "</sheetData></worksheet>"},
    };
    // The second worksheet part is added only when sheet2 is given, matching the second sheet
    // entry and relationship added above.
    if (!sheet2.isEmpty())
        parts.append({QStringLiteral("xl/worksheets/sheet2.xml"),
                      "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheet2 + "</sheetData></worksheet>"});
    return SheetTemplate::zipParts(parts);
}

QByteArray odsFile(const QByteArray &tables)
{
    // The mimetype part comes first, then content.xml holding the given tables inside the office
    // body; no other parts are written.
    return SheetTemplate::zipParts({
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
        {QStringLiteral("content.xml"),
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
             + tables + "</office:spreadsheet></office:body></office:document-content>"},
    });
}

} // namespace

TEST(SheetReadCsv, QuotingSeparatorsAndEncodings)
{
    // Each case gives raw bytes and what detection must find from them: the separator, the
    // encoding name and the rows.
    struct Case {
        const char *name;
        QByteArray bytes;
        QChar separator;
        QString encoding;
        Rows rows;
    };
    // In the Italian case the final blank CRLF line gives no row, the Tabs case ends without a
    // newline, and in the quoted case each doubled quote becomes one; the last case expects an
    // empty cell then "2", with the third empty cell dropped.
    const Case cases[] = {
        {"LibreOffice's default: commas, quotes where needed, UTF-8",
         "Targa,Note,Importo\nAB123CD,\"uno, due\",\"1.234,50\"\n", QLatin1Char(','), QStringLiteral("UTF-8"),
         {{QStringLiteral("Targa"), QStringLiteral("Note"), QStringLiteral("Importo")},
          {QStringLiteral("AB123CD"), QStringLiteral("uno, due"), QStringLiteral("1.234,50")}}},
        {"An Italian spreadsheet: semicolons and the decimal comma, CRLF",
         "Targa;Importo\r\nAB123CD;12,5\r\n\r\n", QLatin1Char(';'), QStringLiteral("UTF-8"),
         {{QStringLiteral("Targa"), QStringLiteral("Importo")}, {QStringLiteral("AB123CD"), QStringLiteral("12,5")}}},
        {"Tabs", "A\tB\n1\t2", QLatin1Char('\t'), QStringLiteral("UTF-8"),
         {{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("1"), QStringLiteral("2")}}},
        {"A quoted field holding the separator, a line break and doubled quotes",
         "Note;Marca\n\"detto \"\"il grande\"\";\nsecondo rigo\";Fiat\n", QLatin1Char(';'), QStringLiteral("UTF-8"),
         {{QStringLiteral("Note"), QStringLiteral("Marca")}, {u("detto \"il grande\";\nsecondo rigo"), QStringLiteral("Fiat")}}},
        {"A BOM, then UTF-8 with an accent", "\xEF\xBB\xBF" "Citt\xC3\xA0;CAP\nForl\xC3\xAC;47121\n", QLatin1Char(';'),
         QStringLiteral("UTF-8"), {{u("Citt\u00e0"), QStringLiteral("CAP")}, {u("Forl\u00ec"), QStringLiteral("47121")}}},
        {"Windows-1252 with \xC3\xA8 and the euro sign", "Causale;Importo\nRevisione \xE8 fatta;\x80 12\n", QLatin1Char(';'),
         QStringLiteral("Windows-1252"),
         {{QStringLiteral("Causale"), QStringLiteral("Importo")}, {u("Revisione \u00e8 fatta"), u("\u20ac 12")}}},
        {"Excel's Unicode text: UTF-16 with its mark, tabs", QByteArray("\xFF\xFE") + utf16le(u"Citt\u00e0\tCAP\r\nRoma\t00184\r\n"),
         QLatin1Char('\t'), QStringLiteral("UTF-16"),
         {{u("Citt\u00e0"), QStringLiteral("CAP")}, {QStringLiteral("Roma"), QStringLiteral("00184")}}},
        {"Empty cells at the end of a row are dropped, inner ones kept", "A;B;C\n;2;\n", QLatin1Char(';'), QStringLiteral("UTF-8"),
         {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {QString(), QStringLiteral("2")}}},
    };
    // Each case is read from bytes alone with no separator given, so format, separator and
    // encoding all come from detection; SCOPED_TRACE names the failing case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Book book = SheetRead::readBytes(c.bytes);
        EXPECT_EQ(book.format, SheetRead::Format::Csv);
        EXPECT_EQ(book.separator, c.separator);
        EXPECT_EQ(book.encoding, c.encoding);
        ASSERT_EQ(book.sheets.size(), 1);
        EXPECT_EQ(show(book.sheets[0].rows), show(c.rows));
    }
    // The separator the user picks replaces the one detected.
    const Book asked = SheetRead::readBytes("A;B,C\n", QLatin1Char(','));
    // With ',' forced, the ';' is plain text, so "A;B,C" splits into "A;B" and "C".
    EXPECT_EQ(show(asked.sheets[0].rows), show({{QStringLiteral("A;B"), QStringLiteral("C")}}));
}

TEST(SheetReadXlsx, SharedAndInlineStringsNumbersDatesAndSheets)
{
    // Shared string 3 is two rich-text runs read as their joined text "AB" + "123 CD", with the
    // space kept by xml:space; the phonetic rPh text is left out.
    const QByteArray shared = "<si><t>Targa</t></si><si><t>Importo</t></si><si><t>Scad. bollo</t></si>"
                              "<si><r><t>AB</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">123 CD</t></r>"
                              "<rPh><t>ignorato</t></rPh></si>";
    // Row 3 is missing, so an empty row stands between rows 2 and 4; B2 1234.5 gets a decimal
    // comma, C2 serial 45356 with date style s="1" becomes 05/03/2024, C4 45357.75 drops its time
    // of day, D4 boolean 1 becomes VERO and E4's exponent is written out as 0,0015.
    const QByteArray sheet1 = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
                              "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\"><v>1234.5</v></c><c r=\"C2\" s=\"1\"><v>45356</v></c></row>"
                              "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>EF456GH</t></is></c><c r=\"C4\" s=\"2\"><v>45357.75</v></c>"
                              "<c r=\"D4\" t=\"b\"><v>1</v></c><c r=\"E4\"><v>1.5E-3</v></c></row>";
    // Sheet2 has rows without r attributes and cells without references, so positions come from
    // order alone; t="str" is a formula's string result, read from <v>.
    const QByteArray sheet2 = "<row><c t=\"inlineStr\"><is><t>Causale</t></is></c></row><row><c t=\"str\"><v>Bollo</v></c></row>";
    const Book book = SheetRead::readBytes(xlsxFile(sheet1, shared, sheet2));
    EXPECT_EQ(book.format, SheetRead::Format::Xlsx);
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("Flotta"));
    EXPECT_EQ(book.sheets[1].name, QStringLiteral("Costi 2025"));
    // Row 4 has no B4, so an empty cell sits between A4 and C4.
    EXPECT_EQ(show(book.sheets[0].rows),
              show({{QStringLiteral("Targa"), QStringLiteral("Importo"), QStringLiteral("Scad. bollo")},
                    {QStringLiteral("AB123 CD"), QStringLiteral("1234,5"), QStringLiteral("05/03/2024")},
                    {},
                    {QStringLiteral("EF456GH"), QString(), QStringLiteral("06/03/2024"), QStringLiteral("VERO"), QStringLiteral("0,0015")}}));
    EXPECT_EQ(show(book.sheets[1].rows), show({{QStringLiteral("Causale")}, {QStringLiteral("Bollo")}}));
}

// Numbers as spreadsheets store them come out as the forms write them,
// never changing value.
TEST(SheetReadXlsx, StoredNumbersKeepTheirValue)
{
    // Pairs of stored text and expected text: the dot becomes a comma, trailing zeros go (-0.250
    // gives -0,25), exponents in both directions are written out in full digits, and text that is
    // not a number comes back unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"1234.5", "1234,5"}, {"-0.250", "-0,25"}, {"120000", "120000"}, {"1.5E-3", "0,0015"},
        {"1.23E-17", "0,0000000000000000123"}, {"4.5E+20", "450000000000000000000"}, {"abc", "abc"},
    };
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(SheetRead::numberText(QString::fromLatin1(stored)).toStdString(), std::string(shown)) << stored;
}

TEST(SheetReadOds, ValuesRepeatsAndSheets)
{
    // Two repeated empty cells come before "Note"; the data row repeats twice; text:s c="2" gives
    // two spaces; the float comes from office:value, not its shown "1.234,50"; the date comes from
    // date-value; two paragraphs join with a newline. The final row of 1048570 repeats of 1024
    // empty cells adds nothing, since only three rows are expected.
    const QByteArray tables =
        "<table:table table:name=\"Veicoli\">"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Targa</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"2\"/>"
        "<table:table-cell office:value-type=\"string\"><text:p>Note</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell office:value-type=\"string\"><text:p>AB<text:s text:c=\"2\"/>1</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"1234.5\"><text:p>1.234,50</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-05\"><text:p>05/03/24</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>uno</text:p><text:p>due</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
        "</table:table>"
        "<table:table table:name=\"Vuoto\"/>";
    const Book book = SheetRead::readBytes(odsFile(tables));
    EXPECT_EQ(book.format, SheetRead::Format::Ods);
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("Veicoli"));
    const QStringList filled = {QStringLiteral("AB  1"), QStringLiteral("1234,5"), QStringLiteral("05/03/2024"), u("uno\ndue")};
    EXPECT_EQ(show(book.sheets[0].rows),
              show({{QStringLiteral("Targa"), QString(), QString(), QStringLiteral("Note")}, filled, filled}));
    // The self-closed table "Vuoto" still counts as a sheet, with no rows.
    EXPECT_TRUE(book.sheets[1].rows.isEmpty());
}

TEST(SheetReadHtml, TheProgramsOwnExportComesBack)
{
    // The program's HTML export is written into memory and read back through the same entry point,
    // which must recognise it as HTML from its content.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The cells hold &, <, >, a line break, double quotes and a leading zero, all of which must
    // survive the export's escaping and the reader's unescaping.
    const QStringList cells = {u("Citt\u00e0 & <dintorni>"), QStringLiteral("00184"), u("riga\ndue \"q\"")};
    // One data row; the callback ignores the row index and returns cells[c] for column c, so the
    // expected book is the three titles followed by cells.
    SpreadsheetWriter::write(out, QStringLiteral("Prova"), {{QStringLiteral("Uno"), 10}, {QStringLiteral("Due"), 10}, {QStringLiteral("Tre"), 10}}, 1,
                             [&](int, int c) { return cells[c]; });
    const Book book = SheetRead::readBytes(out.data());
    EXPECT_EQ(book.format, SheetRead::Format::Html);
    EXPECT_EQ(show(book.sheets[0].rows), show({{QStringLiteral("Uno"), QStringLiteral("Due"), QStringLiteral("Tre")}, cells}));
}

TEST(SheetRead, DamagedFilesAreRefusedWithAReason)
{
    // A package whose only cell points to shared string 9, while the table holds a single entry at
    // index 0.
    const QByteArray xlsx = xlsxFile("<row><c t=\"s\"><v>9</v></c></row>", "<si><t>solo</t></si>");
    // Each entry must make readBytes throw SheetError: a package cut in half, the missing shared
    // string, a package with no spreadsheet parts, XML left unclosed after the row, and an ODS row
    // of 1048576 repeats of 1024 cells, about 1.07 billion cells.
    const QByteArray cases[] = {
        "PK\x03\x04 not a zip at all",
        xlsx.left(xlsx.size() / 2),
        xlsx,   // a shared string that is not there
        "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 binary",
        SheetTemplate::zipParts({{QStringLiteral("other.txt"), "x"}}),
        xlsxFile("<row><c><v>1</v></c></row><unclosed>", ""),
        // A few hundred bytes that would make a billion cells.
        odsFile("<table:table><table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
                "table:number-columns-repeated=\"1024\" office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
                "</table:table-row></table:table>"),
    };
    for (const QByteArray &bytes : cases) {
        try {
            SheetRead::readBytes(bytes);
            // The cases have no names, so one that reads without error is reported by its first 20
            // bytes in hex.
            ADD_FAILURE() << "read: " << bytes.left(20).toHex().toStdString();
        } catch (const SheetError &e) {
            // A refusal must carry a reason to show the user; an empty one fails the case.
            EXPECT_FALSE(e.reason().isEmpty());
        }
    }
}

// Rows and cells never closed are read in one pass, not one pass each.
TEST(SheetReadHtml, UnclosedRowsAndCellsAreReadInOnePass)
{
    QByteArray html = "<html><body><table>";
    for (int i = 0; i < 100000; ++i)
        html += "<tr><td>x &amp y &#1";
    const Book book = SheetRead::readBytes(html);
    // Each new <tr> ends the unclosed row before it, giving exactly one row per repetition.
    ASSERT_EQ(book.sheets[0].rows.size(), 100000);
    // &amp and &#1 lack their closing semicolon, so they stay in the cell as literal text.
    EXPECT_EQ(book.sheets[0].rows.last(), QStringList{QStringLiteral("x &amp y &#1")});
}

TEST(SheetTemplate, TheTemplateReadsBackAsItsTitles)
{
    // An accent, & and < in the titles check that the generated workbook escapes its XML and keeps
    // the text; reading it back must give one sheet, named after the title, holding only the title
    // row.
    const QStringList titles = {QStringLiteral("Targa"), u("Compatibilit\u00e0 ambientale"), QStringLiteral("Note & <altro>")};
    const Book book = SheetRead::readBytes(SheetTemplate::xlsx(QStringLiteral("Parco Automezzi"), titles));
    ASSERT_EQ(book.sheets.size(), 1);
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("Parco Automezzi"));
    EXPECT_EQ(show(book.sheets[0].rows), show({titles}));
}

TEST(ImportRules, ColumnsAreMatchedByTitleWhateverTheirCaseAndAccents)
{
    // The titles differ from the field labels by case, a missing accent, an alias and a trailing
    // colon; "Colonna mia" matches nothing and the second "Targa" repeats the first.
    const QStringList titles = {QStringLiteral("TARGA"), QStringLiteral("compatibilita ambientale"), QStringLiteral("Km percorsi"),
                                QStringLiteral("Scad. bollo:"), QStringLiteral("Colonna mia"), QStringLiteral("Targa")};
    // One entry per title: the index into target.fields of the matched field, or -1 for a column
    // to ignore.
    const QVector<int> columns = Import::matchColumns(VehicleRecord::importTarget(), titles);
    const auto &fields = VehicleRecord::importTarget().fields;
    ASSERT_EQ(columns.size(), 6);
    EXPECT_STREQ(fields[columns[0]].field, "txtTarga");
    EXPECT_STREQ(fields[columns[1]].field, "txtAmbiente");
    EXPECT_STREQ(fields[columns[2]].field, "txtChilometri");
    EXPECT_STREQ(fields[columns[3]].field, "txtScadBollo");
    EXPECT_EQ(columns[4], -1);
    EXPECT_EQ(columns[5], -1);   // the plate is taken by its first column
}

TEST(ImportRules, ValuesBecomeWhatTheCardStoresOrAreRefusedWithTheirReason)
{
    struct Case {
        const Import::Target *target;
        const char *field;
        QString cell;
        QString stored;    // when accepted
        QString refusal;   // when refused
    };
    // v, d and c are the vehicle, driver and cost targets. Among the cases, plates are trimmed and
    // uppercased with inner spaces and dashes kept, a character the record cannot hold becomes
    // '?', yes/no fields take X, Vero, SI or TRUE as Sì and blank as No, card numbers lose their
    // spaces, and the VAT number loses its IT prefix.
    const Import::Target *v = &VehicleRecord::importTarget(), *d = &DriverRecord::importTarget(), *c = &CostRecord::importTarget();
    // In amounts, a dot followed by three digits is a thousands mark (12.346 gives 12346,00) and
    // otherwise a decimal point (7.5 gives 7,50). Results round to two places: 12,346 gives 12,35
    // and 0.125 gives 0,13. Dates take day/month with a two-digit year, ISO with or without a
    // time, dots and serial numbers; 2024 alone and 31/02 are refused.
    const Case cases[] = {
        {c, "txtImporto", QStringLiteral("1.234,5"), QStringLiteral("1234,50"), {}},
        {c, "txtImporto", u("\u20ac 12"), QStringLiteral("12,00"), {}},
        {c, "txtImporto", QStringLiteral("12.346"), QStringLiteral("12346,00"), {}},
        {c, "txtImporto", QStringLiteral("7.5"), QStringLiteral("7,50"), {}},
        {c, "txtImporto", QStringLiteral("12,346"), QStringLiteral("12,35"), {}},
        {c, "txtImporto", QStringLiteral("0.125"), QStringLiteral("0,13"), {}},
        {c, "txtImporto", QStringLiteral("dodici"), {}, u("\u00abImporto\u00bb non \u00e8 un numero: \u00abdodici\u00bb.")},
        {c, "txtImporto", QStringLiteral("1,2,3"), {}, u("\u00abImporto\u00bb non \u00e8 un numero: \u00ab1,2,3\u00bb.")},
        {c, "txtImporto", QStringLiteral("  "), {}, u("\u00abImporto\u00bb \u00e8 obbligatorio e manca.")},
        {v, "txtChilometri", QStringLiteral("120.000"), QStringLiteral("120.000"), {}},
        {v, "txtChilometri", QStringLiteral("circa 5000"), {}, u("\u00abChilometri percorsi\u00bb non \u00e8 un numero: \u00abcirca 5000\u00bb.")},
        {c, "txtData", QStringLiteral("5/3/24"), QStringLiteral("05/03/2024"), {}},
        {c, "txtData", QStringLiteral("2024-03-05"), QStringLiteral("05/03/2024"), {}},
        {c, "txtData", QStringLiteral("2024-03-05T10:30:00"), QStringLiteral("05/03/2024"), {}},
        {c, "txtData", QStringLiteral("05.03.1998"), QStringLiteral("05/03/1998"), {}},
        {c, "txtData", QStringLiteral("45356"), QStringLiteral("05/03/2024"), {}},
        {c, "txtData", QStringLiteral("2024"), {}, u("\u00abData\u00bb non \u00e8 una data valida: \u00ab2024\u00bb.")},
        {c, "txtData", QStringLiteral("31/02/2024"), {}, u("\u00abData\u00bb non \u00e8 una data valida: \u00ab31/02/2024\u00bb.")},
        {c, "txtData", QStringLiteral("ieri"), {}, u("\u00abData\u00bb non \u00e8 una data valida: \u00abieri\u00bb.")},
        {v, "txtTarga", QStringLiteral(" ab 123cd "), QStringLiteral("AB 123CD"), {}},
        {v, "txtTarga", QStringLiteral("AB-123-CD"), QStringLiteral("AB-123-CD"), {}},
        {v, "txtTarga", QStringLiteral("AB123CDEF0123"), {}, u("\u00abTarga\u00bb ha 13 caratteri, il campo ne contiene al massimo 12.")},
        {v, "txtNote", u("Riparato \u00e8 \u0142ukasz"), u("Riparato \u00e8 ?ukasz"), {}},
        {v, "txtNote", QString(251, QLatin1Char('x')), {}, u("\u00abNote\u00bb ha 251 caratteri, il campo ne contiene al massimo 250.")},
        {d, "chkFerie", QStringLiteral("X"), u("S\u00ec"), {}},
        {d, "chkFerie", QStringLiteral("Vero"), u("S\u00ec"), {}},
        {d, "chkFerie", QStringLiteral("SI"), u("S\u00ec"), {}},
        {d, "chkFerie", QStringLiteral("TRUE"), u("S\u00ec"), {}},
        {d, "chkFerie", QString(), QStringLiteral("No"), {}},
        {d, "chkFerie", QStringLiteral("forse"), {}, u("\u00abIn ferie\u00bb deve essere S\u00ec o No: \u00abforse\u00bb.")},
        {d, "txtCarta", QStringLiteral("4111 1111 1111 1111"), QStringLiteral("4111111111111111"), {}},
        {d, "txtCarta", QStringLiteral("4111-1111"), {}, u("\u00abCarta di credito n.\u00bb pu\u00f2 contenere solo cifre: \u00ab4111-1111\u00bb.")},
        {d, "txtPartitaIva", QStringLiteral("IT 01234567890"), QStringLiteral("01234567890"), {}},
        {d, "txtCodFisc", QStringLiteral("rssmra80a01h501u"), QStringLiteral("RSSMRA80A01H501U"), {}},
        {d, "txtConducente", QString(), {}, u("\u00abCognome e nome\u00bb \u00e8 obbligatorio e manca.")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.field) + " <- " + k.cell.toStdString());
        // The field is looked up by its name in the target's list; the assertion stops the case if
        // the name is not there.
        const Import::Field *field = nullptr;
        for (const Import::Field &f : k.target->fields)
            if (qstrcmp(f.field, k.field) == 0)
                field = &f;
        ASSERT_TRUE(field);
        QString why;
        // convert puts the refusal text in why and leaves it empty on acceptance; the stored value
        // is compared only for accepted cells.
        const QString stored = Import::convert(*k.target, *field, k.cell, &why);
        EXPECT_EQ(why.toStdString(), k.refusal.toStdString());
        if (k.refusal.isEmpty())
            EXPECT_EQ(stored.toStdString(), k.stored.toStdString());
    }
}

TEST(ImportRules, RowsAreCheckedDuplicatesMarkedAndASecondRunAddsNothing)
{
    QTemporaryDir dir;
    // The archive does not exist yet, so the first check finds no stored keys and append creates
    // the file.
    const QString path = dir.filePath(QStringLiteral("Parco_Automezzi.pro"));
    const Import::Target &target = VehicleRecord::importTarget();
    SheetRead::Table table;
    table.rows = {
        {QStringLiteral("Tipo veicolo"), QStringLiteral("Marca"), QStringLiteral("Modello"), QStringLiteral("Targa"), QStringLiteral("Scad. bollo"),
         QStringLiteral("Foglio mio")},
        {QStringLiteral("Autovettura"), QStringLiteral("Fiat"), QStringLiteral("Panda"), QStringLiteral("ab123cd"), QStringLiteral("31/12/2026"),
         QStringLiteral("ignorato")},
        {},
        {QStringLiteral("Furgone"), QStringLiteral("Iveco"), QStringLiteral("Daily"), QStringLiteral("AB 123 CD")},
        {QStringLiteral("Furgone"), QString(), QStringLiteral("Ducato"), QStringLiteral("ZZ999ZZ"), QStringLiteral("30/02/2026")},
        {QStringLiteral("Autocarro"), QStringLiteral("Volvo"), QStringLiteral("FH"), QStringLiteral("CC333CC")},
    };
    const QVector<int> columns = Import::matchColumns(target, table.rows[0]);

    Import::Checked first = Import::check(target, table, columns, Import::archiveKeys(target, path));
    ASSERT_EQ(first.rows.size(), 4);
    EXPECT_EQ(first.rows[0].line, 2);
    EXPECT_TRUE(first.rows[0].refusal.isEmpty());
    EXPECT_EQ(first.rows[1].line, 4);
    EXPECT_EQ(first.rows[1].duplicate, u("\u00abTarga\u00bb \u00e8 gi\u00e0 alla riga 2."));
    // Every reason found in a row goes into its one refusal, one sentence after another.
    EXPECT_EQ(first.rows[2].refusal,
              u("\u00abMarca\u00bb \u00e8 obbligatorio e manca. \u00abScad. bollo\u00bb non \u00e8 una data valida: \u00ab30/02/2026\u00bb."));
    EXPECT_EQ(first.refused, 1);
    EXPECT_EQ(first.duplicates, 1);
    EXPECT_EQ(first.accepted(false), 2);
    EXPECT_EQ(first.accepted(true), 3);

    int count = 0;
    // records joins the built records of the accepted rows, leaving duplicates out when passed
    // false, and sets count to 2 here.
    const QByteArray records = Import::records(first, false, &count);
    ASSERT_EQ(count, 2);
    // append returns the 1-based number of the first record it wrote: 1 in an empty archive, and 3
    // after two records in the full-disk test.
    EXPECT_EQ(Import::append(path, target.layout->size(), records), 1);
    ArchiveFile file;
    file.openForReading(path, target.layout->size());
    ASSERT_EQ(file.recordCount(), 2);
    const Record stored(*target.layout, file.readAt(1));
    EXPECT_EQ(stored.text("txtTarga"), QStringLiteral("AB123CD"));
    EXPECT_EQ(stored.text("txtScadBollo"), QStringLiteral("31/12/2026"));
    EXPECT_EQ(stored.text("txtNote"), QString());
    EXPECT_EQ(Record(*target.layout, file.readAt(2)).text("txtMarca"), QStringLiteral("Volvo"));
    file.close();

    // The same file again: every row that was added is a duplicate now.
    const Import::Checked second = Import::check(target, table, columns, Import::archiveKeys(target, path));
    EXPECT_EQ(second.duplicates, 3);
    // A match against the archive has its own message, different from the one naming an earlier
    // line.
    EXPECT_EQ(second.rows[0].duplicate, u("\u00abTarga\u00bb \u00e8 gi\u00e0 in archivio."));
    EXPECT_EQ(second.accepted(false), 0);
    EXPECT_TRUE(Import::records(second, false).isEmpty());

    // Costs have no key of their own: the same cost twice is the duplicate.
    const Import::Target &costs = CostRecord::importTarget();
    SheetRead::Table costTable;
    costTable.rows = {{QStringLiteral("Data"), QStringLiteral("Causale"), QStringLiteral("Pagatore"), QStringLiteral("Beneficiario"), QStringLiteral("Importo")},
                      {QStringLiteral("01/02/2025"), QStringLiteral("Bollo"), QStringLiteral("Ditta"), QStringLiteral("ACI"), QStringLiteral("120")},
                      {QStringLiteral("2025-02-01"), QStringLiteral("Bollo"), QStringLiteral("Ditta"), QStringLiteral("ACI"), QStringLiteral("120,00")},
                      {QStringLiteral("01/02/2025"), QStringLiteral("Bollo"), QStringLiteral("Ditta"), QStringLiteral("ACI"), QStringLiteral("121")}};
    const Import::Checked costChecked = Import::check(costs, costTable, Import::matchColumns(costs, costTable.rows[0]), {});
    EXPECT_EQ(costChecked.duplicates, 1);
    EXPECT_EQ(costChecked.rows[1].duplicate, u("La stessa scheda \u00e8 gi\u00e0 alla riga 2."));
}

TEST(ImportRules, FlaggedIdentifiersAreKeptWithAWarning)
{
    const Import::Target &target = DriverRecord::importTarget();
    SheetRead::Table table;
    // Driver cards also carry a vehicle's make, model and plate; the codice fiscale here fails the
    // check.
    table.rows = {{QStringLiteral("Cognome e nome"), QStringLiteral("Marca"), QStringLiteral("Modello"), QStringLiteral("Targa"),
                   QStringLiteral("Codice fiscale"), QStringLiteral("IBAN")},
                  {QStringLiteral("Rossi Mario"), QStringLiteral("Fiat"), QStringLiteral("Punto"), QStringLiteral("ab123cd"),
                   QStringLiteral("RSSMRA80A01H501X"), QStringLiteral("IT60X0542811101000000123456")}};
    const Import::Checked checked = Import::check(target, table, Import::matchColumns(target, table.rows[0]), {});
    ASSERT_EQ(checked.rows.size(), 1);
    // A failed identifier check gives a warning, not a refusal, so the row keeps its record and
    // counts in warned.
    EXPECT_TRUE(checked.rows[0].refusal.isEmpty());
    EXPECT_EQ(checked.rows[0].warning, QStringLiteral("Il codice fiscale non supera il controllo."));
    EXPECT_EQ(checked.warned, 1);
    const Record record(*target.layout, checked.rows[0].record);
    EXPECT_EQ(record.text("txtTarga"), QStringLiteral("AB123CD"));
    // No column maps to chkFerie, so the record holds No, as it does for a blank cell.
    EXPECT_EQ(record.text("chkFerie"), QStringLiteral("No"));
}

TEST(ImportRulesFullDisk, AFailedImportLeavesTheArchiveAsItWas)
{
    SmallDisk disk("size=64k");
    // When the small disk cannot be set up here, the test is skipped rather than failed.
    if (!disk.ready())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("Parco_Automezzi.pro"));
    const int size = VehicleRecord::layout().size();
    // Two records of 'a' start the archive; its size must still be 2 * size after the failed
    // append.
    Import::append(path, size, QByteArray(2 * size, 'a'));
    // Twenty records do not fit in what is left: none of them stays.
    EXPECT_THROW(Import::append(path, size, QByteArray(20 * size, 'b')), ArchiveError);
    EXPECT_EQ(QFileInfo(path).size(), 2 * size);
    // The file still takes a single record afterwards, numbered 3, so the failed write left
    // nothing behind.
    EXPECT_EQ(Import::append(path, size, QByteArray(size, 'c')), 3);
}

// A spreadsheet program's own XLSX and ODS of the same rows read as the CSV
// they were made from.
TEST(ImportRulesOffice, FilesSavedByLibreOfficeImportAsTheirCsv)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // A missing soffice fails the test rather than skipping it.
    ASSERT_FALSE(office.isEmpty()) << "LibreOffice Calc (soffice) is needed: bash quindora.sh test installs it";
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("flotta.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Tipo veicolo,Marca,Modello,Targa,Immatricolazione,Km percorsi,Scad. bollo,Note\n"
                "Autovettura,Fiat,Panda,AB123CD,2019,120000,2026-12-31,\"uno, due\"\n"
                "Furgone,Iveco,Daily,EF456GH,2021,45000,2027-01-15,Citt\xC3\xA0\n"
                "Furgone,,Ducato,ZZ999ZZ,2020,tanti,2027-02-30,\n");
    }
    const Import::Target &target = VehicleRecord::importTarget();
    // Reads a file's first sheet and checks it against the titles in its first row; value() gives
    // an empty table or title row instead of indexing past the end.
    auto checkedOf = [&](const QString &path) {
        const Book book = SheetRead::readFile(path);
        const SheetRead::Table &table = book.sheets.value(0);
        return Import::check(target, table, Import::matchColumns(target, table.rows.value(0)), {});
    };
    // The CSV check is the reference: three data rows, the third refused for its missing Marca,
    // "tanti" kilometres and 30 February.
    const Import::Checked fromCsv = checkedOf(csv);
    ASSERT_EQ(fromCsv.rows.size(), 3);
    EXPECT_EQ(fromCsv.refused, 1);
    // Runs soffice headless with a profile folder inside the temporary directory and the given CSV
    // input filter, waits up to 180 seconds, and returns its error output for the failure message.
    const auto convert = [&](const QString &from, const QString &format, const QString &outdir) {
        QProcess p;
        p.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76"), QStringLiteral("--convert-to"), format,
                         QStringLiteral("--outdir"), outdir, from});
        p.waitForFinished(180000);
        return QString::fromLocal8Bit(p.readAllStandardError());
    };
    // The spreadsheet program's own CSV of its own XLSX too: its quoting, its
    // separator, its way of writing dates and numbers.
    const QString again = dir.filePath(QStringLiteral("again"));
    // The re-exported CSV would also be named flotta.csv, so it goes to its own folder rather than
    // over the source file.
    QDir().mkpath(again);
    // The order matters: the csv pass converts flotta.xlsx, which exists only after the xlsx pass.
    for (const char *format : {"xlsx", "ods", "csv"}) {
        SCOPED_TRACE(format);
        const bool csvAgain = qstrcmp(format, "csv") == 0;
        const QString why = csvAgain ? convert(dir.filePath(QStringLiteral("flotta.xlsx")), QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76"), again)
                                     : convert(csv, QLatin1String(format), dir.path());
        const QString made = csvAgain ? again + QStringLiteral("/flotta.csv") : dir.filePath(QStringLiteral("flotta.") + QLatin1String(format));
        ASSERT_TRUE(QFileInfo::exists(made)) << why.toStdString();
        const Import::Checked fromOffice = checkedOf(made);
        // Each form must give the same rows as the CSV, with equal converted values and refusals
        // and byte-equal records.
        ASSERT_EQ(fromOffice.rows.size(), fromCsv.rows.size());
        for (int i = 0; i < fromCsv.rows.size(); ++i) {
            EXPECT_EQ(fromOffice.rows[i].values, fromCsv.rows[i].values) << i;
            EXPECT_EQ(fromOffice.rows[i].refusal, fromCsv.rows[i].refusal) << i;
            EXPECT_EQ(fromOffice.rows[i].record, fromCsv.rows[i].record) << i;
        }
    }
}
