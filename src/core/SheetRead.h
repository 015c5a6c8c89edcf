#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

// A spreadsheet that cannot be read. what() says why in Italian (UTF-8),
// ready for a message.
class SheetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString reason() const { return QString::fromUtf8(what()); }
};

// Reads the sheets people keep their fleet in: CSV, XLSX, ODS and the
// program's own .xls exports. Every cell comes as text: numbers with the
// decimal comma and without thousands separators ("1234,5"), cells a
// spreadsheet stores as dates as "dd/mm/yyyy", ticked booleans as "VERO".
namespace SheetRead {

enum class Format { Csv, Xlsx, Ods, Html };

struct Table {
    QString name;
    QVector<QStringList> rows;   // trailing empty rows and cells dropped
};

struct Book {
    Format format = Format::Csv;
    QVector<Table> sheets;       // CSV and .xls: one
    // CSV only: what was detected (or asked for).
    QString encoding;            // "UTF-8" or "Windows-1252"
    QChar separator;
};

// What a file may hold before it is refused, so that a damaged or hostile
// file cannot take the machine's memory.
constexpr qint64 kMaxFileBytes = 256LL << 20;
constexpr qint64 kMaxPartBytes = 512LL << 20;   // one unpacked part of a zip
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 1024;

// Reads a file; `separator` null: detected (CSV). Throws SheetError.
Book readFile(const QString &path, QChar separator = {});
// The same from the file's bytes; the format is told by what they hold.
Book readBytes(const QByteArray &bytes, QChar separator = {});

// The parts, for tests and fuzzing.
Book readCsv(const QByteArray &bytes, QChar separator = {});
Book readXlsx(const QByteArray &zip);
Book readOds(const QByteArray &zip);
Book readHtml(const QByteArray &bytes);

// `;`, tab or `,`: the one found most often outside quotes in the first
// line, `;` when none is.
QChar detectSeparator(QStringView text);
// A spreadsheet's serial day number as a date (1900 system, or 1904);
// invalid when out of range.
QDate serialDate(double serial, bool from1904 = false);
// A number stored by a spreadsheet ("1234.5", "1.5E-3") in the forms' way
// ("1234,5", "0,0015"); the text as it is when it is not one.
QString numberText(QStringView stored);

} // namespace SheetRead
