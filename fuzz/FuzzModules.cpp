// Every module's list lines, list filters and the search match rule on
// records as a damaged file holds them: a line shows the fields as the card
// shows them, a filter agrees with the card's view of its fields, and the
// date rules give what plain date arithmetic gives.
//
// Input: a header line (module, then parameter characters), a date line
// ("today"), criteria lines ("name=text", or a first character that picks
// the field) up to an empty line, then records (see readRecords).
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzReference.h"

#include "core/FormRules.h"
#include "core/ListRules.h"
#include "core/TripRecord.h"
#include "drivers/DriverRecord.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleLists.h"
#include "fleet/VehicleRecord.h"
#include "gate/GateRecord.h"
#include "kmschedule/KmRecord.h"
#include "maintenance/AppointmentRecord.h"
#include "summaries/ConsumptionSummary.h"
#include "trips/TripRules.h"

#include <tuple>

namespace {

// The texts a tick box field shows when set and when not set; each flag check below compares a
// record's shown text with these, so text that is neither makes both the true and the false
// question answer no.
const QString kYes = QStringLiteral("S\u00ec");
const QString kNo = QStringLiteral("No");

// ModuleCount must stay last: caseOf takes the header's first character modulo it, so '0' picks
// Drivers, '1' Trips and so on, wrapping past Costs.
enum Module { Drivers, Trips, Gate, Calendar, KmSchedule, Vehicles, Costs, ModuleCount };

// Costs, and any value outside the listed cases, falls through to the cost layout.
const RecordLayout &layoutOf(int module)
{
    switch (module) {
    case Drivers: return DriverRecord::layout();
    case Trips: return TripRecord::layout();
    case Gate: return GateRecord::layout();
    case Calendar: return AppointmentRecord::layout();
    case KmSchedule: return KmRecord::layout();
    case Vehicles: return VehicleRecord::layout();
    }
    return CostRecord::layout();
}

// Every list line of the module; the main loop builds each from the raw bytes and from the clean
// copy and requires the same text.
QVector<const LineLayout *> linesOf(int module)
{
    using VehicleLists::Deadline;
    switch (module) {
    case Drivers: return {&DriverRecord::availabilityLine(), &DriverRecord::tripsLine(), &DriverRecord::searchLine()};
    case Trips: return {&TripRules::line(), &ConsumptionSummary::line()};
    case Gate:
        return {&GateRecord::searchLine(), &GateRecord::dailyLine(GateRecord::Daily::Entered),
                &GateRecord::dailyLine(GateRecord::Daily::Left), &GateRecord::dailyLine(GateRecord::Daily::Inside)};
    case Calendar: return {&AppointmentRecord::line()};
    case KmSchedule: return {&KmRecord::doneLine(), &KmRecord::toDoLine()};
    case Vehicles:
        return {&VehicleLists::searchLine(), &VehicleLists::deadlineLine(Deadline::Revisione),
                &VehicleLists::deadlineLine(Deadline::Tagliando), &VehicleLists::deadlineLine(Deadline::Assicurazione),
                &VehicleLists::deadlineLine(Deadline::Bollo)};
    }
    return {&CostRecord::line()};
}

// A negative width leaves the text whole; otherwise it is cut or padded with spaces to exactly
// that width, e.g. "AB12" at width 6 gives "AB12  " and at width 2 gives "AB".
QString fitted(const QString &text, int width)
{
    return width < 0 ? text : text.left(width).leftJustified(width, u' ');
}

bool twoDigits(const QString &s)
{
    return s.size() == 2 && s[0] >= u'0' && s[0] <= u'9' && s[1] >= u'0' && s[1] <= u'9';
}

// QString::compare may return any magnitude, so results are reduced to -1, 0 or 1 before being
// compared with the tuple order.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// A line of a shape the input picks (fields, widths, labels) against the
// same line put together from the fields' texts.
void checkLineShape(const Record &record, const char *raw, const QByteArray &header)
{
    const RecordLayout &layout = record.layout();
    auto field = [&](int i) { return layout.name(param(header, i) % layout.fieldCount()); };
    static const char *const labels[] = {"", "  Targa: ", "  Costo: \u20ac ", "Dal: "};
    const char *first = labels[param(header, 8) % 4], *second = labels[param(header, 9) % 4];
    // Each width is 0 to 39 minus one, so -1 (no width) is reachable; a parameter 'A' (65) gives
    // 65 % 40 - 1 = 24.
    const int w1 = param(header, 2) % 40 - 1, w2 = param(header, 3) % 40 - 1;
    // The first column joins two fields with one space before fitting, the last column is
    // unbounded, and the labels come from parameters 8 and 9.
    const LineLayout shape(layout, {{first}, {nullptr, {field(4), field(5)}, w1}, {second}, {nullptr, {field(6)}, w2},
                                    {nullptr, {field(7)}, -1}});
    const QString expected = QString::fromUtf8(first) + fitted(record.text(field(4)) + u' ' + record.text(field(5)), w1)
                             + QString::fromUtf8(second) + fitted(record.text(field(6)), w2) + record.text(field(7));
    FUZZ_CHECK(shape.build(raw) == expected);
}

void checkDrivers(const Record &record, const char *raw)
{
    using Flag = DriverRecord::Flag;
    // For both flags, asking "set" must agree with the shown text being the yes text, and asking
    // "not set" with it being the no text.
    for (const auto &[flag, name] : {std::pair{Flag::OnHoliday, "chkFerie"}, {Flag::Trips, "chkTrasferte"}}) {
        const QString shown = record.text(name);
        FUZZ_CHECK(DriverRecord::flagIs(raw, flag, true) == (shown == kYes));
        FUZZ_CHECK(DriverRecord::flagIs(raw, flag, false) == (shown == kNo));
    }
}

void checkGate(const Record &record, const char *raw, const QDate &today)
{
    using Daily = GateRecord::Daily;
    const QString day = FormRules::formatDate(today);
    FUZZ_CHECK(GateRecord::inDailyList(raw, Daily::Entered, day) == (record.text("txtDataEnt") == day));
    FUZZ_CHECK(GateRecord::inDailyList(raw, Daily::Left, day) == (record.text("txtDataUsc") == day));
    // Being inside depends only on an empty exit date, not on the day asked.
    FUZZ_CHECK(GateRecord::inDailyList(raw, Daily::Inside, day) == record.text("txtDataUsc").isEmpty());
}

// The two modules that turn day, month name and year into a date agree, and
// a date they compose reads back as that day.
void checkComposeDate(const QString &day, const QString &month, const QString &year)
{
    // An empty month number marks an unknown month name; the summary module must then answer 0,
    // and composing must give an empty text.
    const QString number = AppointmentRecord::monthNumber(month);
    FUZZ_CHECK(ConsumptionSummary::monthNumber(month) == (number.isEmpty() ? 0 : number.toInt()));
    const QString composed = AppointmentRecord::composeDate(day, month, year);
    FUZZ_CHECK(composed == ConsumptionSummary::composeDate(day, month, year));
    FUZZ_CHECK(composed.isEmpty() == number.isEmpty());
    const QDate read = FormRules::parseDate(composed);
    // Day and year are trimmed here because the composed date may drop blanks the typed parts
    // carry.
    if (read.isValid())
        FUZZ_CHECK(read == QDate(FormRules::trimmed(year).toInt(), number.toInt(), FormRules::trimmed(day).toInt()));
}

void checkCalendar(const QVector<Record> &records, const QVector<QByteArray> &raws, const QDate &today)
{
    using Status = AppointmentRecord::Status;
    const QString day = FormRules::formatDate(today);
    // The program's two sort keys for one record next to the reference order they must reproduce.
    struct Key {
        QString key, yearKey;
        std::tuple<int, int, int, int> order;   // month, day, hour, minutes
        int year;
    };
    QVector<Key> keys;
    for (int i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        const char *raw = raws[i].constData();
        const QString done = r.text("chkEffettuata");
        FUZZ_CHECK(AppointmentRecord::hasStatus(raw, Status::Done) == (done == kYes));
        FUZZ_CHECK(AppointmentRecord::hasStatus(raw, Status::ToDo) == (done == kNo));
        FUZZ_CHECK(AppointmentRecord::hasStatus(raw, Status::Awaiting) == (r.text("chkDaConfermare") == kYes));

        // Imminent: the date minus the notice days is not after today, today not after the date.
        const QDate due = Ref::date(r.text("lblData"));
        const QString notice = r.text("txtAvviso");
        const bool digits = !notice.isEmpty() && std::all_of(notice.begin(), notice.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool imminent = false;
        // The call must throw UnreadableValue exactly when the date is not a real dd/mm/yyyy day
        // or the notice is empty or holds a non-digit.
        const bool unreadable = throws<UnreadableValue>([&] { imminent = AppointmentRecord::isImminent(raw, today); });
        FUZZ_CHECK(unreadable == (!due.isValid() || !digits));
        if (!unreadable)
            FUZZ_CHECK(imminent == (due.addDays(-notice.toInt()) <= today && today <= due));

        const QString giorno = r.text("txtGiorno"), mese = r.text("txtMese"), anno = r.text("lblAnno");
        checkComposeDate(giorno, mese, anno);
        // A record whose date the card composed from its day, month and year
        // is in the day and month lists of that date.
        if (due.isValid() && r.text("lblData") == AppointmentRecord::composeDate(giorno, mese, anno)) {
            FUZZ_CHECK(AppointmentRecord::onDay(raw, day) == (due == today));
            FUZZ_CHECK(AppointmentRecord::inMonth(raw, today) == (due.year() == today.year() && due.month() == today.month()));
        }
        const QString key = AppointmentRecord::sortKey(raw), yearKey = AppointmentRecord::yearAndSortKey(raw);
        FUZZ_CHECK(yearKey.endsWith(key));
        const QString hour = r.text("txtOreApp"), minutes = r.text("txtMinutiApp");
        // Only records with a real date and two-digit day, hour and minutes enter the ordering
        // check, so fields of odd width never reach it.
        if (due.isValid() && twoDigits(giorno) && twoDigits(hour) && twoDigits(minutes))
            keys.append({key, yearKey, {due.month(), giorno.toInt(), hour.toInt(), minutes.toInt()}, due.year()});
    }
    // The sort keys of well-formed appointments order them as their dates and times.
    auto order = [](const auto &a, const auto &b) { return a < b ? -1 : (b < a ? 1 : 0); };
    // Every ordered pair is checked, a record with itself and duplicates included, which must
    // compare equal.
    for (const Key &a : keys) {
        for (const Key &b : keys) {
            // Example: 03/05 at 09:30 and 03/05 at 10:00 give (5,3,9,30) < (5,3,10,0), so the
            // first key must sort first.
            FUZZ_CHECK(sign(a.key.compare(b.key)) == order(a.order, b.order));
            // The year leads here, so December 2023 sorts before January 2024 although the month
            // alone orders them the other way.
            FUZZ_CHECK(sign(a.yearKey.compare(b.yearKey)) == order(std::tuple(a.year, a.order), std::tuple(b.year, b.order)));
        }
    }
}

void checkKm(const Record &record, const char *raw)
{
    using List = KmRecord::List;
    const QString done = record.text("chkEffettuata");
    const bool toDo = KmRecord::inList(raw, List::ToDo), overdue = KmRecord::inList(raw, List::Overdue);
    FUZZ_CHECK(KmRecord::inList(raw, List::Done) == (done == kYes));
    FUZZ_CHECK(toDo == (done == kNo));
    // Overdue is a part of the to-do list: a done record is never overdue, whatever its status
    // text says.
    FUZZ_CHECK(overdue == (toDo && record.text("txtStato") == QLatin1String(KmRecord::kOverdue)));
}

// For each deadline, the field read from raw bytes, the same test on the shown text and the
// reference must agree: due when the field is not empty and its date is at most seven days after
// the day asked, past dates included; an empty field is neither due nor unreadable.
void checkVehicles(const Record &record, const char *raw, const QDate &today)
{
    using VehicleLists::Deadline;
    const RecordLayout &layout = record.layout();
    for (Deadline d : {Deadline::Revisione, Deadline::Tagliando, Deadline::Assicurazione, Deadline::Bollo}) {
        const int f = layout.indexOf(QLatin1String(VehicleLists::deadlineField(d)));
        const QString shown = record.text(f);
        const QDate date = Ref::date(shown);
        // Two days in turn: the list's cached limit follows the day asked.
        for (const QDate &day : {today, today.addDays(1), today}) {
            bool fromField = false, fromText = false;
            const bool unreadable = throws<UnreadableValue>([&] { fromField = VehicleLists::isDue(raw, layout.field(f), day); });
            FUZZ_CHECK(unreadable == throws<UnreadableValue>([&] { fromText = VehicleLists::isDue(shown, day); }));
            FUZZ_CHECK(unreadable == (!shown.isEmpty() && !date.isValid()));
            if (!unreadable) {
                FUZZ_CHECK(fromField == fromText);
                FUZZ_CHECK(fromField == (!shown.isEmpty() && date <= day.addDays(7)));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const QByteArray header = in.line();
    const int module = caseOf(header, ModuleCount);
    const RecordLayout &layout = layoutOf(module);
    // A missing or bad date line, or a year above 9990, falls back to 01/01/2024 plus three days
    // per unit of parameter 1; a one-character header gives 0, so 01/01/2024 itself.
    QDate today = FormRules::parseDate(in.textLine());
    if (!today.isValid() || today.year() > 9990)
        today = QDate(2024, 1, 1).addDays(param(header, 1) * 3);

    QVector<QPair<const char *, QString>> criteria;
    // An empty line, or the end of the input, ends the criteria; lines past the fourth are still
    // read and dropped, so the records always start after that empty line.
    for (QByteArray line = in.line(); !line.isEmpty(); line = in.line()) {
        if (criteria.size() == 4)
            continue;
        const qsizetype eq = line.indexOf('=');
        // Text before '=' that names a field picks it; otherwise the line's first byte picks a
        // field modulo the field count and the rest is the typed text.
        const int named = eq > 0 ? layout.indexOf(QString::fromUtf8(line.left(eq))) : -1;
        if (named >= 0)
            criteria.append({layout.name(named), QString::fromUtf8(line.mid(eq + 1))});
        else
            criteria.append({layout.name(static_cast<unsigned char>(line[0]) % layout.fieldCount()), QString::fromUtf8(line.mid(1))});
    }
    // The rule is built once from the criteria and applied to every raw record, against the
    // reference rule on the decoded fields.
    const MatchRule rule(layout, criteria);

    const QVector<QByteArray> raws = readRecords(in, layout, 4);
    QVector<Record> records;
    for (const QByteArray &raw : raws)
        records.append(Record(layout, raw));
    const QVector<const LineLayout *> lines = linesOf(module);
    for (int i = 0; i < records.size(); ++i) {
        const Record &record = records[i];
        const char *raw = raws[i].constData();
        // Every field of the clean copy is rewritten from its shown text, so it is what the
        // damaged record should read as.
        const Record clean = cleanCopy(record);
        for (const LineLayout *line : lines)
            FUZZ_CHECK(line->build(raw) == line->build(clean));
        checkLineShape(record, raw, header);
        FUZZ_CHECK(rule.matches(raw) == Ref::matches(record, criteria));
        // Calendar and Costs have no check here; calendar keys are compared across records, so
        // that check runs after the loop.
        switch (module) {
        case Drivers: checkDrivers(record, raw); break;
        case Trips: FUZZ_CHECK(TripRules::inProgress(raw) == (record.text("chkInCorso") == kYes)); break;
        case Gate: checkGate(record, raw, today); break;
        case KmSchedule: checkKm(record, raw); break;
        case Vehicles: checkVehicles(record, raw, today); break;
        }
    }
    if (module == Calendar) {
        checkCalendar(records, raws, today);
        // With three or more criteria their texts also serve as day, month and year, so freely
        // typed text reaches date composition, not only stored field contents.
        if (criteria.size() >= 3)
            checkComposeDate(criteria[0].second, criteria[1].second, criteria[2].second);
    }
    return 0;
}
