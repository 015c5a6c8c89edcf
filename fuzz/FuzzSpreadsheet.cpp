// The spreadsheet file: one line whatever the cells hold, and every cell's
// text comes back from it, in its own cell.
#include "FuzzCheck.h"

#include "core/CountedString.h"
#include "core/SpreadsheetWriter.h"

#include <QBuffer>

namespace {

// Undoes the writer's entity escaping; "&amp;" is replaced last so that a cell holding the literal
// text "&lt;", written as "&amp;lt;", comes back as "&lt;" and not as "<".
QByteArray unescape(QByteArray text)
{
    text.replace("&#13;", "\r").replace("&#10;", "\n").replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">");
    return text.replace("&amp;", "&");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString all = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList cells = all.split(QLatin1Char('\t'));
    const int columns = 3;
    // Rounds up, so 7 cells over 3 columns give 3 rows; past the end, cells.value() yields empty
    // text for the two missing cells.
    const int rows = int((cells.size() + columns - 1) / columns);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    SpreadsheetWriter::write(out, QStringLiteral("Prova"), {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}},
                             rows, [&](int r, int c) { return cells.value(r * columns + c); });
    const QByteArray file = out.data();
    FUZZ_CHECK(!file.contains('\n') && !file.contains('\r'));
    const QByteArray open = "<td style=\"text-align: left; mso-number-format:'\\@';\" sdnum=\"1040;0;@\">";
    // One header row plus the data rows: 3 rows give 4 "<tr>" and 12 "<td".
    FUZZ_CHECK(file.count("<td") == qsizetype(columns) * (rows + 1));
    FUZZ_CHECK(file.count("<tr>") == rows + 1);
    // Starts after the header row; 5 is the length of "</tr>".
    qsizetype at = file.indexOf("</tr>") + 5;
    for (int i = 0; i < rows * columns; ++i) {
        const qsizetype start = file.indexOf(open, at);
        FUZZ_CHECK(start >= 0);
        const qsizetype end = file.indexOf("</td>", start);
        FUZZ_CHECK(end >= 0);
        const QByteArray written = unescape(file.mid(start + open.size(), end - start - open.size()));
        // A cell reads back as its text with control characters trimmed, in the code page.
        FUZZ_CHECK(written == Cp1252::encode(CountedString::trimControl(cells.value(i))));
        at = end + 5;
    }
    return 0;
}
