#pragma once

#include <QString>

// Numbers as the forms write them: shortest decimal form, km and amount
// normalisation, exact sums and comparisons.
namespace FormRules {

// Up to 15 significant digits, decimal comma, no thousands separator, no
// trailing zeros and never an exponent: 45; 45,5; -300; 1000000000000000.
QString shortestDecimal(double value);
// Reads a number: optional sign, digits, at most one decimal comma; false
// for anything else (a letter, an exponent, a point, two commas).
bool parseDecimal(QStringView text, double *value);

// A count as the program shows it to people: "148.328".
QString countText(qint64 count);

// Kilometre fields on leaving: empty or unreadable gives "0", otherwise the
// value rounded half up to a whole number. Both rules work on the digits as
// typed, so any length is exact.
QString normaliseKm(QStringView text);
// Amount fields on leaving, with the given number of decimals.
QString normaliseAmount(QStringView text, int decimals = 4);

// A total of amounts kept exactly, on their decimal digits: each amount is
// rounded to `decimals` places as the amount fields round it, then added.
class AmountSum
{
public:
    explicit AmountSum(int decimals = 2) : m_decimals(decimals) {}
    // False, and nothing added, when the text is not a number, has more
    // than 36 digits once rounded, or would take the total to 10^37 units.
    bool add(QStringView text);
    // The total with the amount normalisation: "0,00", "149,75".
    QString text() const;

private:
    int m_decimals;
    __int128 m_units = 0;   // of 10^-decimals
};

// A number as the forms write it, held exactly: units x 10^-scale.
struct ExactDecimal {
    __int128 units = 0;
    int scale = 0;
};
// Reads the texts parseDecimal reads, without rounding; false for anything
// else and for numbers of more than 36 significant digits.
bool parseExact(QStringView text, ExactDecimal *value);
// The same from single-byte text (a record field).
bool parseExact(const char *latin1, qsizetype length, ExactDecimal *value);

// A total of numbers with any number of decimals, kept exactly.
class DecimalSum
{
public:
    // False, and nothing added, when the total would outgrow 36 digits.
    bool add(const ExactDecimal &value);
    // False, and nothing added, when the text is not a number.
    bool add(QStringView text);
    // The shortest form: "0", "0,3", "-120", "30,75".
    QString text() const;
    ExactDecimal value() const { return m_total; }
    bool isZero() const { return m_total.units == 0; }

private:
    ExactDecimal m_total;
};

// `numerator` x `factor` / `denominator`, rounded half away from zero to
// `decimals` places, in the shortest form with that many decimals at most
// ("0,254", "7,5"); empty when the denominator is zero.
QString ratioText(const ExactDecimal &numerator, const ExactDecimal &denominator, int factor, int decimals);
// The same as a number, for a chart; NaN when the denominator is zero.
double ratioValue(const ExactDecimal &numerator, const ExactDecimal &denominator, int factor);

// The warning for a value that a computation cannot read, naming where it is.
QString notANumberText(const QString &value, const QString &field);
// Compares two numbers written as the forms write them, exactly: -1, 0 or 1;
// false in *ok when either does not read.
int compareDecimal(QStringView a, QStringView b, bool *ok);

} // namespace FormRules
