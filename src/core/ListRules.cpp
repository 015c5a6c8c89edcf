#include "core/ListRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

QString fitColumn(QStringView text, int width)
{
    if (width < 0)
        return text.toString();
    QString out = text.left(width).toString();
    if (out.size() < width)
        out.append(QString(width - out.size(), QLatin1Char(' ')));
    return out;
}

QString lowerAZ(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

LineLayout::LineLayout(const RecordLayout &layout, std::initializer_list<LinePiece> pieces)
    : m_layout(&layout)
{
    for (const LinePiece &p : pieces) {
        Piece piece{p.label ? QString::fromUtf8(p.label) : QString(), {}, p.width};
        for (const char *f : p.fields) {
            const int i = layout.indexOf(QLatin1String(f));
            Q_ASSERT_X(i >= 0, "LineLayout", f);
            piece.fields.append(i);
        }
        m_bound += int(piece.label.size()) + std::max(0, piece.width);
        for (int f : piece.fields)
            m_bound += layout.capacity(f) + 1;
        m_pieces.append(piece);
    }
}

namespace {

// Windows-1252 to UTF-16, one entry per byte.
const std::array<char16_t, 256> &decodeTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            t[size_t(b)] = Cp1252::decode(&c, 1).at(0).unicode();
        }
        return t;
    }();
    return table;
}

// Writes the decoded, trimmed text of a field at `out`; returns the end.
QChar *decodeField(const char *field, int capacity, QChar *out)
{
    int length = std::min<int>(static_cast<unsigned char>(field[0]), capacity);
    const auto *text = reinterpret_cast<const unsigned char *>(field + 1);
    while (length > 0 && text[0] <= 32) {
        ++text;
        --length;
    }
    while (length > 0 && text[length - 1] <= 32)
        --length;
    const std::array<char16_t, 256> &table = decodeTable();
    for (int i = 0; i < length; ++i)
        out[i] = QChar(table[text[i]]);
    return out + length;
}

} // namespace

QString LineLayout::build(const char *record) const
{
    // Built in a scratch buffer, then copied once at its exact size: lists
    // build a line per record.
    thread_local std::vector<QChar> scratch;
    if (scratch.size() < size_t(m_bound))
        scratch.resize(size_t(m_bound));
    QChar *const begin = scratch.data();
    QChar *out = begin;
    for (const Piece &p : m_pieces) {
        if (p.fields.isEmpty()) {
            out = std::copy(p.label.constBegin(), p.label.constEnd(), out);
            continue;
        }
        QChar *const start = out;
        for (int i = 0; i < p.fields.size(); ++i) {
            if (i > 0)
                *out++ = QLatin1Char(' ');
            const char *field = record + m_layout->offset(p.fields[i]);
            const int capacity = m_layout->capacity(p.fields[i]);
            out = decodeField(field, capacity, out);
        }
        if (p.width >= 0) {
            QChar *const end = start + p.width;
            if (out > end)
                out = end;
            while (out < end)
                *out++ = QLatin1Char(' ');
        }
    }
    return QString(begin, out - begin);
}

QString LineLayout::build(const Record &record) const
{
    return build(record.bytes().constData());
}

int scanLines(const QString &path, int recordSize, const LineLayout &line,
              const std::function<bool(const char *)> &filter, QStringList &out, qint64 maxLines)
{
    ArchiveFile file;
    file.openOrCreate(path, recordSize);
    out.reserve(out.size() + std::min(file.recordCount(), maxLines));
    int excluded = 0;
    while (!file.atEnd()) {
        const char *record = file.readNextView().data();
        try {
            if (!filter || filter(record)) {
                if (out.size() >= maxLines) {
                    out.clear();
                    out.squeeze();
                    throw ArchiveTooLarge(maxLines);
                }
                out.append(line.build(record));
            }
        } catch (const UnreadableValue &) {
            ++excluded;
        }
    }
    file.close();
    return excluded;
}

QString excludedNotice(int excluded)
{
    if (excluded <= 0)
        return {};
    if (excluded == 1)
        return QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo.");
    return QStringLiteral("%1 schede non leggibili sono state escluse dal riepilogo.").arg(excluded);
}

QString excludedTotalMark(int excluded)
{
    if (excluded <= 0)
        return {};
    if (excluded == 1)
        return QStringLiteral("(esclusa 1 scheda non leggibile)");
    return QStringLiteral("(escluse %1 schede non leggibili)").arg(excluded);
}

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

void reorder(QStringList &lines, const std::vector<int> &order)
{
    QStringList sorted;
    sorted.reserve(lines.size());
    for (int i : order)
        sorted.append(std::move(lines[i]));
    lines = std::move(sorted);
}

// The lines as byte keys, one after another: A to Z folded to a to z, a
// UTF-16 unit below 0xFF as one byte, any other as 0xFF and its two bytes,
// high first. Keys then compare byte by byte as the folded lines compare
// unit by unit, and a line that begins another keeps a key that begins the
// other's. Eight bytes past the last key can always be read.
class SortKeys
{
public:
    explicit SortKeys(const QStringList &lines)
    {
        size_t units = 0, longest = 0;
        for (const QString &l : lines) {
            units += size_t(l.size());
            longest = std::max(longest, size_t(l.size()));
        }
        // A byte a unit, and room to write any one line at three bytes a
        // unit; more only where lines hold units from 0xFF.
        size_t capacity = units + 2 * longest + 8;
        m_bytes.reset(new quint8[capacity]);
        m_starts.resize(size_t(lines.size()) + 1);
        size_t used = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &l = lines[i];
            if (used + 3 * size_t(l.size()) + 8 > capacity) {
                capacity = 2 * capacity + 3 * size_t(l.size());
                std::unique_ptr<quint8[]> more(new quint8[capacity]);
                std::memcpy(more.get(), m_bytes.get(), used);
                m_bytes = std::move(more);
            }
            m_starts[size_t(i)] = used;
            used = size_t(append(m_bytes.get() + used, reinterpret_cast<const char16_t *>(l.constData()), l.size()) - m_bytes.get());
        }
        m_starts.back() = used;
        std::memset(m_bytes.get() + used, 0, 8);
    }
    const quint8 *key(qsizetype i) const { return m_bytes.get() + m_starts[size_t(i)]; }
    int length(qsizetype i) const { return int(m_starts[size_t(i) + 1] - m_starts[size_t(i)]); }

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
    std::vector<size_t> m_starts;
};

struct SortEntry {
    quint64 digit;         // eight key bytes at the current depth, high first
    const quint8 *key;
    int length;
    int index;
};

// Eight bytes of a key from `depth`, zeros past its end.
inline quint64 digitAt(const SortEntry &e, int depth)
{
    const int left = e.length - depth;
    if (left <= 0)
        return 0;
    quint64 d;
    std::memcpy(&d, e.key + depth, 8);
    d = qFromBigEndian(d);
    return left >= 8 ? d : d & ~(~quint64(0) >> (8 * left));
}

// How far, from `depth`, two keys agree.
inline int agreeFrom(const SortEntry &a, const SortEntry &b, int depth)
{
    const int n = std::min(a.length, b.length);
    int i = depth;
    for (; i + 8 <= n; i += 8) {
        quint64 x, y;
        std::memcpy(&x, a.key + i, 8);
        std::memcpy(&y, b.key + i, 8);
        if (x != y)
            return i + std::countr_zero(qFromLittleEndian(x ^ y)) / 8;
    }
    while (i < n && a.key[i] == b.key[i])
        ++i;
    return i;
}

// Most significant digit first, eight key bytes a digit; every line of a
// group shares its key's first `depth` bytes. Where a digit orders nothing,
// the group's shared beginning is measured once and skipped whole: list
// lines often share long runs (type, brand and model).
void radixSort(SortEntry *first, SortEntry *last, int depth)
{
    for (;;) {
        bool more = false, same = true;
        for (SortEntry *e = first; e != last; ++e) {
            if (last - e > 8)
                __builtin_prefetch(e[8].key + depth);   // keys lie in arrival order, not in the group's
            e->digit = digitAt(*e, depth);
            more = more || e->length > depth + 8;
            same = same && e->digit == first->digit;
        }
        if (!more) {
            // Every line ends within this digit: order by digit, length, arrival.
            std::sort(first, last, [](const SortEntry &a, const SortEntry &b) {
                if (a.digit != b.digit)
                    return a.digit < b.digit;
                return a.length != b.length ? a.length < b.length : a.index < b.index;
            });
            return;
        }
        if (!same)
            break;
        int shared = INT_MAX;
        for (SortEntry *e = first + 1; e != last; ++e)
            shared = std::min(shared, agreeFrom(*first, *e, depth + 8));
        depth = std::max(depth + 8, shared);
    }
    std::sort(first, last, [](const SortEntry &a, const SortEntry &b) { return a.digit < b.digit; });
    for (SortEntry *run = first; run != last;) {
        SortEntry *end = run + 1;
        while (end != last && end->digit == run->digit)
            ++end;
        if (end - run > 1)
            radixSort(run, end, depth + 8);
        run = end;
    }
}

} // namespace

void sortLines(QStringList &lines)
{
    if (lines.size() < 2)
        return;
    std::vector<int> order;
    {
        const SortKeys keys(lines);
        std::vector<SortEntry> entries(size_t(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            entries[size_t(i)] = {0, keys.key(i), keys.length(i), i};
        radixSort(entries.data(), entries.data() + entries.size(), 0);
        order.reserve(entries.size());
        for (const SortEntry &e : entries)
            order.push_back(e.index);
    }
    reorder(lines, order);
}

void releaseListMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

int findInList(const QStringList &lines, int selected, const QString &typed, QString &previous)
{
    const QString s = lowerAZ(typed);
    const int n = int(lines.size());
    if (n == 0)
        return -1;
    if (selected < 0 || selected >= n)
        selected = 0;
    const bool same = s == previous;
    previous = s;
    if (s.isEmpty())
        return -1;
    // A new text starts at the first line and tests it; the same text
    // again goes on after the selected line.
    const int start = same ? selected : 0;
    for (int step = same ? 1 : 0; step < n; ++step) {
        const int i = (start + step) % n;
        if (lowerAZ(lines[i]).contains(s))
            return i;
    }
    return -1;
}

MatchRule::MatchRule(const RecordLayout &layout, const QVector<QPair<const char *, QString>> &criteria)
{
    for (const auto &[name, text] : criteria) {
        if (CountedString::trimControl(text).isEmpty())
            continue;
        const int i = layout.indexOf(QLatin1String(name));
        Q_ASSERT_X(i >= 0, "MatchRule", name);
        const QString lowered = lowerAZ(text);
        const QByteArray bytes = Cp1252::encode(lowered);
        // Only characters that survive the round trip can ever match.
        const bool impossible = Cp1252::decode(bytes) != lowered;
        m_criteria.append({layout.offset(i), layout.capacity(i), bytes, impossible});
    }
}

bool MatchRule::matches(const char *record) const
{
    char buffer[256];
    for (const Criterion &c : m_criteria) {
        if (c.impossible)
            return false;
        const char *field = record + c.offset;
        int length = std::min<int>(static_cast<unsigned char>(field[0]), c.capacity);
        const char *text = field + 1;
        while (length > 0 && static_cast<unsigned char>(text[0]) <= 32) {
            ++text;
            --length;
        }
        while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32)
            --length;
        if (c.needle.size() > length)
            return false;
        for (int i = 0; i < length; ++i) {
            const char ch = text[i];
            buffer[i] = (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
        }
        const char *end = buffer + length;
        if (std::search(static_cast<const char *>(buffer), end, c.needle.constData(), c.needle.constData() + c.needle.size()) == end)
            return false;
    }
    return true;
}
