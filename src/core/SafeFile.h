#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <stdexcept>

class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whole files other than the archives (the password file, the spreadsheet
// export): only regular files are opened, so a pipe or a device can neither
// hang nor flood the program, and a failed write never passes for success.
namespace SafeFile {

// True when nothing exists at `path`, or a regular file does.
bool isRegularOrMissing(const QString &path);
// True when the file exists and no one may write it (read-only mark),
// which the program honours even where the system would let it write.
bool isMarkedReadOnly(const QString &path);

// The content of a regular file of at most `limit` bytes; throws FileError
// when it is something else, larger, or unreadable.
QByteArray readSmall(const QString &path, qint64 limit);

// Throws FileError when `path` may not be written: it is a symbolic link,
// something other than a regular file, marked read-only, or it lies in a
// folder below the archive folder that is a link (anything in a shared
// folder may have been planted there).
void checkTarget(const QString &path);

// The one way the program creates or replaces a file: the bytes go to a
// file beside the target, which takes the target's name only on commit(),
// flushed to the disk. Until then, and on any failure, the old file stays
// as it was. The target is checked first (checkTarget).
class Writer : public QIODevice
{
public:
    // `durable`: flushed to the disk before the rename, so that a crash
    // leaves the old file or the new one whole. A file the program can make
    // again at any time (an export) may skip that wait.
    // `secret`: a file of credentials, never readable by others than the
    // owner and the group (0660 when new).
    explicit Writer(const QString &path, bool durable = true, bool secret = false);
    ~Writer() override;
    // Throws FileError when anything written was lost or the rename fails.
    void commit();
    // Gives what was written the name `path` only when nothing has that
    // name yet: false, and nothing changed, when something has (another
    // name may then be tried). Throws FileError as commit() does.
    bool commitNew(const QString &path);
    // Writes go on from `pos` (a zip writer goes back to fill in headers).
    bool seek(qint64 pos) override;
    // The file beside the target that holds what was written so far, to be
    // read back before commit().
    QString pendingPath() const;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    // Flushes and closes what was written; throws FileError.
    void finish();

    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_failed = false;
    bool m_finished = false;
    bool m_committed = false;
    bool m_durable = true;
};

// Replaces the file with `bytes` as a whole through a Writer; throws
// FileError.
void replaceWhole(const QString &path, const QByteArray &bytes);
// The same for a file of credentials (see Writer).
void replaceSecret(const QString &path, const QByteArray &bytes);

// Test seam: the next writes of the calling thread fail, as on a full
// disk, after `bytes` more bytes have been written (-1: never).
void failWritesAfter(qint64 bytes);

} // namespace SafeFile
