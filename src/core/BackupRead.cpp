/*
 * Reads zip copies back through libzip. directory() lists the entries as the zip's central
 * directory declares them, and readBack() decompresses every entry in 1 MiB chunks, recomputing
 * size and CRC-32 and optionally handing the bytes to a Sink. contents() turns the directory alone
 * into record and file counts for the window. ZipReader owns the open archive, so every early
 * fail() still releases it. writeAll() and syncFolder() are low-level write and flush helpers that
 * the other backup units share.
 */
#include "core/Backup.h"
#include "core/BackupParts.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Reading a copy back: its directory, every entry checked against its size
// and CRC, and what it holds in the window's words.

namespace BackupParts {

namespace {

// Size of the read buffer. Because the size is checked after each read, an entry larger than
// declared is noticed within one chunk.
constexpr qint64 kChunk = 1 << 20;

// Owns a libzip handle. zip_discard releases it without writing anything back, also when fail()
// throws out of the caller.
class ZipReader
{
public:
    explicit ZipReader(const QString &path, int flags = ZIP_RDONLY)
    {
        // The libzip error code is dropped: a failed open just leaves m_zip null, and each caller
        // reports it with its own message.
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), flags, &err);
    }
    ~ZipReader()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;
    zip_t *get() const { return m_zip; }

private:
    zip_t *m_zip = nullptr;
};

} // namespace

// With `thorough`, ZIP_CHECKCONS asks libzip to check the directory against the local headers, so
// a zip whose two disagree is refused as `damaged`. Name and size must be reported for each entry.
// CRC and modification time become 0 when libzip does not report them.
QList<Entry> directory(const QString &path, const QString &damaged, bool thorough)
{
    ZipReader z(path, thorough ? ZIP_RDONLY | ZIP_CHECKCONS : ZIP_RDONLY);
    if (!z.get())
        fail(damaged);
    QList<Entry> entries;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        constexpr auto needed = ZIP_STAT_NAME | ZIP_STAT_SIZE;
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || (st.valid & needed) != needed)
            fail(damaged);
        entries.append({QString::fromUtf8(st.name), qint64(st.size), (st.valid & ZIP_STAT_CRC) ? st.crc : 0u,
                        (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0});
    }
    return entries;
}

// Entries are read in directory order. A zip that lists cleanly but holds corrupt or truncated
// data fails here, not in directory().
QList<Entry> readBack(const QString &path, Sink *sink, const QList<QString> &only, const Backup::Progress &progress)
{
    ZipReader zip(path, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!zip.get())
        fail(verifyFailed());
    const zip_int64_t n = zip_get_num_entries(zip.get(), 0);
    const QSet<QString> wanted(only.begin(), only.end());
    QList<Entry> entries;
    qint64 total = 0, done = 0;
    // The total is summed only when progress is watched; an entry without a reported size is left
    // out of it.
    if (progress) {
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
                total += qint64(st.size);
        }
    }
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        constexpr auto needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || (st.valid & needed) != needed)
            fail(verifyFailed());
        Entry e{QString::fromUtf8(st.name), qint64(st.size), st.crc, (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0};
        // Only the entries named in `only` reach the sink, but every entry is still read and
        // checked. With only = {"a"}, the bytes of "a" are written out while "b" is verified and
        // discarded.
        Sink *to = sink && (wanted.isEmpty() || wanted.contains(e.name)) ? sink : nullptr;
        if (to)
            to->begin(e);
        zip_file_t *f = zip_fopen_index(zip.get(), zip_uint64_t(i), 0);
        if (!f)
            fail(verifyFailed());
        // crc32(0, nullptr, 0) yields zlib's initial CRC value.
        uLong crc = crc32(0, nullptr, 0);
        qint64 got = 0;
        zip_int64_t r;
        while ((r = zip_fread(f, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(r));
            got += r;
            // A zip that declares less than it holds is stopped at once.
            if (got > e.size)
                break;
            if (to)
                to->data(buffer.constData(), r);
            // done counts bytes across all entries, so progress runs over the whole zip rather
            // than per entry.
            done += r;
            // A false from progress closes the open entry before throwing, so the libzip file
            // handle is not left open.
            if (progress && !progress(done, total)) {
                zip_fclose(f);
                fail(QStringLiteral("ripristino interrotto"));
            }
        }
        zip_fclose(f);
        // r < 0 is a read error. got differs from the declared size both for a short entry and
        // after the oversize break above. The check comes before end(), so the sink only closes an
        // entry that proved whole.
        if (r < 0 || got != e.size || quint32(crc) != e.crc)
            fail(verifyFailed());
        if (to)
            to->end();
        entries.append(e);
    }
    return entries;
}

// Loops over partial writes and retries on EINTR. Any other negative or zero result returns false,
// leaving errno for the caller's message.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// fsync on the directory makes the renames and unlinks done in it durable. A folder that cannot be
// opened is skipped without error.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace BackupParts

using namespace BackupParts;

namespace Backup {

// A full read with no sink and no progress: every entry is decompressed and checked, and nothing
// is written.
void verify(const QString &zip)
{
    readBack(zip);
}

// Counts come from the directory read without the thorough check, so nothing is decompressed. A
// top-level archive adds size / record size records: 12000 bytes at 100 bytes a record gives 120.
// Each file under Autoparco/ adds one "Foto", each under Documenti_Allegati/ one "Allegati".
// Folders and other names are ignored.
QList<Count> contents(const QString &zip)
{
    const QList<Entry> entries = directory(zip, QStringLiteral("impossibile leggere la copia"), false);
    // The map is keyed by kind index first, so output follows kind order. The keys 100 and 101
    // place photos and attachments after any kind below 100.
    QMap<QPair<int, QString>, qint64> counts;
    for (const Entry &e : entries) {
        const QString &name = e.name;
        if (name.endsWith(QLatin1Char('/')))
            continue;
        QString label;
        if (!name.contains(QLatin1Char('/'))) {
            const int kind = kindOf(name, &label);
            // Integer division: a trailing partial record is not counted.
            if (kind >= 0)
                counts[{kind, label}] += e.size / recordSizeOfKind(kind);
        } else if (name.startsWith(QLatin1String("Autoparco/"))) {
            counts[{100, QStringLiteral("Foto")}] += 1;
        } else if (name.startsWith(QLatin1String("Documenti_Allegati/"))) {
            counts[{101, QStringLiteral("Allegati")}] += 1;
        }
    }
    QList<Count> out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.append({it.key().second, it.value()});
    return out;
}

// Joins in the order given, so {("Automezzi",120),("Foto",3)} gives "Automezzi 120, Foto 3". An
// empty list gives an empty string.
QString contentsLine(const QList<Count> &counts)
{
    QStringList parts;
    for (const Count &c : counts)
        parts << QStringLiteral("%1 %2").arg(c.what).arg(c.count);
    return parts.join(QStringLiteral(", "));
}

} // namespace Backup
