#include "core/ListMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr size_t kHuge = size_t(2) << 20;        // the huge page size of x86-64 and arm64
constexpr size_t kAhead = size_t(2) << 20;       // populated at the most beyond what is asked for: one huge page
constexpr size_t kFirstMapping = size_t(64) << 20;
constexpr size_t kPooled = 12;                   // mappings the pool keeps at the most

size_t roundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

struct Pooled {
    char *data;
    size_t mapped;
    size_t usable;
    std::chrono::steady_clock::time_point since;
    ListBuffer::Use use;
};

std::mutex &poolLock()
{
    static std::mutex m;
    return m;
}

std::vector<Pooled> &pool()
{
    static std::vector<Pooled> p;
    return p;
}

#ifdef __linux__

char *mapAligned(size_t bytes)
{
    // One huge page more, so that the mapping can start on a huge page.
    void *p = ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    char *const raw = static_cast<char *>(p);
    char *const start = reinterpret_cast<char *>(roundUp(reinterpret_cast<uintptr_t>(raw), kHuge));
    if (start > raw)
        ::munmap(raw, size_t(start - raw));
    if (const size_t tail = size_t(raw + bytes + kHuge - (start + bytes)))
        ::munmap(start + bytes, tail);
    ::madvise(start, bytes, MADV_HUGEPAGE);
    return start;
}

void unmap(char *data, size_t mapped)
{
    ::munmap(data, mapped);
}

#endif

} // namespace

ListBuffer::~ListBuffer()
{
    giveBack(m_usable);
}

ListBuffer::ListBuffer(ListBuffer &&other) noexcept
    : m_use(other.m_use), m_data(other.m_data), m_mapped(other.m_mapped), m_usable(other.m_usable)
{
    other.m_data = nullptr;
    other.m_mapped = other.m_usable = 0;
}

ListBuffer &ListBuffer::operator=(ListBuffer &&other) noexcept
{
    if (this != &other) {
        giveBack(m_usable);
        std::swap(m_data, other.m_data);
        std::swap(m_mapped, other.m_mapped);
        std::swap(m_usable, other.m_usable);
    }
    return *this;
}

#ifdef __linux__

void ListBuffer::grow(size_t bytes, bool ahead)
{
    if (!m_data) {
        // The mapping a buffer of the same use gave back, the one with most
        // ready if there are more; else the smallest that has enough ready,
        // else the one that has most.
        std::lock_guard<std::mutex> lock(poolLock());
        auto &p = pool();
        const Use use = m_use;
        auto best = std::min_element(p.begin(), p.end(), [bytes, use](const Pooled &a, const Pooled &b) {
            if ((a.use == use) != (b.use == use))
                return a.use == use;
            if (a.use == use)
                return a.usable > b.usable;
            const bool aFits = a.usable >= bytes, bFits = b.usable >= bytes;
            if (aFits != bFits)
                return aFits;
            return aFits ? a.usable < b.usable : a.usable > b.usable;
        });
        if (best != p.end()) {
            m_data = best->data;
            m_mapped = best->mapped;
            m_usable = best->usable;
            p.erase(best);
        }
    }
    if (!m_data) {
        m_mapped = std::max(kFirstMapping, roundUp(2 * bytes, kHuge));
        m_data = mapAligned(m_mapped);
        m_usable = 0;
    }
    // Room ahead as much as is used, up to a few megabytes.
    const size_t wanted = roundUp(bytes + (ahead ? std::clamp(bytes, size_t(64) << 10, kAhead) : 0), size_t(64) << 10);
    if (wanted <= m_usable)
        return;   // a pooled mapping has it ready already
    if (wanted > m_mapped) {
        const size_t grown = std::max(wanted, 2 * m_mapped);
        void *moved = ::mremap(m_data, m_mapped, grown, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char *>(moved);
        m_mapped = grown;
        ::madvise(m_data, m_mapped, MADV_HUGEPAGE);
    }
    // Populated in one call rather than a fault a page; a system without
    // the call faults them on first touch instead.
    ::madvise(m_data + m_usable, wanted - m_usable, MADV_POPULATE_WRITE);
    m_usable = wanted;
}

void ListBuffer::giveBack(size_t used)
{
    if (!m_data)
        return;
    // Far more ready than this list needed: the excess goes back now.
    const size_t keep = roundUp(used + used / 2 + kAhead, kHuge);
    if (m_usable > 2 * keep) {
        ::madvise(m_data + keep, m_usable - keep, MADV_DONTNEED);
        m_usable = keep;
    }
    {
        std::lock_guard<std::mutex> lock(poolLock());
        auto &p = pool();
        if (p.size() < kPooled) {
            p.push_back({m_data, m_mapped, m_usable, std::chrono::steady_clock::now(), m_use});
            m_data = nullptr;
        }
    }
    if (m_data)
        unmap(m_data, m_mapped);
    m_data = nullptr;
    m_mapped = m_usable = 0;
}

#else

void ListBuffer::grow(size_t bytes, bool ahead)
{
    const size_t wanted = bytes + (ahead ? std::clamp(bytes, size_t(64) << 10, kAhead) : 0);
    void *p = std::realloc(m_data, wanted);
    if (!p)
        throw std::bad_alloc();
    m_data = static_cast<char *>(p);
    m_mapped = m_usable = wanted;
}

void ListBuffer::giveBack(size_t)
{
    std::free(m_data);
    m_data = nullptr;
    m_mapped = m_usable = 0;
}

#endif

namespace ListMemory {

void releaseIdle(double idleSeconds)
{
    std::vector<Pooled> gone;
    {
        std::lock_guard<std::mutex> lock(poolLock());
        auto &p = pool();
        const auto now = std::chrono::steady_clock::now();
        auto idle = [&](const Pooled &e) { return std::chrono::duration<double>(now - e.since).count() >= idleSeconds; };
        std::copy_if(p.begin(), p.end(), std::back_inserter(gone), idle);
        p.erase(std::remove_if(p.begin(), p.end(), idle), p.end());
    }
#ifdef __linux__
    for (const Pooled &e : gone)
        unmap(e.data, e.mapped);
#endif
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void dropPooledPages()
{
    std::lock_guard<std::mutex> lock(poolLock());
    for (Pooled &e : pool()) {
#ifdef __linux__
        if (e.usable > 0)
            ::madvise(e.data, e.usable, MADV_DONTNEED);
#endif
        e.usable = 0;
    }
}

size_t pooledBytes()
{
    std::lock_guard<std::mutex> lock(poolLock());
    size_t n = 0;
    for (const Pooled &e : pool())
        n += e.usable;
    return n;
}

} // namespace ListMemory
