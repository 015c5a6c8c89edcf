/*
 * ListLines keeps its lines as Windows-1252 bytes in one block, with a LineEntry for each line and
 * its NextDigits in two parallel buffers. The first m_sorted lines are already in order. sort
 * hands all three buffers to sortCodePageLines, which copies the lines in order into a fresh
 * buffer that then replaces the block. A sort uses up the digits of the lines it orders, so append
 * and the next sort take them again from the bytes.
 */
#include "core/ListLines.h"

#include "core/CountedString.h"

#include <cstring>
#include <stdexcept>
#include <utility>

ListLines::ListLines(ListLines &&other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_entries(std::move(other.m_entries)), m_next(std::move(other.m_next)), m_used(other.m_used),
      m_count(other.m_count), m_sorted(other.m_sorted)
{
    // The moved-from list is left empty, so its destructor's clear passes zero sizes to giveBack.
    other.m_used = 0;
    other.m_count = 0;
    other.m_sorted = 0;
}

ListLines &ListLines::operator=(ListLines &&other) noexcept
{
    if (this != &other) {
        // This list's own buffers are given back before it takes the other's.
        clear();
        m_bytes = std::move(other.m_bytes);
        m_entries = std::move(other.m_entries);
        m_next = std::move(other.m_next);
        m_used = std::exchange(other.m_used, 0);
        m_count = std::exchange(other.m_count, 0);
        m_sorted = std::exchange(other.m_sorted, 0);
    }
    return *this;
}

ListLines::~ListLines()
{
    clear();
}

QByteArrayView ListLines::bytes(qsizetype i) const
{
    const LineEntry &e = entries()[i];
    // The view points into the current block, which sort replaces with the sorted copy.
    return QByteArrayView(m_bytes.data() + e.start, qsizetype(e.length));
}

QString ListLines::at(qsizetype i) const
{
    const QByteArrayView b = bytes(i);
    return Cp1252::decode(b.data(), int(b.size()));
}

QStringList ListLines::toStringList() const
{
    QStringList out;
    out.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        out.append(at(i));
    return out;
}

void ListLines::tooLarge()
{
    throw std::length_error("list too large");
}

void ListLines::append(const ListLines &other)
{
    if (other.m_count == 0)
        return;
    // The eight extra bytes are the zeros that sort writes past the last line; every start must
    // fit in 32 bits.
    const size_t need = m_used + other.m_used + 8;
    if (need > UINT32_MAX)
        tooLarge();
    const size_t count = size_t(m_count + other.m_count);
    m_bytes.reserve(need);
    m_entries.reserve(count * sizeof(LineEntry));
    m_next.reserve(count * sizeof(NextDigits));
    std::memcpy(m_bytes.data() + m_used, other.m_bytes.data(), other.m_used);
    auto *to = reinterpret_cast<LineEntry *>(m_entries.data()) + m_count;
    const LineEntry *const from = other.entries();
    // Each start moves past the bytes already held: with m_used at 100, a start of 5 in the other
    // list becomes 105.
    for (qsizetype i = 0; i < other.m_count; ++i)
        to[i] = {from[i].digit, std::uint32_t(m_used + from[i].start), from[i].length};
    // Only the digits of its lines not sorted yet are kept: a sort lets the others go.
    if (const qsizetype unsorted = other.m_count - other.m_sorted; unsorted > 0)
        std::memcpy(m_next.data() + size_t(m_count + other.m_sorted) * sizeof(NextDigits),
                    other.m_next.data() + size_t(other.m_sorted) * sizeof(NextDigits), size_t(unsorted) * sizeof(NextDigits));
    m_used += other.m_used;
    // A sort of the other list used up the digits of the lines it sorted.
    retakeDigits(m_count, m_count + other.m_sorted);
    // The count rises only now, because the retake above finds the other list's lines from the old
    // count.
    m_count += other.m_count;
}

void ListLines::retakeDigits(qsizetype from, qsizetype to)
{
    auto *entries = reinterpret_cast<LineEntry *>(m_entries.data());
    auto *next = reinterpret_cast<NextDigits *>(m_next.data());
    for (qsizetype i = from; i < to; ++i) {
        const char *const line = m_bytes.data() + entries[i].start;
        entries[i].digit = firstLineDigit(line, entries[i].length);
        next[i] = nextLineDigits(line, entries[i].length);
    }
}

void ListLines::sort()
{
    if (m_count < 2 || m_sorted == m_count)
        return;
    // sortCodePageLines reads up to eight bytes past the last line, so those bytes must be
    // readable and zero.
    std::memset(m_bytes.data() + m_used, 0, 8);
    // Lines added after a sort: those sorted before need their digits again.
    retakeDigits(0, m_sorted);
    auto *first = reinterpret_cast<LineEntry *>(m_entries.data());
    auto *next = reinterpret_cast<NextDigits *>(m_next.data());
    ListBuffer scratch(ListBuffer::Use::Scratch), sorted(ListBuffer::Use::SortedBytes);
    const size_t entryBytes = size_t(m_count) * sizeof(LineEntry);
    // One scratch buffer holds m_count entries followed by m_count digit pairs, split at
    // entryBytes.
    scratch.reserveExactly(entryBytes + size_t(m_count) * sizeof(NextDigits));
    sorted.reserveExactly(m_used + 16);
    // The end can lie eight bytes past the sum of the line lengths when two threads sorted the
    // halves, since the halves are separated by zeros.
    m_used = sortCodePageLines(first, first + m_count, m_bytes.data(), next, reinterpret_cast<LineEntry *>(scratch.data()),
                               reinterpret_cast<NextDigits *>(scratch.data() + entryBytes), sorted.data());
    std::swap(m_bytes, sorted);   // the lines in their order; the block they came from goes back to the pool
    m_sorted = m_count;
    // The digits are used up; lines added later take theirs anew.
    m_next.giveBack(size_t(m_count) * sizeof(NextDigits));
}

void ListLines::clear()
{
    m_bytes.giveBack(m_used);
    m_entries.giveBack(size_t(m_count) * sizeof(LineEntry));
    m_next.giveBack(size_t(m_count) * sizeof(NextDigits));
    m_used = 0;
    m_count = 0;
    m_sorted = 0;
}
