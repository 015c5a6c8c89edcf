/*
 * Trip arithmetic and record views shared by the card and its windows. Sums run on decimal text
 * through FormRules::AmountSum rather than on doubles. An unreadable entry is reported by its
 * index, with every other output left empty. fuelTotals and kmDriven trim and default blank inputs
 * first, and callers write those defaulted texts back to the card.
 */
#include "trips/TripRules.h"

#include "core/FormRules.h"
#include "core/TripRecord.h"

namespace TripRules {

const LineLayout &line()
{
    // Built once from the record layout; fixed labels alternate with field values taken at the
    // given widths.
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
                                                    {"  Costo: \u20ac "},
                                                    {nullptr, {"txtImportoTot"}, 12},
                                                    {"  Km: "},
                                                    {nullptr, {"txtKmPercorsi"}, -1}});
    return l;
}

bool inProgress(const char *record)
{
    // Looked up on the first call and reused for every record.
    static const FieldRef flag = TripRecord::layout().field("chkInCorso");
    return flag.ticked(record);
}

namespace {

// The exact total written in the shortest form: no trailing zeros.
QString shortest(const FormRules::AmountSum &sum)
{
    // Zeros are trimmed only after a comma, so 1200 keeps its zeros while 12,500000 becomes 12,5
    // and 3,000000 becomes 3; a result of -0 becomes 0.
    QString s = sum.text();
    if (s.contains(QLatin1Char(','))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char(',')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString orDefault(const QString &text, const char *empty)
{
    const QString t = FormRules::trimmed(text);
    return t.isEmpty() ? QString::fromLatin1(empty) : t;
}

constexpr int kPlaces = 6;   // decimals kept by the exact sums

} // namespace

Fuel fuelTotals(const QStringList &litres, const QStringList &amounts)
{
    // Litres are summed with 6 decimals and amounts with 4, and the amount total is then
    // normalised to 4 places. A list shorter than 5 reads as blank. Litres are checked before
    // amounts, so the first failure wins: litres row i gives i, amount row i gives 5 + i.
    Fuel out;
    FormRules::AmountSum litreSum(kPlaces), amountSum(4);
    for (int i = 0; i < 5; ++i) {
        out.litres << orDefault(litres.value(i), "0");
        out.amounts << orDefault(amounts.value(i), "0,00");
    }
    for (int i = 0; i < 5; ++i) {
        if (!litreSum.add(out.litres[i]))
            return {{}, {}, {}, {}, i};
    }
    for (int i = 0; i < 5; ++i) {
        if (!amountSum.add(out.amounts[i]))
            return {{}, {}, {}, {}, 5 + i};
    }
    out.litresTotal = shortest(litreSum);
    out.amountTotal = FormRules::normaliseAmount(shortest(amountSum), 4);
    return out;
}

Km kmDriven(const QString &departure, const QString &arrival)
{
    // Arrival is added first, so when both readings are bad, 1 is reported. The departure is
    // parsed before its sign is turned, so a bad departure reports 0.
    Km out{orDefault(departure, "0"), orDefault(arrival, "0"), {}, -1};
    FormRules::AmountSum sum(kPlaces);
    if (!sum.add(out.arrival))
        return {{}, {}, {}, 1};
    double check = 0;
    if (!FormRules::parseDecimal(out.departure, &check))
        return {{}, {}, {}, 0};
    // Subtracting is adding the reading with its sign turned.
    QString negated = out.departure;
    // The sign is flipped on the text: -120 becomes 120, +120 and 120 become -120. E.g. departure
    // 1000 and arrival 1250,5 sum to 1250,5 + -1000 = 250,5.
    if (negated.startsWith(QLatin1Char('-')))
        negated.remove(0, 1);
    else if (negated.startsWith(QLatin1Char('+')))
        negated.replace(0, 1, QLatin1Char('-'));
    else
        negated.prepend(QLatin1Char('-'));
    if (!sum.add(negated))
        return {{}, {}, {}, 0};
    out.driven = shortest(sum);
    return out;
}

} // namespace TripRules
