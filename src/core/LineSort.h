#pragma once

#include <QStringList>

#include <cstdint>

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

// The first eight bytes of a line of Windows-1252 bytes as the sort ranks
// them; eight bytes from `line` must be readable.
std::uint64_t firstLineDigit(const char *line, std::uint32_t length);

// Sorts lines held as Windows-1252 bytes in `block` in the line order of
// their decoded text, and copies them to `sorted`, where the entries then
// point: one after another, followed by eight zero bytes. Each entry comes
// with its firstLineDigit, taken while the line was written. Eight bytes
// past the end of the last line in `block` must be readable; `scratch`
// holds as many entries as are sorted, and `sorted` as many bytes as the
// lines and eight more.
void sortCodePageLines(LineEntry *first, LineEntry *last, const char *block, LineEntry *scratch, char *sorted);
