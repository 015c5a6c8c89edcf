/*
 * Turns agenda entries into the text of an iCalendar file through libical. calendarOf builds one
 * calendar component, adds an all-day event with its texts and one or two display alarms for each
 * entry it can date, then asks the library for the whole text. Both toICalendar overloads feed it:
 * one with the compact Entries, whose iterator makes each Entry as it is reached, the other with
 * entries already made. The calendar owns every event and alarm added under it, so freeing it once
 * frees them all.
 */
#include "agenda/Agenda.h"

#include "core/FormRules.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace Agenda {

namespace {

// Only year, month and day are copied onto a null date, so the value stays a date without a time,
// as an all-day DTSTART or DTEND needs.
icaltimetype dateOf(const QDate &d)
{
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

// The format allows no control character in a text: a line break is kept
// (a carriage return is one too), any other is left out.
QString plainText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A carriage return followed by a line feed is dropped, so the pair becomes one line
        // break; a lone carriage return becomes a line feed. For example a, CR, LF, b, CR, c comes
        // out as a, LF, b, LF, c, and a tab is left out.
        if (c == QLatin1Char('\r')) {
            if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))
                out += QLatin1Char('\n');
        } else if (c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control)) {
            out += c;
        }
    }
    return out;
}

// The title names what the deadline is about: the vehicle, or for a
// payment card the driver.
QByteArray summaryOf(const Entry &e)
{
    QString s = e.what;
    // A card with no vehicle gets its driver in the title; with neither, the title is only the
    // text of what.
    if (!e.vehicle.isEmpty())
        s += QStringLiteral(" - ") + e.vehicle;
    else if (!e.driver.isEmpty())
        s += QStringLiteral(" - ") + e.driver;
    return plainText(s).toUtf8();
}

QByteArray descriptionOf(const Entry &e)
{
    // The first line is the text of what. The vehicle and driver lines are added only when set,
    // and the deadline date comes last in the program's usual format.
    QStringList lines{e.what};
    if (!e.vehicle.isEmpty())
        lines << QStringLiteral("Veicolo: ") + e.vehicle;
    if (!e.driver.isEmpty())
        lines << QStringLiteral("Conducente: ") + e.driver;
    lines << QStringLiteral("Scadenza: ") + FormRules::formatDate(e.date);
    return plainText(lines.join(QLatin1Char('\n'))).toUtf8();
}

icalcomponent *alarmOf(const Entry &e, int daysBefore)
{
    icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    // A negative duration of daysBefore days puts the alarm that many days before the start. With
    // 0 it is neither negative nor offset, so it fires at the start of the deadline's day.
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    trigger.duration.is_neg = daysBefore > 0;
    trigger.duration.days = unsigned(daysBefore);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(summaryOf(e).constData()));
    return alarm;
}

// The last day the library can write: a later one would come out as a
// zero date, which no reader accepts.
constexpr int kLastYear = 2999;

template <class Range>
Calendar calendarOf(const Range &entries, const QDateTime &stamp, const QString &folder)
{
    Calendar out;
    // The unique_ptr frees the calendar on every way out, and with it each event and alarm added
    // under it. The null pointer, cast to void *, ends the library's variadic list of properties.
    const std::unique_ptr<icalcomponent, void (*)(icalcomponent *)> calendar(
        icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                            icalproperty_new_prodid("-//Quindora//Quindora 5.0//IT"), icalproperty_new_calscale("GREGORIAN"),
                            static_cast<void *>(nullptr)),
        icalcomponent_free);
    // DTSTAMP is written in UTC, so the stamp is converted and each field is copied with the UTC
    // zone; fractions of a second are dropped.
    const QDateTime utc = stamp.toUTC();
    icaltimetype made = icaltime_null_time();
    made.year = utc.date().year();
    made.month = utc.date().month();
    made.day = utc.date().day();
    made.hour = utc.time().hour();
    made.minute = utc.time().minute();
    made.second = utc.time().second();
    made.zone = icaltimezone_get_utc_timezone();
    for (const Entry &e : entries) {
        // An entry that cannot be dated is skipped, not stopped at, so it never loses the entries
        // after it.
        if (!e.date.isValid() || e.date.year() > kLastYear) {
            ++out.leftOut;
            continue;
        }
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        // The UID comes from the entry and the folder identifier, so the same deadline gets the
        // same UID at every export.
        icalcomponent_add_property(event, icalproperty_new_uid(e.uid(folder).toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(made));
        // DTEND is exclusive: the day after the deadline, so the event covers exactly its day.
        // addDays rolls over the ends of months and years.
        icaltimetype end = dateOf(e.date.addDays(1));
        icalcomponent_add_property(event, icalproperty_new_dtstart(dateOf(e.date)));
        icalcomponent_add_property(event, icalproperty_new_dtend(end));
        icalcomponent_add_property(event, icalproperty_new_summary(summaryOf(e).constData()));
        icalcomponent_add_property(event, icalproperty_new_description(descriptionOf(e).constData()));
        icalcomponent_add_property(event, icalproperty_new_categories(kindText(e.kind).toUtf8().constData()));
        // Transparent: the event does not mark its day as busy.
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));

        // The first alarm is at the notice days before. When notice is 0 it already falls on the
        // day, so a second alarm on the day is added only for a positive notice.
        icalcomponent_add_component(event, alarmOf(e, e.notice));
        if (e.notice > 0)
            icalcomponent_add_component(event, alarmOf(e, 0));
        icalcomponent_add_component(calendar.get(), event);
    }
    // The _r call returns a buffer the caller owns; it is copied into the QByteArray and then
    // released with free.
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    out.text = QByteArray(text);
    std::free(text);
    return out;
}

} // namespace

Calendar toICalendar(const Entries &entries, const QDateTime &stamp, const QString &folder)
{
    return calendarOf(entries, stamp, folder);
}

Calendar toICalendar(const QVector<Entry> &entries, const QDateTime &stamp, const QString &folder)
{
    return calendarOf(entries, stamp, folder);
}

} // namespace Agenda
