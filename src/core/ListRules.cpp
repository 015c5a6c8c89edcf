#include "core/ListRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"

namespace {

// Blocks a scan reads at once: small enough that the records just copied
// are still in this processor's cache when their lines are built.
constexpr qint64 kScanBlockBytes = 256 << 10;

} // namespace

int scanLines(const QString &path, const LineLayout &line, const std::function<bool(const char *)> &filter, ListLines &out,
              qint64 maxLines)
{
    ArchiveFile file;
    const int size = line.recordLayout().size();
    file.openOrCreate(path, size);
    thread_local QByteArray buffer;
    int excluded = 0;
    for (QByteArrayView block = file.readNextRecords(buffer, kScanBlockBytes); !block.isEmpty();
         block = file.readNextRecords(buffer, kScanBlockBytes)) {
        const char *const end = block.data() + block.size();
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
