#pragma once

#include "core/ExportRows.h"
#include "core/ListRules.h"

#include <QDate>

// The vehicle archive's lines, criteria, deadlines and export columns.
namespace VehicleLists {

// Result line of the vehicle search.
const LineLayout &searchLine();
// Criteria of the vehicle search: control name = record field name.
const QVector<const char *> &searchFields();

enum class Deadline { Revisione, Tagliando, Assicurazione, Bollo };
const char *deadlineField(Deadline d);
const LineLayout &deadlineLine(Deadline d);
// True when the date is due within seven days or overdue; false when
// empty. Throws UnreadableValue for a text that is not a date.
bool isDue(QStringView date, const QDate &today);
// The same read straight from a field of a record.
bool isDue(const char *record, const FieldRef &field, const QDate &today);

const QVector<ExportColumn> &exportColumns();
QVector<SheetColumn> sheetColumns();
QString exportFileName();   // "Parco_Automezzi.xls"
QString exportSheetName();  // "Parco Automezzi"

} // namespace VehicleLists
