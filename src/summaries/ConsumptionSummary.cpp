#include "summaries/ConsumptionSummary.h"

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

struct Field {
    int offset;
    int capacity;
};

Field field(const char *name)
{
    const RecordLayout &l = TripRecord::layout();
    const int i = l.indexOf(QLatin1String(name));
    Q_ASSERT_X(i >= 0, "ConsumptionSummary", name);
    return {l.offset(i), l.capacity(i)};
}

// The text of a counted string field: its length byte, then the characters.
const char *textOf(const char *record, Field f, int *length)
{
    const char *p = record + f.offset;
    *length = std::min<int>(static_cast<unsigned char>(p[0]), f.capacity);
    return p + 1;
}

int dayKey(int year, int month, int day)
{
    return year * 10000 + month * 100 + day;
}

} // namespace

const QStringList &dayItems()
{
    static const QStringList items = [] {
        QStringList l;
        for (int d = 1; d <= 31; ++d)
            l << QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        return l;
    }();
    return items;
}

const QStringList &monthItems()
{
    static const QStringList items = {
        QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),     QStringLiteral("Aprile"),
        QStringLiteral("Maggio"),  QStringLiteral("Giugno"),   QStringLiteral("Luglio"),    QStringLiteral("Agosto"),
        QStringLiteral("Settembre"), QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre"),
    };
    return items;
}

int monthNumber(QStringView text)
{
    const QString wanted = FormRules::trimmed(text).toLower();
    const QStringList &months = monthItems();
    for (int i = 0; i < months.size(); ++i)
        if (months[i].toLower() == wanted)
            return i + 1;
    return 0;
}

QString composeDate(QStringView day, QStringView month, QStringView year)
{
    const int m = monthNumber(month);
    if (m == 0)
        return {};
    return FormRules::trimmed(day) + QLatin1Char('/') + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + QLatin1Char('/')
           + FormRules::trimmed(year);
}

int criteriaInUse(const Criteria &criteria)
{
    return int(!FormRules::trimmed(criteria.plate).isEmpty()) + int(!FormRules::trimmed(criteria.destination).isEmpty());
}

Summary build(const QString &path, const Criteria &criteria)
{
    const MatchRule rule(TripRecord::layout(), {{"txtTarga", criteria.plate}, {"txtLuogo", criteria.destination}});
    const Field departure = field("txtDataPartenza");
    const Field litresField = field("txtLitriTot"), kmField = field("txtKmPercorsi"), costField = field("txtImportoTot");
    const int first = dayKey(criteria.start.year(), criteria.start.month(), criteria.start.day());
    const int last = dayKey(criteria.end.year(), criteria.end.month(), criteria.end.day());
    FormRules::DecimalSum litres, km, cost;
    Summary out;
    out.excluded = scanLines(path, TripRecord::layout().size(), line(), [&](const char *record) {
        if (!rule.matches(record))
            return false;
        int length, year, month, day;
        const char *date = textOf(record, departure, &length);
        if (!FormRules::parseDateParts(date, length, &year, &month, &day))
            throw UnreadableValue("departure date");
        const int key = dayKey(year, month, day);
        if (key < first || key > last)
            return false;
        // The three values of a trip are added together or not at all.
        FormRules::DecimalSum nextLitres = litres, nextKm = km, nextCost = cost;
        for (auto [f, sum] : {std::pair{litresField, &nextLitres}, {kmField, &nextKm}, {costField, &nextCost}}) {
            FormRules::ExactDecimal value;
            const char *text = textOf(record, f, &length);
            if (!FormRules::parseExact(text, length, &value) || !sum->add(value))
                throw UnreadableValue("trip totals");
        }
        litres = nextLitres;
        km = nextKm;
        cost = nextCost;
        return true;
    }, out.lines);
    sortLines(out.lines);
    out.litres = litres.text();
    out.km = km.text();
    out.cost = FormRules::normaliseAmount(cost.text(), 4);
    return out;
}

} // namespace ConsumptionSummary
