#include "core/Dates.h"

#include "core/FormRules.h"
#include "core/ListRules.h"

namespace Dates {

const QStringList &monthNames()
{
    static const QStringList names = {QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
                                      QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
                                      QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
                                      QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
    return names;
}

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

int monthNumber(QStringView name)
{
    const QString wanted = lowerAZ(FormRules::trimmed(name));
    for (int m = 0; m < 12; ++m)
        if (lowerAZ(monthNames().at(m)) == wanted)
            return m + 1;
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

} // namespace Dates
