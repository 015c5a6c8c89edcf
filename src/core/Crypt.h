#pragma once

#include <QString>

#include <cstdint>

// The password cipher of the earlier password files: a 16-bit running key
// fed back from each ciphered byte, written as two upper-case hex digits
// per character.
namespace Crypt {
inline constexpr std::uint16_t kStartKey = 0x4C1F;
inline constexpr std::uint16_t kMultiplier = 0x3A2B;
inline constexpr std::uint16_t kAddend = 0x1D93;
}

QString encryptPassword(QStringView text);
// Throws std::invalid_argument when a pair is not hexadecimal. An odd last
// digit is ignored.
QString decryptPassword(QStringView hex);
