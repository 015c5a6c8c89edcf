#include "core/Backup.h"

#include "core/ArchiveFile.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <list>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSection = "Copie";
const QByteArray kKey = "Cartella";
constexpr qint64 kSettingsLimit = 16 * 1024;
constexpr qint64 kChunk = 1 << 20;
// Folders the restore stages its files in start so, and copies leave them out.
const QString kStagingPrefix = QStringLiteral(".Quindora-");

[[noreturn]] void fail(const QString &reason)
{
    throw BackupError(reason.toUtf8().toStdString());
}

QString clean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString defaultFolderOf(const QString &root)
{
    return clean(root) + QStringLiteral("/Copie di sicurezza");
}

// Why a write into the copies' folder failed.
QString writeReason(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("spazio esaurito sul disco delle copie");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("mancano i permessi di scrittura nella cartella delle copie");
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ESTALE:
        return QStringLiteral("la cartella delle copie non \u00e8 raggiungibile");
    default:
        return QStringLiteral("errore di scrittura nella cartella delle copie");
    }
}

QString verifyFailed()
{
    return QStringLiteral("la verifica della copia non \u00e8 riuscita");
}

struct Kind {
    const char *pattern;
    int recordSize;
    const char *label;   // %1: the year of a per-year file
};
// The archives of the program; sizes as the record layouts give them.
const Kind kKinds[] = {
    {"Parco_Automezzi\\.pro", 3410, "Automezzi"},
    {"Costi_Veicolo_[1-9][0-9]*\\.pro", 122, "Costi"},
    {"Conducenti\\.pro", 3206, "Conducenti"},
    {"Registro_Viaggi\\.pro", 3378, "Viaggi"},
    {"([0-9]{4})\\.vis", 1366, "Ingressi e uscite %1"},
    {"([0-9]{4})\\.sca", 1328, "Manutenzioni %1"},
    {"Scadenzario_Chilometrico\\.pro", 1193, "Scadenzario km"},
};

// Index of the kind of an archive name, -1 for other names; `label` gets
// what the window calls it.
int kindOf(const QString &name, QString *label = nullptr)
{
    for (int i = 0; i < int(std::size(kKinds)); ++i) {
        const QRegularExpression re(QRegularExpression::anchoredPattern(QLatin1String(kKinds[i].pattern)));
        const QRegularExpressionMatch m = re.match(name);
        if (m.hasMatch()) {
            if (label) {
                *label = QString::fromUtf8(kKinds[i].label);
                if (m.lastCapturedIndex() >= 1)
                    *label = label->arg(m.captured(1));
            }
            return i;
        }
    }
    return -1;
}

// What a copy holds, and what the restore swaps.
struct Item {
    QString rel;    // with '/', from the top of the folder
    bool dir = false;
};

// Regular files and folders below `root`, in name order. Links, pipes and
// devices are left out, and so are the folders and files in `skip` and the
// restore's staging folders.
void walk(const QString &root, const QString &rel, const QSet<QString> &skip, QList<Item> &out)
{
    const QDir dir(rel.isEmpty() ? root : root + QLatin1Char('/') + rel);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink() || fi.fileName().startsWith(kStagingPrefix) || skip.contains(clean(fi.absoluteFilePath())))
            continue;
        const QString r = rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
        if (fi.isDir()) {
            out.append({r, true});
            walk(root, r, skip, out);
        } else if (fi.isFile()) {
            out.append({r, false});
        }
    }
}

// What belongs to the archive folder: everything but the copies and the
// running program.
QList<Item> folderItems(const QString &root, const QString &copiesFolder)
{
    QSet<QString> skip{clean(copiesFolder), defaultFolderOf(root)};
    if (QCoreApplication::instance())
        skip.insert(clean(QCoreApplication::applicationFilePath()));
    QList<Item> items;
    walk(clean(root), QString(), skip, items);
    return items;
}

// An entry as read from the folder or back from the zip.
struct Entry {
    QString name;   // directories end with '/'
    qint64 size = 0;
    quint32 crc = 0;
    time_t mtime = 0;
    bool operator==(const Entry &o) const { return name == o.name && size == o.size && crc == o.crc; }
};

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

    Entry entry() const { return {m_rel, m_size, quint32(m_crc), m_mtime}; }

    static zip_int64_t callback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<FileSource *>(userdata)->handle(data, len, cmd);
    }

private:
    zip_int64_t failed(int zipError, int sysError)
    {
        if (m_run->reason.isEmpty())
            m_run->reason = QStringLiteral("impossibile leggere il file \u00ab%1\u00bb").arg(native(m_rel));
        zip_error_set(&m_error, zipError, sysError);
        return -1;
    }

    bool prepare()
    {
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
            if (m_run->progress && *m_run->progress && !(*m_run->progress)(m_run->done, m_run->total)) {
                if (m_run->reason.isEmpty())
                    m_run->reason = QStringLiteral("copia interrotta");
                zip_error_set(&m_error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            return n;
        }
        case ZIP_SOURCE_CLOSE:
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
            errno = 0;
            if (m_out->write(static_cast<const char *>(data), qint64(len)) != qint64(len)) {
                m_errno = errno ? errno : EIO;
                zip_error_set(&m_error, ZIP_ER_WRITE, m_errno);
                return -1;
            }
            m_end = std::max(m_end, m_out->pos());
            return zip_int64_t(len);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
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
    return kinds.contains(QFileInfo(name).suffix().toLower());
}

class ZipReader
{
public:
    explicit ZipReader(const QString &path, int flags = ZIP_RDONLY)
    {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), flags, &err);
    }
    ~ZipReader()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    zip_t *get() const { return m_zip; }

private:
    zip_t *m_zip = nullptr;
};

// Reads every entry of a zip, checking its bytes against the directory's
// size and CRC; `sink`, when given, gets each entry's bytes.
struct Sink {
    virtual ~Sink() = default;
    virtual void begin(const Entry &entry) = 0;
    virtual void data(const char *bytes, qint64 n) = 0;
    virtual void end() = 0;
};

QList<Entry> readBack(const QString &path, Sink *sink = nullptr)
{
    ZipReader zip(path, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!zip.get())
        fail(verifyFailed());
    const zip_int64_t n = zip_get_num_entries(zip.get(), 0);
    QList<Entry> entries;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        constexpr auto needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || (st.valid & needed) != needed)
            fail(verifyFailed());
        Entry e{QString::fromUtf8(st.name), qint64(st.size), st.crc, (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0};
        if (sink)
            sink->begin(e);
        zip_file_t *f = zip_fopen_index(zip.get(), zip_uint64_t(i), 0);
        if (!f)
            fail(verifyFailed());
        uLong crc = crc32(0, nullptr, 0);
        qint64 got = 0;
        zip_int64_t r;
        while ((r = zip_fread(f, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(r));
            got += r;
            if (sink)
                sink->data(buffer.constData(), r);
        }
        zip_fclose(f);
        if (r < 0 || got != e.size || quint32(crc) != e.crc)
            fail(verifyFailed());
        if (sink)
            sink->end();
        entries.append(e);
    }
    return entries;
}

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

// Why a write into the archive folder (the restore's staging) failed.
QString stagingReason(int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return QStringLiteral("spazio esaurito nel disco degli archivi");
    if (err == EACCES || err == EPERM || err == EROFS)
        return QStringLiteral("mancano i permessi di scrittura nella cartella degli archivi");
    return QStringLiteral("errore di scrittura nella cartella degli archivi");
}

// Writes the entries of a zip into a staging folder.
class Extract : public Sink
{
public:
    explicit Extract(const QString &root)
        : m_root(root)
    {
    }
    ~Extract() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void begin(const Entry &e) override
    {
        const QString path = m_root + QLatin1Char('/') + e.name;
        if (e.name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                fail(stagingReason(errno));
            return;
        }
        if (!QDir().mkpath(QFileInfo(path).path()))
            fail(stagingReason(errno));
        m_path = QFile::encodeName(path);
        m_mtime = e.mtime;
        m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (m_fd < 0)
            fail(stagingReason(errno));
    }
    void data(const char *bytes, qint64 n) override
    {
        if (m_fd >= 0 && !writeAll(m_fd, bytes, n))
            fail(stagingReason(errno));
    }
    void end() override
    {
        if (m_fd < 0)
            return;
        const int fd = m_fd;
        m_fd = -1;
        if (m_mtime > 0) {
            // The restored file keeps the modification time it had when copied.
            QFile file;
            if (file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                file.setFileTime(QDateTime::fromSecsSinceEpoch(m_mtime), QFileDevice::FileModificationTime);
        }
        const bool ok = ::fsync(fd) == 0;
        const int err = errno;
        if (::close(fd) != 0 || !ok)
            fail(stagingReason(ok ? errno : err));
    }

private:
    QString m_root;
    QByteArray m_path;
    time_t m_mtime = 0;
    int m_fd = -1;
};

// Names a restore may write: relative, inside the folder, plain.
bool isSafeName(const QString &name)
{
    QString n = name;
    if (n.endsWith(QLatin1Char('/')))
        n.chop(1);
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || n.contains(QChar(0)))
        return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &p) {
        return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.startsWith(kStagingPrefix);
    });
}

// An archive folder holds the settings file or an archive at its top.
void checkLooksLikeFolder(const QList<Entry> &entries)
{
    bool known = false;
    for (const Entry &e : entries) {
        if (!isSafeName(e.name))
            fail(QStringLiteral("la copia contiene nomi di file non ammessi"));
        if (!e.name.contains(QLatin1Char('/')) && (e.name == PasswordStore::fileName() || kindOf(e.name) >= 0))
            known = true;
    }
    if (!known)
        fail(QStringLiteral("il file non \u00e8 una copia di una cartella di Quindora"));
}

// Removes a folder and what it holds when it goes out of scope.
class Staging
{
public:
    explicit Staging(const QString &root)
    {
        QByteArray tmpl = QFile::encodeName(root + QLatin1Char('/') + kStagingPrefix + QStringLiteral("ripristino-XXXXXX"));
        if (::mkdtemp(tmpl.data()))
            m_path = QFile::decodeName(tmpl);
    }
    ~Staging()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    QString path() const { return m_path; }

private:
    QString m_path;
};

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A plain copy, for the old file kept for the undo where a hard link is not
// possible.
bool copyBytes(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    ssize_t n = 0;
    while (ok && (n = ::read(in, buffer.data(), size_t(buffer.size()))) > 0)
        ok = writeAll(out, buffer.constData(), n);
    ok = ok && n == 0;
    ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

} // namespace

namespace Backup {

QString defaultFolder()
{
    return defaultFolderOf(archiveFolder());
}

QString folder()
{
    QByteArray value;
    const QString ini = PasswordStore::defaultPath();
    try {
        if (QFileInfo::exists(ini))
            value = PasswordStore::valueOf(SafeFile::readSmall(ini, kSettingsLimit), kSection, kKey).trimmed();
    } catch (const FileError &) {
    }
    return value.isEmpty() ? defaultFolder() : clean(QString::fromUtf8(value));
}

void setFolder(const QString &chosen)
{
    const QString f = clean(chosen);
    const QString root = clean(archiveFolder());
    if (f == root || (f.startsWith(root + QLatin1Char('/')) && f != defaultFolder()))
        fail(QStringLiteral("la cartella delle copie non pu\u00f2 stare nella cartella degli archivi"));
    const QString ini = PasswordStore::defaultPath();
    try {
        const QByteArray bytes = QFileInfo::exists(ini) ? SafeFile::readSmall(ini, kSettingsLimit) : QByteArray();
        const QByteArray value = f == defaultFolder() ? QByteArray() : f.toUtf8();
        SafeFile::replaceWhole(ini, PasswordStore::withValue(bytes, kSection, kKey, value));
    } catch (const FileError &) {
        fail(QStringLiteral("impossibile salvare la scelta nel file delle impostazioni"));
    }
}

QString fileName(const QDateTime &when)
{
    return QStringLiteral("Quindora_%1.zip").arg(when.toString(QStringLiteral("yyyy-MM-dd_HHmm")));
}

QDateTime timeOfName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^Quindora_(\\d{4}-\\d{2}-\\d{2}_\\d{4})\\.zip$"));
    const QRegularExpressionMatch m = re.match(name);
    if (!m.hasMatch())
        return {};
    return QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HHmm"));
}

QList<Copy> copies(const QString &folder)
{
    QList<Copy> out;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("Quindora_*.zip")}, QDir::Files);
    for (const QFileInfo &fi : files) {
        const QDateTime when = timeOfName(fi.fileName());
        if (when.isValid() && !fi.isSymLink())
            out.append({fi.absoluteFilePath(), when, fi.size()});
    }
    std::sort(out.begin(), out.end(), [](const Copy &a, const Copy &b) { return a.when > b.when; });
    return out;
}

bool hasCopyOf(const QList<Copy> &copies, QDate day)
{
    return std::any_of(copies.begin(), copies.end(), [day](const Copy &c) { return c.when.date() == day; });
}

QList<QDateTime> toRemove(const QList<QDateTime> &all, QDate today)
{
    QList<QDateTime> sorted = all;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QSet<QDate> days;
    QSet<int> months;
    const int thisMonth = today.year() * 12 + today.month() - 1;
    QList<QDateTime> out;
    for (const QDateTime &t : sorted) {
        const QDate d = t.date();
        const int month = d.year() * 12 + d.month() - 1;
        bool keep = d > today;
        if (days.contains(d) || days.size() < 14) {
            days.insert(d);
            keep = true;
        }
        // Newest first, so the first seen of a month is its newest.
        if (thisMonth - month < 12 && !months.contains(month)) {
            months.insert(month);
            keep = true;
        }
        if (!keep)
            out.append(t);
    }
    return out;
}

int rotate(const QString &folder, QDate today)
{
    const QList<Copy> all = copies(folder);
    QList<QDateTime> times;
    for (const Copy &c : all)
        times.append(c.when);
    const QList<QDateTime> drop = toRemove(times, today);
    int removed = 0;
    for (const Copy &c : all)
        if (drop.contains(c.when) && QFile::remove(c.path))
            ++removed;
    return removed;
}

QString reminder(const QList<Copy> &copies, QDate today)
{
    if (copies.isEmpty())
        return QStringLiteral("Attenzione: nessuna copia di sicurezza disponibile");
    const QDate last = copies.first().when.date();
    if (last.daysTo(today) <= 7)
        return {};
    return QStringLiteral("Attenzione: nessuna copia di sicurezza dal %1").arg(last.toString(QStringLiteral("dd/MM/yyyy")));
}

QString failureLine(const QString &reason, const QList<Copy> &copies, QDate today)
{
    const QString late = reminder(copies, today);
    if (late.isEmpty())
        return QStringLiteral("Copia di sicurezza non riuscita: %1. Verr\u00e0 ritentata al prossimo avvio.").arg(reason);
    return QStringLiteral("%1 (%2).").arg(late, reason);
}

int recordSizeOf(const QString &fileName)
{
    const int kind = kindOf(fileName);
    return kind < 0 ? 0 : kKinds[kind].recordSize;
}

QString create(const QString &source, const QString &folder, const QDateTime &when, const Progress &progress)
{
    const QString root = clean(source);
    const QString dst = clean(folder);
    if (dst == defaultFolderOf(root))
        QDir().mkpath(dst);
    if (!QFileInfo(dst).isDir())
        fail(QStringLiteral("la cartella delle copie non \u00e8 raggiungibile"));
    const QList<Item> items = folderItems(root, dst);
    if (std::none_of(items.begin(), items.end(), [](const Item &i) { return !i.dir; }))
        fail(QStringLiteral("la cartella degli archivi \u00e8 vuota"));

    Run run;
    run.progress = &progress;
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
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        fail(!run.reason.isEmpty() ? run.reason : writeReason(target.writeErrno()));
    }

    // What was read from the folder, in the zip's order.
    auto src = sources.begin();
    for (const Item &i : items) {
        if (i.dir)
            expected.append({i.rel + QLatin1Char('/'), 0, 0, 0});
        else
            expected.append((src++)->entry());
    }
    if (readBack(out->pendingPath()) != expected)
        fail(verifyFailed());
    errno = 0;
    try {
        out->commit();
    } catch (const FileError &) {
        fail(writeReason(errno));
    }
    return dst + QLatin1Char('/') + fileName(when);
}

void verify(const QString &zip)
{
    readBack(zip);
}

QList<Count> contents(const QString &zip)
{
    ZipReader z(zip);
    if (!z.get())
        fail(QStringLiteral("impossibile leggere la copia"));
    QMap<QPair<int, QString>, qint64> counts;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            fail(QStringLiteral("impossibile leggere la copia"));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        QString label;
        if (!name.contains(QLatin1Char('/'))) {
            const int kind = kindOf(name, &label);
            if (kind >= 0)
                counts[{kind, label}] += qint64(st.size) / kKinds[kind].recordSize;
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

QString contentsLine(const QList<Count> &counts)
{
    QStringList parts;
    for (const Count &c : counts)
        parts << QStringLiteral("%1 %2").arg(c.what).arg(c.count);
    return parts.join(QStringLiteral(", "));
}

QString restore(const QString &zip, const QString &targetFolder, const QString &folder, const QDateTime &now)
{
    const QString root = clean(targetFolder);
    const QString damaged = QStringLiteral("la copia scelta \u00e8 danneggiata (la verifica non \u00e8 riuscita)");
    QList<Entry> entries;
    {
        ZipReader z(zip, ZIP_RDONLY | ZIP_CHECKCONS);
        if (!z.get())
            fail(damaged);
        const zip_int64_t n = zip_get_num_entries(z.get(), 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                fail(damaged);
            entries.append({QString::fromUtf8(st.name)});
        }
    }
    checkLooksLikeFolder(entries);

    // Everything goes into a folder beside the archives first, every entry
    // checked on the way.
    Staging staging(root);
    if (staging.path().isEmpty())
        fail(stagingReason(errno));
    {
        Extract extract(staging.path());
        try {
            readBack(zip, &extract);
        } catch (const BackupError &e) {
            fail(e.reason() == verifyFailed() ? damaged : QStringLiteral("impossibile preparare il ripristino: %1").arg(e.reason()));
        }
    }

    // The choice of the copies' folder belongs to this machine, not to the copy.
    const QString settings = PasswordStore::fileName();
    const QString stagedSettings = staging.path() + QLatin1Char('/') + settings;
    try {
        if (QFileInfo::exists(stagedSettings)) {
            const QByteArray staged = SafeFile::readSmall(stagedSettings, kSettingsLimit);
            const QString currentPath = root + QLatin1Char('/') + settings;
            const QByteArray current = QFileInfo::exists(currentPath) ? SafeFile::readSmall(currentPath, kSettingsLimit) : QByteArray();
            const QByteArray mine = PasswordStore::valueOf(current, kSection, kKey);
            if (mine != PasswordStore::valueOf(staged, kSection, kKey))
                SafeFile::replaceWhole(stagedSettings, PasswordStore::withValue(staged, kSection, kKey, mine));
        }
    } catch (const FileError &) {
        fail(QStringLiteral("impossibile preparare il file delle impostazioni"));
    }

    QString fresh;
    try {
        fresh = create(root, folder, now);
    } catch (const BackupError &e) {
        fail(QStringLiteral("impossibile fare prima la copia dello stato attuale: %1").arg(e.reason()));
    }

    // The files to swap: those of the copy, and those the copy does not hold.
    QStringList put, dirs;
    QSet<QString> inCopy;
    for (const Entry &e : entries) {
        if (e.name.endsWith(QLatin1Char('/'))) {
            dirs << e.name.chopped(1);
        } else {
            put << e.name;
            inCopy.insert(e.name);
        }
    }
    QStringList take;
    for (const Item &i : folderItems(root, folder))
        if (!i.dir && !inCopy.contains(i.rel))
            take << i.rel;
    const QStringList all = put + take;
    for (const QString &rel : all) {
        try {
            SafeFile::checkTarget(root + QLatin1Char('/') + rel);
        } catch (const FileError &) {
            fail(QStringLiteral("il file \u00ab%1\u00bb \u00e8 protetto o non \u00e8 un file normale").arg(native(rel)));
        }
    }
    for (const QString &d : dirs) {
        const QFileInfo fi(root + QLatin1Char('/') + d);
        if (fi.exists() && (fi.isSymLink() || !fi.isDir()))
            fail(QStringLiteral("\u00ab%1\u00bb non \u00e8 una cartella").arg(native(d)));
    }

    // Every archive locked: an append waits, and then finds the restored file.
    struct Locked {
        explicit Locked(int f)
            : fd(f)
        {
        }
        ~Locked()
        {
            lock.reset();
            ::close(fd);
        }
        int fd;
        std::unique_ptr<RecordLock> lock;
    };
    std::list<Locked> locks;
    for (const QString &rel : all) {
        if (rel.contains(QLatin1Char('/')) || recordSizeOf(rel) == 0)
            continue;
        const int fd = ::open(QFile::encodeName(root + QLatin1Char('/') + rel).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;   // not there now: nothing to hold
        Locked &l = locks.emplace_back(fd);
        try {
            l.lock = std::make_unique<RecordLock>(fd);
        } catch (const ArchiveError &) {
            fail(QStringLiteral("impossibile bloccare l'archivio \u00ab%1\u00bb").arg(rel));
        }
    }

    // The swap, each step undone on a failure.
    const QString old = staging.path() + QLatin1Char('/') + kStagingPrefix + QStringLiteral("vecchi");
    struct Step {
        QString rel;
        bool hadOld;
    };
    QList<Step> done;
    QStringList madeDirs;
    auto makeParents = [&](const QString &path) {
        QStringList missing;
        for (QString p = QFileInfo(path).path(); p.startsWith(root + QLatin1Char('/')) && !QFileInfo::exists(p);
             p = QFileInfo(p).path())
            missing.prepend(p);
        for (const QString &p : missing) {
            if (::mkdir(QFile::encodeName(p).constData(), 0755) != 0)
                return false;
            madeDirs << p;
        }
        return true;
    };
    int err = 0;
    for (const QString &rel : all) {
        const QByteArray target = QFile::encodeName(root + QLatin1Char('/') + rel);
        const QByteArray kept = QFile::encodeName(old + QLatin1Char('/') + rel);
        struct stat st;
        const bool exists = ::lstat(target.constData(), &st) == 0;
        bool ok = true;
        if (exists)
            ok = QDir().mkpath(QFileInfo(QFile::decodeName(kept)).path())
                 && (::link(target.constData(), kept.constData()) == 0 || copyBytes(target, kept));
        if (ok && inCopy.contains(rel))
            ok = makeParents(QFile::decodeName(target))
                 && ::rename(QFile::encodeName(staging.path() + QLatin1Char('/') + rel).constData(), target.constData()) == 0;
        else if (ok)
            ok = ::unlink(target.constData()) == 0;
        if (!ok) {
            err = errno;
            if (exists)
                ::unlink(kept.constData());
            break;
        }
        done.append({rel, exists});
    }
    for (const QString &d : dirs) {
        if (err)
            break;
        if (!makeParents(root + QLatin1Char('/') + d + QStringLiteral("/x")))
            err = errno ? errno : EIO;
    }
    if (err) {
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            const QByteArray target = QFile::encodeName(root + QLatin1Char('/') + it->rel);
            if (it->hadOld)
                ::rename(QFile::encodeName(old + QLatin1Char('/') + it->rel).constData(), target.constData());
            else
                ::unlink(target.constData());
        }
        for (auto it = madeDirs.crbegin(); it != madeDirs.crend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
        fail(stagingReason(err));
    }
    QSet<QString> touched{root};
    for (const QString &rel : all)
        touched.insert(QFileInfo(root + QLatin1Char('/') + rel).path());
    for (const QString &f : touched)
        syncFolder(f);
    return fresh;
}

} // namespace Backup
