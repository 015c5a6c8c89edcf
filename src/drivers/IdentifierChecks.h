#pragma once

#include <QString>

// Check characters of the identifiers a driver card holds: tax code, VAT
// number, payment card number and IBAN.
namespace IdentifierChecks {

enum class TaxCodeVerdict { WrongLength, Valid, Wrong };
// Upper-cased a to z first. Sixteen characters, all of them 0 to 9 or A
// to Z, or the length message.
TaxCodeVerdict checkTaxCode(QStringView text);

struct VatResult {
    enum Verdict { WrongLength, Wrong, Valid } verdict;
    QString office;   // of a valid number; empty for a code with no office
};
VatResult checkVat(QStringView text);
// The provincial VAT office named by digits 8 to 10; empty when none.
QString vatOffice(QStringView code3);

struct CardResult {
    enum Verdict { Empty, Wrong, Valid } verdict;
    QString brand;
};
CardResult checkCard(QStringView text);

enum class IbanVerdict { WrongLength, Valid, Wrong };
IbanVerdict checkIban(QStringView text);

} // namespace IdentifierChecks

// Messages of the check dialogs, UTF-8.
namespace CheckText {

inline const char *const taxCodeLength = "Attenzione: il codice fiscale deve essere composto da 16 caratteri alfanumerici.";
inline const char *const taxCodeValid = "Il codice fiscale digitato \u00e8 VALIDO.";
inline const char *const taxCodeWrong = "Attenzione: il codice fiscale digitato \u00e8 ERRATO.";

inline const char *const vatLength = "Attenzione: la partita IVA deve essere composta da 11 caratteri numerici.";
inline const char *const vatWrong = "Attenzione: il numero di partita IVA digitato risulta ERRATO!\r\n\r\n"
                                    "Non \u00e8 quindi possibile fornire informazioni relative all'Ufficio IVA che lo ha rilasciato.";
QString vatValid(const QString &office);

inline const char *const cardEmpty =
    "Attenzione: immettere il numero di carta di credito prima di premere il pulsante di controllo.";
inline const char *const cardWrong = "Attenzione: il numero digitato risulta ERRATO!\r\n\r\n"
                                     "Non \u00e8 quindi possibile fornire informazioni relative al tipo di carta di credito.";
QString cardValid(const QString &number, const QString &brand);

inline const char *const ibanLength = "Attenzione: l'IBAN deve essere composto da 27 caratteri alfanumerici.";
inline const char *const ibanValid = "L'IBAN digitato \u00e8 VALIDO.";
inline const char *const ibanWrong = "Attenzione: l'IBAN digitato \u00e8 ERRATO!";

} // namespace CheckText
