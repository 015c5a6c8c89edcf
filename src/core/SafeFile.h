#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

class QFile;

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

// Replaces the file with `bytes` as a whole: written beside it, flushed to
// the disk, then renamed over it. On any failure the old file is left as it
// was and FileError is thrown. A file marked read-only is refused.
void replaceWhole(const QString &path, const QByteArray &bytes);

// Opens `file` for writing from its start, creating it when missing,
// without blocking on anything that is not a regular file (refused).
void openForWriting(QFile &file, const QString &path);

// Test seam: the next writes fail, as on a full disk, after `bytes` more
// bytes have been written (-1: never).
void failWritesAfter(qint64 bytes);

} // namespace SafeFile
