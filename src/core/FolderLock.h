#pragma once

#include <QString>

#include <functional>

// The lock of a whole archive folder: a file in it, ".Quindora-blocco",
// locked shared by every save and exclusively by a restore, so that a save
// waits for a restore to end and then lands in the restored archives, and
// a copy of safety never reads a folder half restored.
//
// A thread that holds a folder exclusively may save into it and copy it
// (the restore's own copy of the state it replaces): its shared requests
// for that folder are granted at once.
class FolderLock
{
public:
    enum Mode { Shared, Exclusive };

    // Waits for the lock. A shared lock that cannot be had because the lock
    // file cannot be made (a folder nobody may write) is simply not held:
    // the save then fails on its own. An exclusive one throws ArchiveError.
    FolderLock(const QString &folder, Mode mode);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // An exclusive lock now, or an empty one when another process holds
    // the folder (held() false).
    static FolderLock tryExclusive(const QString &folder);
    FolderLock(FolderLock &&other) noexcept;

    bool held() const { return m_fd >= 0 || m_nested; }
    // Granted because this thread holds the folder exclusively.
    bool nested() const { return m_nested; }

    // The lock file's name; copies and restores leave it out.
    static QString fileName();

    // Called on the waiting thread while a shared lock waits for a restore
    // elsewhere: with the time waited so far, about every 20 ms, then once
    // with -1 when the wait is over. Without one, the wait simply blocks.
    using WaitNotice = std::function<void(qint64 waitedMs)>;
    static void setWaitNotice(WaitNotice notice);

private:
    FolderLock() = default;
    void take(const QString &folder, Mode mode, bool wait);

    int m_fd = -1;
    bool m_nested = false;   // granted under this thread's exclusive lock
    QString m_folder;        // held exclusively by this thread
};
