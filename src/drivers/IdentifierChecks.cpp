/*
 * Validates the four identifiers a driver card holds by their check characters, and builds the
 * dialog text for the valid VAT and card cases. The tax code sums table values over its first
 * fifteen characters. The VAT number and the payment card both run the Luhn check. The IBAN is
 * reduced modulo 97 in pieces. Each check first upper-cases or trims its input and refuses a wrong
 * length or empty input before any arithmetic. The VAT check also looks up the issuing office in a
 * fixed table, and the card check names a brand from the leading digits; the functions share no
 * state.
 */
#include "drivers/IdentifierChecks.h"

#include "core/FormRules.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace IdentifierChecks {

namespace {

// Values of the characters '0' to 'Z' in the odd (1, 3, ..., 15) and even
// (2, 4, ..., 14) positions of a tax code. ':' to '@' count 0.
constexpr std::array<unsigned char, 43> kOdd = {
    1, 0, 5, 7, 9, 13, 15, 17, 19, 21,                                                   // 0-9
    0, 0, 0, 0, 0, 0, 0,                                                                  // :-@
    1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23,   // A-Z
};
// Indexed like kOdd, by the character's code minus '0', so the 43 entries run from '0' at index 0
// to 'Z' at index 42; anything outside that span must be refused before the lookup.
constexpr std::array<unsigned char, 43> kEven = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
    0, 0, 0, 0, 0, 0, 0,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
};

// One row of the VAT office table: a three-digit code kept as text, compared with digits 8 to 10
// of a VAT number, and the office name in UTF-8.
struct Office {
    const char *code;
    const char *name;
};

// Searched by a linear scan that returns the first matching code; codes 120 and 121 carry the same
// names as 101 and 102.
constexpr Office kOffices[] = {
    {"001", "Torino"},          {"002", "Vercelli"},        {"003", "Novara"},
    {"004", "Cuneo"},           {"005", "Asti"},            {"006", "Alessandria"},
    {"007", "Aosta"},           {"008", "Imperia"},         {"009", "Savona"},
    {"010", "Genova 1"},        {"011", "La Spezia"},       {"012", "Varese"},
    {"013", "Como"},            {"014", "Sondrio"},         {"015", "Milano 1"},
    {"016", "Bergamo"},         {"017", "Brescia 1"},       {"018", "Pavia"},
    {"019", "Cremona"},         {"020", "Mantova"},         {"021", "Bolzano"},
    {"022", "Trento"},          {"023", "Verona"},          {"024", "Vicenza"},
    {"025", "Belluno"},         {"026", "Treviso"},         {"027", "Venezia"},
    {"028", "Padova"},          {"029", "Rovigo"},          {"030", "Udine"},
    {"031", "Gorizia"},         {"032", "Trieste"},         {"033", "Piacenza"},
    {"034", "Parma"},           {"035", "Reggio Emilia"},   {"036", "Modena"},
    {"037", "Bologna 1"},       {"038", "Ferrara"},         {"039", "Ravenna"},
    {"040", "Forl\u00ec"},      {"041", "Pesaro"},          {"042", "Ancona"},
    {"043", "Macerata"},        {"044", "Ascoli Piceno"},   {"045", "Massa Carrara"},
    {"046", "Lucca"},           {"047", "Pistoia"},         {"048", "Firenze 1"},
    {"049", "Livorno"},         {"050", "Pisa"},            {"051", "Arezzo"},
    {"052", "Siena"},           {"053", "Grosseto"},        {"054", "Perugia"},
    {"055", "Terni"},           {"056", "Viterbo"},         {"057", "Rieti"},
    {"058", "Roma 1"},          {"059", "Latina"},          {"060", "Frosinone"},
    {"061", "Caserta"},         {"062", "Benevento"},       {"063", "Napoli 1"},
    {"064", "Avellino"},        {"065", "Salerno"},         {"066", "Aquila"},
    {"067", "Teramo"},          {"068", "Pescara"},         {"069", "Chieti"},
    {"070", "Campobasso"},      {"071", "Foggia"},          {"072", "Bari"},
    {"073", "Taranto"},         {"074", "Brindisi"},        {"075", "Lecce"},
    {"076", "Potenza"},         {"077", "Matera"},          {"078", "Cosenza"},
    {"079", "Catanzaro"},       {"080", "Reggio Calabria"}, {"081", "Trapani"},
    {"082", "Palermo"},         {"083", "Messina"},         {"084", "Agrigento"},
    {"085", "Caltanissetta"},   {"086", "Enna"},            {"087", "Catania"},
    {"088", "Ragusa"},          {"089", "Siracusa"},        {"090", "Sassari"},
    {"091", "Nuoro"},           {"092", "Cagliari"},        {"093", "Pordenone"},
    {"094", "Isernia"},         {"095", "Oristano"},        {"096", "Monza (Milano 2)"},
    {"097", "Prato (Firenze 2)"}, {"098", "Brescia 2"},     {"099", "Chiavari (Genova 2)"},
    {"100", "Roma 2"},          {"101", "Bologna 2"},       {"102", "Napoli 2"},
    {"120", "Bologna 2"},       {"121", "Napoli 2"},
};
// Pins the table at 104 rows, so adding or dropping a row fails the build until this count is
// changed too.
static_assert(std::size(kOffices) == 104);

// Only digits, as FormRules::isDigitChar judges them, and upper-case A to Z pass, which keeps each
// character inside the 43-entry tables; lower case must be raised by the caller first.
bool isAlphanumeric(QChar c)
{
    return FormRules::isDigitChar(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Holds for an empty view, since all_of over no characters is true; checkVat tests the length
// first.
bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), FormRules::isDigitChar);
}

// Luhn's formula: from the last digit backwards, every second digit before
// the last is doubled (9 taken off a double above 9). Digits only.
bool luhnPasses(QStringView digits)
{
    // An empty string passes no check; a single digit passes only when it is 0, because the loop
    // adds nothing and a zero sum asks for check digit 0.
    if (digits.isEmpty())
        return false;
    int sum = 0;
    // The digit just left of the check digit is the first one doubled, so the flag starts true and
    // flips at each step leftwards.
    bool doubled = true;
    // Worked example, 79927398713: reading leftwards from the second-to-last digit, 1, 7, 8, 9, 3,
    // 7, 2, 9, 9, 7 become 2, 7, 7, 9, 6, 7, 4, 9, 9, 7 (16 and 18 lose 9), summing to 67.
    for (qsizetype i = digits.size() - 2; i >= 0; --i, doubled = !doubled) {
        int v = digits[i].unicode() - '0';
        if (doubled && (v *= 2) > 9)
            v -= 9;
        sum += v;
    }
    // The outer % 10 turns a needed 10 into 0: with the sum 67 above, (10 - 7) % 10 = 3 matches
    // the last digit 3, while a sum of 70 would ask for 0.
    return digits.back().unicode() - '0' == (10 - sum % 10) % 10;
}

// v is the first digit minus 2, so a leading 3 gives 1, 4 gives 2, 5 gives 3 and 6 gives 4; any
// other leading digit falls outside 1 to 4 and names no brand. Only a leading 3 needs the
// two-character prefix to choose among three brands.
QString brandOf(int v, QStringView prefix)
{
    switch (v) {
    case 1:
        if (prefix == u"30" || prefix == u"36" || prefix == u"38")
            return QStringLiteral("Diner's Club / Carte Blanche");
        if (prefix == u"34" || prefix == u"37")
            return QStringLiteral("American Express");
        if (prefix == u"31" || prefix == u"33" || prefix == u"35")
            return QStringLiteral("JCB");
        return {};
    case 2: return QStringLiteral("Visa");
    case 3: return QStringLiteral("MasterCard");
    case 4: return QStringLiteral("Discover");
    default: return {};
    }
}

} // namespace

TaxCodeVerdict checkTaxCode(QStringView text)
{
    const QString code = FormRules::upperAZ(text);
    // A blank, a punctuation mark or an accented letter has no place in the
    // tables: it is met with the message that asks for alphanumerics.
    if (code.size() != 16 || !std::all_of(code.begin(), code.end(), isAlphanumeric))
        return TaxCodeVerdict::WrongLength;
    int sum = 0;
    // Index i counts from 0, so even i is an odd position (1, 3, ..., 15) in the code's own
    // counting and reads kOdd; the subtraction from '0' stays in range because the test above
    // admitted only 0-9 and A-Z.
    for (int i = 0; i < 15; ++i)
        sum += (i % 2 == 0 ? kOdd : kEven)[code[i].unicode() - '0'];
    // The check character is the letter at sum mod 26: a sum of 53 gives 53 % 26 = 1, so the
    // sixteenth character must be B.
    return code[15] == QChar(char16_t(u'A' + sum % 26)) ? TaxCodeVerdict::Valid : TaxCodeVerdict::Wrong;
}

QString vatOffice(QStringView code3)
{
    for (const Office &o : kOffices)
        if (code3 == QLatin1String(o.code))
            return QString::fromUtf8(o.name);
    return {};
}

VatResult checkVat(QStringView text)
{
    const QString number = FormRules::upperAZ(text);
    // Raising the case keeps the length, so letters count toward the eleven and are then refused
    // by the digit test as Wrong, not as WrongLength.
    if (number.size() != 11)
        return {VatResult::WrongLength, {}};
    if (!allDigits(number) || !luhnPasses(number))
        return {VatResult::Wrong, {}};
    // Index 7 is the eighth digit, so mid(7, 3) takes digits 8 to 10; a code missing from the
    // table still gives Valid, with an empty office.
    return {VatResult::Valid, vatOffice(QStringView(number).mid(7, 3))};
}

CardResult checkCard(QStringView text)
{
    // Emptiness is judged on the trimmed text, while the digits are gathered from the first 20
    // characters of the untrimmed text, skipping blanks, dashes or any other non-digit.
    const QString number = FormRules::trimmed(text);
    if (number.isEmpty())
        return {CardResult::Empty, {}};
    QString digits;
    for (QChar c : text.left(20))
        if (FormRules::isDigitChar(c))
            digits += c;
    // Text with no digits at all fails here, so digits[0] below is read only when at least one
    // digit exists.
    if (!luhnPasses(digits))
        return {CardResult::Wrong, {}};
    // A passing number beginning with 32 or 39 names no brand: it is wrong
    // like any other number whose first digits name none.
    const QString brand = brandOf(digits[0].unicode() - '2', QStringView(number).left(2));
    // Example: 4111 1111 1111 1111 passes Luhn and its leading 4 gives v = 2, so the verdict is
    // Valid with brand Visa.
    return {brand.isEmpty() ? CardResult::Wrong : CardResult::Valid, brand};
}

IbanVerdict checkIban(QStringView text)
{
    QString t = FormRules::trimmed(text);
    // The 27 characters are counted on the trimmed text, before the inner blanks are dropped.
    if (t.size() != 27)
        return IbanVerdict::WrongLength;
    t = FormRules::upperAZ(t.remove(QLatin1Char(' ')));
    // Only the first occurrence of IBAN is cut out.
    if (const qsizetype at = t.indexOf(QLatin1String("IBAN")); at >= 0)
        t.remove(at, 4);
    // The first four characters move to the end, so country and check digits are read last in the
    // remainder.
    t = t.mid(4) + t.left(4);
    QString digits;
    // Each letter becomes two digits, A as 10 up to Z as 35; any other character, such as a
    // punctuation mark, ends the check as Wrong.
    for (QChar c : t) {
        if (FormRules::isDigitChar(c))
            digits += c;
        else if (isAlphanumeric(c))
            digits += QString::number(c.unicode() - 'A' + 10);
        else
            return IbanVerdict::Wrong;
    }
    // Pieces of nine digits at most, the remainder of one leading the next,
    // so that every piece fits in 32 bits.
    QString carry;
    // Example: the first pass takes nine digits; if their remainder is 45, the next takes 7 more,
    // again nine digits in all, below the 2,147,483,647 that toInt can hold. A one-digit remainder
    // lets the next pass take 8.
    for (qsizetype at = 0; at < digits.size();) {
        const qsizetype take = 9 - carry.size();
        carry = QString::number(QString(carry + digits.mid(at, take)).toInt() % 97);
        at += take;
    }
    // A valid IBAN leaves remainder 1 once rotated and mapped to digits.
    return carry == QLatin1String("1") ? IbanVerdict::Valid : IbanVerdict::Wrong;
}

} // namespace IdentifierChecks

namespace CheckText {

QString vatValid(const QString &office)
{
    // The office is appended as given; an empty office leaves the sentence ending right after
    // 'Comune di'.
    return QStringLiteral("Il numero di partita IVA digitato risulta VALIDO.\r\n\r\n"
                          "E' stato rilasciato dall'Ufficio IVA del Comune di ")
           + office + QLatin1Char('.');
}

QString cardValid(const QString &number, const QString &brand)
{
    // The number is shown as passed in, not reduced to its digits.
    return QStringLiteral("Il numero di carta di credito ") + number + QStringLiteral(" risulta valido.\r\n\r\n")
           + QStringLiteral("La carta di credito \u00e8 del tipo ") + brand + QLatin1Char('.');
}

} // namespace CheckText
