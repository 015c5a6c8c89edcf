/*
 * Totals the trips register for the consumption summary. build keeps a record only if it passes
 * the plate and destination rule and its departure date falls in the interval. It then adds the
 * record's litres, kilometres and cost into exact decimal sums, and returns the formatted lines
 * sorted, with the totals as text. The list items, month number and date composition come straight
 * from FormRules.
 */
#include "summaries/ConsumptionSummary.h"

#include "core/Dates.h"
#include "core/FormRules.h"
#include "core/TripRecord.h"

#include <algorithm>

namespace ConsumptionSummary {

const LineLayout &line()
{
    static const LineLayout l(TripRecord::layout(), {{"Dal: "},
                                                     {nullptr, {"txtDataPartenza"}, 10},
                                                     {"  Al: "},
                                                     {nullptr, {"txtDataRientro"}, 10},
                                                     {"  "},
                                                     {nullptr, {"txtLuogo"}, 25},
                                                     {"  "},
                                                     {nullptr, {"txtVeicolo"}, 25},
                                                     {"  Targa: "},
                                                     {nullptr, {"txtTarga"}, 10},
                                                     {"  Litri: "},
                                                     {nullptr, {"txtLitriTot"}, 5},
                                                     {"  Km: "},
                                                     {nullptr, {"txtKmPercorsi"}, 10},
                                                     {"  Costo: \u20ac "},
                                                     {nullptr, {"txtImportoTot"}, -1}});
    return l;
}

namespace {

// Packs a date into one comparable integer: 5 March 2024 gives 20240305. Month and day stay below
// 100, so integer order equals calendar order.
int dayKey(int year, int month, int day)
{
    return year * 10000 + month * 100 + day;
}

} // namespace

const QStringList &dayItems()
{
    return FormRules::dayItems();
}

const QStringList &monthItems()
{
    return FormRules::monthNames();
}

int monthNumber(QStringView text)
{
    return FormRules::monthNumber(text);
}

QString composeDate(QStringView day, QStringView month, QStringView year)
{
    return FormRules::composeDate(day, month, year);
}

int criteriaInUse(const Criteria &criteria)
{
    return int(!FormRules::trimmed(criteria.plate).isEmpty()) + int(!FormRules::trimmed(criteria.destination).isEmpty());
}

Summary build(const QString &path, const Criteria &criteria)
{
    const MatchRule rule(TripRecord::layout(), {{"txtTarga", criteria.plate}, {"txtLuogo", criteria.destination}});
    const RecordLayout &trip = TripRecord::layout();
    const FieldRef departure = trip.field("txtDataPartenza");
    const FieldRef litresField = trip.field("txtLitriTot"), kmField = trip.field("txtKmPercorsi"), costField = trip.field("txtImportoTot");
    // Both ends are keys of the same form and the test below is inclusive, so trips departing on
    // the start or end day itself are kept.
    const int first = dayKey(criteria.start.year(), criteria.start.month(), criteria.start.day());
    const int last = dayKey(criteria.end.year(), criteria.end.month(), criteria.end.day());
    FormRules::DecimalSum litres, km, cost;
    Summary out;
    out.excluded = scanLines(path, line(), [&](const char *record) {
        // Records rejected by the match rule never have their date read, so an unreadable date
        // there is not counted among the excluded.
        if (!rule.matches(record))
            return false;
        int year, month, day;
        const QByteArrayView date = departure.text(record);
        // Throwing UnreadableValue leaves the trip out; per the Summary field, such trips are what
        // scanLines counts into excluded.
        if (!FormRules::parseDateParts(date.data(), date.size(), &year, &month, &day))
            throw UnreadableValue("departure date");
        const int key = dayKey(year, month, day);
        if (key < first || key > last)
            return false;
        // The three values of a trip are added together or not at all.
        FormRules::DecimalSum nextLitres = litres, nextKm = km, nextCost = cost;
        // Example: litres and km parse but the cost does not; the throw drops the copies, so no
        // part of that trip reaches the totals.
        for (auto [f, sum] : {std::pair{litresField, &nextLitres}, {kmField, &nextKm}, {costField, &nextCost}}) {
            FormRules::ExactDecimal value;
            const QByteArrayView text = f.text(record);
            if (!FormRules::parseExact(text.data(), text.size(), &value) || !sum->add(value))
                throw UnreadableValue("trip totals");
        }
        litres = nextLitres;
        km = nextKm;
        cost = nextCost;
        return true;
    }, out.lines);
    // The scan adds lines in register order; sorting here gives the list its text order.
    out.lines.sort();
    out.litres = litres.text();
    out.km = km.text();
    // Litres and km keep the shortest exact form; only the cost is normalised, to four decimals.
    out.cost = FormRules::normaliseAmount(cost.text(), 4);
    return out;
}

} // namespace ConsumptionSummary
