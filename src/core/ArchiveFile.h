#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "core/FolderLock.h"
#include "core/ListMemory.h"

#include <optional>
#include <stdexcept>

// Any failure to open, create, position, read, write or close an archive.
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The message every module shows when an archive cannot be used.
QString accessFailureText();

// More records than a window can show: a grid holds at most kMaxGridRows
// rows (read on demand), a list or search result as many lines (held whole,
// to be sorted; only the lines in sight become strings).
constexpr qint64 kMaxGridRows = 20000000;
constexpr qint64 kMaxListLines = kMaxGridRows;
class ArchiveTooLarge : public ArchiveError
{
public:
    explicit ArchiveTooLarge(qint64 records)
        : ArchiveError("too many records to show"), m_records(records)
    {
    }
    qint64 records() const { return m_records; }

private:
    qint64 m_records;
};
// The plain message that says so.
QString archiveTooLargeText(qint64 limit);

// Folder of the archives, with its trailing separator: the executable's
// folder when the program runs from a folder of its own that it may write,
// otherwise the shared folder of the installation (Installation.h). The
// environment variable QUINDORA_ARCHIVE_DIR replaces either (tests, other
// places).
QString archiveFolder();
// archiveFolder() followed by the file name.
QString archivePath(const QString &fileName);
// A file shipped with the program, such as the chime: the one in the
// archive folder when there is one, otherwise the program's own copy.
QString shippedFilePath(const QString &fileName);

#ifdef Q_OS_UNIX
// Locks (F_RDLCK, F_WRLCK) or unlocks (F_UNLCK) a whole file for its
// descriptor. `wait`: until it can be had; otherwise false at once while
// another holds it (errno EAGAIN or EACCES). False on a failure.
bool lockWholeFile(int fd, short type, bool wait);

// Whole-file lock of an archive, held while an append works out the count
// and writes, and while a record is compared and overwritten. Shared, it
// lets a reader (the backup copy) see only whole records: writers wait.
// Waits for the lock; throws ArchiveError when it cannot be taken.
class RecordLock
{
public:
    enum Mode { Exclusive, Shared };
    explicit RecordLock(int fd, Mode mode = Exclusive);
    ~RecordLock();
    RecordLock(const RecordLock &) = delete;
    RecordLock &operator=(const RecordLock &) = delete;

private:
    int m_fd;
};
#endif

// A file of fixed-size records with no header; positions count from 1.
// One instance serves one user action: open, work, close.
class ArchiveFile
{
public:
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    // Opens for reading and writing; creates the file empty only when no
    // file of that name exists. An existing file that cannot be written is
    // refused, never replaced, and so is a link.
    void openOrCreate(const QString &path, int recordSize);
    // Opens an existing archive for reading only, for a view that must
    // neither create nor need to write it; a link or anything but a regular
    // file is refused.
    void openForReading(const QString &path, int recordSize);
    qint64 recordCount();
    QByteArray readAt(qint64 position);
    QByteArray readNext();
    // The next record without a copy; valid until the next call on the file.
    QByteArrayView readNextView();
    // The next whole records, as many as `buffer` holds (at least one, and
    // at least `blockBytes`' worth), read into it; empty past the last
    // record. A scan that keeps its buffer from one run to the next touches
    // its pages once.
    QByteArrayView readNextRecords(QByteArray &buffer, qint64 blockBytes = 1 << 20);
    // Record `position` the same way; the records after it are read ahead.
    QByteArrayView viewAt(qint64 position);
    // The next sequential read starts at record `position`.
    void startAt(qint64 position);
    int recordSize() const { return m_recordSize; }
    bool atEnd();
    void writeAt(qint64 position, const QByteArray &record);
    // Overwrites record `position` only while it still holds `expected`;
    // otherwise writes nothing and returns false (another copy of the
    // program changed it). The check and the write hold the archive's lock
    // together, so no other save slips in between.
    bool replaceAt(qint64 position, const QByteArray &expected, const QByteArray &record);
    // Writes the record after the last whole one and returns its position.
    // Other processes appending to the same file at once wait their turn.
    qint64 append(const QByteArray &record);
    // Several records, one after another, in one write under the lock;
    // returns the position of the first. A write that fails puts the file
    // back to its length before.
    qint64 appendAll(const QByteArray &records);
    void close();

    bool isOpen() const { return m_file.isOpen(); }

private:
    // What a write holds: the folder shared (a restore elsewhere finishes
    // first) and the record lock of the file the path names now, reopened
    // when a restore swapped it while this one waited.
    class WriteLock
    {
    public:
        explicit WriteLock(ArchiveFile &file);
        ~WriteLock();

    private:
#ifdef Q_OS_UNIX
        FolderLock m_folder;
        std::optional<RecordLock> m_record;
#endif
    };

    // Closes, checks the record size and refuses a link; the file's facts.
    QFileInfo prepare(const QString &path, int recordSize);
    void requireOpen() const;
    void checkRecord(const QByteArray &record) const;
    void writeRecord(qint64 position, const QByteArray &record);
    void overwrite(qint64 position, const QByteArray &record);
    // Overwrites under the record lock; with `expected`, only while the
    // record still holds it.
    bool store(qint64 position, const QByteArray *expected, const QByteArray &record);
    void dropReadAhead();
    // Whole records from the next one into `into`, at most `bytes`' worth;
    // the next record is then the one after them. The bytes read.
    qint64 readRecordsInto(char *into, qint64 bytes);

    QFile m_file;
    int m_recordSize = 0;
    qint64 m_next = 1;            // position the next sequential read returns
    ListBuffer m_aheadStore{ListBuffer::Use::ReadAhead};      // buffer of the records read ahead, kept for the next file
    QByteArrayView m_ahead;       // the part of it that holds whole records
    qint64 m_aheadFirst = 0;      // position of the first record in m_ahead
};
