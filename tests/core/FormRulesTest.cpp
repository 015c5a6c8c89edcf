/*
 * Checks the FormRules helpers against tables of inputs and expected outputs. The helpers cover
 * letter casing, decimal text with a comma separator, rounding of amounts and kilometres, exact
 * running totals, key filters, dates, four-digit years and grouped counts. Each test loops over
 * its table and streams the input into the failure message, so a failing row names itself. Numbers
 * are only a sign, digits and at most one comma, and the tables hold every helper to that same
 * rule.
 */
#include "core/FormRules.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace FormRules;

TEST(FormRules, LetterCaseChangesOnlyAtoZ)
{
    // Only ASCII a to z change case; accented letters and ß pass through unchanged.
    EXPECT_EQ(upperAZ(u"ab12cd \u00e0\u00e8\u00df z"), QStringLiteral("AB12CD \u00e0\u00e8\u00df Z"));
    EXPECT_EQ(upperTrimmed(u" ab12cd "), QStringLiteral("AB12CD"));
}

TEST(FormRules, ShortestDecimalForm)
{
    // Output never uses an exponent: 1e15 prints all its digits, and 123456789012345678 keeps 15
    // significant digits and pads with zeros. Negative zero prints as "0".
    const std::pair<double, const char *> cases[] = {
        {45, "45"}, {45.5, "45,5"}, {-300, "-300"}, {0.1 + 0.2, "0,3"}, {1234567.25, "1234567,25"}, {-0.0, "0"},
        {1e15, "1000000000000000"}, {0.00001, "0,00001"}, {123456789012345678.0, "123456789012346000"}, {-2.5e-7, "-0,00000025"},
    };
    for (const auto &[v, expected] : cases)
        EXPECT_EQ(shortestDecimal(v), QString::fromLatin1(expected)) << v;
}

TEST(FormRules, AmountNormalisation)
{
    // A null expected means the text itself plus ",00" is wanted, which is how the 400-digit row
    // checks that long input survives unchanged.
    struct Case {
        const char *text;
        int decimals;
        const char *expected;
    } cases[] = {
        {"12", 4, "12,00"},       {"12,5", 4, "12,50"},      {"3,14159", 4, "3,1416"}, {"3,14159", 2, "3,14"},
        {"7,123456", 4, "7,1235"}, {"", 4, "0,00"},          {"   ", 2, "0,00"},        {"1,2,3", 4, "0,00"},
        {"abc", 4, "0,00"},        {",5", 2, "0,50"},         {"0", 2, "0,00"},         {" 45,50 ", 2, "45,50"},
        {"1.5", 4, "0,00"},        {"-3", 2, "-3,00"},        {"2,999", 2, "3,00"},
        // Only a sign, digits and one comma are a number: no exponents, no letters.
        {"1e5", 2, "0,00"},        {"1E5", 4, "0,00"},        {"7e-3", 4, "0,00"},      {"0x10", 2, "0,00"},
        {"inf", 2, "0,00"},        {"nan", 4, "0,00"},        {"+5", 2, "5,00"},        {"-", 2, "0,00"},
        {",", 2, "0,00"},          {"5,", 2, "5,00"},         {"- 5", 2, "0,00"},       {"--5", 2, "0,00"},
        // Plain digits whatever the size, exact to the last one.
        {"999999999999999,99", 2, "999999999999999,99"},    {"999999999999999,995", 2, "1000000000000000,00"},
        {"12345678901234567890,125", 2, "12345678901234567890,13"},
        {"0,00001", 4, "0,00"},    {"0,00005", 4, "0,0001"},  {"-0,001", 2, "0,00"},     {"-2,345", 2, "-2,35"},
        {"0,1", 4, "0,10"},        {"000012,50", 2, "12,50"}, {QByteArray(400, '9').constData(), 2, nullptr},
        // Rounded on the digits as typed, never through a binary fraction.
        {"1,005", 2, "1,01"},      {"0,285", 2, "0,29"},      {"2,675", 2, "2,68"},     {"1,00005", 4, "1,0001"},
        {"12,346", 2, "12,35"},    {"7", 2, "7,00"},
    };
    // Results keep at least two decimals and at most the given count: "0,00001" at 4 rounds to
    // zero and shows "0,00", while "3,14159" at 4 gives "3,1416". Halves round away from zero
    // ("-2,345" gives "-2,35"), and a result that rounds to zero loses its sign ("-0,001" gives
    // "0,00"). Text that is not a number becomes "0,00".
    for (const Case &c : cases) {
        const QString expected = c.expected ? QString::fromLatin1(c.expected) : QString::fromLatin1(c.text) + QStringLiteral(",00");
        EXPECT_EQ(normaliseAmount(QString::fromLatin1(c.text), c.decimals), expected) << c.text << " / " << c.decimals;
    }
}

TEST(FormRules, AmountTotalsAreExact)
{
    // refused counts the add calls that returned false.
    const struct {
        std::initializer_list<const char *> amounts;
        int decimals;
        const char *total;
        int refused;
    } cases[] = {
        {{}, 2, "0,00", 0},
        {{"0,10", "0,20"}, 2, "0,30", 0},
        {{"100,5", "49,25"}, 2, "149,75", 0},
        {{"1,005", "0,285"}, 2, "1,30", 0},
        {{"-3", "1,25"}, 2, "-1,75", 0},
        {{"0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1"}, 2, "1,00", 0},
        {{"999999999999999,99", "0,01"}, 2, "1000000000000000,00", 0},
        {{"12,5", "abc", "1e5", "", "3"}, 2, "15,50", 3},
        {{"0,00005", "0,00005"}, 4, "0,0002", 0},
    };
    for (const auto &c : cases) {
        AmountSum sum(c.decimals);
        int refused = 0;
        // Each amount is rounded to the sum's decimals before it is added: "1,005" and "0,285"
        // become 1,01 and 0,29, giving 1,30 rather than the exact 1,29. Likewise two "0,00005" at
        // 4 decimals each become 0,0001. An empty string is refused here, although normaliseAmount
        // turns it into "0,00".
        for (const char *a : c.amounts)
            refused += sum.add(QString::fromLatin1(a)) ? 0 : 1;
        EXPECT_EQ(sum.text(), QString::fromLatin1(c.total)) << c.total;
        EXPECT_EQ(refused, c.refused) << c.total;
    }
}

TEST(FormRules, DecimalTotalsAreExactWithAnyDecimals)
{
    // Thirty-six digits is the most a DecimalSum holds. tiny has 36 digits after the comma, so
    // nines plus tiny would need 72 digits and must be refused.
    const QByteArray nines(36, '9');
    const QByteArray tiny = "0," + QByteArray(35, '0') + "1";
    const struct {
        std::initializer_list<QByteArray> numbers;
        const char *total;
        int refused;
    } cases[] = {
        {{}, "0", 0},
        {{"0,1", "0,2"}, "0,3", 0},
        {{"10", "20"}, "30", 0},
        {{"10,5", "20,25"}, "30,75", 0},
        {{"0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1", "0,1"}, "1", 0},
        {{"1,50", "1,5"}, "3", 0},
        {{"0,000001", "1"}, "1,000001", 0},
        {{"-120", "100"}, "-20", 0},
        {{"-0,0", "-0,5", "0,5"}, "0", 0},
        {{"+5", " 7 ", ",5", "5,", "000012"}, "29,5", 0},
        {{"12,5", "abc", "1e5", "", "1.5", "1,2,3", ",", "-", "5 5"}, "12,5", 8},
        // Up to 36 digits, exact to the last one.
        {{"123456789012345678901234567890,123456", "0,000001"}, "123456789012345678901234567890,123457", 0},
        {{"1234567890123456789012345678901234567"}, "0", 1},
        {{nines, nines}, "1999999999999999999999999999999999998", 0},
        {{nines, "0,1"}, "999999999999999999999999999999999999,1", 0},
        // A total that would outgrow the digits refuses the number and keeps its value.
        {{nines, tiny}, "999999999999999999999999999999999999", 1},
    };
    for (const auto &c : cases) {
        // DecimalSum takes no decimal count. Its text drops trailing zeros ("1,50" plus "1,5"
        // gives "3"), never shows "-0", and trims spaces around each number ("5 5" is still
        // refused).
        DecimalSum sum;
        int refused = 0;
        for (const QByteArray &n : c.numbers)
            refused += sum.add(QString::fromLatin1(n)) ? 0 : 1;
        EXPECT_EQ(sum.text(), QString::fromLatin1(c.total)) << c.total;
        EXPECT_EQ(refused, c.refused) << c.total;
    }
}

TEST(FormRules, ExactNumbersReadFromRecordBytesAsFromText)
{
    // The QString and byte forms of parseExact, and parseDecimal, must accept and refuse the same
    // texts. For accepted texts, the byte and text parses must hold the same units and scale. An
    // exact value must also print like the double parsed from the same text.
    for (const char *text : {"0,25", " -120 ", "1,2,3", "abc", "", "0,10", "7", "1e3", "-0,005"}) {
        ExactDecimal fromText, fromBytes;
        const bool a = parseExact(QString::fromLatin1(text), &fromText);
        const bool b = parseExact(text, qsizetype(qstrlen(text)), &fromBytes);
        double d = 0;
        EXPECT_EQ(a, parseDecimal(QString::fromLatin1(text), &d)) << text;
        ASSERT_EQ(a, b) << text;
        if (a) {
            EXPECT_TRUE(fromText.units == fromBytes.units && fromText.scale == fromBytes.scale) << text;
            DecimalSum sum;
            sum.add(fromBytes);
            EXPECT_EQ(sum.text(), shortestDecimal(d)) << text;
        }
    }
    // Characters beyond ASCII are not digits.
    const char bytes[] = {'1', char(0xB2)};
    ExactDecimal v;
    EXPECT_FALSE(parseExact(bytes, 2, &v));
}

TEST(FormRules, KmNormalisation)
{
    // Kilometres round to a whole number with halves going up: "12,5" gives 13 but "-2,5" gives
    // -2, while "-2,51" gives -3. "-0,4" gives "0" without a sign, and long digit strings stay
    // exact.
    const std::pair<const char *, const char *> cases[] = {
        {"", "0"}, {"  ", "0"}, {"abc", "0"}, {"12,5", "13"}, {"12,4", "12"}, {"150000", "150000"}, {"1,2,3", "0"},
        {"7e3", "0"}, {"1e5", "0"}, {"12.5", "0"}, {"1000000000000000", "1000000000000000"},
        {"9999999999999999,5", "10000000000000000"}, {"99999999999999999999", "99999999999999999999"},
        {"-2,5", "-2"}, {"-2,51", "-3"}, {"-2,4", "-2"}, {"-0,4", "0"}, {"0,5", "1"}, {"0,49999", "0"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(normaliseKm(QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;
}

TEST(FormRules, KeyFilters)
{
    // Every digit is also an amount key, the comma is an amount key only, and the dot is neither.
    for (QChar c : QStringLiteral("0123456789"))
        EXPECT_TRUE(isDigitChar(c) && isAmountChar(c));
    EXPECT_FALSE(isDigitChar(QLatin1Char(',')));
    EXPECT_TRUE(isAmountChar(QLatin1Char(',')));
    EXPECT_FALSE(isAmountChar(QLatin1Char('.')));
    for (QChar c : QStringLiteral("&/<>\u20ac\u00a3\u00b0\u00c0\u00e9\u00fc\u00d1"))
        EXPECT_TRUE(isPlateRefused(c)) << int(c.unicode());
    // Letters, digits, hyphen, space and dot are allowed on plates.
    for (QChar c : QStringLiteral("AZaz09- .\u00c3"))
        EXPECT_FALSE(isPlateRefused(c)) << int(c.unicode());
}

TEST(FormRules, DatesAreDayMonthYearWithLeadingZeros)
{
    // Day and month are always padded to two digits and the year to four, in day/month/year order.
    EXPECT_EQ(formatDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(formatDate(QDate(2025, 1, 9)), QStringLiteral("09/01/2025"));
    EXPECT_EQ(parseDate(u" 17/06/2024 "), QDate(2024, 6, 17));
    // A day missing from the calendar gives an invalid QDate rather than a rolled-over one.
    EXPECT_FALSE(parseDate(u"31/02/2024").isValid());
}

// The scans' own check of a day agrees with the calendar's on every day,
// month and leap year a record can hold.
TEST(FormRules, DatePartsAreValidExactlyWhenTheCalendarSaysSo)
{
    // The ranges include month 0 and 13, day 0 and 32, and the century leap rules (1900 and 2100
    // are not leap years, 2000 and 2400 are). QDate has no year 0, so every "0000" date must be
    // refused, unlike isYear below.
    for (int year : {0, 1, 4, 100, 1900, 1999, 2000, 2023, 2024, 2100, 2400, 9999})
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                // The text is padded to the record's form, so day 5 of month 3 in year 4 reads
                // "05/03/0004".
                const QByteArray text = QStringLiteral("%1/%2/%3")
                                            .arg(day, 2, 10, QLatin1Char('0'))
                                            .arg(month, 2, 10, QLatin1Char('0'))
                                            .arg(year, 4, 10, QLatin1Char('0'))
                                            .toLatin1();
                int y = 0, m = 0, d = 0;
                EXPECT_EQ(parseDateParts(text.constData(), text.size(), &y, &m, &d), QDate::isValid(year, month, day)) << text.constData();
            }
}

TEST(FormRules, YearMustBeFourDigits)
{
    // Only four ASCII digits count: path-like text, three or five digits, a leading space, a
    // letter O and fullwidth digits are all refused.
    for (const char16_t *bad : {u"../x", u"..\\x", u"202", u"20245", u" 2024", u"2O24", u"", u"２０２４"})
        EXPECT_FALSE(FormRules::isYear(bad)) << QString::fromUtf16(bad).toStdString();
    EXPECT_TRUE(FormRules::isYear(u"2024"));
    EXPECT_TRUE(FormRules::isYear(u"0000"));
}

TEST(FormRules, CountsShownToPeopleGroupThousands)
{
    // Thousands are grouped with dots and the minus sign sits before the first group.
    const std::pair<qint64, const char *> cases[] = {{0, "0"},           {999, "999"},         {1000, "1.000"},
                                                     {148328, "148.328"}, {1234567, "1.234.567"}, {-1234, "-1.234"}};
    for (const auto &[n, text] : cases)
        EXPECT_EQ(FormRules::countText(n), QString::fromLatin1(text)) << n;
}
