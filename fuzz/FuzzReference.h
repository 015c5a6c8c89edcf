#pragma once

// Slow references the targets compare the program's rules with: decimals
// held as digit strings, dates read from the text a card shows, the search
// match rule on decoded fields.
#include "core/RecordLayout.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <algorithm>
#include <string>

namespace Ref {

// units x 10^-scale, the magnitude as decimal digits without leading zeros.
struct Decimal {
    bool negative = false;
    std::string units = "0";
    int scale = 0;
};

inline std::string withoutLeadingZeros(const std::string &s)
{
    const size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? "0" : s.substr(i);
}

inline int compareMagnitude(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

// Schoolbook addition and subtraction (a >= b) of digit strings.
inline std::string addMagnitude(const std::string &a, const std::string &b)
{
    std::string out;
    int carry = 0;
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        out += char('0' + (x + y + carry) % 10);
        carry = (x + y + carry) / 10;
    }
    return withoutLeadingZeros(std::string(out.rbegin(), out.rend()));
}

inline std::string subtractMagnitude(const std::string &a, const std::string &b)
{
    std::string out;
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int x = a[a.size() - 1 - i] - '0' - borrow;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        borrow = x < y;
        x += borrow * 10;
        out += char('0' + x - y);
    }
    return withoutLeadingZeros(std::string(out.rbegin(), out.rend()));
}

inline bool isZero(const Decimal &d)
{
    return d.units == "0";
}

// The same number with `scale` decimals (not fewer than it has).
inline Decimal atScale(Decimal d, int scale)
{
    d.units = withoutLeadingZeros(d.units + std::string(size_t(scale - d.scale), '0'));
    d.scale = scale;
    return d;
}

// Trailing zeros of the fraction dropped, zero without a sign.
inline Decimal shortest(Decimal d)
{
    while (d.scale > 0 && d.units.size() > 1 && d.units.back() == '0') {
        d.units.pop_back();
        --d.scale;
    }
    if (isZero(d)) {
        d.scale = 0;
        d.negative = false;
    }
    return d;
}

inline Decimal add(const Decimal &x, const Decimal &y)
{
    const int scale = std::max(x.scale, y.scale);
    const Decimal a = atScale(x, scale), b = atScale(y, scale);
    Decimal out;
    out.scale = scale;
    if (a.negative == b.negative) {
        out = {a.negative, addMagnitude(a.units, b.units), scale};
    } else if (compareMagnitude(a.units, b.units) >= 0) {
        out = {a.negative, subtractMagnitude(a.units, b.units), scale};
    } else {
        out = {b.negative, subtractMagnitude(b.units, a.units), scale};
    }
    if (isZero(out))
        out.negative = false;
    return out;
}

inline Decimal negated(Decimal d)
{
    d.negative = !d.negative && !isZero(d);
    return d;
}

inline int compare(const Decimal &a, const Decimal &b)
{
    const Decimal d = add(a, negated(b));
    return isZero(d) ? 0 : (d.negative ? -1 : 1);
}

// Sign, digits and at most one comma, blanks and controls around ignored;
// any number of digits.
inline bool parse(QStringView text, Decimal *out)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 32)
        ++from;
    while (to > from && text[to - 1].unicode() <= 32)
        --to;
    Decimal d;
    if (from < to && (text[from] == u'-' || text[from] == u'+'))
        d.negative = text[from++] == u'-';
    std::string digits;
    bool comma = false, any = false;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u',' && !comma) {
            comma = true;
        } else if (c >= u'0' && c <= u'9') {
            digits += char(c);
            any = true;
            d.scale += comma;
        } else {
            return false;
        }
    }
    if (!any)
        return false;
    d.units = withoutLeadingZeros(digits);
    *out = shortest(d);
    return true;
}

// Significant digits of the shortest form.
inline int digitCount(const Decimal &d)
{
    return isZero(d) ? 0 : int(d.units.size());
}

// Rounded to `decimals` places on the digits, a half away from zero.
inline Decimal rounded(const Decimal &d, int decimals)
{
    if (d.scale <= decimals)
        return atScale(d, decimals);
    const size_t cut = size_t(d.scale - decimals);
    std::string digits = d.units;
    if (digits.size() <= cut)
        digits.insert(0, cut + 1 - digits.size(), '0');
    std::string kept = digits.substr(0, digits.size() - cut);
    if (digits[digits.size() - cut] >= '5')
        kept = addMagnitude(kept, "1");
    Decimal out{d.negative, withoutLeadingZeros(kept), decimals};
    if (isZero(out))
        out.negative = false;
    return out;
}

// Decimal comma, no exponent, at least `minDecimals` decimals.
inline QString text(const Decimal &value, int minDecimals = 0)
{
    Decimal d = shortest(value);
    std::string digits = d.units;
    if (digits.size() <= size_t(d.scale))
        digits.insert(0, size_t(d.scale) + 1 - digits.size(), '0');
    std::string fraction = digits.substr(digits.size() - size_t(d.scale));
    fraction.append(size_t(std::max(0, minDecimals - int(fraction.size()))), '0');
    std::string out = (d.negative ? "-" : "") + digits.substr(0, digits.size() - size_t(d.scale));
    if (!fraction.empty())
        out += "," + fraction;
    return QString::fromStdString(out);
}

// An amount as the amount fields show it: rounded, two decimals at least.
inline QString amountText(const Decimal &d, int decimals)
{
    return text(rounded(d, decimals), 2);
}

// A total of exact numbers that refuses, as the program's does, to keep
// more than 36 digits: both terms at the larger scale and the sum each
// below 10^37 units.
struct BoundedSum {
    Decimal total;
    bool add(const Decimal &value)
    {
        const int scale = std::max(total.scale, value.scale);
        for (const Decimal *x : {static_cast<const Decimal *>(&total), &value})
            if (digitCount(atScale(*x, scale)) > 37)
                return false;
        const Decimal sum = Ref::add(total, value);
        if (digitCount(sum) > 37)
            return false;
        total = sum;
        return true;
    }
};

// "dd/mm/yyyy" and a real day, read from the text a card shows.
inline QDate date(QStringView text)
{
    while (!text.isEmpty() && text.front().unicode() <= 32)
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= 32)
        text.chop(1);
    const QString t = text.toString();
    if (t.size() != 10 || t[2] != u'/' || t[5] != u'/')
        return {};
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (t[i] < u'0' || t[i] > u'9')
            return {};
    return QDate(t.mid(6, 4).toInt(), t.mid(3, 2).toInt(), t.mid(0, 2).toInt());
}

inline QString foldAZ(QString s)
{
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// The search match rule on the fields as the card shows them.
inline bool matches(const Record &record, const QVector<QPair<const char *, QString>> &criteria)
{
    for (const auto &[name, typed] : criteria) {
        bool blank = true;
        for (QChar c : typed)
            blank = blank && c.unicode() <= 32;
        if (!blank && !foldAZ(record.text(name)).contains(foldAZ(typed)))
            return false;
    }
    return true;
}

} // namespace Ref
