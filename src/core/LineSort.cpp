#include "core/LineSort.h"

#include "core/CountedString.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

bool lineLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

namespace {

// Keys already in their order: compared as they are.
struct PlainKeys {
    static quint64 word(const quint8 *p)
    {
        quint64 w;
        std::memcpy(&w, p, 8);
        return qFromBigEndian(w);
    }
};

// Windows-1252 bytes, ranked in the order of the characters they decode
// to with A to Z folded. Bytes below 0x80 rank as themselves, so a run of
// them needs only the fold.
const std::array<quint8, 256> &codePageRank()
{
    static const std::array<quint8, 256> table = [] {
        std::array<char16_t, 256> decoded{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            decoded[size_t(b)] = Cp1252::decode(&c, 1).at(0).unicode();
        }
        std::array<char16_t, 256> sorted = decoded;
        std::sort(sorted.begin(), sorted.end());
        std::array<quint8, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const int folded = b >= 'A' && b <= 'Z' ? b + 32 : b;
            t[size_t(b)] = quint8(std::lower_bound(sorted.begin(), sorted.end(), decoded[size_t(folded)]) - sorted.begin());
        }
        return t;
    }();
    return table;
}

struct CodePageKeys {
    static quint64 word(const quint8 *p)
    {
        quint64 w;
        std::memcpy(&w, p, 8);
        w = qFromBigEndian(w);
        return w & 0x8080808080808080ull ? LineDigits::ranked(w) : LineDigits::foldLetters(w);
    }
};

struct Group {
    const quint8 *base;
    const quint8 *key(const LineEntry &e) const { return base + e.start; }
};

// Eight bytes of a key from `depth`, zeros past its end.
template<class Keys>
inline quint64 digitAt(const Group &g, const LineEntry &e, int depth)
{
    const int left = int(e.length) - depth;
    if (left <= 0)
        return 0;
    const quint64 d = Keys::word(g.key(e) + depth);
    return left >= 8 ? d : d & ~(~quint64(0) >> (8 * left));
}

// How far, from `depth`, two keys agree.
template<class Keys>
inline int agreeFrom(const Group &g, const LineEntry &a, const LineEntry &b, int depth)
{
    const int n = int(std::min(a.length, b.length));
    const quint8 *const x = g.key(a), *const y = g.key(b);
    int i = depth;
    for (; i + 8 <= n; i += 8) {
        const quint64 u = Keys::word(x + i), v = Keys::word(y + i);
        if (u != v)
            return i + std::countl_zero(u ^ v) / 8;
    }
    for (; i < n; ++i) {
        const quint8 one[8] = {x[i]}, other[8] = {y[i]};
        if (Keys::word(one) != Keys::word(other))
            break;
    }
    return i;
}

// Groups from this size are ordered by a counting sort, which keeps the
// order of equal digits.
constexpr ptrdiff_t kCountingFrom = 2048;

// Orders a group whose digits take few values with one counting pass on
// the rank of each value; false, with the group untouched, when they take
// more. Keeps the order of equal digits. Given `carried`, the next digits
// of each entry, puts them in `carriedTo` where their entry goes.
bool sortByFewDigits(LineEntry *first, LineEntry *last, LineEntry *scratch, const NextDigits *carried = nullptr,
                     NextDigits *carriedTo = nullptr)
{
    constexpr int kSlots = 128, kMost = 48;
    quint64 value[kSlots];
    quint32 count[kSlots];
    bool used[kSlots] = {};
    int byValue[kMost];
    int distinct = 0;
    const auto slotOf = [&](quint64 digit) {
        int h = int((digit * 0x9E3779B97F4A7C15ull) >> 57);
        while (used[h] && value[h] != digit)
            h = (h + 1) & (kSlots - 1);
        return h;
    };
    for (const LineEntry *e = first; e != last; ++e) {
        const int h = slotOf(e->digit);
        if (!used[h]) {
            if (distinct == kMost)
                return false;
            used[h] = true;
            value[h] = e->digit;
            count[h] = 0;
            byValue[distinct++] = h;
        }
        ++count[h];
    }
    std::sort(byValue, byValue + distinct, [&](int a, int b) { return value[a] < value[b]; });
    quint32 at = 0;
    for (int i = 0; i < distinct; ++i)
        at += std::exchange(count[byValue[i]], at);
    if (carried) {
        for (const LineEntry *e = first; e != last; ++e) {
            const quint32 to = count[slotOf(e->digit)]++;
            scratch[to] = *e;
            carriedTo[to] = carried[e - first];
        }
    } else {
        for (const LineEntry *e = first; e != last; ++e)
            scratch[count[slotOf(e->digit)]++] = *e;
    }
    std::copy(scratch, scratch + (last - first), first);
    return true;
}

// Orders a group by digit, keeping the order of equal digits: where its
// digits take few values, by their rank; else a large group goes through a
// counting sort on each digit byte that varies in it, least significant
// first (list lines vary in few), and a small one through std::sort.
// `scratch` holds as many entries as the group.
void sortByDigit(LineEntry *first, LineEntry *last, LineEntry *scratch)
{
    const size_t n = size_t(last - first);
    // Lines often arrive in their order already (cards entered as the
    // vehicles came, numbers as they grew): then nothing moves. Otherwise
    // this stops at the first line out of order.
    if (std::is_sorted(first, last, [](const LineEntry &a, const LineEntry &b) { return a.digit < b.digit; }))
        return;
    if (n >= 64 && sortByFewDigits(first, last, scratch))
        return;
    if (n < size_t(kCountingFrom)) {
        // Starts grow with arrival among lines of equal digits so far.
        std::sort(first, last, [](const LineEntry &a, const LineEntry &b) { return a.digit != b.digit ? a.digit < b.digit : a.start < b.start; });
        return;
    }
    quint64 varies = 0;
    for (const LineEntry *e = first; e != last; ++e)
        varies |= e->digit ^ first->digit;
    LineEntry *from = first, *to = scratch;
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varies >> shift) & 0xFF) == 0)
            continue;
        size_t at[256] = {};
        for (const LineEntry *e = from; e != from + n; ++e)
            ++at[(e->digit >> shift) & 0xFF];
        size_t sum = 0;
        for (size_t &c : at)
            sum += std::exchange(c, sum);
        for (const LineEntry *e = from; e != from + n; ++e)
            to[at[(e->digit >> shift) & 0xFF]++] = *e;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

// Copies the lines of a group one after another from `to + at`, in the
// group's order, and points the entries at their copies; with `next` of 0
// or more, each entry then holds its digit there, read from the copy while
// it is in the cache. Returns where the copies end.
template<class Keys>
quint32 gatherLines(const quint8 *from, LineEntry *first, LineEntry *last, quint8 *to, quint32 at, int next)
{
    for (LineEntry *e = first; e != last; ++e) {
        if (last - e > 16) {
            __builtin_prefetch(from + e[16].start);
            __builtin_prefetch(from + e[16].start + e[16].length - 1);
        }
        std::memcpy(to + at, from + e->start, e->length);
        e->start = at;
        at += e->length;
        if (next >= 0)
            e->digit = digitAt<Keys>(Group{to}, *e, next);
    }
    std::memset(to + at, 0, 8);
    return at;
}

// Where the lines of a group are copied once their first digit has
// ordered them: from `at` in `to`, for a group of `from` lines or more.
// With `oneMore`, a digit that leaves many groups orders each of them by
// one more digit before it is copied.
struct MoveLines {
    quint8 *to;
    quint32 at;
    ptrdiff_t from;
    bool oneMore;
};

// From this many groups, those left by the first digit are small and lie
// thinly over the whole block: copied after one more digit, the groups
// below them lie together.
constexpr int kManyGroups = 16;

// Most significant digit first, eight key bytes a digit; every line of a
// group shares its key's first `depth` bytes. Where a digit orders nothing,
// the group's shared beginning is measured once and skipped whole: list
// lines often share long runs (type, brand and model).
//
// Given `move`, a large group's lines are copied once ordered by their
// first digit, so that each smaller group to sort lies together in memory
// rather than scattered over the whole block: each just before it is
// sorted, taking its next digit from the copy. The copy keeps the arrival
// order of lines whose digits are equal, and `start` still orders them.
// Returns whether it copied. With `digitsTaken`, each entry already holds
// its digit at `depth`.
template<class Keys>
bool radixSort(Group g, LineEntry *first, LineEntry *last, int depth, LineEntry *scratch, const MoveLines *move = nullptr,
               bool digitsTaken = false)
{
    for (;;) {
        bool more = false, same = true;
        if (digitsTaken) {
            for (const LineEntry *e = first; e != last; ++e) {
                more = more || int(e->length) > depth + 8;
                same = same && e->digit == first->digit;
            }
            digitsTaken = false;
        } else {
            for (LineEntry *e = first; e != last; ++e) {
                if (last - e > 32)
                    __builtin_prefetch(g.key(e[32]) + depth);   // keys lie in arrival order, not in the group's
                e->digit = digitAt<Keys>(g, *e, depth);
                more = more || int(e->length) > depth + 8;
                same = same && e->digit == first->digit;
            }
        }
        if (!more) {
            // Every line ends within this digit: order by digit, length, arrival.
            std::sort(first, last, [](const LineEntry &a, const LineEntry &b) {
                if (a.digit != b.digit)
                    return a.digit < b.digit;
                return a.length != b.length ? a.length < b.length : a.start < b.start;
            });
            return false;
        }
        if (!same)
            break;
        int shared = INT_MAX;
        for (LineEntry *e = first + 1; e != last; ++e) {
            if (last - e > 32)
                __builtin_prefetch(g.key(e[32]) + depth + 8);
            shared = std::min(shared, agreeFrom<Keys>(g, *first, *e, depth + 8));
        }
        depth = std::max(depth + 8, shared);
    }
    sortByDigit(first, last, scratch);
    const auto nextRun = [last](LineEntry *run) {
        while (++run != last && run->digit == run[-1].digit) {
        }
        return run;
    };
    if (move && last - first >= move->from) {
        int groups = 0;
        for (LineEntry *run = first; run != last && groups < kManyGroups; run = nextRun(run))
            ++groups;
        const bool oneMore = move->oneMore && groups == kManyGroups;
        quint32 at = move->at;
        for (LineEntry *run = first, *end; run != last; run = end) {
            end = nextRun(run);
            if (oneMore) {
                quint32 bytes = 0;
                for (const LineEntry *e = run; e != end; ++e)
                    bytes += e->length;
                const MoveLines inner{move->to, at, 2, false};
                if (end - run == 1 || !radixSort<Keys>(g, run, end, depth + 8, scratch + (run - first), &inner))
                    gatherLines<Keys>(g.base, run, end, move->to, at, -1);
                at += bytes;
            } else if (end - run == 1) {
                at = gatherLines<Keys>(g.base, run, end, move->to, at, -1);
            } else {
                at = gatherLines<Keys>(g.base, run, end, move->to, at, depth + 8);
                radixSort<Keys>(Group{move->to}, run, end, depth + 8, scratch + (run - first), nullptr, true);
            }
        }
        return true;
    }
    for (LineEntry *run = first, *end; run != last; run = end) {
        end = nextRun(run);
        if (end - run > 1)
            radixSort<Keys>(g, run, end, depth + 8, scratch + (run - first));
    }
    return false;
}

// UTF-16 lines as byte keys, one after another with a byte between: A to Z
// folded to a to z, a unit below 0xFF as one byte, any other as 0xFF and
// its two bytes, high first. Keys then compare byte by byte as the folded
// lines compare unit by unit, and a line that begins another keeps a key
// that begins the other's. Eight bytes past the last key can be read.
class SortKeys
{
public:
    explicit SortKeys(const QStringList &lines)
    {
        size_t units = 0, longest = 0;
        for (const QString &l : lines) {
            units += size_t(l.size()) + 1;
            longest = std::max(longest, size_t(l.size()));
        }
        // A byte a unit, and room to write any one line at three bytes a
        // unit; more only where lines hold units from 0xFF.
        size_t capacity = units + 2 * longest + 8;
        m_bytes.reset(new quint8[capacity]);
        m_entries.resize(size_t(lines.size()));
        size_t used = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &l = lines[i];
            if (used + 3 * size_t(l.size()) + 9 > capacity) {
                capacity = 2 * capacity + 3 * size_t(l.size());
                std::unique_ptr<quint8[]> more(new quint8[capacity]);
                std::memcpy(more.get(), m_bytes.get(), used);
                m_bytes = std::move(more);
            }
            const size_t start = used;
            used = size_t(append(m_bytes.get() + used, reinterpret_cast<const char16_t *>(l.constData()), l.size()) - m_bytes.get());
            m_entries[size_t(i)] = {0, quint32(start), quint32(used - start)};
            m_bytes[used++] = 0;
        }
        std::memset(m_bytes.get() + used, 0, 8);
        m_fits = used <= UINT32_MAX;
    }
    bool fits() const { return m_fits; }
    const quint8 *block() const { return m_bytes.get(); }
    std::vector<LineEntry> &entries() { return m_entries; }

private:
    static quint8 *append(quint8 *out, const char16_t *p, qsizetype n)
    {
        const char16_t *const end = p + n;
#ifdef __SSE2__
        // Sixteen units at a time while none needs three bytes.
        const __m128i beforeA = _mm_set1_epi16(u'A' - 1), afterZ = _mm_set1_epi16(u'Z' + 1);
        const __m128i lower = _mm_set1_epi16(32), widest = _mm_set1_epi16(0xFE);
        for (; end - p >= 16; p += 16, out += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
            const __m128i wide = _mm_or_si128(_mm_subs_epu16(a, widest), _mm_subs_epu16(b, widest));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) != 0xFFFF)
                break;
            // Signed comparisons: units from 0x8000 never pass for letters.
            a = _mm_add_epi16(a, _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(a, beforeA), _mm_cmplt_epi16(a, afterZ)), lower));
            b = _mm_add_epi16(b, _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(b, beforeA), _mm_cmplt_epi16(b, afterZ)), lower));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(a, b));
        }
#endif
        for (; p != end; ++p) {
            const char16_t c = *p + (unsigned(*p - u'A') < 26u ? 32 : 0);
            if (c < 0xFF) {
                *out++ = quint8(c);
            } else {
                *out++ = 0xFF;
                *out++ = quint8(c >> 8);
                *out++ = quint8(c);
            }
        }
        return out;
    }

    std::unique_ptr<quint8[]> m_bytes;
    std::vector<LineEntry> m_entries;
    bool m_fits = true;
};

} // namespace

void sortLines(QStringList &lines)
{
    if (lines.size() < 2)
        return;
    SortKeys keys(lines);
    if (!keys.fits()) {
        std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) { return lineLess(a, b); });
        return;
    }
    std::vector<LineEntry> &entries = keys.entries();
    // Starts grow with arrival, a byte at least apart: a start names its line.
    std::vector<quint32> starts(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        starts[i] = entries[i].start;
    std::vector<LineEntry> scratch(entries.size());
    radixSort<PlainKeys>(Group{keys.block()}, entries.data(), entries.data() + entries.size(), 0, scratch.data());
    QStringList sorted;
    sorted.reserve(lines.size());
    for (const LineEntry &e : entries)
        sorted.append(std::move(lines[std::lower_bound(starts.begin(), starts.end(), e.start) - starts.begin()]));
    lines = std::move(sorted);
}

namespace {

// Lists from this many lines are sorted by two threads where there are two
// cores: each takes about half of the groups of the first digit.
constexpr ptrdiff_t kTwoThreadsFrom = 16384;

// The groups of equal first digit in [first, last), each ordered by its
// next digits from `next` (one for each entry from `base`, as `scratch`)
// and then as deep as it takes, copied to `to` from `at`. Returns where the
// copies end.
quint32 sortByNextDigits(const quint8 *from, LineEntry *base, LineEntry *first, LineEntry *last, const NextDigits *next,
                         LineEntry *scratch, quint8 *to, quint32 at)
{
    const Group g{from};
    // Each entry of the group gets its digit at `depth`; true when they are all the same.
    const auto take = [next, base](LineEntry *run, LineEntry *end, int depth) {
        bool same = true;
        for (LineEntry *e = run; e != end; ++e) {
            e->digit = depth == 8 ? next[e - base].second : next[e - base].third;
            same = same && e->digit == run->digit;
        }
        return same;
    };
    for (LineEntry *run = first, *end; run != last; run = end) {
        quint32 bytes = 0;
        for (end = run; end != last && end->digit == run->digit; ++end)
            bytes += end->length;
        LineEntry *const runScratch = scratch + (run - base);
        int depth = 8;
        if (end - run == 1) {
            gatherLines<CodePageKeys>(from, run, end, to, at, -1);
        } else if (take(run, end, 8) && take(run, end, depth = 16)) {
            // Neither digit orders anything: copied first, the group is
            // sorted from the copy.
            gatherLines<CodePageKeys>(from, run, end, to, at, -1);
            radixSort<CodePageKeys>(Group{to}, run, end, depth, runScratch, nullptr, true);
        } else {
            const MoveLines inner{to, at, 2, false};
            if (!radixSort<CodePageKeys>(g, run, end, depth, runScratch, &inner, true))
                gatherLines<CodePageKeys>(from, run, end, to, at, -1);
        }
        at += bytes;
    }
    std::memset(to + at, 0, 8);
    return at;
}

} // namespace

std::uint32_t sortCodePageLines(LineEntry *first, LineEntry *last, const char *block, const NextDigits *next, LineEntry *scratch,
                                NextDigits *nextScratch, char *sorted)
{
    const auto *from = reinterpret_cast<const quint8 *>(block);
    auto *to = reinterpret_cast<quint8 *>(sorted);
    const Group g{from};
    quint32 bytes = 0;
    bool more = false, same = true;
    for (const LineEntry *e = first; e != last; ++e) {
        bytes += e->length;
        more = more || e->length > 8;
        same = same && e->digit == first->digit;
    }
    // All the lines from the digit at `depth` their entries hold, each group copied once ordered.
    const auto sortAll = [&](int depth) {
        const MoveLines move{to, 0, kCountingFrom, true};
        if (!radixSort<CodePageKeys>(g, first, last, depth, scratch, &move, true))
            gatherLines<CodePageKeys>(from, first, last, to, 0, -1);
        return bytes;
    };
    if (more && same) {
        // Every line begins with the same eight bytes: the second digit is the first that counts.
        for (LineEntry *e = first; e != last; ++e)
            e->digit = next[e - first].second;
        return sortAll(8);
    }
    // Where the first digit takes few values, the next digits, already
    // taken, order each of its groups before any line is read or copied:
    // each smaller group left then lies together once copied.
    const NextDigits *ordered = nullptr;
    if (more) {
        if (std::is_sorted(first, last, [](const LineEntry &a, const LineEntry &b) { return a.digit < b.digit; }))
            ordered = next;
        else if (last - first >= 64 && sortByFewDigits(first, last, scratch, next, nextScratch))
            ordered = nextScratch;
    }
    if (!ordered)
        return sortAll(0);
    LineEntry *half = last;
    if (last - first >= kTwoThreadsFrom && std::thread::hardware_concurrency() > 1) {
        half = first + (last - first) / 2;
        while (half != last && half->digit == half[-1].digit)
            ++half;
    }
    if (half == last)
        return sortByNextDigits(from, first, first, last, ordered, scratch, to, 0);
    // The second half is copied after eight zero bytes, where the first
    // half's last line may be read past its end: neither thread then reads
    // what the other writes.
    quint32 split = 0;
    for (const LineEntry *e = first; e != half; ++e)
        split += e->length;
    std::memset(to + split, 0, 8);
    quint32 end = 0;
    const auto secondHalf = [&] { end = sortByNextDigits(from, first, half, last, ordered, scratch, to, split + 8); };
    std::thread other;
    try {
        other = std::thread(secondHalf);
    } catch (const std::system_error &) {
    }
    sortByNextDigits(from, first, first, half, ordered, scratch, to, 0);
    if (other.joinable())
        other.join();
    else
        secondHalf();
    return end;
}

std::uint64_t LineDigits::ranked(std::uint64_t w)
{
    const std::array<quint8, 256> &r = codePageRank();
    quint64 out = 0;
    for (int shift = 56; shift >= 0; shift -= 8)
        out = (out << 8) | r[(w >> shift) & 0xFF];
    return out;
}
