#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Every deadline of the fleet in one list: the four deadlines of each
// vehicle, the maintenance appointments not yet carried out (this year's and
// next year's calendars), the km jobs overdue or near their due reading and
// the payment cards of the drivers.
namespace Agenda {

enum class Kind { Vehicle, Maintenance, KmSchedule, Driver };

struct Entry {
    QDate date;
    int daysLeft = 0;          // negative when overdue
    Kind kind = Kind::Vehicle;
    QString vehicle;           // make, model and plate
    QString what;
    QString driver;
    int notice = 0;            // days of notice before the date
    bool overdue = false;      // past its date, or past its due reading
    QString archive;           // file name of the record, in the archive folder
    qint64 position = 0;
    const char *tag = "";      // which deadline of the record

    bool withinNotice() const { return !overdue && daysLeft <= notice; }
    // The same for the same deadline at every export.
    QString uid() const;
};

struct Options {
    QDate today;
    int days = 30;             // deadlines up to today + days
    qint64 kmMargin = 1000;    // km jobs this close to their due reading
};

struct Result {
    QVector<Entry> entries;    // by date, then kind, vehicle and what
    int excluded = 0;          // records whose values could not be read
    QStringList unreadable;    // archives that exist but could not be read
};

// Reads the vehicle archive, the two calendar years, the km schedule and the
// drivers once each. Missing archives are simply empty; nothing is created.
Result collect(const Options &options);
// How many entries collect() would give, without building them.
qsizetype count(const Options &options);

// Word and tag for the kind column.
QString kindText(Kind kind);
// The days column: the number, with a word for rows that stand out.
QString daysText(const Entry &entry);

// The user's choices, kept in the program's settings file.
Options savedOptions(const QDate &today);
void saveOptions(const Options &options);

// Limits of the user's choices.
constexpr int kMaxDays = 3660;
constexpr qint64 kMaxKmMargin = 999999999;

} // namespace Agenda

namespace Agenda {
// An iCalendar file of the entries: one all-day event each, with an alarm
// at its notice days, a UID that stays the same for the same deadline, and
// `stamp` as the time it was made.
QByteArray toICalendar(const QVector<Entry> &entries, const QDateTime &stamp);
}
