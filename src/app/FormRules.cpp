/*
 * Text rules for the forms: ASCII-only upper-casing, trimming, decimals written and read with a
 * comma, rounding of kilometres and amounts, the characters a field accepts, and dd/MM/yyyy dates.
 * Numbers pass through the C locale, with '.' and ',' swapped around that step, so the system
 * locale never changes the result. parseDecimal feeds normaliseKm and normaliseAmount, and both
 * write their results back through shortestDecimal.
 */
#include "FormRules.h"

#include "archive/CountedString.h"

#include <QLocale>

#include <cmath>

namespace FormRules {

QString upperAZ(QStringView text)
{
    QString out = text.toString();
    // Only ASCII a to z change; every other character, accented letters included, is left as it
    // is.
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

QString shortestDecimal(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Up to 15 significant digits with trailing zeros dropped, so 2.50 gives "2,5"; the 'g' format
    // switches to an exponent for very large or very small values.
    QString s = QLocale::c().toString(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

bool parseDecimal(QStringView text, double *value)
{
    const QString t = trimmed(text);
    // A dot is refused outright, so "1.000" fails rather than being read as one; on any failure
    // *value is left untouched.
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

QString normaliseKm(QStringView text)
{
    double v = 0;
    if (!parseDecimal(text, &v))
        return QStringLiteral("0");
    // Rounds half up: "12,5" gives 13 and "-2,5" gives floor(-2,0) = -2; text that does not parse
    // gives "0".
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
    // With decimals 2, "3,456" becomes 345.6 + 0.5 = 346.1, truncated to 346, then 3,46; "3" then
    // gains ",00" below and "2,5" gains a final "0" to read "2,50".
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

QDate parseDate(QStringView text)
{
    return QDate::fromString(trimmed(text), QStringLiteral("dd/MM/yyyy"));
}

} // namespace FormRules
