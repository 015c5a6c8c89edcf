#pragma once

#include "core/LineSort.h"
#include "core/ListMemory.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The lines of a list as their Windows-1252 bytes, one after another in one
// block: built straight from the record bytes, sorted on those bytes, and
// decoded a line at a time, only for the lines a view shows. Its memory
// goes back to the pool of the lists when it is let go (ListMemory.h).
class ListLines
{
public:
    ListLines() = default;
    ListLines(ListLines &&other) noexcept;
    ListLines &operator=(ListLines &&other) noexcept;
    ~ListLines();

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QByteArrayView bytes(qsizetype i) const;
    QString at(qsizetype i) const;
    QStringList toStringList() const;

    // Room for one more line of at most `bound` bytes: write it from the
    // returned address and end it with endLine(end).
    char *beginLine(int bound)
    {
        // Eight bytes beyond any line stay readable for the sort.
        const size_t need = m_used + size_t(bound) + 8;
        if (need > UINT32_MAX)
            tooLarge();
        m_bytes.reserve(need);
        m_entries.reserve((size_t(m_count) + 1) * sizeof(LineEntry));
        m_next.reserve((size_t(m_count) + 1) * sizeof(NextDigits));
        return m_bytes.data() + m_used;
    }
    void endLine(const char *end)
    {
        const char *const line = m_bytes.data() + m_used;
        const auto length = std::uint32_t(end - line);
        // The sort's first digits, read while the line is still in the cache.
        reinterpret_cast<LineEntry *>(m_entries.data())[m_count] = {firstLineDigit(line, length), std::uint32_t(m_used), length};
        reinterpret_cast<NextDigits *>(m_next.data())[m_count] = nextLineDigits(line, length);
        m_used += length;
        ++m_count;
    }
    // Adds the lines of `other` after these, in their order.
    void append(const ListLines &other);
    // The line order of lineLess on the decoded lines, arrival kept.
    void sort();
    void clear();

private:
    [[noreturn]] static void tooLarge();
    // Takes the sort's digits of lines [from, to) again from their bytes.
    void retakeDigits(qsizetype from, qsizetype to);
    const LineEntry *entries() const { return reinterpret_cast<const LineEntry *>(m_entries.data()); }

    ListBuffer m_bytes{ListBuffer::Use::Bytes};
    ListBuffer m_entries{ListBuffer::Use::Entries};
    ListBuffer m_next{ListBuffer::Use::Digits};   // each line's nextLineDigits
    size_t m_used = 0;
    qsizetype m_count = 0;
    qsizetype m_sorted = 0;   // lines in order from the last sort, whose digits the sort used up
};
