#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <functional>
#include <stdexcept>

class QIODevice;

class ExportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A column of the exported table: its title and width in the file.
struct SheetColumn {
    QString title;
    int width;
};

// What one cell holds, given as a text or as Windows-1252 bytes straight
// from a record (record fields go in without becoming strings); the parts
// follow one another, and the whole is trimmed as a text would be.
class SheetCell
{
public:
    void append(QByteArrayView codePage) { m_bytes.append(codePage.data(), codePage.size()); }
    void append(char c) { m_bytes.append(c); }
    void append(QStringView text);

private:
    friend class SheetCellAccess;
    QByteArray m_bytes;
};

// Writes an HTML workbook that spreadsheet programs open as a sheet: one
// line, Windows-1252, cell texts trimmed, escaped and marked as text.
namespace SpreadsheetWriter {
// Cells are asked for row by row, each row's in column order.
using CellWriter = std::function<void(int row, int column, SheetCell &cell)>;
void write(QIODevice &out, const QString &sheetName, const QVector<SheetColumn> &columns, int rows, const CellWriter &cell);
void write(QIODevice &out, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
           const std::function<QString(int row, int column)> &cell);
// Creates (or replaces) the file and writes it; throws ExportError.
void writeFile(const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows, const CellWriter &cell);
void writeFile(const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
               const std::function<QString(int row, int column)> &cell);
}
