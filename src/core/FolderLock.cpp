/*
 * Holds a shared or exclusive lock on a lock file inside a folder, using the F_RDLCK or F_WRLCK
 * lock type. Folders are keyed by their canonical path. A thread-local set records the folders
 * this thread holds exclusively: a further shared request from the same thread is marked nested
 * and takes no lock, and a further exclusive one throws. While a shared lock waits, an optional
 * process-wide notice is polled with the time waited, then called with -1.
 */
#include "core/FolderLock.h"

#include "core/ArchiveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// POSIX record locks belong to the process, so a second lock from the same process would not
// block; this set catches re-entry within a thread instead.
thread_local QSet<QString> t_exclusive;

std::mutex g_noticeMutex;
FolderLock::WaitNotice g_notice;

QString keyOf(const QString &folder)
{
    const QFileInfo fi(folder);
    const QString real = fi.canonicalFilePath();
    // When the folder does not exist, canonicalFilePath is empty, and the cleaned absolute path is
    // used as the key.
    return real.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : real;
}

} // namespace

QString FolderLock::fileName()
{
    return QStringLiteral(".Quindora-blocco");
}

void FolderLock::setWaitNotice(WaitNotice notice)
{
    std::lock_guard<std::mutex> guard(g_noticeMutex);
    g_notice = std::move(notice);
}

FolderLock::FolderLock(const QString &folder, Mode mode)
{
    // Waits for the lock. An exclusive lock that fails throws; a shared one that cannot be had
    // leaves the object unlocked.
    take(folder, mode, true);
}

FolderLock FolderLock::tryExclusive(const QString &folder)
{
    FolderLock lock;
    // Without waiting, a lock held elsewhere leaves an unlocked object instead of throwing.
    lock.take(folder, Exclusive, false);
    return lock;
}

FolderLock::FolderLock(FolderLock &&other) noexcept
    : m_fd(other.m_fd), m_nested(other.m_nested), m_folder(std::move(other.m_folder))
{
    other.m_fd = -1;
    other.m_nested = false;
    other.m_folder.clear();
}

void FolderLock::take(const QString &folder, Mode mode, bool wait)
{
    const QString key = keyOf(folder);
    if (t_exclusive.contains(key)) {
        if (mode == Exclusive)
            throw ArchiveError("folder already locked by this thread");
        // A nested lock holds no descriptor; the thread's exclusive lock already covers the
        // folder.
        m_nested = true;
        return;
    }
    const QByteArray path = QFile::encodeName(key + QLatin1Char('/') + fileName());
    // Read access is enough for a shared lock; a restore needs to write it.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && mode == Shared)
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (mode == Exclusive)
            throw ArchiveError("cannot open the folder lock");
        // A shared lock whose file cannot be opened goes on unlocked.
        return;
    }
    const short type = mode == Shared ? F_RDLCK : F_WRLCK;
    bool ok = lockWholeFile(fd, type, false);
    if (!ok && wait && (errno == EAGAIN || errno == EACCES)) {
        WaitNotice notice;
        {
            std::lock_guard<std::mutex> guard(g_noticeMutex);
            // Copied under the mutex and called outside it, so a setWaitNotice during the wait
            // does not change the callback in use.
            notice = g_notice;
        }
        // Exclusive requests, and any request when no notice is set, block inside lockWholeFile.
        if (!notice || mode == Exclusive) {
            ok = lockWholeFile(fd, type, true);
        } else {
            // Polled, so that the window can say why it waits.
            constexpr int kPollMs = 20;
            qint64 waited = 0;
            while (!(ok = lockWholeFile(fd, type, false)) && (errno == EAGAIN || errno == EACCES)) {
                notice(waited);
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                waited += kPollMs;
            }
            // -1 tells the notice the wait has ended, whether with the lock or with another error.
            notice(-1);
        }
    }
    if (!ok) {
        ::close(fd);
        if (mode == Exclusive && wait)
            throw ArchiveError("cannot lock the folder");
        return;
    }
    m_fd = fd;
    if (mode == Exclusive) {
        // Only exclusive locks enter the thread's set, so the destructor removes only a key this
        // object added.
        m_folder = key;
        t_exclusive.insert(key);
    }
}

FolderLock::~FolderLock()
{
    if (!m_folder.isEmpty())
        t_exclusive.remove(m_folder);
    if (m_fd >= 0)
        ::close(m_fd);   // closing the only descriptor releases the lock
}
