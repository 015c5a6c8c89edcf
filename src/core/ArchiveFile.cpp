/*
 * Gives access to archives: headerless files of fixed-size records, with positions counting from
 * 1. Reads pass through a read-ahead chunk of about 1 MiB held in m_aheadStore, and m_next is the
 * position the next sequential read returns. Any positioned read, startAt or write drops that
 * chunk so stale bytes are never served. Each write goes through store or appendAll, which take a
 * WriteLock before counting or comparing records. The lock is the shared folder lock plus, on
 * Unix, an exclusive open-file-description lock on the file the path names now. The file also
 * holds the archive folder's path helpers and the messages shown to the user.
 */
#include "core/ArchiveFile.h"

#include "core/FolderLock.h"
#include "core/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef F_OFD_SETLKW
// Systems without open-file-description locks fall back to process locks.
#define F_OFD_SETLKW F_SETLKW
#define F_OFD_SETLK F_SETLK
#endif
#endif

namespace {

// Size of one read-ahead chunk, and the least capacity kept for the read-ahead buffer.
constexpr qint64 kReadAheadBytes = 1 << 20;

} // namespace

#ifdef Q_OS_UNIX
// Open-file-description locks belong to the descriptor, so two handles in
// one process exclude each other too; they also work on network mounts.
bool lockWholeFile(int fd, short type, bool wait)
{
    // A zeroed flock has l_start 0 and l_len 0, which under POSIX covers the whole file, including
    // bytes appended later.
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    int rc;
    // A signal that breaks a waiting lock is retried, so it is not taken as a failure.
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc == -1 && errno == EINTR);
    return rc == 0;
}

RecordLock::RecordLock(int fd, Mode mode)
    : m_fd(fd)
{
    // Shared takes a read lock and Exclusive a write lock; the constructor waits until the lock
    // can be had.
    if (!lockWholeFile(m_fd, mode == Shared ? F_RDLCK : F_WRLCK, true))
        throw ArchiveError("cannot lock the archive");
}

RecordLock::~RecordLock()
{
    // Unlocking never waits, and its result is ignored because the destructor cannot report it.
    lockWholeFile(m_fd, F_UNLCK, false);
}
#endif

QString accessFailureText()
{
    return QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\r"
                          "Accertarsi di possedere i privilegi di scrittura nella cartella di installazione del programma.");
}

QString archiveTooLargeText(qint64 limit)
{
    return QStringLiteral("Attenzione: le schede da mostrare sono pi\u00f9 di %1, troppe per questa finestra.").arg(limit);
}

QString archiveFolder()
{
    // A non-empty QUINDORA_ARCHIVE_DIR takes the place of both the portable and the shared folder.
    QString folder = qEnvironmentVariable("QUINDORA_ARCHIVE_DIR");
    if (folder.isEmpty())
        folder = Installation::isPortable() ? QCoreApplication::applicationDirPath() : Installation::sharedFolder();
    folder = QDir::fromNativeSeparators(folder);
    // The trailing separator lets archivePath append a bare file name.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString archivePath(const QString &fileName)
{
    return archiveFolder() + fileName;
}

QString shippedFilePath(const QString &fileName)
{
    const QString inArchive = archivePath(fileName);
    // A copy in the archive folder is used in place of the program's own copy.
    if (QFileInfo::exists(inArchive))
        return inArchive;
    return Installation::factoryFolder() + fileName;
}

ArchiveFile::~ArchiveFile()
{
    // Closes without going through close(), so the destructor never throws; close errors are lost
    // here.
    m_file.close();
}

QFileInfo ArchiveFile::prepare(const QString &path, int recordSize)
{
    // Closing first may throw ArchiveError if the file opened before fails to close. It also drops
    // the read-ahead of that file.
    close();
    if (recordSize <= 0)
        throw ArchiveError("bad record size");
    m_recordSize = recordSize;
    // A new file starts its sequential reads at the first record.
    m_next = 1;
    m_file.setFileName(path);
    const QFileInfo info(path);
    // A link in the shared folder could lead the writes anywhere.
    if (info.isSymLink())
        throw ArchiveError("archive is a link");
    return info;
}

void ArchiveFile::openOrCreate(const QString &path, int recordSize)
{
    const QFileInfo info = prepare(path, recordSize);
    if (info.exists()) {
        // A file marked read-only is refused even where the system would let
        // an administrator write it.
        constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        // Besides the read-only check, anything that is not a regular file, such as a directory,
        // is refused.
        if (!(info.permissions() & anyWrite) || !info.isFile())
            throw ArchiveError("archive is read-only");
        // ExistingOnly makes the open fail rather than create a file if it vanished after the
        // check. Unbuffered sends each write straight to the system and keeps pos() equal to the
        // file's offset.
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
            throw ArchiveError("cannot open the archive");
        return;
    }
    // NewOnly fails if the file already exists, so two copies of the program never both create it.
    if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
        return;
    // Somebody else may have created it in the meantime.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        throw ArchiveError("cannot create the archive");
}

void ArchiveFile::openForReading(const QString &path, int recordSize)
{
    if (!prepare(path, recordSize).isFile())
        throw ArchiveError("not an archive");
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        throw ArchiveError("cannot open the archive");
}

void ArchiveFile::requireOpen() const
{
    if (!m_file.isOpen())
        throw ArchiveError("archive not open");
}

qint64 ArchiveFile::recordCount()
{
    requireOpen();
    // Integer division drops a trailing partial record: 250 bytes with 122-byte records count as
    // 2.
    const qint64 size = m_file.size();
    if (size < 0)
        throw ArchiveError("cannot size the archive");
    return size / m_recordSize;
}

QByteArray ArchiveFile::readAt(qint64 position)
{
    requireOpen();
    // Valid positions are 1 to recordCount(), checked against the file's current size.
    if (position < 1 || position > recordCount())
        throw ArchiveError("record position out of range");
    // The read-ahead is dropped, so the next sequential read, from position+1, comes from the
    // file.
    dropReadAhead();
    if (!m_file.seek((position - 1) * m_recordSize))
        throw ArchiveError("cannot position in the archive");
    QByteArray record = m_file.read(m_recordSize);
    if (record.size() != m_recordSize)
        throw ArchiveError("cannot read the archive");
    m_next = position + 1;
    return record;
}

QByteArray ArchiveFile::readNext()
{
    return readNextView().toByteArray();
}

QByteArrayView ArchiveFile::readNextView()
{
    requireOpen();
    const qint64 index = m_next - m_aheadFirst;
    // A refill is needed when nothing is buffered, when m_next lies before the chunk, or when its
    // record is not wholly inside the chunk.
    if (m_ahead.isEmpty() || index < 0 || (index + 1) * m_recordSize > m_ahead.size()) {
        // At least one record per chunk, even for records over 1 MiB. With 1366-byte records,
        // 1048576/1366 gives 767 records.
        const qint64 perChunk = std::max<qint64>(1, kReadAheadBytes / m_recordSize);
        // Limited to the records left: with 10 records and m_next 9, two are read.
        const qint64 wanted = std::min(perChunk, recordCount() - m_next + 1);
        if (wanted < 1)
            throw ArchiveError("read past the last record");
        // The buffer is kept between chunks, and comes from the memory the
        // lists keep, so that its pages are touched once in a process.
        const qint64 size = wanted * m_recordSize;
        m_aheadStore.reserveExactly(size_t(std::max(size, kReadAheadBytes)));
        const qint64 first = m_next;
        // readRecordsInto moves m_next past the records read. It is set back to the chunk's first
        // record below so this call returns that record.
        const qint64 got = readRecordsInto(m_aheadStore.data(), size);
        // Nothing read means the file shrank, or only part of a record was there.
        if (got <= 0)
            throw ArchiveError("cannot read the archive");
        m_ahead = QByteArrayView(m_aheadStore.data(), got);
        m_aheadFirst = first;
        m_next = first;
    }
    const qint64 at = (m_next - m_aheadFirst) * m_recordSize;
    ++m_next;
    // The view points into m_aheadStore and is valid only until the next refill.
    return QByteArrayView(m_ahead.constData() + at, m_recordSize);
}

QByteArrayView ArchiveFile::readNextRecords(QByteArray &buffer, qint64 blockBytes)
{
    requireOpen();
    dropReadAhead();
    // The block holds as many records as the larger of the buffer's capacity and blockBytes
    // allows, and at least one. With no capacity, 1 MiB and 3410-byte records, that is 307
    // records, or 1,046,870 bytes.
    const qint64 records = std::max<qint64>(1, std::max<qint64>(buffer.capacity(), blockBytes) / m_recordSize);
    buffer.resize(records * m_recordSize);
    // The view's length is the bytes of whole records read; it is empty past the last record.
    return QByteArrayView(buffer.constData(), readRecordsInto(buffer.data(), buffer.size()));
}

qint64 ArchiveFile::readRecordsInto(char *into, qint64 bytes)
{
    // Sequential reads leave the file where the next one starts: no seek.
    const qint64 from = (m_next - 1) * m_recordSize;
    if (m_file.pos() != from && !m_file.seek(from))
        throw ArchiveError("cannot position in the archive");
    qint64 got = 0;
    while (got < bytes) {
        // A read may return fewer bytes than asked, so it loops until the bytes are in or the file
        // ends.
        const qint64 n = m_file.read(into + got, bytes - got);
        if (n < 0)
            throw ArchiveError("cannot read the archive");
        if (n == 0)
            break;
        got += n;
    }
    // A record still being written is left for the next read.
    got -= got % m_recordSize;
    m_next += got / m_recordSize;
    return got;
}

QByteArrayView ArchiveFile::viewAt(qint64 position)
{
    requireOpen();
    if (position < 1)
        throw ArchiveError("record position out of range");
    // If the record already lies in the current chunk, readNextView serves it without reading the
    // file.
    m_next = position;
    return readNextView();
}

void ArchiveFile::startAt(qint64 position)
{
    requireOpen();
    if (position < 1)
        throw ArchiveError("record position out of range");
    // The read-ahead is dropped so the next read comes from `position` in the file.
    dropReadAhead();
    m_next = position;
}

bool ArchiveFile::atEnd()
{
    // Records already read ahead are known to exist; past them, ask the
    // file, which another copy of the program may have grown meanwhile.
    if (!m_ahead.isEmpty() && m_next >= m_aheadFirst && m_next < m_aheadFirst + m_ahead.size() / m_recordSize)
        return false;
    // recordCount() asks for the file's size again, so records appended elsewhere count.
    return m_next > recordCount();
}

void ArchiveFile::checkRecord(const QByteArray &record) const
{
    requireOpen();
    if (record.size() != m_recordSize)
        throw ArchiveError("record of the wrong size");
}

void ArchiveFile::dropReadAhead()
{
    // Only the view is forgotten; m_aheadStore keeps its memory for the next chunk.
    m_ahead = QByteArrayView();
    m_aheadFirst = 0;
}

// Checks neither range nor lock itself. store and appendAll call it under a WriteLock, and a
// position one past the last record extends the file.
void ArchiveFile::writeRecord(qint64 position, const QByteArray &record)
{
    dropReadAhead();
    if (!m_file.seek((position - 1) * m_recordSize))
        throw ArchiveError("cannot position in the archive");
    if (m_file.write(record) != record.size() || !m_file.flush())
        throw ArchiveError("cannot write the archive");
    // appendAll later moves m_next past all the records it wrote.
    m_next = position + 1;
}

void ArchiveFile::overwrite(qint64 position, const QByteArray &record)
{
    // The record goes down in one write; if that fails part way, the old
    // bytes are put back so that no record is left half old, half new.
    const QByteArray old = readAt(position);
    try {
        writeRecord(position, record);
    } catch (const ArchiveError &) {
        // A failure to put back the old bytes is swallowed, and the first write's error is the one
        // that is rethrown.
        try {
            writeRecord(position, old);
        } catch (const ArchiveError &) {
        }
        throw;
    }
}

// The folder lock is taken before the record lock.
ArchiveFile::WriteLock::WriteLock(ArchiveFile &file)
#ifdef Q_OS_UNIX
    : m_folder(QFileInfo(file.m_file.fileName()).absolutePath(), FolderLock::Shared)
#endif
{
#ifdef Q_OS_UNIX
    // A restore may have put another file under this name while this one
    // waited: the record goes into the file the name holds now.
    for (int tries = 0;; ++tries) {
        // Waits for the exclusive record lock on the descriptor that is open now.
        m_record.emplace(file.m_file.handle());
        struct stat held, named;
        const QByteArray path = QFile::encodeName(file.m_file.fileName());
        if (::fstat(file.m_file.handle(), &held) != 0)
            throw ArchiveError("cannot check the archive");
        // The lock is kept when the open descriptor and the path are the same file (same device
        // and inode). After four attempts (tries 0 to 3) it is kept on whatever file is open.
        if ((::stat(path.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            || tries == 3)
            return;
        // The lock on the replaced file is released before reopening. openOrCreate also resets
        // m_next and drops the read-ahead.
        m_record.reset();
        file.openOrCreate(file.m_file.fileName(), file.m_recordSize);
    }
#else
    Q_UNUSED(file);
#endif
}

// Members are destroyed in reverse order, so the record lock is released before the folder lock.
ArchiveFile::WriteLock::~WriteLock() = default;

// The record's size is checked before the lock. The range check and the comparison happen under
// the lock, against the count and bytes that the write then sees.
bool ArchiveFile::store(qint64 position, const QByteArray *expected, const QByteArray &record)
{
    checkRecord(record);
    const WriteLock lock(*this);
    if (position < 1 || position > recordCount())
        throw ArchiveError("record position out of range");
    // A mismatch returns false and writes nothing; the lock is released on return.
    if (expected && readAt(position) != *expected)
        return false;
    overwrite(position, record);
    return true;
}

void ArchiveFile::writeAt(qint64 position, const QByteArray &record)
{
    store(position, nullptr, record);
}

bool ArchiveFile::replaceAt(qint64 position, const QByteArray &expected, const QByteArray &record)
{
    return store(position, &expected, record);
}

qint64 ArchiveFile::append(const QByteArray &record)
{
    checkRecord(record);
    return appendAll(record);
}

qint64 ArchiveFile::appendAll(const QByteArray &records)
{
    requireOpen();
    // The bytes must be a whole, non-zero number of records; 244 bytes with 122-byte records are
    // two.
    if (records.isEmpty() || records.size() % m_recordSize != 0)
        throw ArchiveError("records of the wrong size");
    const WriteLock lock(*this);
    // The size is read under the lock, so two appenders never get the same position.
    const qint64 before = m_file.size();
    if (before < 0)
        throw ArchiveError("cannot size the archive");
    // Trailing partial bytes are overwritten. With 250 bytes and 122-byte records the position is
    // 3, written at byte 244.
    const qint64 position = before / m_recordSize + 1;
    try {
        writeRecord(position, records);
    } catch (const ArchiveError &) {
        // A failed append leaves the file exactly as it was (still under the lock).
        m_file.resize(before);
        throw;
    }
    m_next = position + records.size() / m_recordSize;
    return position;
}

// The read-ahead is dropped even when nothing is open.
void ArchiveFile::close()
{
    dropReadAhead();
    if (m_file.isOpen()) {
        // The error is cleared first, so only a failure of this close throws, and it is cleared
        // again so the file can be reused.
        m_file.unsetError();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError) {
            m_file.unsetError();
            throw ArchiveError("cannot close the archive");
        }
    }
}
