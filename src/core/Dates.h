#pragma once

#include <QStringList>

// The dates the forms compose from a day, a month name and a year.
namespace Dates {
// "Gennaio" to "Dicembre".
const QStringList &monthNames();
// "01" to "31", the items of the day drop-downs.
const QStringList &dayItems();
// 1 to 12 for a month name (blanks around and the case of A to Z
// ignored); 0 for anything else.
int monthNumber(QStringView name);
// Trimmed day + "/" + two-digit month + "/" + trimmed year; empty when the
// month names no month. The text may still not be a date (31/02).
QString composeDate(QStringView day, QStringView month, QStringView year);
}
