#pragma once

#include <cstddef>

// The memory of the lists, kept from one opening to the next.
//
// A list of 100,000 records takes some 20 MB; taken fresh from the system
// each time, every page of it is faulted in one at a time on first touch,
// which costs more than building the list. So a list's memory comes from
// mappings that are asked for in bulk (huge pages where the system gives
// them, pages populated a few megabytes at once) and go back to a small
// pool when the list is let go, to be used again by the next list, until
// no list has needed them for a minute.
class ListBuffer
{
public:
    // Buffers of one use (a list's bytes, its entries, the sort's scratch)
    // take back from the pool what a buffer of that use gave back last,
    // which is the size they are likely to need again. Assigning a buffer
    // to another moves only the memory: each keeps its use.
    enum class Use { Bytes, Entries, Digits, Scratch, SortedBytes, ReadAhead };
    explicit ListBuffer(Use use = Use::Bytes)
        : m_use(use)
    {
    }
    ~ListBuffer();
    ListBuffer(ListBuffer &&other) noexcept;
    ListBuffer &operator=(ListBuffer &&other) noexcept;
    ListBuffer(const ListBuffer &) = delete;
    ListBuffer &operator=(const ListBuffer &) = delete;

    // Makes at least `bytes` bytes usable, keeping what it holds; the
    // address may change. Throws std::bad_alloc when the system refuses.
    void reserve(size_t bytes)
    {
        if (bytes > m_usable)
            grow(bytes, true);
    }
    // The same for a buffer filled once to a size known beforehand: nothing
    // more is made ready than it asks for.
    void reserveExactly(size_t bytes)
    {
        if (bytes > m_usable)
            grow(bytes, false);
    }
    char *data() const { return m_data; }
    size_t capacity() const { return m_usable; }
    // Gives the mapping back to the pool; the buffer is then empty. Keeps
    // in it only about `used` bytes' worth of populated pages, so that a
    // long list followed by short ones does not hold its peak for ever.
    void giveBack(size_t used = 0);

private:
    void grow(size_t bytes, bool ahead);

    Use m_use;
    char *m_data = nullptr;
    size_t m_mapped = 0;     // address space held
    size_t m_usable = 0;     // populated and ready, from the start
};

namespace ListMemory {
// Hands back to the system the pooled memory that has waited at least
// `idleSeconds` since its list was let go (0: all of it), and what the
// allocator keeps from freed strings.
void releaseIdle(double idleSeconds);
// Keeps the pool's mappings but hands their pages back to the system: the
// memory of the lists no longer shown stops counting at once.
void dropPooledPages();
// Bytes the pool holds for the next lists.
size_t pooledBytes();
}
