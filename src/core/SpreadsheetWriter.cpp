#include "core/SpreadsheetWriter.h"

#include "core/CountedString.h"
#include "core/SafeFile.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype kFlushAt = 1 << 20;

// A data cell, kept as text whatever it holds ("00184" stays "00184"):
// Excel reads the mso number format, LibreOffice the sdnum attribute.
constexpr char kDataCell[] = "<td style=\"text-align: left; mso-number-format:'\\@';\" sdnum=\"1040;0;@\">";

// The bytes a cell must write as entities.
constexpr quint8 kEntity = 1;

const std::array<quint8, 256> &unitKinds()
{
    static const std::array<quint8, 256> kinds = [] {
        std::array<quint8, 256> k{};
        for (char c : {'&', '<', '>', '"', '\n', '\r'})
            k[size_t(c)] = kEntity;
        return k;
    }();
    return kinds;
}

// The file's bytes, gathered in one buffer of a fixed size that is written
// out whenever it fills: a cell costs no allocation.
class Out
{
public:
    explicit Out(QIODevice &device)
        : m_device(device), m_store(new char[kFlushAt]), m_end(m_store.get() + kFlushAt), m_at(m_store.get())
    {
    }
    template <size_t N>
    Out &operator<<(const char (&ascii)[N])
    {
        put(ascii, N - 1);
        return *this;
    }
    Out &operator<<(QStringView text)
    {
        const QByteArray bytes = Cp1252::encode(text);
        put(bytes.constData(), bytes.size());
        return *this;
    }
    Out &operator<<(int n)
    {
        const QByteArray digits = QByteArray::number(n);
        put(digits.constData(), digits.size());
        return *this;
    }
    // Cell text as code-page bytes, trimmed as the archives trim: markup
    // characters as entities and inner line breaks as character
    // references, so a text can neither change the table nor break the
    // file's single line.
    Out &cell(QByteArrayView bytes)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        qsizetype n = bytes.size();
        while (n > 0 && p[0] <= 32) {
            ++p;
            --n;
        }
        while (n > 0 && p[n - 1] <= 32)
            --n;
        const std::array<quint8, 256> &kinds = unitKinds();
        quint8 kind = 0;
        for (qsizetype i = 0; i < n; ++i)
            kind |= kinds[p[i]];
        if (kind & kEntity)
            escape(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(p + n));
        else
            put(reinterpret_cast<const char *>(p), n);
        return *this;
    }

    void flush()
    {
        const qint64 size = m_at - m_store.get();
        if (size > 0 && m_device.write(m_store.get(), size) != size)
            throw ExportError("cannot write the spreadsheet");
        m_at = m_store.get();
    }

private:
    // Room for `size` more bytes, writing out what the buffer holds first
    // when they do not fit.
    void reserve(qsizetype size)
    {
        if (size <= m_end - m_at)
            return;
        flush();
        if (size > m_end - m_at) {
            m_store.reset(new char[size_t(size)]);
            m_end = m_store.get() + size;
            m_at = m_store.get();
        }
    }
    void put(const char *bytes, qsizetype size)
    {
        reserve(size);
        std::memcpy(m_at, bytes, size_t(size));
        m_at += size;
    }
    // Code page bytes, escaped.
    void escape(const char *p, const char *end)
    {
        reserve(6 * (end - p));   // "&quot;" is the longest
        char *out = m_at;
        for (; p != end; ++p) {
            const auto c = byteOf(*p);
            switch (c) {
            case '&': out = entity(out, "&amp;"); break;
            case '<': out = entity(out, "&lt;"); break;
            case '>': out = entity(out, "&gt;"); break;
            case '"': out = entity(out, "&quot;"); break;
            case '\n': out = entity(out, "&#10;"); break;
            case '\r': out = entity(out, "&#13;"); break;
            default: *out++ = char(c);
            }
        }
        m_at = out;
    }
    static unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }
    template <size_t N>
    static char *entity(char *out, const char (&text)[N])
    {
        std::memcpy(out, text, N - 1);
        return out + N - 1;
    }

    QIODevice &m_device;
    std::unique_ptr<char[]> m_store;
    char *m_end;
    char *m_at;
};

} // namespace

void SheetCell::append(QStringView text)
{
    // Most texts are held by the code page as they are, a byte a unit; the
    // rest go through the encoder, which also composes accents (0x80 to
    // 0x9F stand for other characters in the code page).
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() < 0x100); });
    if (!plain) {
        m_bytes.append(Cp1252::encode(text));
        return;
    }
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + text.size());
    char *out = m_bytes.data() + at;
    for (QChar c : text)
        *out++ = char(c.unicode());
}

class SheetCellAccess
{
public:
    static QByteArray &bytes(SheetCell &c) { return c.m_bytes; }
};

namespace SpreadsheetWriter {

void write(QIODevice &device, const QString &sheetName, const QVector<SheetColumn> &columns, int rows, const CellWriter &cell)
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
    SheetCell one;
    QByteArray &bytes = SheetCellAccess::bytes(one);
    bytes.reserve(1024);
    for (int r = 0; r < rows; ++r) {
        out << "<tr>";
        for (int c = 0; c < columns.size(); ++c) {
            out << kDataCell;
            bytes.resize(0);
            cell(r, c, one);
            out.cell(QByteArrayView(bytes)) << "</td>";
        }
        out << "</tr>";
    }
    out << "</table>"
        << "</body>"
        << "</html>";
    out.flush();
}

void write(QIODevice &device, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
           const std::function<QString(int, int)> &cell)
{
    write(device, sheetName, columns, rows, [&cell](int r, int c, SheetCell &one) { one.append(cell(r, c)); });
}

void writeFile(const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
               const std::function<QString(int, int)> &cell)
{
    writeFile(path, sheetName, columns, rows, [&cell](int r, int c, SheetCell &one) { one.append(cell(r, c)); });
}

void writeFile(const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows, const CellWriter &cell)
{
    // A spreadsheet program holding the file open leaves its lock file
    // beside it. The file is written beside its place and renamed over it,
    // so a failed export leaves the earlier one whole; a link, a read-only
    // file or anything but a regular file is refused.
    const QFileInfo info(path);
    const QString lock = info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
    if (QFileInfo::exists(lock))
        throw ExportError("the spreadsheet is in use");
    try {
        // An export is made again from the archives at any time: no wait
        // for the disk.
        SafeFile::Writer file(path, false);
        write(file, sheetName, columns, rows, cell);
        file.commit();
    } catch (const FileError &) {
        throw ExportError("cannot write the spreadsheet");
    }
}

} // namespace SpreadsheetWriter
