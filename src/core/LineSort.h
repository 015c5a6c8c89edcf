#pragma once

#include <QStringList>
#include <QtEndian>

#include <cstdint>
#include <cstring>

// The order of list lines: case of A to Z ignored, then character by
// character; equal lines keep the order in which they were added.
bool lineLess(QStringView a, QStringView b);
void sortLines(QStringList &lines);

// A line held as bytes in a block: where it starts and how long it is. The
// start is also its place of arrival, which orders equal lines.
struct LineEntry {
    std::uint64_t digit;   // scratch of the sort
    std::uint32_t start;
    std::uint32_t length;
};

namespace LineDigits {
// Eight bytes, the first the most significant, all below 0x80: those from
// 'A' to 'Z' get 0x20, to rank as their small letters.
inline std::uint64_t foldLetters(std::uint64_t w)
{
    constexpr std::uint64_t high = 0x8080808080808080ull;
    const std::uint64_t fromA = w + 0x3F3F3F3F3F3F3F3Full, pastZ = w + 0x2525252525252525ull;
    return w | ((fromA & ~pastZ & high) >> 2);
}
// Eight bytes of which one at least is from 0x80: each as the rank of the
// character it decodes to, A to Z folded.
std::uint64_t ranked(std::uint64_t w);
} // namespace LineDigits

// The first eight bytes of a line of Windows-1252 bytes as the sort ranks
// them, zeros past its end; eight bytes from `line` must be readable.
inline std::uint64_t firstLineDigit(const char *line, std::uint32_t length)
{
    std::uint64_t w;
    std::memcpy(&w, line, 8);
    w = qFromBigEndian(w);
    if (length < 8)
        w &= ~(~std::uint64_t(0) >> (8 * length));
    return w & 0x8080808080808080ull ? LineDigits::ranked(w) : LineDigits::foldLetters(w);
}

// The sixteen bytes of a line after its first eight, as two digits ranked
// the same way, zeros past its end.
struct NextDigits {
    std::uint64_t second;
    std::uint64_t third;
};
inline NextDigits nextLineDigits(const char *line, std::uint32_t length)
{
    return {length > 8 ? firstLineDigit(line + 8, length - 8) : 0, length > 16 ? firstLineDigit(line + 16, length - 16) : 0};
}

// Sorts lines held as Windows-1252 bytes in `block` in the line order of
// their decoded text, and copies them to `sorted`, where the entries then
// point: one after another, followed by eight zero bytes, save that a long
// list sorted by two threads has eight zero bytes between their halves.
// Returns where the copies end. Each entry comes with its firstLineDigit,
// and `next` holds the nextLineDigits of each, in the same order; both are
// taken while the line is written. Eight bytes past the end of the last
// line in `block` must be readable; `scratch` and `nextScratch` hold as many
// entries and digits as are sorted, and `sorted` as many bytes as the lines
// and sixteen more.
std::uint32_t sortCodePageLines(LineEntry *first, LineEntry *last, const char *block, const NextDigits *next, LineEntry *scratch,
                                NextDigits *nextScratch, char *sorted);
