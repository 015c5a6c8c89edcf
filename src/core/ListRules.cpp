#include "core/ListRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Blocks a scan reads at once: small enough that the records just copied
// are still in this processor's cache when their lines are built.
constexpr qint64 kScanBlockBytes = 256 << 10;

// Archives from this many records are scanned in two halves at once, where
// the filter allows it and there are two cores.
constexpr qint64 kHalvesFrom = 20000;

// The read buffers of the scans (two at once: a large archive's halves),
// kept from one scan to the next so that their pages are touched once.
class SpareBuffers
{
public:
    static QByteArray take()
    {
        std::lock_guard<std::mutex> lock(s_lock);
        if (s_count == 0)
            return {};
        return std::exchange(s_buffers[--s_count], QByteArray());
    }
    static void giveBack(QByteArray buffer)
    {
        std::lock_guard<std::mutex> lock(s_lock);
        if (s_count < 2)
            s_buffers[s_count++] = std::move(buffer);
    }

private:
    static inline std::mutex s_lock;
    static inline QByteArray s_buffers[2];
    static inline int s_count = 0;
};

// Scans `records` records of an open archive from where it stands (all
// that follow when negative); see scanLines.
int scanRecords(ArchiveFile &file, qint64 records, const LineLayout &line, const std::function<bool(const char *)> &filter,
                ListLines &out, qint64 maxLines)
{
    const int size = line.recordLayout().size();
    int excluded = 0;
    QByteArray buffer = SpareBuffers::take();
    while (records != 0) {
        const QByteArrayView block = file.readNextRecords(buffer, kScanBlockBytes);
        if (block.isEmpty())
            break;
        qint64 count = block.size() / size;
        if (records > 0) {
            count = std::min(count, records);
            records -= count;
        }
        const char *const end = block.data() + count * size;
        for (const char *record = block.data(); record != end; record += size) {
            if (end - record > 4 * size)
                line.prefetch(record + 4 * size);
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
    SpareBuffers::giveBack(std::move(buffer));
    return excluded;
}

} // namespace

int scanLines(const QString &path, const LineLayout &line, const std::function<bool(const char *)> &filter, ListLines &out,
              qint64 maxLines)
{
    ArchiveFile file;
    file.openOrCreate(path, line.recordLayout().size());
    const int excluded = scanRecords(file, -1, line, filter, out, maxLines);
    file.close();
    return excluded;
}

int scanLinesInHalves(const QString &path, const LineLayout &line, const std::function<bool(const char *)> &filter, ListLines &out,
                      qint64 maxLines)
{
    ArchiveFile file;
    const int size = line.recordLayout().size();
    file.openOrCreate(path, size);
    const qint64 records = file.recordCount();
    if (records < kHalvesFrom || std::thread::hardware_concurrency() < 2) {
        const int excluded = scanRecords(file, -1, line, filter, out, maxLines);
        file.close();
        return excluded;
    }
    // The second half, with its own file and lines, up to the end as it
    // stands then; its lines go after those of the first.
    const qint64 half = records / 2;
    ListLines second;
    int secondExcluded = 0;
    std::exception_ptr secondFailure;
    const auto scanSecond = [&] {
        try {
            ArchiveFile other;
            other.openForReading(path, size);
            other.startAt(half + 1);
            secondExcluded = scanRecords(other, -1, line, filter, second, maxLines);
            other.close();
        } catch (...) {
            secondFailure = std::current_exception();
        }
    };
    std::thread helper;
    try {
        helper = std::thread(scanSecond);
    } catch (const std::system_error &) {
    }
    int excluded = 0;
    try {
        excluded = scanRecords(file, half, line, filter, out, maxLines);
    } catch (...) {
        // The lines the first half found so far stay, as in one scan.
        if (helper.joinable())
            helper.join();
        throw;
    }
    if (helper.joinable())
        helper.join();
    else
        scanSecond();
    file.close();
    if (out.size() + second.size() > maxLines) {
        out.clear();
        throw ArchiveTooLarge(maxLines);
    }
    if (secondFailure) {
        try {
            std::rethrow_exception(secondFailure);
        } catch (const ArchiveTooLarge &) {
            out.clear();
            throw;
        } catch (...) {
            out.append(second);
            throw;
        }
    }
    out.append(second);
    return excluded + secondExcluded;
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
