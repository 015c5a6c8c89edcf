#pragma once

#include "core/ListRules.h"

#include <QDate>
#include <QStringList>

// The maintenance calendar of one year, "<yyyy>.sca": 25 counted strings,
// 1328 bytes. Field names are the card's control names.
namespace AppointmentRecord {
const RecordLayout &layout();
// The year file: archive folder + trimmed year + ".sca".
QString path(QStringView year);

// "Gennaio" ... "Dicembre", and the month number of a name ("01" ... "12",
// any letter case, blanks around ignored); empty when it names no month.
const QStringList &monthNames();
QString monthNumber(QStringView name);
// The deadline date of the card: trimmed day, "/", month number, "/",
// trimmed year; empty when the month names no month. The text may still not
// be a date (31/02).
QString composeDate(QStringView day, QStringView month, QStringView year);

// Whether the appointment is due for notice on `today`: its date minus its
// notice days is not later than today, and today is not later than its
// date. Throws UnreadableValue when the date or the notice days do not read.
bool isImminent(const char *record, const QDate &today);

// The imminence check of the calendar: the current year's file (created
// when missing) and, for appointments early in January, next year's when it
// exists. Damaged appointments are left out and counted; next year's file,
// when it cannot be read, is left out and named, never hiding this year's.
// Throws ArchiveError when this year's file cannot be read.
struct Imminence {
    bool any = false;
    int excluded = 0;
    QString unreadableYear;   // next year, when its file could not be read
};
Imminence checkImminent(const QDate &today);
// The files that check reads, the current year's first; next year's only
// when it exists and opens, else its year goes into `unreadableYear`.
QStringList imminentFiles(const QDate &today, QString *unreadableYear = nullptr);

// The line of the status lists and of the search results.
const LineLayout &line();
// The status lists: to do (carried out "No"), done ("Sì"), awaiting
// confirmation (awaiting "Sì").
enum class Status { ToDo, Done, Awaiting };
bool hasStatus(const char *record, Status status);

// The day and month lists of the calendar.
bool onDay(const char *record, const QString &date);
bool inMonth(const char *record, const QDate &date);
// Sort key of the deadline lists: month number, day, hour, minutes.
QString sortKey(const char *record);
// The same after the year of the date, for a list that runs into next
// January (the imminent deadlines).
QString yearAndSortKey(const char *record);
}
