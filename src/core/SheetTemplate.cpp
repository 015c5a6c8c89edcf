/*
 * Builds small ZIP archives in memory with libzip and, on top of that, a one-sheet XLSX workbook
 * whose first row holds bold column titles. xlsx first builds the column widths and header cells
 * from the titles. It then joins them into six fixed package parts and hands the list to zipParts.
 * zipParts writes the archive into a growing memory buffer and reads the finished bytes back out.
 * Any libzip failure along the way gives an empty QByteArray.
 */
#include "core/SheetTemplate.h"

#include <zip.h>

namespace SheetTemplate {

namespace {

// toHtmlEscaped replaces <, >, & and ", so the result can go both into element text and into a
// double-quoted attribute such as the sheet name.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Turns a zero-based index into a spreadsheet column letter in bijective base 26: 0 gives "A", 25
// gives "Z", 26 gives "AA", 701 gives "ZZ".
QByteArray columnName(int column)
{
    QByteArray name;
    // Working on column + 1 and subtracting 1 before each % and / is what makes "Z" follow "Y" and
    // "AA" follow "Z". For column 26, c = 27 yields 'A', then c = 1 yields 'A' again.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(char('A' + (c - 1) % 26));
    return name;
}

} // namespace

QByteArray zipParts(const QVector<Part> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    // The target is an empty growable buffer source; the archive is written into it when the zip
    // is closed.
    zip_source_t *memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory)
        return {};
    // If opening fails, the source still belongs to the caller, hence the free below.
    zip_t *zip = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(memory);
        return {};
    }
    // zip_close releases the source it was given; this extra reference keeps the written bytes
    // readable afterwards, and the final zip_source_free drops it.
    zip_source_keep(memory);
    bool ok = true;
    for (const Part &part : parts) {
        // The zip copies nothing until it is closed: the parts stay alive till then.
        zip_source_t *data = zip_source_buffer(zip, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        // If zip_file_add fails, the part's source was not taken by the zip, so it is freed here;
        // one failed part abandons the whole archive.
        if (!data || zip_file_add(zip, part.first.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(data);
            ok = false;
            break;
        }
    }
    // A failed close leaves the archive open, so it must be discarded before the kept buffer is
    // released.
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(memory);
        return {};
    }
    QByteArray out;
    zip_stat_t st;
    // The archive's size is known only once it has been written; a short read clears the result,
    // so a partial archive is never returned.
    if (zip_source_stat(memory, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(memory) == 0) {
        out.resize(qsizetype(st.size));
        if (zip_source_read(memory, out.data(), st.size) != zip_int64_t(st.size))
            out.clear();
        zip_source_close(memory);
    }
    zip_source_free(memory);
    return out;
}

QByteArray xlsx(const QString &sheetName, const QStringList &titles)
{
    QByteArray cols, cells;
    for (int i = 0; i < titles.size(); ++i) {
        // Every column is at least 12 wide, or 4 wider than its title: "Targa" gives 12, and a
        // 20-character title gives 24.
        const int width = qMax(12, int(titles[i].size()) + 4);
        cols += "<col min=\"" + QByteArray::number(i + 1) + "\" max=\"" + QByteArray::number(i + 1) + "\" width=\""
                + QByteArray::number(width) + "\" customWidth=\"1\"/>";
        // Inline strings need no shared-strings part. s="1" selects the second cellXfs entry,
        // which uses the bold font 1.
        cells += "<c r=\"" + columnName(i) + "1\" t=\"inlineStr\" s=\"1\"><is><t>" + escaped(titles[i]) + "</t></is></c>";
    }
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The content types register the workbook, sheet and styles parts. The package relation points
    // to the workbook. Workbook relation rId1 is the sheet its <sheet> element names, and rId2 is
    // the styles part.
    return zipParts({
        {QStringLiteral("[Content_Types].xml"),
         head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                "</Types>"},
        {QStringLiteral("_rels/.rels"),
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets><sheet name=\"" + escaped(sheetName)
             + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>"
                "</Relationships>"},
        {QStringLiteral("xl/styles.xml"),
         head + "<styleSheet xmlns=\"" + main + "\">"
                "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
                "</styleSheet>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         head + "<worksheet xmlns=\"" + main + "\"><cols>" + cols + "</cols><sheetData><row r=\"1\">" + cells
             + "</row></sheetData></worksheet>"},
    });
}

} // namespace SheetTemplate
