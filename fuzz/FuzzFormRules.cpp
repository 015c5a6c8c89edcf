// The number and date rules of the forms: whatever is typed or pasted, an
// amount is plain digits with one comma and the right decimals, a km value
// plain digits, a date a real day.
#include "FuzzCheck.h"

#include "core/FormRules.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression amount2(QStringLiteral("^-?[0-9]+,[0-9]{2}$"));
    static const QRegularExpression amount4(QStringLiteral("^-?[0-9]+,[0-9]{2,4}$"));
    static const QRegularExpression km(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression plain(QStringLiteral("^[-+]?[0-9]*,?[0-9]*$"));

    const QString a2 = FormRules::normaliseAmount(text, 2);
    const QString a4 = FormRules::normaliseAmount(text, 4);
    const QString k = FormRules::normaliseKm(text);
    FUZZ_CHECK(amount2.match(a2).hasMatch());
    FUZZ_CHECK(amount4.match(a4).hasMatch());
    FUZZ_CHECK(km.match(k).hasMatch());
    FUZZ_CHECK(a2 != QLatin1String("-0,00") && k != QLatin1String("-0"));
    // Normalising twice changes nothing.
    FUZZ_CHECK(FormRules::normaliseAmount(a2, 2) == a2);
    FUZZ_CHECK(FormRules::normaliseAmount(a4, 4) == a4);
    FUZZ_CHECK(FormRules::normaliseKm(k) == k);
    // A text that is not sign, digits and one comma reads as no number.
    double v = 0;
    const QString t = FormRules::trimmed(text);
    if (!plain.match(t).hasMatch())
        FUZZ_CHECK(!FormRules::parseDecimal(text, &v) && a2 == QLatin1String("0,00") && k == QLatin1String("0"));
    if (FormRules::parseDecimal(text, &v)) {
        const QString shortest = FormRules::shortestDecimal(v);
        FUZZ_CHECK(plain.match(shortest).hasMatch() && !shortest.endsWith(QLatin1Char(',')));
    }

    const QDate d = FormRules::parseDate(text);
    if (d.isValid())
        FUZZ_CHECK(FormRules::formatDate(d) == t);
    const QByteArray latin1 = t.toLatin1();
    int y = 0, m = 0, day = 0;
    if (FormRules::parseDateParts(latin1.constData(), latin1.size(), &y, &m, &day))
        FUZZ_CHECK(QDate::isValid(y, m, day) && day <= 31 && !(m == 2 && day > 29));
    return 0;
}
