#pragma once

#include <QString>

#include <type_traits>

// Text rules of the forms: letter case, trimming, the characters the key
// filters let through, copies and years typed.
namespace FormRules {

// Only a to z change; accented letters and everything else stay.
QString upperAZ(QStringView text);
// Removes characters whose code is 32 or less at both ends.
QString trimmed(QStringView text);
// Trimmed, then upper-cased a to z: fields marked upper-case.
QString upperTrimmed(QStringView text);

// The copies typed in the copies box: only the digits 0-9 make a number,
// anything else (or nothing) is one copy; no copies is one copy too, and
// more than 999 (a slip of the keyboard) is taken as 999.
int copiesFrom(QStringView answer);

// Characters that the key filters let through (control keys aside).
bool isDigitChar(QChar c);
bool isAmountChar(QChar c);
// Characters the number plate field refuses.
bool isPlateRefused(QChar c);

// A year typed to name a year's archive: exactly four digits, since it
// becomes part of a file name.
bool isYear(QStringView text);
inline const char *const kYearWarning = "Attenzione: indicare l'anno solare utilizzando quattro cifre.";

// Moves the ends of [p, p + n) past the units whose code is 32 or less, as
// the archives trim; for single bytes and for UTF-16 units alike.
template <typename Ch>
inline void trimUnits(const Ch *&p, qsizetype &n)
{
    auto code = [](Ch c) { return unsigned(static_cast<std::make_unsigned_t<Ch>>(c)); };
    while (n > 0 && code(p[0]) <= 32) {
        ++p;
        --n;
    }
    while (n > 0 && code(p[n - 1]) <= 32)
        --n;
}

} // namespace FormRules

// Folds A to Z into a to z, nothing else.
QString lowerAZ(QStringView text);
