// The exact decimals: reading, exact sums, rounded amount sums, comparison,
// the km schedule's due reading and state and the trips' fuel and km
// totals, each against the same computation done on digit strings.
//
// Input: a header line (the case, then parameter characters), then one
// value a line; a line "*n" repeats the value before it n times.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzReference.h"

#include "core/FormRules.h"
#include "kmschedule/KmRecord.h"
#include "trips/TripRules.h"

#include <cmath>

namespace {

// What the exact readers accept: at most 36 significant digits and decimals.
bool readsExactly(QStringView text, Ref::Decimal *value)
{
    return Ref::parse(text, value) && Ref::digitCount(*value) <= 36 && value->scale <= 36;
}

QString orDefault(const QString &text, const char *empty)
{
    const QString t = FormRules::trimmed(text);
    return t.isEmpty() ? QString::fromLatin1(empty) : t;
}

void checkParse(const QStringList &values)
{
    for (const QString &v : values) {
        Ref::Decimal expected;
        const bool exact = readsExactly(v, &expected);
        FormRules::ExactDecimal got;
        FUZZ_CHECK(FormRules::parseExact(v, &got) == exact);
        if (exact) {
            FormRules::DecimalSum sum;
            FUZZ_CHECK(sum.add(got) && sum.text() == Ref::text(expected));
        }
        // A record field holds single bytes: the same answer from them.
        if (std::all_of(v.begin(), v.end(), [](QChar c) { return c.unicode() < 256; })) {
            const QByteArray bytes = v.toLatin1();
            FormRules::ExactDecimal fromBytes;
            FUZZ_CHECK(FormRules::parseExact(bytes.constData(), bytes.size(), &fromBytes) == exact);
            if (exact)
                FUZZ_CHECK(fromBytes.units == got.units && fromBytes.scale == got.scale);
        }
        // The double reader takes the same texts, and the nearest double.
        Ref::Decimal any;
        double d = 0;
        const bool read = FormRules::parseDecimal(v, &d);
        if (exact || !Ref::parse(v, &any))
            FUZZ_CHECK(read == exact);
        if (read) {
            FUZZ_CHECK(Ref::parse(v, &any));
            const double nearest = std::strtod(Ref::text(any).replace(u',', u'.').toLatin1().constData(), nullptr);
            FUZZ_CHECK(d == nearest);
        }
    }
}

void checkDecimalSum(const QStringList &values)
{
    FormRules::DecimalSum sum;
    Ref::BoundedSum expected;
    for (const QString &v : values) {
        Ref::Decimal value;
        const bool fits = readsExactly(v, &value) && expected.add(value);
        FUZZ_CHECK(sum.add(v) == fits);
        FUZZ_CHECK(sum.text() == Ref::text(expected.total));
    }
}

void checkAmountSum(const QStringList &values, int decimals)
{
    FormRules::AmountSum sum(decimals);
    Ref::BoundedSum expected;
    for (const QString &v : values) {
        Ref::Decimal value;
        bool fits = Ref::parse(v, &value);
        if (fits) {
            // Rounded first; then at most 36 digits, the whole part at least one.
            value = Ref::rounded(value, decimals);
            fits = std::max(int(value.units.size()), decimals + 1) <= 36 && expected.add(value);
        }
        FUZZ_CHECK(sum.add(v) == fits);
        FUZZ_CHECK(sum.text() == Ref::amountText(expected.total, decimals));
    }
}

void checkCompare(const QStringList &values)
{
    for (int i = 0; i + 1 < values.size(); ++i) {
        const QString &a = values[i], &b = values[i + 1];
        bool ok = false;
        const int order = FormRules::compareDecimal(a, b, &ok);
        Ref::Decimal x, y;
        Ref::BoundedSum difference;
        FUZZ_CHECK(ok == (readsExactly(a, &x) && readsExactly(b, &y) && difference.add(x) && difference.add(Ref::negated(y))));
        if (ok)
            FUZZ_CHECK(order == Ref::compare(x, y));
    }
}

// Due reading and state with the fields' capacities: readings of 10 and
// 15 characters.
void checkKmSchedule(const QStringList &values)
{
    for (int i = 0; i + 2 < values.size(); i += 3) {
        const QString kmRil = values[i].left(10), ogni = values[i + 1].left(10), current = values[i + 2].left(15);
        const KmRecord::Due due = KmRecord::dueReading(kmRil, ogni);
        Ref::Decimal a, b, c, next;
        const bool readA = Ref::parse(orDefault(kmRil, "0"), &a), readB = Ref::parse(orDefault(ogni, "0"), &b);
        FUZZ_CHECK(due.unreadable == (!readA ? 0 : !readB ? 1 : -1));
        if (due.unreadable < 0)
            FUZZ_CHECK(due.prossima == Ref::text(Ref::add(a, b)));
        // The state of the reading just computed, and of one typed as it is.
        for (const QString &prossima : {due.prossima, values[i + 1].left(15)}) {
            const KmRecord::State state = KmRecord::state(prossima, current);
            const bool readNext = Ref::parse(orDefault(prossima, "0"), &next), readCurrent = Ref::parse(orDefault(current, "0"), &c);
            FUZZ_CHECK(state.unreadable == (!readNext ? 0 : !readCurrent ? 1 : -1));
            if (state.unreadable < 0)
                FUZZ_CHECK(state.stato == QLatin1String(Ref::compare(c, next) > 0 ? KmRecord::kOverdue : KmRecord::kValid));
        }
    }
}

// Fuel totals of five litre (5 characters) and five amount values (15),
// litres kept to 6 decimals and amounts to 4; km driven of two readings.
void checkTrips(const QStringList &values)
{
    QStringList litres, amounts;
    for (int i = 0; i < 5; ++i) {
        litres << values.value(i).left(5);
        amounts << values.value(5 + i).left(15);
    }
    const TripRules::Fuel fuel = TripRules::fuelTotals(litres, amounts);
    Ref::Decimal litreTotal, amountTotal;
    int unreadable = -1;
    for (int i = 0; i < 10 && unreadable < 0; ++i) {
        Ref::Decimal v;
        const bool litre = i < 5;
        if (!Ref::parse(orDefault(litre ? litres[i] : amounts[i - 5], litre ? "0" : "0,00"), &v))
            unreadable = i;
        else if (litre)
            litreTotal = Ref::add(litreTotal, Ref::rounded(v, 6));
        else
            amountTotal = Ref::add(amountTotal, Ref::rounded(v, 4));
    }
    FUZZ_CHECK(fuel.unreadable == unreadable);
    if (unreadable < 0) {
        FUZZ_CHECK(fuel.litresTotal == Ref::text(litreTotal));
        FUZZ_CHECK(fuel.amountTotal == Ref::amountText(amountTotal, 4));
    }

    const QString departure = values.value(10).left(15), arrival = values.value(11).left(15);
    const TripRules::Km km = TripRules::kmDriven(departure, arrival);
    Ref::Decimal from, to;
    const bool readTo = Ref::parse(orDefault(arrival, "0"), &to), readFrom = Ref::parse(orDefault(departure, "0"), &from);
    FUZZ_CHECK(km.unreadable == (!readTo ? 1 : !readFrom ? 0 : -1));
    if (km.unreadable < 0)
        FUZZ_CHECK(km.driven == Ref::text(Ref::add(Ref::rounded(to, 6), Ref::negated(Ref::rounded(from, 6)))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const QByteArray header = in.line();
    const int kind = caseOf(header, 6);
    const int decimals = header.size() > 1 ? (param(header, 1) + 7 * 64 - '0') % 7 : 2;
    QStringList values;
    while (!in.empty() && values.size() < 1024) {
        const QString line = in.textLine();
        if (line.startsWith(u'*') && !values.isEmpty()) {
            for (int n = line.mid(1, 3).toInt(); n > 0; --n)
                values << values.last();
        } else {
            values << line;
        }
    }
    switch (kind) {
    case 0: checkParse(values); break;
    case 1: checkDecimalSum(values); break;
    case 2: checkAmountSum(values, decimals); break;
    case 3: checkCompare(values); break;
    case 4: checkKmSchedule(values); break;
    default: checkTrips(values); break;
    }
    return 0;
}
