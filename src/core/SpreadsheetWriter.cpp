#include "core/SpreadsheetWriter.h"

#include "core/CountedString.h"
#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qsizetype kFlushAt = 1 << 20;

// A data cell, kept as text whatever it holds ("00184" stays "00184"):
// Excel reads the mso number format, LibreOffice the sdnum attribute.
constexpr const char *kDataCell = "<td style=\"text-align: left; mso-number-format:'\\@';\" sdnum=\"1040;0;@\">";

class Out
{
public:
    explicit Out(QIODevice &device)
        : m_device(device)
    {
        m_buffer.reserve(kFlushAt + 4096);
    }
    Out &operator<<(const char *ascii)
    {
        m_buffer.append(ascii);
        return flushIfFull();
    }
    Out &operator<<(QStringView text)
    {
        m_buffer.append(Cp1252::encode(text));
        return flushIfFull();
    }
    // Cell text: markup characters as entities and inner line breaks as
    // character references, so a text can neither change the table nor
    // break the file's single line.
    Out &cell(QStringView text)
    {
        const QByteArray bytes = Cp1252::encode(text);
        const char *run = bytes.constData();
        const char *const end = run + bytes.size();
        for (const char *p = run; p != end; ++p) {
            const char *entity = nullptr;
            switch (*p) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\n': entity = "&#10;"; break;
            case '\r': entity = "&#13;"; break;
            default: continue;
            }
            m_buffer.append(run, p - run);
            m_buffer.append(entity);
            run = p + 1;
        }
        m_buffer.append(run, end - run);
        return flushIfFull();
    }
    Out &operator<<(int n)
    {
        m_buffer.append(QByteArray::number(n));
        return *this;
    }
    void flush()
    {
        if (!m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size())
            throw ExportError("cannot write the spreadsheet");
        m_buffer.clear();
    }

private:
    Out &flushIfFull()
    {
        if (m_buffer.size() >= kFlushAt)
            flush();
        return *this;
    }
    QIODevice &m_device;
    QByteArray m_buffer;
};

} // namespace

namespace SpreadsheetWriter {

void write(QIODevice &device, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
           const std::function<QString(int, int)> &cell)
{
    Out out(device);
    out << "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
           "xmlns=\"http://www.w3.org/TR/REC-html40\">"
        << "<head>"
        << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
        << "<!--[if gte mso 9]><xml>"
        << "<x:ExcelWorkbook>"
        << "<x:ExcelWorksheets>"
        << "<x:ExcelWorksheet>"
        << "<x:Name>" << sheetName << "</x:Name>"
        << "<x:WorksheetOptions>"
        << "<x:Selected/>"
        << "<x:Panes>"
        << "<x:Pane>"
        << "<x:Number>1</x:Number>"
        << "<x:ActiveRow>3</x:ActiveRow>"
        << "</x:Pane>"
        << "</x:Panes>"
        << "<x:ProtectContents>False</x:ProtectContents>"
        << "<x:ProtectObjects>False</x:ProtectObjects>"
        << "<x:ProtectScenarios>False</x:ProtectScenarios>"
        << "</x:WorksheetOptions>"
        << "</x:ExcelWorksheet>"
        << "</x:ExcelWorksheets>"
        << "</x:ExcelWorkbook>"
        << "</xml><![endif]-->"
        << "</head>"
        << "<body>"
        << "<table x:str>"
        << "<tr>";
    for (const SheetColumn &c : columns)
        out << "<td style=\"text-align: left; font-weight: bold;\" width=" << c.width << ">" << c.title << "</td>";
    out << "</tr>";
    for (int r = 0; r < rows; ++r) {
        out << "<tr>";
        for (int c = 0; c < columns.size(); ++c) {
            out << kDataCell;
            out.cell(CountedString::trimControl(cell(r, c))) << "</td>";
        }
        out << "</tr>";
    }
    out << "</table>"
        << "</body>"
        << "</html>";
    out.flush();
}

void writeFile(const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
               const std::function<QString(int, int)> &cell)
{
    // A spreadsheet program holding the file open leaves its lock file
    // beside it; a read-only file is refused as well, and anything that is
    // not a regular file (a pipe would never be read).
    const QFileInfo info(path);
    const QString lock = info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
    if (QFileInfo::exists(lock) || SafeFile::isMarkedReadOnly(path) || !SafeFile::isRegularOrMissing(path))
        throw ExportError("the spreadsheet is in use");
    QFile file;
    try {
        SafeFile::openForWriting(file, path);
    } catch (const FileError &) {
        throw ExportError("cannot create the spreadsheet");
    }
    write(file, sheetName, columns, rows, cell);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ExportError("cannot close the spreadsheet");
}

} // namespace SpreadsheetWriter
