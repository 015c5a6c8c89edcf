#include "drivers/IdentifierChecks.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace IdentifierChecks;

TEST(IdentifierChecks, TaxCode)
{
    using V = TaxCodeVerdict;
    const struct {
        const char *code;
        V verdict;
    } cases[] = {
        // Published examples; their check letters worked out by hand from the
        // ministerial tables.
        {"RSSMRA85T10A562S", V::Valid},
        {"MRTMTT25D09F205Z", V::Valid},
        {"RSSMRA80A01H501U", V::Valid},
        // Duplicate codes, digits replaced by letters: the same tables.
        {"RSSMRA85T10A56NH", V::Valid},
        {"RSSMRAURTMLARSNL", V::Valid},
        // Lower case is judged as upper case.
        {"rssmra85t10a562s", V::Valid},
        {"MrtMtt25d09f205z", V::Valid},
        // One character changed.
        {"RSSMRA85T10A562T", V::Wrong},
        {"RSSMRA86T10A562S", V::Wrong},
        {"MRTMTT25D09F205A", V::Wrong},
        {"RSSMRA80A01H501V", V::Wrong},
        {"RSSMRA85T10A56NS", V::Wrong},
        {"RSSMRAURTMLARSML", V::Wrong},
        {"RSSMRA85T10A5620", V::Wrong},
        // Length.
        {"", V::WrongLength},
        {"RSSMRA85T10A562", V::WrongLength},
        {"RSSMRA85T10A562SX", V::WrongLength},
        {" RSSMRA85T10A562", V::WrongLength},
        // Sixteen characters that are not all alphanumeric. ':' and '@' count
        // 0 like the 'A' they replace, so the sum would still match.
        {"RSSMR:85T10A562S", V::WrongLength},
        {"RSSMR@85T10A562S", V::WrongLength},
        {"RSSMRA 5T10A562S", V::WrongLength},
        {"RSSMR\u00c085T10A562S", V::WrongLength},
        {"rssmr\u00e085t10a562s", V::WrongLength},
        {"RSSMRA85T10A562.", V::WrongLength},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkTaxCode(QString::fromUtf8(c.code)), c.verdict) << c.code;
}

TEST(IdentifierChecks, VatNumber)
{
    using V = VatResult;
    const struct {
        const char *number;
        V::Verdict verdict;
        const char *office;
    } cases[] = {
        // Numbers that pass the Luhn rule, with their office digits 8 to 10.
        {"00488410010", V::Valid, "Torino"},
        {"00743110157", V::Valid, "Milano 1"},
        {"00484960588", V::Valid, "Roma 1"},
        {"00905811006", V::Valid, "Roma 2"},
        {"12345670405", V::Valid, "Forl\u00ec"},
        {"12345671205", V::Valid, "Bologna 2"},
        {"12345670009", V::Valid, ""},
        // One digit changed.
        {"00484960580", V::Wrong, ""},
        {"10484960588", V::Wrong, ""},
        {"00488410011", V::Wrong, ""},
        {"12345671215", V::Wrong, ""},
        // Eleven characters, not all digits: only a caller's text can hold them.
        {"IT004849605", V::Wrong, ""},
        {"0048496058A", V::Wrong, ""},
        {"0048496058 ", V::Wrong, ""},
        // Length.
        {"", V::WrongLength, ""},
        {"0048496058", V::WrongLength, ""},
        {"004849605880", V::WrongLength, ""},
    };
    for (const auto &c : cases) {
        const VatResult r = checkVat(QString::fromUtf8(c.number));
        EXPECT_EQ(r.verdict, c.verdict) << c.number;
        EXPECT_EQ(r.office, QString::fromUtf8(c.office)) << c.number;
    }
}

TEST(IdentifierChecks, VatOffices)
{
    const std::pair<const char *, const char *> cases[] = {
        {"001", "Torino"},    {"040", "Forl\u00ec"},  {"058", "Roma 1"},   {"096", "Monza (Milano 2)"},
        {"099", "Chiavari (Genova 2)"}, {"101", "Bologna 2"}, {"102", "Napoli 2"}, {"120", "Bologna 2"},
        {"121", "Napoli 2"},  {"000", ""},            {"103", ""},         {"119", ""},
        {"122", ""},          {"999", ""},            {"58", ""},          {"0580", ""},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(vatOffice(QString::fromLatin1(code)), QString::fromUtf8(name)) << code;

    int named = 0;
    for (int code = 0; code < 1000; ++code)
        named += vatOffice(QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'))).isEmpty() ? 0 : 1;
    EXPECT_EQ(named, 104);
}

TEST(IdentifierChecks, PaymentCard)
{
    using V = CardResult;
    const char *diners = "Diner's Club / Carte Blanche";
    const struct {
        const char *number;
        V::Verdict verdict;
        const char *brand;
    } cases[] = {
        // Public test numbers of the card schemes.
        {"4111111111111111", V::Valid, "Visa"},
        {"4012888888881881", V::Valid, "Visa"},
        {"5555555555554444", V::Valid, "MasterCard"},
        {"5105105105105100", V::Valid, "MasterCard"},
        {"378282246310005", V::Valid, "American Express"},
        {"371449635398431", V::Valid, "American Express"},
        {"340000000000009", V::Valid, "American Express"},
        {"30569309025904", V::Valid, diners},
        {"38520000023237", V::Valid, diners},
        {"36227206271667", V::Valid, diners},
        {"3530111333300000", V::Valid, "JCB"},
        {"3566002020360505", V::Valid, "JCB"},
        {"6011111111111117", V::Valid, "Discover"},
        {"6011000990139424", V::Valid, "Discover"},
        // Built to pass the Luhn rule.
        {"31000000000003", V::Valid, "JCB"},
        {"33000000000001", V::Valid, "JCB"},
        // A caller's text: only the digits count, the brand by the first two.
        {"4111 1111 1111 1111", V::Valid, "Visa"},
        // Only the first 20 characters count; all 25 digits would not pass.
        {"4444444444444444445112345", V::Valid, "Visa"},
        // Last digit changed.
        {"4111111111111112", V::Wrong, ""},
        {"5555555555554445", V::Wrong, ""},
        {"378282246310006", V::Wrong, ""},
        {"6011111111111118", V::Wrong, ""},
        // Passing numbers whose first digits name no brand.
        {"32000000000002", V::Wrong, ""},
        {"39000000000005", V::Wrong, ""},
        {"2223003122003222", V::Wrong, ""},
        {"1111111111111117", V::Wrong, ""},
        {"7777777777777771", V::Wrong, ""},
        {"0", V::Wrong, ""},
        {"abc", V::Wrong, ""},
        {"", V::Empty, ""},
        {"   ", V::Empty, ""},
    };
    for (const auto &c : cases) {
        const CardResult r = checkCard(QString::fromLatin1(c.number));
        EXPECT_EQ(r.verdict, c.verdict) << c.number;
        if (c.verdict == V::Valid)
            EXPECT_EQ(r.brand, QString::fromLatin1(c.brand)) << c.number;
    }
}

TEST(IdentifierChecks, Iban)
{
    using V = IbanVerdict;
    const std::pair<const char *, V> cases[] = {
        {"IT60X0542811101000000123456", V::Valid},
        {"IT40S0542811101000000123456", V::Valid},
        {"it60x0542811101000000123456", V::Valid},
        {"  IT60X0542811101000000123456 ", V::Valid},
        // Inner blanks and the word IBAN are removed after the length test.
        {"IBAN  BE68  5390  0754 7034", V::Valid},
        {"iban  be68  5390  0754 7034", V::Valid},
        // One character changed, two swapped.
        {"IT60X0542811101000000123457", V::Wrong},
        {"IT61X0542811101000000123456", V::Wrong},
        {"IT60Y0542811101000000123456", V::Wrong},
        {"IT60X0542811101000000123465", V::Wrong},
        {"IT02L1234512345123456789012", V::Wrong},
        // Neither a digit nor a letter.
        {"IT60-0542811101000000123456", V::Wrong},
        {"IT60X054281110100000012345\u00e9", V::Wrong},
        {"IT60X05428111010000001234+6", V::Wrong},
        // Length.
        {"", V::WrongLength},
        {"IT60X054281110100000012345", V::WrongLength},
        {"IT60X05428111010000001234567", V::WrongLength},
        {"IT60 X054 2811 1010 0000 0123 456", V::WrongLength},
    };
    for (const auto &[iban, verdict] : cases)
        EXPECT_EQ(checkIban(QString::fromUtf8(iban)), verdict) << iban;
}
