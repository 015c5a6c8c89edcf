#include "core/ListRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"

#include <algorithm>
#include <atomic>
#include <semaphore>
#include <thread>
#include <cstring>
#include <vector>

QString fitColumn(QStringView text, int width)
{
    if (width < 0)
        return text.toString();
    QString out = text.left(width).toString();
    if (out.size() < width)
        out.append(QString(width - out.size(), QLatin1Char(' ')));
    return out;
}

LineLayout::LineLayout(const RecordLayout &layout, std::initializer_list<LinePiece> pieces)
    : m_layout(&layout)
{
    for (const LinePiece &p : pieces) {
        Piece piece{p.label ? Cp1252::encode(QString::fromUtf8(p.label)) : QByteArray(), {}, p.width};
        Q_ASSERT_X(!p.label || Cp1252::decode(piece.label) == QString::fromUtf8(p.label), "LineLayout", p.label);
        for (const char *f : p.fields)
            piece.fields.append(layout.field(f));
        m_bound += int(piece.label.size()) + std::max(0, piece.width);
        for (const FieldRef &f : piece.fields)
            m_bound += f.capacity + 1;
        m_pieces.append(piece);
    }
}

namespace {

// Copies of a few bytes, without the start-up cost of a string instruction.
inline char *copyShort(char *out, const char *in, qsizetype n)
{
    for (; n >= 16; n -= 16, in += 16, out += 16)
        std::memcpy(out, in, 16);
    if (n >= 8) {
        std::memcpy(out, in, 8);
        in += 8;
        out += 8;
        n -= 8;
    }
    while (n-- > 0)
        *out++ = *in++;
    return out;
}

inline char *padShort(char *out, char *end)
{
    static const char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (; end - out >= 16; out += 16)
        std::memcpy(out, blanks, 16);
    while (out < end)
        *out++ = ' ';
    return out;
}

} // namespace

char *LineLayout::write(const char *record, char *out) const
{
    for (const Piece &p : m_pieces) {
        if (p.fields.isEmpty()) {
            out = copyShort(out, p.label.constData(), p.label.size());
            continue;
        }
        char *const start = out;
        for (qsizetype i = 0; i < p.fields.size(); ++i) {
            if (i > 0)
                *out++ = ' ';
            const QByteArrayView text = p.fields[i].text(record);
            out = copyShort(out, text.data(), text.size());
        }
        if (p.width >= 0) {
            char *const end = start + p.width;
            out = out < end ? padShort(out, end) : end;
        }
    }
    return out;
}

QString LineLayout::build(const char *record) const
{
    thread_local std::vector<char> scratch;
    if (scratch.size() < size_t(m_bound))
        scratch.resize(size_t(m_bound));
    const char *const end = write(record, scratch.data());
    return Cp1252::decode(scratch.data(), int(end - scratch.data()));
}

QString LineLayout::build(const Record &record) const
{
    return build(record.bytes().constData());
}

void LineLayout::appendTo(const char *record, ListLines &lines) const
{
    lines.endLine(write(record, lines.beginLine(m_bound)));
}

namespace {

// Reads an archive a chunk of records at a time in a thread of its own, a
// chunk ahead of the scan: copying the file out of the system's cache then
// overlaps with building the lines.
class ChunkReader
{
public:
    explicit ChunkReader(const ArchiveFile &file)
        : m_file(file), m_perChunk(std::max<qint64>(1, kChunkBytes / file.recordSize()))
    {
        for (ListBuffer &b : m_buffers)
            b.reserve(size_t(m_perChunk * file.recordSize()));
        m_thread = std::thread([this] { run(); });
    }
    ~ChunkReader()
    {
        m_stop = true;
        m_free.release(2);
        m_thread.join();
    }
    ChunkReader(const ChunkReader &) = delete;
    ChunkReader &operator=(const ChunkReader &) = delete;

    // The records of the next chunk, none at the end; throws ArchiveError.
    QByteArrayView next()
    {
        if (m_taken >= 0)
            m_free.release();   // the chunk scanned last may be filled again
        m_ready.acquire();
        const int i = m_taken = (m_taken + 1) % 2;
        if (m_failed[i])
            throw ArchiveError("cannot read the archive");
        return QByteArrayView(m_buffers[i].data(), m_records[i] * m_file.recordSize());
    }

private:
    static constexpr qint64 kChunkBytes = 1 << 20;

    void run()
    {
        qint64 position = 1;
        for (int i = 0;; i = (i + 1) % 2) {
            m_free.acquire();
            if (m_stop)
                return;
            try {
                m_records[i] = m_file.readRecordsAt(position, m_buffers[i].data(), m_perChunk);
            } catch (const ArchiveError &) {
                m_failed[i] = true;
            }
            position += m_records[i];
            const bool last = m_failed[i] || m_records[i] == 0;
            m_ready.release();
            if (last)
                return;
        }
    }

    const ArchiveFile &m_file;
    const qint64 m_perChunk;
    ListBuffer m_buffers[2];
    qint64 m_records[2] = {0, 0};
    bool m_failed[2] = {false, false};
    int m_taken = -1;
    std::counting_semaphore<8> m_free{2};
    std::counting_semaphore<8> m_ready{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int scanLines(const QString &path, const LineLayout &line, const std::function<bool(const char *)> &filter, ListLines &out,
              qint64 maxLines)
{
    ArchiveFile file;
    const int size = line.recordLayout().size();
    file.openOrCreate(path, size);
    int excluded = 0;
    {
        ChunkReader reader(file);
        for (QByteArrayView chunk = reader.next(); !chunk.isEmpty(); chunk = reader.next()) {
            const char *const end = chunk.data() + chunk.size();
            for (const char *record = chunk.data(); record != end; record += size) {
                // The records come from another processor's copy: ask for
                // the next ones early, whole when they are small (a filter
                // reads fields the line does not show).
                if (end - record > 12 * size) {
                    const char *ahead = record + 12 * size;
                    if (size <= 2048)
                        for (int at = 0; at < size; at += 64)
                            __builtin_prefetch(ahead + at);
                    else
                        line.prefetch(ahead);
                }
                try {
                    if (!filter || filter(record)) {
                        if (out.size() >= maxLines) {
                            out.clear();
                            throw ArchiveTooLarge(maxLines);
                        }
                        line.appendTo(record, out);
                    }
                } catch (const UnreadableValue &) {
                    ++excluded;
                }
            }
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

void releaseListMemory()
{
    ListMemory::releaseIdle(0);
}

namespace {

// A new text starts at the first line and tests it; the same text again
// goes on after the selected line.
template<class Contains>
int findLine(int n, int selected, const QString &typed, QString &previous, const Contains &contains)
{
    const QString s = lowerAZ(typed);
    if (n == 0)
        return -1;
    if (selected < 0 || selected >= n)
        selected = 0;
    const bool same = s == previous;
    previous = s;
    if (s.isEmpty())
        return -1;
    const int start = same ? selected : 0;
    for (int step = same ? 1 : 0; step < n; ++step) {
        const int i = (start + step) % n;
        if (contains(i, s))
            return i;
    }
    return -1;
}

} // namespace

int findInList(const QStringList &lines, int selected, const QString &typed, QString &previous)
{
    return findLine(int(lines.size()), selected, typed, previous,
                    [&lines](int i, const QString &s) { return lowerAZ(lines[i]).contains(s); });
}

int findInList(const ListLines &lines, int selected, const QString &typed, QString &previous)
{
    // Lines hold only what the code page holds: a text beyond it matches none.
    QByteArray needle;
    bool possible = true;
    const auto contains = [&](int i, const QString &s) {
        if (needle.isEmpty()) {
            needle = Cp1252::encode(s);
            possible = Cp1252::decode(needle) == s;
        }
        if (!possible)
            return false;
        thread_local QByteArray folded;
        const QByteArrayView line = lines.bytes(i);
        folded.resize(line.size());
        for (qsizetype k = 0; k < line.size(); ++k) {
            const char c = line[k];
            folded[k] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        }
        return folded.contains(needle);
    };
    return findLine(int(lines.size()), selected, typed, previous, contains);
}

MatchRule::MatchRule(const RecordLayout &layout, const QVector<QPair<const char *, QString>> &criteria)
{
    for (const auto &[name, text] : criteria) {
        if (CountedString::trimControl(text).isEmpty())
            continue;
        const FieldRef field = layout.field(name);
        const QString lowered = lowerAZ(text);
        const QByteArray bytes = Cp1252::encode(lowered);
        // Only characters that survive the round trip can ever match.
        const bool impossible = Cp1252::decode(bytes) != lowered;
        m_criteria.append({field, bytes, impossible});
    }
}

bool MatchRule::matches(const char *record) const
{
    char buffer[256];
    for (const Criterion &c : m_criteria) {
        if (c.impossible)
            return false;
        const QByteArrayView field = c.field.text(record);
        const char *const text = field.data();
        const int length = int(field.size());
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
