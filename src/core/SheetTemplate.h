#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Writes the small workbooks the import hands out: a zip made in memory,
// and an XLSX sheet with only its column titles, which Excel and
// LibreOffice open and save as they are.
namespace SheetTemplate {

using Part = QPair<QString, QByteArray>;
// A zip of the parts in their order, deflated; empty when it cannot be made.
QByteArray zipParts(const QVector<Part> &parts);
// An XLSX workbook of one sheet named `sheetName` whose first row holds
// `titles`, in bold, columns wide enough for them.
QByteArray xlsx(const QString &sheetName, const QStringList &titles);

} // namespace SheetTemplate
