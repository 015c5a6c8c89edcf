#include "core/ListRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"

#include <algorithm>
#include <array>
#include <cstring>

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

struct SortEntry {
    quint64 digit;          // four folded UTF-16 units at the current depth
    const char16_t *text;
    int length;
    int index;
};

inline quint64 foldAZ(char16_t c)
{
    return quint64(c + (unsigned(c - u'A') < 26u ? 32 : 0));
}

// Most significant digit first, four UTF-16 units a digit, read from the
// lines themselves: each level reads one digit per line instead of
// comparing whole lines, and only as deep as lines share their beginning.
void radixSort(SortEntry *first, SortEntry *last, int depth)
{
    for (;;) {
        bool more = false, same = true;
        for (SortEntry *e = first; e != last; ++e) {
            const char16_t *t = e->text;
            const int n = e->length;
            quint64 d = 0;
            if (depth + 4 <= n) {
                d = (foldAZ(t[depth]) << 48) | (foldAZ(t[depth + 1]) << 32) | (foldAZ(t[depth + 2]) << 16) | foldAZ(t[depth + 3]);
            } else {
                for (int k = depth; k < depth + 4; ++k)
                    d = (d << 16) | (k < n ? foldAZ(t[k]) : 0u);
            }
            e->digit = d;
            more = more || n > depth + 4;
            same = same && d == first->digit;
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
        // A digit every line shares orders nothing: on to the next.
        depth += 4;
    }
    std::sort(first, last, [](const SortEntry &a, const SortEntry &b) { return a.digit < b.digit; });
    for (SortEntry *run = first; run != last;) {
        SortEntry *end = run + 1;
        while (end != last && end->digit == run->digit)
            ++end;
        if (end - run > 1)
            radixSort(run, end, depth + 4);
        run = end;
    }
}

} // namespace

void sortLines(QStringList &lines)
{
    std::vector<SortEntry> entries(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = std::as_const(lines)[i];
        entries[size_t(i)] = {0, reinterpret_cast<const char16_t *>(l.utf16()), int(l.size()), i};
    }
    if (!entries.empty())
        radixSort(entries.data(), entries.data() + entries.size(), 0);
    std::vector<int> order;
    order.reserve(entries.size());
    for (const SortEntry &e : entries)
        order.push_back(e.index);
    reorder(lines, order);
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
