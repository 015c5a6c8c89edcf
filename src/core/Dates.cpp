/*
 * Formats and reads dd/MM/yyyy dates, and builds date texts from the day, month-name and year
 * parts of the forms. Parsing goes through one template that takes UTF-16 or single-byte text
 * alike, so record fields are read without first making a QString. monthNumber and composeDate
 * both match against the Italian month list that monthNames returns.
 */
#include "core/Dates.h"

#include "core/TextRules.h"
#include "core/CountedString.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace FormRules {

QString formatDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

namespace {

// Exactly dd/mm/yyyy after trimming; read by hand, lists parse one date per record.
template <typename Ch>
bool parseDateParts(const Ch *p, qsizetype n, int *year, int *month, int *day)
{
    // Converts through the unsigned type of Ch, so that a char above 127 compares as its byte
    // value and not as a negative number.
    auto code = [](Ch c) { return unsigned(static_cast<std::make_unsigned_t<Ch>>(c)); };
    trimUnits(p, n);
    if (n != 10 || code(p[2]) != '/' || code(p[5]) != '/')
        return false;
    int v[8];
    // These are the positions of the eight digits in dd/mm/yyyy, skipping the slashes at 2 and 5:
    // v[0..1] is the day, v[2..3] the month and v[4..7] the year.
    const int at[8] = {0, 1, 3, 4, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i) {
        const unsigned c = code(p[at[i]]);
        if (c < '0' || c > '9')
            return false;
        v[i] = int(c - '0');
    }
    *year = v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7];
    *month = v[2] * 10 + v[3];
    *day = v[0] * 10 + v[1];
    // What QDate::isValid says for years 0 to 9999, without its calendar
    // arithmetic: scans ask it for every record.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0 is refused, as QDate has no year 0; a day or month of 00 fails here too.
    if (*year == 0 || *month < 1 || *month > 12 || *day < 1)
        return false;
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    // The bool adds one day to February in leap years, so 29/02/2000 passes and 29/02/1900 does
    // not.
    return *day <= kDays[*month - 1] + (*month == 2 && leap);
}

template <typename Ch>
QDate parseDateChars(const Ch *p, qsizetype n)
{
    int y, m, d;
    // A failed parse gives a null QDate, whose isValid is false.
    return parseDateParts(p, n, &y, &m, &d) ? QDate(y, m, d) : QDate();
}

} // namespace


QDate parseDate(QStringView text)
{
    return parseDateChars(text.utf16(), text.size());
}

QDate parseDate(const char *latin1, qsizetype length)
{
    return parseDateChars(latin1, length);
}

bool parseDateParts(const char *latin1, qsizetype length, int *year, int *month, int *day)
{
    return parseDateParts<char>(latin1, length, year, month, day);
}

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
    // Both sides go through the same trimming and lowerAZ, so " MARZO " finds 3.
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
    // The day and year are neither padded nor checked, so "5", "Marzo", "24" gives "5/03/24",
    // which parseDate then refuses for its length.
    return FormRules::trimmed(day) + QLatin1Char('/') + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + QLatin1Char('/')
           + FormRules::trimmed(year);
}

} // namespace FormRules
