/*
 * Character and text rules the form fields apply. They fold a to z and A to Z while leaving every
 * other letter alone, trim through CountedString, list the characters the key filters accept or
 * refuse, and read a copies count or a four-digit year from typed text. Each function stands alone
 * and keeps no state.
 */
#include "core/TextRules.h"

#include "core/CountedString.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace FormRules {

QString upperAZ(QStringView text)
{
    // Works on a copy and shifts only the 26 ASCII letters, so an accented letter stays as it is.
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
    // Built once on first use; contains() tests the character against each listed code unit.
    static const QString refused = QStringLiteral(
        "&/<>\u20AC\u00A3\u00B0"
        "\u00C0\u00C1\u00C2\u00C4\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D1"
        "\u00D2\u00D3\u00D4\u00D6\u00D9\u00DA\u00DB\u00DC"
        "\u00E0\u00E1\u00E2\u00E4\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F1"
        "\u00F2\u00F3\u00F4\u00F6\u00F9\u00FA\u00FB\u00FC");
    return refused.contains(c);
}

int copiesFrom(QStringView answer)
{
    constexpr int kMost = 999;
    if (answer.isEmpty() || !std::all_of(answer.begin(), answer.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 1;
    // Leading zeros go before the digits are counted, keeping the last digit: "0042" becomes "42"
    // and gives 42, while "000" becomes "0", which max() turns into one copy.
    QStringView digits = answer;
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    // More than three significant digits, such as "12345", is always above 999.
    if (digits.size() > 3)
        return kMost;
    return std::max(1, digits.toInt());
}

bool isYear(QStringView text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}


} // namespace FormRules

QString lowerAZ(QStringView text)
{
    QString out = text.toString();
    for (QChar &ch : out)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + 32);
    return out;
}
