#include "agenda/Agenda.h"

#include "core/FormRules.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace Agenda {

namespace {

icaltimetype dateOf(const QDate &d)
{
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

QByteArray summaryOf(const Entry &e)
{
    QString s = e.what;
    if (!e.vehicle.isEmpty())
        s += QStringLiteral(" - ") + e.vehicle;
    return s.toUtf8();
}

QByteArray descriptionOf(const Entry &e)
{
    QStringList lines{kindText(e.kind) + QStringLiteral(": ") + e.what};
    if (!e.vehicle.isEmpty())
        lines << QStringLiteral("Veicolo: ") + e.vehicle;
    if (!e.driver.isEmpty())
        lines << QStringLiteral("Conducente: ") + e.driver;
    lines << QStringLiteral("Scadenza: ") + FormRules::formatDate(e.date);
    return lines.join(QLatin1Char('\n')).toUtf8();
}

} // namespace

QByteArray toICalendar(const Entries &entries, const QDateTime &stamp)
{
    const std::unique_ptr<icalcomponent, void (*)(icalcomponent *)> calendar(
        icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                            icalproperty_new_prodid("-//Quindora//Quindora 5.0//IT"), icalproperty_new_calscale("GREGORIAN"),
                            static_cast<void *>(nullptr)),
        icalcomponent_free);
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
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event, icalproperty_new_uid(e.uid().toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(made));
        icaltimetype end = dateOf(e.date.addDays(1));
        icalcomponent_add_property(event, icalproperty_new_dtstart(dateOf(e.date)));
        icalcomponent_add_property(event, icalproperty_new_dtend(end));
        icalcomponent_add_property(event, icalproperty_new_summary(summaryOf(e).constData()));
        icalcomponent_add_property(event, icalproperty_new_description(descriptionOf(e).constData()));
        icalcomponent_add_property(event, icalproperty_new_categories(kindText(e.kind).toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));

        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        trigger.duration.is_neg = e.notice > 0;
        trigger.duration.days = unsigned(e.notice);
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description(summaryOf(e).constData()));
        icalcomponent_add_component(event, alarm);
        icalcomponent_add_component(calendar.get(), event);
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray out(text);
    std::free(text);
    return out;
}

} // namespace Agenda
