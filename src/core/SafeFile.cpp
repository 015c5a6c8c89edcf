/*
 * Creates or replaces files through a temporary file beside the target, and reads small regular
 * files with a size cap. A Writer checks the target, chooses a permission mode and creates the
 * temporary file with mkstemp. Writes go through writeData into writeAll; finish() then syncs and
 * closes the file, and commit() or commitNew() renames it under a shared lock on the archive
 * folder. The destructor removes the temporary file unless a rename succeeded. A per-thread
 * counter lets tests make writes fail as on a full disk.
 */
#include "core/SafeFile.h"

#include "core/ArchiveFile.h"
#include "core/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// Per thread, so that a test's full disk does not reach a copy running beside it.
thread_local qint64 g_failAfter = -1;

// write(2) that goes on after partial writes; false on any failure.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        qint64 chunk = size;
        // With the test seam set, each write is cut to the bytes left. For example, 100 bytes with
        // 30 left writes 30, and the next pass fails with ENOSPC.
        if (g_failAfter >= 0) {
            if (g_failAfter == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, g_failAfter);
        }
        const ssize_t n = ::write(fd, data, size_t(chunk));
        // A write interrupted by a signal retries the same chunk.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, since otherwise the loop would never end.
        if (n <= 0)
            return false;
        if (g_failAfter >= 0)
            g_failAfter -= n;
        data += n;
        size -= n;
    }
    return true;
}

// Owns a descriptor and closes it on scope exit unless release() took it; close() reports whether
// closing succeeded.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    bool close()
    {
        const int fd = release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace

namespace SafeFile {

bool isRegularOrMissing(const QString &path)
{
    struct stat st;
    // Any stat failure other than a missing entry, such as denied permission, counts as neither
    // case.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool isMarkedReadOnly(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Only when all three write bits are clear does the file count as read-only: 0444 does, 0644
    // does not.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

QByteArray readSmall(const QString &path, qint64 limit)
{
    // O_NONBLOCK keeps open from waiting on a FIFO before fstat can refuse it. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        throw FileError("cannot open the file");
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError("not a regular file");
    if (st.st_size > limit)
        throw FileError("file too large");
    // The read asks for one byte beyond the limit, so a file that grew after fstat is still caught
    // by the second size check.
    QByteArray out(limit + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd.get(), out.data() + got, size_t(out.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError("cannot read the file");
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        throw FileError("file too large");
    out.truncate(got);
    return out;
}

void checkTarget(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    struct stat st;
    // lstat rather than stat, so a symbolic link is seen and refused instead of followed.
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            throw FileError("the file is a link");
        if (!S_ISREG(st.st_mode))
            throw FileError("not a regular file");
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            throw FileError("file marked read-only");
    } else if (errno != ENOENT) {
        throw FileError("cannot reach the file");
    }
    // The folders between the archive folder and the file (the photo and
    // attachment folders) must be folders of their own, not links.
    const QString root = QDir::cleanPath(QFileInfo(archiveFolder()).absoluteFilePath());
    QString folder = QDir::cleanPath(info.absolutePath());
    // Walks up from the file's folder and stops before the archive folder itself; a path outside
    // it checks no folder. For example, with root /a and file /a/b/c/f it checks /a/b/c, then
    // /a/b.
    while (folder.startsWith(root + QLatin1Char('/')) && folder.size() > root.size() + 1) {
        if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            throw FileError("the folder is a link");
        folder = QFileInfo(folder).path();
    }
}

Writer::Writer(const QString &path, bool durable, bool secret)
    : m_durable(durable)
{
    checkTarget(path);
    m_target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // A new file keeps the group's write bit in a folder a group shares
    // (set-group-id), so that the other members may change it too.
    mode_t mode = 0644;
    struct stat st;
    // An existing target keeps its permission bits. A new file gets 0664 in a set-group-id folder,
    // 0660 when secret, and 0644 otherwise. For a secret file the bits for others are then
    // cleared, so an existing 0644 becomes 0640.
    if (::stat(m_target.constData(), &st) == 0)
        mode = st.st_mode & 07777;
    else if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) == 0 && (st.st_mode & S_ISGID))
        mode = 0664;
    else if (secret)
        mode = 0660;
    if (secret)
        mode &= 0770;
    // Beside the file, so that the rename stays on one file system.
    m_temp = m_target + ".XXXXXX";
    // mkstemp fills in the six X characters in place, so m_temp holds the real temporary name from
    // here on.
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0)
        throw FileError("cannot create the temporary file");
    // mkstemp creates the file as 0600, so the chosen mode has to be set explicitly.
    if (::fchmod(m_fd, mode) != 0) {
        ::close(m_fd);
        ::unlink(m_temp.constData());
        throw FileError("cannot create the temporary file");
    }
    // Unbuffered, so QIODevice holds nothing back and every write passes through writeData.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

Writer::~Writer()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temp.constData());
}

qint64 Writer::writeData(const char *data, qint64 size)
{
    // After one failed write every later write fails too, so finish() cannot pass a file with a
    // gap in it.
    if (m_failed || m_fd < 0 || !writeAll(m_fd, data, size)) {
        m_failed = true;
        return -1;
    }
    return size;
}

bool Writer::seek(qint64 pos)
{
    // The descriptor and QIODevice's own position move together; lseek landing on any other offset
    // counts as a failure.
    if (m_fd < 0 || ::lseek(m_fd, pos, SEEK_SET) != pos)
        return false;
    return QIODevice::seek(pos);
}

QString Writer::pendingPath() const
{
    return QFile::decodeName(m_temp);
}

void Writer::finish()
{
    // Once finished, a repeated call returns quietly, which lets commitNew be retried with another
    // name.
    if (m_fd < 0) {
        if (m_finished)
            return;
        throw FileError("nothing to commit");
    }
    // fsync runs only for a durable file. close runs even after a failure, so the descriptor is
    // always released, and a close error also counts.
    bool ok = !m_failed && (!m_durable || ::fsync(m_fd) == 0);
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    m_finished = true;
    QIODevice::close();
    if (!ok)
        throw FileError("cannot write the file");
}

namespace {

// A save into the archive folder waits while a restore runs there.
std::optional<FolderLock> lockFolderOf(const QByteArray &target)
{
    const QString root = QDir::cleanPath(archiveFolder());
    if (!QFile::decodeName(target).startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return std::optional<FolderLock>(std::in_place, root, FolderLock::Shared);
}

void syncFolderOf(const QByteArray &target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

void Writer::commit()
{
    finish();
    // The shared lock is held through the rename and released when the function returns.
    const auto lock = lockFolderOf(m_target);
    // rename swaps the target in one step only within one file system, which is why the temporary
    // file sits beside the target.
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        throw FileError("cannot write the file");
    m_committed = true;
    // Make the rename itself durable.
    if (m_durable)
        syncFolderOf(m_target);
}

bool Writer::commitNew(const QString &path)
{
    finish();
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const auto lock = lockFolderOf(target);
    // RENAME_NOREPLACE fails with EEXIST when the name is taken, so the check and the creation
    // happen in one call.
    int rc = ::renameat2(AT_FDCWD, m_temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without that rename (a network share): a link
        // refuses an existing name too; without links, a look first.
        rc = ::link(m_temp.constData(), target.constData());
        // link also fails with EEXIST on a taken name. On success the temporary name is removed,
        // leaving only the target.
        if (rc == 0) {
            ::unlink(m_temp.constData());
        } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV) {
            struct stat st;
            // An entry found here is reported as EEXIST, so it takes the same false path as the
            // other two routes.
            if (::lstat(target.constData(), &st) == 0) {
                errno = EEXIST;
                rc = -1;
            } else {
                rc = ::rename(m_temp.constData(), target.constData());
            }
        }
    }
    if (rc != 0) {
        // The temporary file is kept, so the caller can try commitNew again with another name.
        if (errno == EEXIST)
            return false;
        throw FileError("cannot write the file");
    }
    m_committed = true;
    // The final name is stored so that the folder synced, and the state kept, belong to the real
    // target.
    m_target = target;
    if (m_durable)
        syncFolderOf(m_target);
    return true;
}

void replaceWhole(const QString &path, const QByteArray &bytes)
{
    // The defaults give a durable Writer that is not secret.
    Writer out(path);
    out.write(bytes);
    out.commit();
}

void replaceSecret(const QString &path, const QByteArray &bytes)
{
    Writer out(path, true, true);
    out.write(bytes);
    out.commit();
}

void failWritesAfter(qint64 bytes)
{
    // Only the calling thread's counter changes; -1 turns the seam off.
    g_failAfter = bytes;
}

} // namespace SafeFile
