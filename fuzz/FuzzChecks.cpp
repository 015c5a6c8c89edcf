// The identifier checks and the trip computations on any text: no crash,
// and every verdict consistent with what the text holds.
#include "FuzzCheck.h"

#include "core/FormRules.h"
#include "drivers/IdentifierChecks.h"
#include "trips/TripRules.h"

#include <QRegularExpression>

using namespace IdentifierChecks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (checkTaxCode(text) == TaxCodeVerdict::Valid) {
        static const QRegularExpression code(QStringLiteral("^[0-9A-Za-z]{16}$"));
        FUZZ_CHECK(code.match(text).hasMatch());
    }
    const VatResult vat = checkVat(text);
    if (vat.verdict == VatResult::Valid) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{11}$"));
        FUZZ_CHECK(digits.match(text).hasMatch());
        FUZZ_CHECK(vat.office == vatOffice(text.mid(7, 3)));
    }
    const CardResult card = checkCard(text);
    if (card.verdict == CardResult::Valid)
        FUZZ_CHECK(!card.brand.isEmpty());
    if (checkIban(text) == IbanVerdict::Valid)
        FUZZ_CHECK(FormRules::trimmed(text).size() == 27);   // trimmed as the fields trim: codes up to 32

    // Five litre and five amount values out of the text: either every value
    // is read and the totals are plain numbers, or one is named and nothing
    // is returned to write.
    const QStringList parts = text.split(QLatin1Char('|'));
    const TripRules::Fuel fuel = TripRules::fuelTotals(parts.mid(0, 5), parts.mid(5, 5));
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(,[0-9]+)?$"));
    if (fuel.unreadable < 0) {
        FUZZ_CHECK(plain.match(fuel.litresTotal).hasMatch() && plain.match(fuel.amountTotal).hasMatch());
        FUZZ_CHECK(fuel.litres.size() == 5 && fuel.amounts.size() == 5);
    } else {
        FUZZ_CHECK(fuel.unreadable < 10 && fuel.litres.isEmpty() && fuel.litresTotal.isEmpty());
    }
    const TripRules::Km km = TripRules::kmDriven(parts.value(0), parts.value(1));
    if (km.unreadable < 0)
        FUZZ_CHECK(plain.match(km.driven).hasMatch());
    return 0;
}
