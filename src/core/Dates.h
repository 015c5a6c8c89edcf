#pragma once

#include <QDate>
#include <QStringList>

// Dates as the forms write and compose them.
namespace FormRules {

// "dd/mm/yyyy", the format of every date the program writes.
QString formatDate(const QDate &date);
QDate parseDate(QStringView text);
// The same from single-byte text (a record field).
QDate parseDate(const char *latin1, qsizetype length);
bool parseDateParts(const char *latin1, qsizetype length, int *year, int *month, int *day);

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

} // namespace FormRules
