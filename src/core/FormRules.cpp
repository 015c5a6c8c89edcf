/*
 * Helpers that move values between the text the forms show and plain numbers and dates. Decimals
 * use a comma and never accept a point, amounts are rounded half away from zero and always shown
 * with decimals, and dates are exactly dd/mm/yyyy. All parsing first trims the text through
 * CountedString::trimControl. Both parseDate overloads, for UTF-16 and Latin-1 text, run one
 * template that reads each character by its unsigned code.
 */
#include "core/FormRules.h"

#include "core/CountedString.h"

#include <QLocale>

#include <cmath>
#include <type_traits>

namespace FormRules {

// Only ASCII a to z change, so any other letter, accented ones included, keeps its case, unlike
// QString::toUpper.
QString upperAZ(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString trimmed(QStringView text)
{
    return CountedString::trimControl(text);
}

QString upperTrimmed(QStringView text)
{
    return upperAZ(trimmed(text));
}

// Zero, negative zero, NaN and infinity all give "0". With 'g' and 15 significant digits trailing
// zeros are dropped, so 2.50 gives "2,5", and very large or very small values come out in exponent
// form.
QString shortestDecimal(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    QString s = QLocale::c().toString(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// A point refuses the text outright, so "1.234" is read neither as a thousands group nor as a
// decimal point. The comma becomes a point only so the C locale can parse it. On failure *value is
// left untouched.
bool parseDecimal(QStringView text, double *value)
{
    const QString t = trimmed(text);
    if (t.isEmpty() || t.contains(QLatin1Char('.')))
        return false;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Rounds half up: "12,5" gives 13 and "-2,5" gives -2, the floor of -2,0. Text that does not parse
// gives "0".
QString normaliseKm(QStringView text)
{
    double v = 0;
    if (!parseDecimal(text, &v))
        return QStringLiteral("0");
    return shortestDecimal(std::floor(v + 0.5));
}

QString normaliseAmount(QStringView text, int decimals)
{
    const QString zero = QStringLiteral("0,00");
    double v = 0;
    if (!parseDecimal(text, &v))
        return zero;
    const double scale = std::pow(10.0, decimals);
    // Half away from zero, so that -3 stays -3,00 rather than -2,99.
    const double rounded = std::copysign(std::trunc(std::fabs(v) * scale + 0.5), v) / scale;
    // shortestDecimal drops trailing zeros, and the steps below put them back. 3 becomes "3" and
    // then "3,00", and "3,456" rounds to 346/100 and gives "3,46". 3,5 gives "3,5", and the last
    // check pads it to "3,50".
    QString s = shortestDecimal(rounded);
    if (!s.contains(QLatin1Char(',')))
        s += QStringLiteral(",00");
    if (s == QLatin1String(","))
        s = zero;
    if (s.startsWith(QLatin1Char(',')))
        s.prepend(QLatin1Char('0'));
    if (s.endsWith(QLatin1Char(',')))
        s += QStringLiteral("00");
    if (s.size() >= 2 && s.at(s.size() - 2) == QLatin1Char(',') && s.back().isDigit())
        s += QLatin1Char('0');
    return s;
}

bool isDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAmountChar(QChar c)
{
    return isDigitChar(c) || c == QLatin1Char(',');
}

// The set is built once on the first call. Membership is a linear search, and any character
// outside the set passes.
bool isPlateRefused(QChar c)
{
    static const QString refused = QStringLiteral(
        "&/<>\u20AC\u00A3\u00B0"
        "\u00C0\u00C1\u00C2\u00C4\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D1"
        "\u00D2\u00D3\u00D4\u00D6\u00D9\u00DA\u00DB\u00DC"
        "\u00E0\u00E1\u00E2\u00E4\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F1"
        "\u00F2\u00F3\u00F4\u00F6\u00F9\u00FA\u00FB\u00FC");
    return refused.contains(c);
}

QString formatDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

namespace {

// Exactly dd/mm/yyyy after trimming; read by hand, lists parse one date per record.
template <typename Ch>
bool parseDateParts(const Ch *p, qsizetype n, int *year, int *month, int *day)
{
    // Characters are compared by unsigned code, so a Latin-1 byte above 127 never turns negative
    // and is never taken for a blank.
    auto code = [](Ch c) { return unsigned(static_cast<std::make_unsigned_t<Ch>>(c)); };
    // Codes up to 32, which are the space and the control characters, are dropped at both ends.
    while (n > 0 && code(p[0]) <= 32) {
        ++p;
        --n;
    }
    while (n > 0 && code(p[n - 1]) <= 32)
        --n;
    // After trimming, exactly ten characters with slashes at positions 2 and 5 are required.
    // "1/2/2024" is refused, and "01/02/2024" gives day 1, month 2 and year 2024.
    if (n != 10 || code(p[2]) != '/' || code(p[5]) != '/')
        return false;
    int v[8];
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
    // QDate::isValid rejects 31/04 and 29/02 in non-leap years. The outputs are written even when
    // it returns false.
    return QDate::isValid(*year, *month, *day);
}

template <typename Ch>
QDate parseDateChars(const Ch *p, qsizetype n)
{
    int y, m, d;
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

// The explicit <char> selects the template. Without it this non-template overload would be the
// better match and would call itself.
bool parseDateParts(const char *latin1, qsizetype length, int *year, int *month, int *day)
{
    return parseDateParts<char>(latin1, length, year, month, day);
}

} // namespace FormRules
