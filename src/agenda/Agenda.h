#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <iterator>
#include <memory>

// Every deadline of the fleet in one list: the four deadlines of each
// vehicle, the maintenance appointments not yet carried out (this year's and
// next year's calendars), the km jobs overdue or near their due reading and
// the payment cards of the drivers.
namespace Agenda {

enum class Kind : quint8 { Vehicle, Maintenance, KmSchedule, Driver };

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
    // The same for the same deadline at every export; with `folder`, the
    // identifier of the archive folder, unlike any other folder's.
    QString uid(const QString &folder = {}) const;
};

struct Options {
    QDate today;
    int days = 30;             // deadlines up to today + days
    qint64 kmMargin = 1000;    // km jobs this close to their due reading
};

// The entries found, kept compact: a day number and the bytes of the
// record's texts for each. The Entry with its texts is made when asked for,
// so that only the rows shown, printed or exported pay for their strings.
// Copies share the same data.
class Entries
{
public:
    struct Store;
    Entries();
    explicit Entries(std::shared_ptr<const Store> store);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    Entry at(qsizetype i) const;
    // The same without its texts (vehicle, what, driver left empty): for a
    // pass over every entry that needs only dates, states and where they are.
    Entry bare(qsizetype i) const;
    Entry operator[](qsizetype i) const { return at(i); }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Entry;
        const_iterator(const Entries *entries, qsizetype i) : m_entries(entries), m_i(i) {}
        Entry operator*() const { return m_entries->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator &o) const { return m_i != o.m_i; }

    private:
        const Entries *m_entries;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::shared_ptr<const Store> m_store;
};

struct Result {
    Entries entries;           // by date, the overdue first, then by kind and archive order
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
// at its notice days and one on the day, a UID that stays the same for the
// same deadline of the same archive folder (`folder`, its identifier), and
// `stamp` as the time it was made. A deadline the format cannot date is left
// out and counted in `leftOut`.
struct Calendar {
    QByteArray text;
    int leftOut = 0;
};
Calendar toICalendar(const Entries &entries, const QDateTime &stamp, const QString &folder);
Calendar toICalendar(const QVector<Entry> &entries, const QDateTime &stamp, const QString &folder);

// A random identifier of the archive folder, made at its first use and kept
// in the folder's settings; one derived from the folder's path when the
// settings cannot be written.
QString folderIdentifier();
}
