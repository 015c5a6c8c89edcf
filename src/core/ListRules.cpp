#include "core/ListRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"

#include <algorithm>
#include <atomic>
#include <semaphore>
#include <thread>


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
