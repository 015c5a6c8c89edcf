/*
 * Enciphers a password into upper-case hex and back with a running 16-bit key. Each character's
 * low byte is XORed with the key's high byte. The ciphered byte, not the plain one, feeds the next
 * key, so both directions advance the key in the same way.
 */
#include "core/Crypt.h"

#include <stdexcept>

namespace {

// The arithmetic is done in unsigned int and truncated to 16 bits by the cast, so the key wraps
// modulo 65536.
std::uint16_t nextKey(std::uint16_t key, unsigned e)
{
    return std::uint16_t((e + key) * Crypt::kMultiplier + Crypt::kAddend);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    throw std::invalid_argument("not a hexadecimal digit");
}

} // namespace

QString encryptPassword(QStringView text)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 2);
    std::uint16_t key = Crypt::kStartKey;
    for (QChar c : text) {
        // Only the low byte of each UTF-16 unit is ciphered, so a character above U+00FF does not
        // come back unchanged.
        const unsigned e = (c.unicode() & 0xFF) ^ (key >> 8);
        out += QLatin1Char(digits[e >> 4]);
        out += QLatin1Char(digits[e & 0xF]);
        key = nextKey(key, e);
    }
    return out;
}

QString decryptPassword(QStringView hex)
{
    QString out;
    std::uint16_t key = Crypt::kStartKey;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const unsigned e = unsigned(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
        out += QChar(char16_t((e ^ (key >> 8)) & 0xFF));
        // The key advances from the ciphered byte e, the same value encryptPassword feeds it.
        key = nextKey(key, e);
    }
    return out;
}
