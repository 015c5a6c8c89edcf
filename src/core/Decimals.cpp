/*
 * Reads, rounds and totals numbers written with a decimal comma, on their digit strings or on
 * 128-bit integers, so no binary rounding enters. readDecimal splits a text into sign, integer
 * digits and fraction digits. roundedDecimal rounds those digits and writes the shortest form,
 * which shortestDecimal, normaliseKm, normaliseAmount and AmountSum build on. parseExact reads the
 * same texts into units and a scale, which DecimalSum, ratioText and compareDecimal combine.
 * scaledText writes units and a scale back as text.
 */
#include "core/Decimals.h"

#include "core/CountedString.h"
#include "core/TextRules.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace FormRules {

namespace {

// A number as the forms write it: optional sign, digits, at most one comma.
struct DecimalText {
    // Set only by a leading '-'; a leading '+' leaves it false.
    bool negative = false;
    QString integer;    // digits before the comma
    QString fraction;   // digits after it
};

bool readDecimal(QStringView text, DecimalText *out)
{
    const QString t = trimmed(text);
    qsizetype i = 0;
    DecimalText d;
    // Only one sign is allowed, and only first: "-,5" and "+7" read, while "--7" fails at the
    // second '-'.
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        d.negative = t[i++] == QLatin1Char('-');
    bool comma = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // A second comma falls through to the last branch and fails the whole text.
        if (c == QLatin1Char(',') && !comma)
            comma = true;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            (comma ? d.fraction : d.integer) += c;
        else
            return false;
    }
    // A lone sign or a lone comma has no digits and is refused; ",5" reads with an empty integer
    // part.
    if (d.integer.isEmpty() && d.fraction.isEmpty())
        return false;
    *out = d;
    return true;
}

// Rounds to `decimals` places on the digits themselves. `upFromHalf`: a
// half goes up in magnitude (away from zero); otherwise it goes down.
QString roundedDecimal(DecimalText d, int decimals, bool upFromHalf)
{
    // All the kept digits form one integer string, with the comma implied `decimals` places from
    // its end: 12,345 at 2 places gives "1234", and the next digit "5" decides the rounding.
    QString digits = d.integer + d.fraction.left(decimals);
    if (d.fraction.size() < decimals)
        digits += QString(decimals - d.fraction.size(), QLatin1Char('0'));
    bool up = false;
    if (d.fraction.size() > decimals) {
        const QChar first = d.fraction[decimals];
        const QStringView rest = QStringView(d.fraction).mid(decimals + 1);
        const bool restZero = std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == QLatin1Char('0'); });
        // A first dropped digit above 5 always rounds up. Exactly 5 rounds up when upFromHalf is
        // set or any later digit is non-zero. So 2,51 at 0 places gives 3 either way, and 2,5
        // gives 3 or 2.
        up = first > QLatin1Char('5') || (first == QLatin1Char('5') && (upFromHalf || !restZero));
    }
    if (up) {
        // Adds one to the last digit with carry: "999" becomes "000" and then "1000".
        qsizetype k = digits.size() - 1;
        for (; k >= 0 && digits[k] == QLatin1Char('9'); --k)
            digits[k] = QLatin1Char('0');
        if (k >= 0)
            digits[k] = QChar(digits[k].unicode() + 1);
        else
            digits.prepend(QLatin1Char('1'));
    }
    // When there are no integer digits ("5" from ",5" at 1 place), integer is empty here and
    // becomes "0" below.
    QString integer = digits.left(digits.size() - decimals);
    QString fraction = digits.right(decimals);
    // Leading zeros go except the last one, so "007" becomes "7" and "0" stays.
    while (integer.size() > 1 && integer.front() == QLatin1Char('0'))
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    // Dropping trailing fraction zeros makes the result the shortest form: 1,50 at 2 places gives
    // "1,5".
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    // A value that rounds to zero loses its sign: -0,004 at 2 places gives "0", not "-0".
    const bool zero = integer == QLatin1String("0") && fraction.isEmpty();
    QString out = (d.negative && !zero) ? QStringLiteral("-") : QString();
    out += integer;
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    return out;
}

} // namespace

QString shortestDecimal(double value)
{
    // Zero, infinities and NaN all write as "0".
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen significant digits, then written in plain digits, never with
    // an exponent: "d.dddddddddddddde±x" moved into place.
    const QString e = QLocale::c().toString(std::fabs(value), 'e', 14);
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    const QString digits = e.left(at).remove(QLatin1Char('.'));
    const int exponent = e.mid(at + 1).toInt();
    DecimalText d;
    d.negative = value < 0;
    // With exponent 1, integer is "45" and fraction "5000000000000", which rounding trims to
    // "45,5". For 1e15 there are 15 digits and exponent 15, so one '0' is padded to make 16
    // integer digits.
    if (exponent >= 0) {
        d.integer = digits.left(exponent + 1);
        if (d.integer.size() < exponent + 1)
            d.integer += QString(exponent + 1 - d.integer.size(), QLatin1Char('0'));
        d.fraction = digits.mid(exponent + 1);
    } else {
        // A negative exponent puts -exponent - 1 zeros before the digits: 0.05 is 5.0…e-02, so
        // fraction is "0" followed by "500…".
        d.fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    // Rounding at the fraction's own length changes no digit; it only strips trailing zeros and
    // the sign of zero.
    return roundedDecimal(d, int(d.fraction.size()), true);
}

bool parseDecimal(QStringView text, double *value)
{
    DecimalText d;
    if (!readDecimal(text, &d))
        return false;
    // The parts are rebuilt as C-locale text with a point, and an empty part becomes "0": "-,5"
    // becomes "-0.5".
    const QString c = (d.negative ? QStringLiteral("-") : QString()) + (d.integer.isEmpty() ? QStringLiteral("0") : d.integer)
                      + QLatin1Char('.') + (d.fraction.isEmpty() ? QStringLiteral("0") : d.fraction);
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    // A digit string long enough to overflow to infinity is refused.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QString normaliseKm(QStringView text)
{
    // "Add 0,5 and drop the fraction", on the digits: a half rounds up,
    // towards positive numbers.
    DecimalText d;
    if (!readDecimal(text, &d))
        return QStringLiteral("0");
    // Negative values round a half towards zero, so -2,5 gives "-2" and 2,5 gives "3". This
    // matches adding 0,5 and taking the floor; -2,7 still gives "-3".
    return roundedDecimal(d, 0, !d.negative);
}

QString normaliseAmount(QStringView text, int decimals)
{
    const QString zero = QStringLiteral("0,00");
    DecimalText d;
    if (!readDecimal(text, &d))
        return zero;
    // Half away from zero, so that -3 stays -3,00 rather than -2,99.
    QString s = roundedDecimal(d, decimals, true);
    // roundedDecimal drops trailing zeros, so these steps restore at least two decimals: "12"
    // becomes "12,00" and "12,5" becomes "12,50", while "12,3456" stays.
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

namespace {

// The most digits exact units may hold. Totals are kept below 10^37, well inside a signed 128-bit
// integer, whose maximum is about 1.7 x 10^38.
constexpr int kExactDigits = 36;

// 10^0 to 10^38.
const __int128 *powers10()
{
    // Built once on first use; 10^38 is the largest power of ten below the signed 128-bit maximum.
    static const auto table = [] {
        std::array<__int128, 39> t{};
        t[0] = 1;
        for (size_t i = 1; i < t.size(); ++i)
            t[i] = t[i - 1] * 10;
        return t;
    }();
    return table.data();
}

// n must be from 0 to 38; it is not checked.
__int128 power10(int n)
{
    return powers10()[n];
}

__int128 magnitude(__int128 v)
{
    return v < 0 ? -v : v;
}

} // namespace

bool AmountSum::add(QStringView text)
{
    DecimalText d;
    if (!readDecimal(text, &d))
        return false;
    // Rounded half away from zero to m_decimals places, as the amount fields round, then split at
    // the comma.
    const QString rounded = roundedDecimal(d, m_decimals, true);
    const qsizetype comma = rounded.indexOf(QLatin1Char(','));
    QString digits = comma < 0 ? rounded : rounded.left(comma);
    QString fraction = comma < 0 ? QString() : rounded.mid(comma + 1);
    // The fraction is padded back to m_decimals digits because rounding dropped its trailing
    // zeros: "1,5" at 2 places becomes 150 units.
    fraction += QString(m_decimals - fraction.size(), QLatin1Char('0'));
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    digits += fraction;
    // With at most 36 digits, units stays below 10^36.
    if (digits.size() > kExactDigits)
        return false;
    __int128 units = 0;
    for (QChar c : std::as_const(digits))
        units = units * 10 + (c.unicode() - '0');
    // The total stays below 10^37 units, as the exact sums' totals do.
    const __int128 total = m_units + (negative ? -units : units);
    // The check comes before m_units changes, so a refused amount leaves the total as it was.
    if (magnitude(total) >= power10(kExactDigits + 1))
        return false;
    m_units = total;
    return true;
}

namespace {

// A number of 10^-scale units written with the decimal comma and no
// exponent: (1234, 2) gives "12,34", (-5, 3) gives "-0,005".
QString scaledText(__int128 units, int scale)
{
    __int128 v = units < 0 ? -units : units;
    QString digits;
    // The do-while writes "0" for zero units.
    do {
        digits.prepend(QChar(char16_t('0' + int(v % 10))));
        v /= 10;
    } while (v > 0);
    // Pads so that at least one digit comes before the comma: 5 at scale 3 becomes "0005", then
    // "0" and "005".
    if (digits.size() <= scale)
        digits.prepend(QString(scale + 1 - digits.size(), QLatin1Char('0')));
    QString out = (units < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - scale);
    if (scale > 0)
        out += QLatin1Char(',') + digits.right(scale);
    return out;
}

} // namespace

QString AmountSum::text() const
{
    // Passing through normaliseAmount gives at least two decimals, so with m_decimals 0 a total of
    // 150 still shows "150,00".
    return normaliseAmount(scaledText(m_units, m_decimals), m_decimals);
}

namespace {

// Trailing zeros of the fraction are dropped, so that equal numbers have
// equal units and scale.
template <typename Ch>
bool parseExactChars(const Ch *p, qsizetype n, ExactDecimal *value)
{
    auto code = [](Ch c) { return unsigned(static_cast<std::make_unsigned_t<Ch>>(c)); };
    trimUnits(p, n);
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (code(p[i]) == '-' || code(p[i]) == '+'))
        negative = code(p[i++]) == '-';
    __int128 units = 0;
    int length = 0;   // digits of units
    int scale = 0;
    int zeros = 0;    // fraction zeros not yet known to be followed by a digit
    bool comma = false, digit = false;
    for (; i < n; ++i) {
        const unsigned c = code(p[i]);
        if (c == ',' && !comma) {
            comma = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        digit = true;
        const int d = int(c - '0');
        if (!comma) {
            // Leading integer zeros are skipped, and add to neither length nor units.
            if (units == 0 && d == 0)
                continue;
            if (++length > kExactDigits)
                return false;
            units = units * 10 + d;
        } else if (d == 0) {
            // Fraction zeros wait in `zeros` until a non-zero digit follows, so trailing zeros
            // never reach units or scale.
            ++zeros;
        } else {
            // Units are multiplied by 10^(zeros + 1) before the digit is added: "1,05" gives units
            // 1, then 105 at scale 2.
            const int step = zeros + 1;
            // While units is still 0, as in "0,005", the value has one significant digit so far,
            // so length restarts at 1 and the leading fraction zeros only raise scale.
            length = units == 0 ? 1 : length + step;
            scale += step;
            // Scale is capped at 36 as well, so a comma followed by 36 zeros and a 1 is refused.
            if (length > kExactDigits || scale > kExactDigits)
                return false;
            units = units * power10(step) + d;
            zeros = 0;
        }
    }
    // A sign or a comma with no digit is refused, but "0" and ",0" read as units 0 at scale 0.
    if (!digit)
        return false;
    *value = {negative ? -units : units, scale};
    return true;
}

} // namespace

bool parseExact(QStringView text, ExactDecimal *value)
{
    return parseExactChars(text.utf16(), text.size(), value);
}

bool parseExact(const char *latin1, qsizetype length, ExactDecimal *value)
{
    return parseExactChars(latin1, length, value);
}

bool DecimalSum::add(const ExactDecimal &value)
{
    // Both at the larger scale, each below 10^37 so that the sum fits.
    const __int128 limit = power10(kExactDigits + 1);
    if (m_total.scale == value.scale) {
        // The usual case, values of one column: nothing to align.
        const __int128 sum = m_total.units + value.units;
        if (magnitude(sum) >= limit)
            return false;
        m_total.units = sum;
        return true;
    }
    ExactDecimal a = m_total, b = value;
    const int scale = std::max(a.scale, b.scale);
    // Each side is raised to the common scale. The check before multiplying keeps units x 10^step
    // below 10^37: a total of 12,5 (125, scale 1) plus 0,25 (25, scale 2) becomes 1250 + 25 = 1275
    // at scale 2.
    for (ExactDecimal *x : {&a, &b}) {
        const int step = scale - x->scale;
        if (step == 0)
            continue;
        if (magnitude(x->units) >= power10(kExactDigits + 1 - step))
            return false;
        x->units *= power10(step);
        x->scale = scale;
    }
    const __int128 sum = a.units + b.units;
    if (magnitude(sum) >= limit)
        return false;
    // Assigned only after every check, so a refused value leaves the total unchanged; the total's
    // scale only ever grows.
    m_total = {sum, scale};
    return true;
}

bool DecimalSum::add(QStringView text)
{
    ExactDecimal value;
    return parseExact(text, &value) && add(value);
}

QString DecimalSum::text() const
{
    __int128 units = m_total.units;
    int scale = m_total.scale;
    // Trailing zeros left by summing are divided out: 0,5 + 0,5 is 10 at scale 1 and writes "1".
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    return scaledText(units, scale);
}

QString ratioText(const ExactDecimal &numerator, const ExactDecimal &denominator, int factor, int decimals)
{
    if (denominator.units == 0)
        return {};
    // units(n) x factor x 10^(scale(d) + decimals) / (units(d) x 10^scale(n)),
    // within 128 bits for any total a fleet reaches; beyond, in long double.
    const int up = denominator.scale + decimals;
    const __int128 d = denominator.units;
    const __int128 limit = power10(18);
    __int128 q;
    // These bounds keep top below 10^36 (numerator under 10^15, times at most 1000, times at most
    // 10^18) and bottom below 10^36 (under 10^18 times at most 10^18). Beyond them long double is
    // used.
    if (magnitude(numerator.units) < limit / 1000 && factor >= 0 && factor <= 1000 && magnitude(d) < limit && up <= 18
        && numerator.scale <= 18) {
        const __int128 top = numerator.units * factor * power10(up);
        const __int128 bottom = d * power10(numerator.scale);
        const bool negative = (top < 0) != (bottom < 0);
        const __int128 a = magnitude(top), b = magnitude(bottom);
        // (2a + b) / 2b rounds a/b half up in magnitude. Example: 12,5 over 4 with decimals 2
        // gives top 12500 and bottom 40, so q = 25040 / 80 = 313, written "3,13".
        q = (2 * a + b) / (2 * b);
        if (negative)
            q = -q;
    } else {
        const long double v = (static_cast<long double>(numerator.units) * factor / powl(10.0L, numerator.scale))
                              / (static_cast<long double>(d) / powl(10.0L, denominator.scale));
        // roundl rounds halves away from zero, matching the exact path as far as long double's
        // precision allows.
        q = static_cast<__int128>(roundl(v * powl(10.0L, decimals)));
    }
    int scale = decimals;
    // Trailing zeros are stripped: q 750 at 2 decimals becomes 75 at scale 1, written "7,5".
    while (scale > 0 && q % 10 == 0) {
        q /= 10;
        --scale;
    }
    return scaledText(q, scale);
}

double ratioValue(const ExactDecimal &numerator, const ExactDecimal &denominator, int factor)
{
    if (denominator.units == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The same formula as ratioText's long double path, without rounding, narrowed to double at
    // the end.
    return double(static_cast<long double>(numerator.units) * factor / powl(10.0L, numerator.scale)
                  / (static_cast<long double>(denominator.units) / powl(10.0L, denominator.scale)));
}

QString notANumberText(const QString &value, const QString &field)
{
    // The value is trimmed before it is quoted in the message.
    return QStringLiteral("Attenzione: il valore \"%1\" di %2 non \u00e8 un numero valido.").arg(trimmed(value), field);
}

int compareDecimal(QStringView a, QStringView b, bool *ok)
{
    ExactDecimal x, y;
    *ok = parseExact(a, &x) && parseExact(b, &y);
    if (!*ok)
        return 0;
    // a - b, kept exact: the sign of the difference.
    y.units = -y.units;
    DecimalSum difference;
    if (!difference.add(x) || !difference.add(y)) {
        *ok = false;
        return 0;
    }
    const QString d = difference.text();
    // Only the text of the difference is inspected: "-0,3" gives -1, "0" gives 0 and anything else
    // gives 1.
    return d.startsWith(QLatin1Char('-')) ? -1 : (d == QLatin1String("0") ? 0 : 1);
}


QString countText(qint64 count)
{
    QString digits = QString::number(count < 0 ? -count : count);
    // A point goes in every three digits from the right, stopping before position 0: 148328 gives
    // "148.328", and "999" gets no point.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return count < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace FormRules
