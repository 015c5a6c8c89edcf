#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 g_failAfter = -1;

// write(2) that goes on after partial writes; false on any failure.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        qint64 chunk = size;
        if (g_failAfter >= 0) {
            if (g_failAfter == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, g_failAfter);
        }
        const ssize_t n = ::write(fd, data, size_t(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (g_failAfter >= 0)
            g_failAfter -= n;
        data += n;
        size -= n;
    }
    return true;
}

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
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool isMarkedReadOnly(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

QByteArray readSmall(const QString &path, qint64 limit)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        throw FileError("cannot open the file");
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError("not a regular file");
    if (st.st_size > limit)
        throw FileError("file too large");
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

void replaceWhole(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    mode_t mode = 0644;
    struct stat st;
    if (::stat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw FileError("not a regular file");
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            throw FileError("file marked read-only");
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw FileError("cannot reach the file");
    }
    // Beside the file, so that the rename stays on one file system.
    QByteArray temp = target + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        throw FileError("cannot create the temporary file");
    bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes.constData(), bytes.size())
              && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        throw FileError("cannot write the file");
    }
    // Make the rename itself durable.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

void openForWriting(QFile &file, const QString &path)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        throw FileError("cannot open the file");
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError("not a regular file");
    if (::ftruncate(fd.get(), 0) != 0)
        throw FileError("cannot empty the file");
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError("cannot open the file");
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        throw FileError("cannot open the file");
    fd.release();
}

void failWritesAfter(qint64 bytes)
{
    g_failAfter = bytes;
}

} // namespace SafeFile
