// The password cipher and the password file: no input crashes, hangs or
// hashes with settings the program does not write.
#include "FuzzCheck.h"

#include "core/Crypt.h"
#include "core/PasswordStore.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromLatin1(bytes);
    try {
        const QString plain = decryptPassword(text);
        // What deciphers writes back to the same digits (an odd last one aside).
        FUZZ_CHECK(encryptPassword(plain) == text.left(text.size() & ~1).toUpper());
    } catch (const std::invalid_argument &) {
    }
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
    if (ascii)
        FUZZ_CHECK(decryptPassword(encryptPassword(text)) == text);

    // The file's reader and writer agree on the value, and keep the rest.
    const QByteArray value = bytes.left(40).replace('\n', ' ').replace('\r', ' ').trimmed();
    const QByteArray ini = PasswordStore::withValue(bytes, "Accesso", "Valore", value);
    FUZZ_CHECK(PasswordStore::valueOf(ini, "Accesso", "Valore") == value);

    // Checking any stored value answers quickly: inflated hash settings are
    // refused before hashing.
    const auto start = std::chrono::steady_clock::now();
    try {
        PasswordStore::matches(QString::fromLatin1(PasswordStore::valueOf(bytes, "Accesso", "Valore")), u"quindora");
    } catch (const PasswordError &) {
    }
    FUZZ_CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(2));
    return 0;
}
