/*
 * Writes one backup copy of the data folder as a zip and names it only after it has been read back
 * and matched. create takes the folder lock, lists the items and opens a SafeFile::Writer, and
 * libzip writes into it through ZipTarget, with one FileSource per file supplying the data. The
 * files are read while zip_close writes the archive. Each FileSource opens, locks, sizes and reads
 * its file, and adds to the shared Run's byte count and the first failure reason. The entries
 * those sources saw must equal what readBack returns before the copy is committed under the first
 * free sequence name.
 */
#include "core/Backup.h"

#include "core/ArchiveFile.h"
#include "core/BackupParts.h"
#include "core/FolderLock.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <list>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Making a copy: each file of the folder read under its lock into a zip
// written beside its name, read back and checked, then named.

using namespace BackupParts;

namespace {

// State shared by every FileSource of one copy. total is the sum of file sizes taken before
// reading, and done counts the bytes read so far across all files. progress, when set and
// non-empty, is asked after each read whether to go on.
struct Run {
    qint64 total = 0;
    qint64 done = 0;
    const Backup::Progress *progress = nullptr;
    QString reason;   // the first failure of a file being read
};

// One file of the folder as a zip source. It is opened, locked shared and
// sized when libzip first asks about it, read, and unlocked when libzip is
// done with it, so no archive stays locked longer than its own copy.
class FileSource
{
public:
    FileSource(const QString &root, const QString &rel, Run *run)
        : m_path(QFile::encodeName(root + QLatin1Char('/') + rel)), m_rel(rel), m_run(run)
    {
        zip_error_init(&m_error);
    }
    ~FileSource()
    {
        release();
        zip_error_fini(&m_error);
    }

    // The values seen while reading, not those listed beforehand: size from the locked fstat, the
    // CRC of the bytes actually read, and the modification time.
    Entry entry() const { return {m_rel, m_size, quint32(m_crc), m_mtime}; }

    // userdata is the FileSource given to zip_source_function, so that object must outlive the
    // zip.
    static zip_int64_t callback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<FileSource *>(userdata)->handle(data, len, cmd);
    }

private:
    // Keeps only the first failure's message for the whole run and stores the libzip error for
    // ZIP_SOURCE_ERROR to report; -1 tells libzip the command failed.
    zip_int64_t failed(int zipError, int sysError)
    {
        if (m_run->reason.isEmpty())
            m_run->reason = QStringLiteral("impossibile leggere il file \u00ab%1\u00bb").arg(native(m_rel));
        zip_error_set(&m_error, zipError, sysError);
        return -1;
    }

    bool prepare()
    {
        // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open
        // of a FIFO from waiting. The type check below then refuses anything but a regular file.
        m_fd = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        struct stat st;
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        try {
            m_lock.emplace(m_fd, RecordLock::Shared);
        } catch (const ArchiveError &) {
            return false;
        }
        // Sized under the lock: an append that went first is whole.
        if (::fstat(m_fd, &st) != 0)
            return false;
        m_size = st.st_size;
        m_mtime = st.st_mtime;
        m_prepared = true;
        return true;
    }

    void release()
    {
        m_lock.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    zip_int64_t handle(void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_STAT: {
            if (!m_prepared && !prepare())
                return failed(ZIP_ER_OPEN, errno);
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = zip_uint64_t(m_size);
            st->mtime = m_mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
            if (m_fd < 0 && !prepare())
                return failed(ZIP_ER_OPEN, errno);
            m_done = 0;
            m_crc = crc32(0, nullptr, 0);
            return 0;
        case ZIP_SOURCE_READ: {
            // Reading stops at the size taken under the lock, so bytes appended later are left out
            // and the stored size stays true. A file that shrank reads 0 while bytes are still
            // owed, and that fails with EIO.
            const qint64 want = std::min<qint64>(qint64(len), m_size - m_done);
            ssize_t n;
            do {
                n = ::read(m_fd, data, size_t(want));
            } while (n < 0 && errno == EINTR);
            if (n < 0 || (n == 0 && want > 0))
                return failed(ZIP_ER_READ, n < 0 ? errno : EIO);
            m_crc = crc32(m_crc, static_cast<const Bytef *>(data), uInt(n));
            m_done += n;
            m_run->done += n;
            // A false answer cancels the whole zip, with the interruption as reason unless a read
            // failure came first.
            if (m_run->progress && *m_run->progress && !(*m_run->progress)(m_run->done, m_run->total)) {
                if (m_run->reason.isEmpty())
                    m_run->reason = QStringLiteral("copia interrotta");
                zip_error_set(&m_error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            // A later OPEN finds m_fd at -1 and prepares the file again, with a fresh lock and
            // size.
            release();
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, len);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    QByteArray m_path;
    QString m_rel;
    Run *m_run;
    int m_fd = -1;
    std::optional<RecordLock> m_lock;
    bool m_prepared = false;
    qint64 m_size = 0;
    qint64 m_done = 0;
    time_t m_mtime = 0;
    uLong m_crc = 0;
    zip_error_t m_error;
};

// The zip file being written, as a libzip source over a SafeFile::Writer:
// libzip writes and goes back to fill in headers; committing is left to
// the caller, once the zip has been read back.
class ZipTarget
{
public:
    explicit ZipTarget(SafeFile::Writer *out)
        : m_out(out)
    {
        zip_error_init(&m_error);
    }
    ~ZipTarget() { zip_error_fini(&m_error); }
    int writeErrno() const { return m_errno; }

    static zip_int64_t callback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<ZipTarget *>(userdata)->handle(data, len, cmd);
    }

private:
    zip_int64_t handle(void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_STAT: {
            // A new, empty zip.
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = 0;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_WRITE: {
            // Cleared before the write so a short write that leaves errno unset still reports EIO.
            // The kept m_errno becomes create's failure reason when zip_close fails without a read
            // reason.
            errno = 0;
            if (m_out->write(static_cast<const char *>(data), qint64(len)) != qint64(len)) {
                m_errno = errno ? errno : EIO;
                zip_error_set(&m_error, ZIP_ER_WRITE, m_errno);
                return -1;
            }
            // libzip seeks back to fill in headers, so m_end tracks the furthest byte written;
            // seeks from the end must use it, not the current position.
            m_end = std::max(m_end, m_out->pos());
            return zip_int64_t(len);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            // Turns libzip's offset and whence, passed in data, into an absolute position using
            // the current position and m_end; a bad request sets m_error and fails.
            const zip_int64_t at = zip_source_seek_compute_offset(zip_uint64_t(m_out->pos()), zip_uint64_t(m_end), data, len, &m_error);
            if (at < 0)
                return -1;
            if (!m_out->seek(at)) {
                zip_error_set(&m_error, ZIP_ER_SEEK, errno);
                return -1;
            }
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return m_out->pos();
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                ZIP_SOURCE_REMOVE, -1);
        default:
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    SafeFile::Writer *m_out;
    qint64 m_end = 0;
    int m_errno = 0;
    zip_error_t m_error;
};

// Pictures, documents and sounds are compressed already.
bool storedAsIs(const QString &name)
{
    static const QSet<QString> kinds{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                                     QStringLiteral("zip"), QStringLiteral("mp3"), QStringLiteral("pdf"), QStringLiteral("docx"),
                                     QStringLiteral("xlsx"), QStringLiteral("odt"), QStringLiteral("ods")};
    // Only the part after the last dot counts, in any case: "Scan.PDF" is stored, while
    // "notes.txt" and a name without a dot are deflated.
    return kinds.contains(QFileInfo(name).suffix().toLower());
}

} // namespace

namespace Backup {

bool hasData(const QString &source)
{
    const QList<Item> items = dataItems(clean(source));
    // Directories alone are not data; one non-directory item anywhere is enough.
    return std::any_of(items.begin(), items.end(), [](const Item &i) { return !i.dir; });
}

QString create(const QString &source, const QString &folder, const QDateTime &when, const Progress &progress)
{
    const QString root = clean(source);
    const QString dst = clean(folder);
    checkFolder(dst, root);
    if (dst == defaultFolderOf(root))
        QDir().mkpath(dst);
    if (!QFileInfo(dst).isDir())
        fail(QStringLiteral("la cartella delle copie non \u00e8 raggiungibile"));
    // Shared: saves go on, a restore elsewhere waits for the copy to end.
    const FolderLock folderLock(root, FolderLock::Shared);
    // A folder a stopped restore left half done is not worth a copy; the
    // restore's own copy of the state it replaces is taken under its lock.
    if (!folderLock.nested() && restoreInterrupted(root))
        fail(QStringLiteral("un ripristino interrotto deve ancora essere risolto"));
    const QList<Item> items = dataItems(root);
    if (std::none_of(items.begin(), items.end(), [](const Item &i) { return !i.dir; }))
        fail(QStringLiteral("la cartella degli archivi \u00e8 vuota"));

    Run run;
    run.progress = &progress;
    // total uses sizes taken before any lock, so it only approximates what the reads later add to
    // done.
    for (const Item &i : items)
        if (!i.dir)
            run.total += QFileInfo(root + QLatin1Char('/') + i.rel).size();

    std::unique_ptr<SafeFile::Writer> out;
    errno = 0;
    try {
        out = std::make_unique<SafeFile::Writer>(dst + QLatin1Char('/') + fileName(when));
    } catch (const FileError &) {
        fail(errno ? writeReason(errno) : QStringLiteral("la cartella delle copie non \u00e8 utilizzabile"));
    }
    ZipTarget target(out.get());
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *zs = zip_source_function_create(&ZipTarget::callback, &target, &zerr);
    zip_t *zip = zs ? zip_open_from_source(zs, ZIP_CREATE | ZIP_TRUNCATE, &zerr) : nullptr;
    zip_error_fini(&zerr);
    if (!zip) {
        if (zs)
            zip_source_free(zs);
        fail(writeReason(0));
    }

    // A std::list never moves its elements, so the FileSource addresses handed to libzip stay
    // valid as more are added.
    std::list<FileSource> sources;   // alive until the zip is closed
    QList<Entry> expected;
    for (const Item &i : items) {
        const QByteArray name = i.rel.toUtf8();
        if (i.dir) {
            if (zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                zip_discard(zip);
                fail(writeReason(0));
            }
            continue;
        }
        FileSource &src = sources.emplace_back(root, i.rel, &run);
        zip_source_t *s = zip_source_function(zip, &FileSource::callback, &src);
        const zip_int64_t index = s ? zip_file_add(zip, name.constData(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (s)
                zip_source_free(s);
            zip_discard(zip);
            fail(writeReason(0));
        }
        zip_set_file_compression(zip, zip_uint64_t(index), storedAsIs(i.rel) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
    }
    // The files are read and the zip written here, so a read failure or a cancellation shows up at
    // this point. Its reason wins over the write errno.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        fail(!run.reason.isEmpty() ? run.reason : writeReason(target.writeErrno()));
    }

    // What was read from the folder, in the zip's order.
    auto src = sources.begin();
    // One FileSource was added per non-directory item, in items order, so src advances only on
    // files. Directories are expected with a trailing slash and zero size, CRC and time.
    for (const Item &i : items) {
        if (i.dir)
            expected.append({i.rel + QLatin1Char('/'), 0, 0, 0});
        else
            expected.append((src++)->entry());
    }
    // Any difference in names, order, sizes, CRCs or times between the written zip and what was
    // read refuses the copy.
    if (readBack(out->pendingPath()) != expected)
        fail(verifyFailed());
    // A name already taken (a copy of the same minute) is never replaced.
    errno = 0;
    try {
        // The plain minute name is tried first, then sequence 2, 3 and on. With one copy of that
        // minute already present, the new one takes the _2 name, and after 999 tries the name is
        // reported as taken.
        for (int sequence = 1; sequence < 1000; ++sequence) {
            const QString path = dst + QLatin1Char('/') + fileName(when, sequence);
            if (out->commitNew(path))
                return path;
        }
    } catch (const FileError &) {
        fail(writeReason(errno));
    }
    fail(writeReason(EEXIST));
}

} // namespace Backup
