#pragma once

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

// Writes an HTML workbook that spreadsheet programs open as a sheet: one
// line, Windows-1252, cell texts trimmed, escaped and marked as text.
namespace SpreadsheetWriter {
void write(QIODevice &out, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
           const std::function<QString(int row, int column)> &cell);
// Creates (or replaces) the file and writes it; throws ExportError.
void writeFile(const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
               const std::function<QString(int row, int column)> &cell);
}
