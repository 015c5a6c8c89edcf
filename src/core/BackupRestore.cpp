/*
 * Puts an archive folder back from a zip copy and settles a restore that was cut short. restore()
 * takes the folder's exclusive lock and calls restoreLocked(). That function checks every name and
 * size, extracts the wanted entries into a staging folder through the Extract sink, makes a fresh
 * copy of the current state, writes a journal and moves each file in, keeping the old file under
 * the staging folder so a failure can put it back. The journal has a preparation phase, then a
 * swap phase. At the next start, recover() reads it and reports nothing changed, finishes the swap
 * with finishSwap(), or restores the fresh copy. removeLeftovers() clears staging folders,
 * half-written journals and unfinished zips.
 */
#include "core/Backup.h"

#include "core/ArchiveFile.h"
#include "core/BackupParts.h"
#include "core/FolderLock.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <list>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The restore: a copy checked, staged beside the archives, swapped in under
// the folder's lock with a journal that the next start reads if the swap
// was cut short.

using namespace BackupParts;

namespace {

// Buffer size for copyBytes, and the slack added to the free-space check.
constexpr qint64 kChunk = 1 << 20;
// Limit passed to readSmall when the journal is read back.
constexpr qint64 kJournalLimit = 64 * 1024 * 1024;

// Set by setSwapHook and called after each file is swapped. It is process-wide and empty unless a
// hook was set.
std::function<void(int)> g_swapHook;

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
    // A folder entry is only created. A file is opened with O_CREAT|O_EXCL|O_NOFOLLOW, so an entry
    // never overwrites or follows anything already staged: a second entry with the same name fails
    // with EEXIST.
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
    // m_fd is -1 after a folder entry, so no bytes are written for it.
    void data(const char *bytes, qint64 n) override
    {
        if (m_fd >= 0 && !writeAll(m_fd, bytes, n))
            fail(stagingReason(errno));
    }
    // The descriptor is taken out of m_fd first, so a throw below cannot make the destructor close
    // it a second time. fsync's errno is saved because close may change it; the reason reported is
    // fsync's when fsync failed, otherwise close's.
    void end() override
    {
        if (m_fd < 0)
            return;
        const int fd = m_fd;
        m_fd = -1;
        if (m_mtime > 0) {
            // The restored file keeps the modification time it had when copied.
            QFile file;
            // DontCloseHandle leaves the descriptor open for the fsync and close that follow.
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

// A plain copy, for the old file kept for the undo where a hard link is not
// possible.
bool copyBytes(const QByteArray &from, const QByteArray &to)
{
    // Returns true only when the whole input was read to end of file, written out, and the output
    // closed without error. The output is created exclusively, so an existing file at `to` makes
    // the copy fail.
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    ssize_t n = 0;
    while (ok && (n = ::read(in, buffer.data(), size_t(buffer.size()))) > 0)
        ok = writeAll(out, buffer.constData(), n);
    // A final read of 0 means end of file; a negative one is a read error.
    ok = ok && n == 0;
    ::close(in);
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

// Names a restore may write: relative, inside the folder, plain.
bool isSafeName(const QString &name)
{
    // A folder's trailing '/' is dropped first. Rejected are empty and absolute names,
    // backslashes, control characters, and any empty, ".", ".." or staging-prefixed component.
    // "a//b" fails on its empty part and "../x" on "..".
    QString n = name;
    if (n.endsWith(QLatin1Char('/')))
        n.chop(1);
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char('\\')))
        return false;
    if (std::any_of(n.begin(), n.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &p) {
        return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.startsWith(kStagingPrefix);
    });
}

// Files the program ships or writes again whenever asked (the guide, the
// chime, the exports): copies of earlier versions held them; a restore
// passes them over.
bool isProgramFile(const QString &name)
{
    // Only top-level names qualify. Besides the two named files, any .xls or .ics name counts,
    // case-insensitively, so "Report.XLS" is passed over.
    if (name.contains(QLatin1Char('/')))
        return false;
    if (name == QLatin1String("Guida.pdf") || name == QLatin1String("Avviso.mp3"))
        return true;
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("xls") || suffix == QLatin1String("ics");
}

// Removes a folder and what it holds when it goes out of scope.
class Staging
{
public:
    // mkdtemp replaces the template's XXXXXX with a unique suffix and creates the folder. On
    // failure m_path stays empty and the caller reports errno.
    explicit Staging(const QString &root)
    {
        QByteArray tmpl = QFile::encodeName(stagingTemplate(root));
        if (::mkdtemp(tmpl.data()))
            m_path = QFile::decodeName(tmpl);
    }
    // The kept old files live under this folder too, so removing it also discards the undo copies
    // once the restore has returned or failed.
    ~Staging()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    QString path() const { return m_path; }

private:
    QString m_path;
};

// What the journal says: the copy, the fresh copy of the state it replaces,
// where the copy was staged, and, once the swap starts, its files.
struct Journal {
    QString phase;   // "preparazione", then "scambio"
    QString copy;
    QString fresh;
    QString staging;
    QList<QPair<QString, qint64>> put;   // file and size
    // Data files at the target that the copy lacks; the swap deletes them.
    QStringList take;
    // Folders of the copy, created even when they are empty.
    QStringList dirs;
};

const QString kPreparing = QStringLiteral("preparazione");
const QString kSwapping = QStringLiteral("scambio");

// The journal is rewritten whole for each phase. It holds a header, then tab-separated lines, then
// "fine" last, which readJournal requires before it trusts the file. A write failure becomes a
// BackupError carrying errno's reason.
void writeJournal(const QString &root, const Journal &j)
{
    QString text = QStringLiteral("Quindora ripristino 1\n");
    text += QStringLiteral("fase\t%1\ncopia\t%2\nfresca\t%3\nappoggio\t%4\n").arg(j.phase, j.copy, j.fresh, j.staging);
    // Size comes before the name. Names here passed isSafeName, which rejects tabs and newlines,
    // so readJournal's split on tabs gives exactly three fields.
    for (const auto &[rel, size] : j.put)
        text += QStringLiteral("metti\t%1\t%2\n").arg(size).arg(rel);
    for (const QString &rel : j.take)
        text += QStringLiteral("togli\t%1\n").arg(rel);
    for (const QString &rel : j.dirs)
        text += QStringLiteral("cartella\t%1\n").arg(rel);
    text += QStringLiteral("fine\n");
    try {
        SafeFile::replaceWhole(journalPath(root), text.toUtf8());
    } catch (const FileError &) {
        fail(stagingReason(errno));
    }
}

// Returns false for an unreadable file, a wrong header, a missing "fine" line, or a staging path
// outside this root's "ripristino-" folders. Unknown keys are ignored, a repeated key keeps its
// last value, and "metti" lines without exactly three fields are dropped.
bool readJournal(const QString &root, Journal &j)
{
    QByteArray bytes;
    try {
        bytes = SafeFile::readSmall(journalPath(root), kJournalLimit);
    } catch (const FileError &) {
        return false;
    }
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (lines.value(0) != QLatin1String("Quindora ripristino 1") || !lines.contains(QStringLiteral("fine")))
        return false;
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        const QString &key = f.value(0);
        if (key == QLatin1String("fase"))
            j.phase = f.value(1);
        else if (key == QLatin1String("copia"))
            j.copy = f.value(1);
        else if (key == QLatin1String("fresca"))
            j.fresh = f.value(1);
        else if (key == QLatin1String("appoggio"))
            j.staging = f.value(1);
        else if (key == QLatin1String("metti") && f.size() == 3)
            j.put.append({f.value(2), f.value(1).toLongLong()});
        else if (key == QLatin1String("togli"))
            j.take << f.value(1);
        else if (key == QLatin1String("cartella"))
            j.dirs << f.value(1);
    }
    // Only a staging folder of this archive folder is ever touched.
    const QString prefix = clean(root) + QLatin1Char('/') + kStagingPrefix + QStringLiteral("ripristino-");
    // The prefix is checked on the cleaned path and "/../" on the raw one. recover() later hands
    // this path to removeRecursively.
    return !j.staging.isEmpty() && clean(j.staging).startsWith(prefix) && !j.staging.contains(QStringLiteral("/../"));
}

// Syncs the root so the removal is on disk before anything that follows. A journal that is already
// gone is not an error.
void removeJournal(const QString &root)
{
    ::unlink(QFile::encodeName(journalPath(root)).constData());
    syncFolder(clean(root));
}

// Walks up from the parent of `path` while it is under `root` and missing, then creates those
// folders top-down with mode 0755. With root /a and path /a/x/y/f, it makes /a/x, then /a/x/y.
// Each folder is appended to `made`, including ones that EEXIST reports, so a failed swap can
// rmdir them later.
bool makeParents(const QString &root, const QString &path, QStringList *made = nullptr)
{
    QStringList missing;
    for (QString p = QFileInfo(path).path(); p.startsWith(root + QLatin1Char('/')) && !QFileInfo::exists(p); p = QFileInfo(p).path())
        missing.prepend(p);
    for (const QString &p : missing) {
        if (::mkdir(QFile::encodeName(p).constData(), 0755) != 0 && errno != EEXIST)
            return false;
        if (made)
            made->append(p);
    }
    return true;
}

// Restore staging folders and unfinished zips left by a process that was
// stopped, when no other copy of the program is copying or restoring.
void removeLeftovers(const QString &root, const QString &folder, bool locked)
{
    // Without `locked`, it only tries the folder lock and does nothing while another process holds
    // it. recover() passes true when it already holds the lock.
    std::optional<FolderLock> lock;
    if (!locked) {
        lock.emplace(FolderLock::tryExclusive(root));
        if (!lock->held())
            return;
    }
    const QDir top(root);
    for (const QString &name : top.entryList({kStagingPrefix + QStringLiteral("ripristino-*")}, QDir::Dirs | QDir::Hidden))
        QDir(top.filePath(name)).removeRecursively();
    // A journal stopped while it was being written.
    const QString journal = QFileInfo(journalPath(root)).fileName();
    for (const QString &name : top.entryList({journal + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden))
        QFile::remove(top.filePath(name));
    const QDir copies(folder);
    for (const QFileInfo &fi : copies.entryInfoList({QStringLiteral("Quindora_*.zip.??????")}, QDir::Files | QDir::Hidden))
        if (!fi.isSymLink())
            QFile::remove(fi.filePath());
}

using Progress = Backup::Progress;

// Part of a progress: `from` to `to` permille of the whole.
Progress part(const Progress &whole, int from, int to)
{
    // Maps a sub-step onto `from`..`to` permille of the whole. part(p, 0, 450) at 50 of 200 bytes
    // reports 450*50/200 = 112 of 1000, and a zero total reports `to`. Its return value is
    // whole's, so a cancel still stops the sub-step.
    if (!whole)
        return {};
    return [whole, from, to](qint64 done, qint64 total) {
        const qint64 at = total > 0 ? from + (to - from) * done / total : to;
        return whole(at, 1000);
    };
}

// The restore itself, under the folder's exclusive lock. `makeFresh`: a
// copy of the state replaced first (not when a start puts that very copy
// back). Returns the fresh copy's path.
QString restoreLocked(const QString &zip, const QString &root, const QString &folder, const QDateTime &now, bool makeFresh,
                      const Progress &progress)
{
    // The same message serves a failed directory read and a failed verification during extraction.
    const QString damaged = QStringLiteral("la copia scelta \u00e8 danneggiata (la verifica non \u00e8 riuscita)");
    const QList<Entry> entries = directory(zip, damaged);

    // Everything is checked before anything is written.
    bool known = false;
    // Every name is vetted before anything is written. At least one top-level settings file or
    // archive kind must be present for the zip to count as a copy.
    for (const Entry &e : entries) {
        if (!isSafeName(e.name))
            fail(QStringLiteral("la copia contiene nomi di file non ammessi"));
        if (!e.name.contains(QLatin1Char('/')) && (e.name == PasswordStore::fileName() || kindOf(e.name) >= 0))
            known = true;
    }
    if (!known)
        fail(QStringLiteral("il file non \u00e8 una copia di una cartella di Quindora"));
    QList<Entry> data;
    qint64 need = 0;
    // Each archive must hold whole records: 250 bytes of 100-byte records is refused. Program
    // files are skipped and any other name refuses the restore. need sums the sizes to be
    // extracted.
    for (const Entry &e : entries) {
        if (Backup::isDataName(e.name)) {
            const int size = Backup::recordSizeOf(e.name);
            if (size > 0 && e.size % size != 0)
                fail(QStringLiteral("l'archivio \u00ab%1\u00bb della copia termina con una scheda incompleta").arg(e.name));
            data.append(e);
            need += e.size;
        } else if (!isProgramFile(e.name)) {
            fail(QStringLiteral("la copia contiene \u00ab%1\u00bb, che non \u00e8 un archivio di Quindora").arg(native(e.name)));
        }
    }
    const QStorageInfo disk(root);
    // Requires room for the data plus one chunk of slack: 10,000,000 bytes needed against
    // 10,500,000 free fails, since 11,048,576 exceeds it. An invalid volume or an unknown amount
    // of free space skips the check.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && need + kChunk > disk.bytesAvailable()) {
        const QLocale it(QLocale::Italian);
        fail(QStringLiteral("spazio insufficiente nel disco degli archivi: servono %1 MB, ne restano liberi %2 MB")
                 .arg(it.toString(double(need) / 1e6, 'f', 1), it.toString(double(disk.bytesAvailable()) / 1e6, 'f', 1)));
    }

    // The staging folder is created under `root`, so the later renames stay on one filesystem, as
    // rename requires.
    Staging staging(root);
    if (staging.path().isEmpty())
        fail(stagingReason(errno));
    Journal journal;
    journal.phase = kPreparing;
    journal.copy = clean(zip);
    journal.staging = staging.path();
    // Written before extraction, so a start after a kill here sees the preparation phase and knows
    // the archives were not touched.
    writeJournal(root, journal);
    // Whatever fails from here takes the journal away with the staging.
    struct Drop {
        QString root;
        bool keep = false;
        ~Drop()
        {
            if (!keep)
                removeJournal(root);
        }
    } drop{root};

    QList<QString> wanted;
    for (const Entry &e : data)
        wanted.append(e.name);
    {
        Extract extract(staging.path());
        try {
            // Extraction takes 0–450 permille when a fresh copy follows, and 0–900 when there is
            // none.
            readBack(zip, &extract, wanted, part(progress, 0, makeFresh ? 450 : 900));
        } catch (const BackupError &e) {
            // A verification failure reports the copy as damaged; any other failure, such as a
            // full disk while staging, is passed on with its reason.
            fail(e.reason() == verifyFailed() ? damaged : QStringLiteral("impossibile preparare il ripristino: %1").arg(e.reason()));
        }
    }

    // The choice of the copies' folder belongs to this machine, not to the copy.
    const QString settings = PasswordStore::fileName();
    const QString stagedSettings = staging.path() + QLatin1Char('/') + settings;
    try {
        if (QFileInfo::exists(stagedSettings)) {
            const QByteArray staged = readSettings(stagedSettings);
            const QByteArray mine = folderChoice(readSettings(root + QLatin1Char('/') + settings));
            // The staged settings file is rewritten only when its folder choice differs from this
            // machine's.
            if (mine != folderChoice(staged))
                SafeFile::replaceWhole(stagedSettings, withFolderChoice(staged, mine));
        }
    } catch (const FileError &) {
        fail(QStringLiteral("impossibile preparare il file delle impostazioni"));
    }

    // Without makeFresh, the zip being restored is itself the state to fall back to, and it is
    // recorded as the fresh copy.
    QString fresh = clean(zip);
    if (makeFresh) {
        try {
            fresh = Backup::create(root, folder, now, part(progress, 450, 900));
        } catch (const BackupError &e) {
            fail(QStringLiteral("impossibile fare prima la copia dello stato attuale: %1").arg(e.reason()));
        }
    }

    // The files to swap: those of the copy, and the data files it does not hold.
    QStringList put, dirs;
    QSet<QString> inCopy;
    for (const Entry &e : data) {
        if (e.name.endsWith(QLatin1Char('/'))) {
            dirs << e.name.chopped(1);
        } else {
            put << e.name;
            inCopy.insert(e.name);
            journal.put.append({e.name, e.size});
        }
    }
    // Only files are taken away; folders the copy lacks stay in place.
    QStringList take;
    for (const Item &i : dataItems(root))
        if (!i.dir && !inCopy.contains(i.rel))
            take << i.rel;
    const QStringList all = put + take;
    // Every target is checked before any swap, so a refused file stops the restore with nothing
    // changed.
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

    // Every archive locked too: a writer of an earlier version waits.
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
    // std::list builds each element in place and never moves it, so no Locked is copied and closes
    // its descriptor twice.
    std::list<Locked> locks;
    for (const QString &rel : all) {
        // Only top-level archives with a record size get a lock; the settings file and the photo
        // and attachment files do not.
        if (rel.contains(QLatin1Char('/')) || Backup::recordSizeOf(rel) == 0)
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

    // The swap-phase journal is written before the first rename. It lists put, take, dirs and the
    // fresh copy, which finishSwap() and the undo rely on.
    journal.phase = kSwapping;
    journal.fresh = fresh;
    journal.take = take;
    journal.dirs = dirs;
    writeJournal(root, journal);

    // The swap, each step undone on a failure.
    const QString old = staging.path() + QLatin1Char('/') + kStagingPrefix + QStringLiteral("vecchi");
    struct Step {
        QString rel;
        bool hadOld;
    };
    QList<Step> done;
    QStringList madeDirs;
    int err = 0;
    // For each file, the current one is kept under `old`, then the staged file is renamed over it
    // or, for a taken file, the current one is unlinked. On the first failure that file's kept
    // copy is dropped and the loop stops. done records each change and whether an old file was
    // kept.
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
            ok = makeParents(root, QFile::decodeName(target), &madeDirs)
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
        if (g_swapHook)
            g_swapHook(int(done.size()));
    }
    for (const QString &d : dirs) {
        if (err)
            break;
        // The dummy child "x" makes makeParents create the folder itself. errno may be 0 here, so
        // EIO stands in.
        if (!makeParents(root, root + QLatin1Char('/') + d + QStringLiteral("/x"), &madeDirs))
            err = errno ? errno : EIO;
    }
    // Undo runs in reverse: a kept file is renamed back, and a file that did not exist before is
    // unlinked. Created folders are then removed deepest first; rmdir leaves any that are not
    // empty.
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
    // The root and the parent folder of every swapped file are synced, so the renames and unlinks
    // are durable before returning.
    QSet<QString> touched{root};
    for (const QString &rel : all)
        touched.insert(QFileInfo(root + QLatin1Char('/') + rel).path());
    for (const QString &f : touched)
        syncFolder(f);
    if (progress)
        progress(1000, 1000);
    return fresh;
}

FolderLock lockForRestore(const QString &root)
{
    // The lock wait blocks; a lock error becomes a BackupError.
    try {
        return FolderLock(root, FolderLock::Exclusive);
    } catch (const ArchiveError &) {
        fail(QStringLiteral("impossibile bloccare la cartella degli archivi"));
    }
}

// Finishes a swap the journal describes, when every file it needs is still
// staged or already in place; false, with nothing changed, otherwise.
bool finishSwap(const QString &root, const Journal &j)
{
    // The first pass changes nothing. Each put entry must be a safe data name, and either staged
    // with its journaled size, or absent from staging with that size already at the target. A
    // 4000-byte entry staged at 4000 bytes passes, one at 3999 fails, and one missing from staging
    // but 4000 bytes at the target counts as already swapped.
    auto sizeOf = [](const QString &path) {
        const QFileInfo fi(path);
        return fi.isFile() && !fi.isSymLink() ? fi.size() : qint64(-1);
    };
    for (const auto &[rel, size] : j.put) {
        if (!isSafeName(rel) || !Backup::isDataName(rel))
            return false;
        const qint64 staged = sizeOf(j.staging + QLatin1Char('/') + rel);
        if (staged != size && !(staged < 0 && sizeOf(root + QLatin1Char('/') + rel) == size))
            return false;
    }
    for (const QString &rel : j.take)
        if (!isSafeName(rel) || !Backup::isDataName(rel))
            return false;
    for (const QString &rel : j.dirs)
        if (!isSafeName(rel) || !Backup::isDataName(rel + QLatin1Char('/')))
            return false;
    // The second pass renames what is still staged, deletes the taken files and creates the listed
    // folders.
    for (const auto &[rel, size] : j.put) {
        const QString staged = j.staging + QLatin1Char('/') + rel;
        const QString target = root + QLatin1Char('/') + rel;
        if (!QFileInfo::exists(staged))
            continue;
        if (!makeParents(root, target) || ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
            return false;
    }
    // Unlink results are ignored: a taken file may already be gone from the interrupted run.
    for (const QString &rel : j.take)
        ::unlink(QFile::encodeName(root + QLatin1Char('/') + rel).constData());
    for (const QString &d : j.dirs)
        makeParents(root, root + QLatin1Char('/') + d + QStringLiteral("/x"));
    syncFolder(root);
    return true;
}

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

namespace Backup {

void setSwapHook(std::function<void(int)> hook)
{
    g_swapHook = std::move(hook);
}

// Only the journal's presence counts here, not whether it is readable.
bool restoreInterrupted(const QString &root)
{
    return QFileInfo::exists(journalPath(root));
}

QString restore(const QString &zip, const QString &targetFolder, const QString &folder, const QDateTime &now,
                const Progress &progress)
{
    // Cleaned once, so the lock, journal and staging paths all derive from the same form.
    const QString root = clean(targetFolder);
    // Saves elsewhere wait from here to the end, then land in the restored files.
    const FolderLock lock = lockForRestore(root);
    return restoreLocked(zip, root, folder, now, true, progress);
}

Recovery recover(const QString &targetFolder, const QString &folder)
{
    const QString root = clean(targetFolder);
    Recovery r;
    // Without a journal, only leftovers are cleared, and only if no other process holds the lock.
    if (!restoreInterrupted(root)) {
        removeLeftovers(root, folder, false);
        return r;
    }
    // tryExclusive does not block: when the lock is taken, this returns Nothing at once.
    FolderLock lock = FolderLock::tryExclusive(root);
    if (!lock.held())
        return r;   // a restore is running elsewhere: it ends by itself
    Journal j;
    // An unreadable journal is left in place, so restoreInterrupted() stays true and copies stay
    // refused.
    if (!readJournal(root, j)) {
        r.outcome = Recovery::Failed;
        r.message = QStringLiteral("Un ripristino delle copie di sicurezza si \u00e8 interrotto e il suo registro \u00e8 illeggibile. "
                                   "Controllare gli archivi e, se serve, ripristinare l'ultima copia dalla finestra "
                                   "\u00abCopie di sicurezza\u00bb.");
        return r;
    }
    // In the preparation phase no archive was touched; the staging folder and journal are cleared
    // below.
    if (j.phase == kPreparing) {
        r.outcome = Recovery::Untouched;
        r.message = QStringLiteral("Il ripristino della copia \u00ab%1\u00bb si \u00e8 interrotto prima di cambiare gli archivi: "
                                   "sono rimasti come erano.")
                        .arg(nameOf(j.copy));
    } else if (finishSwap(root, j)) {
        r.outcome = Recovery::Finished;
        r.message = QStringLiteral("Il ripristino della copia \u00ab%1\u00bb, interrotto prima della fine, \u00e8 stato completato: "
                                   "gli archivi sono come in quella copia.")
                        .arg(nameOf(j.copy));
    } else {
        // The staged files are gone: the state before goes back from the fresh copy.
        try {
            // makeFresh is false: the half-swapped state is not copied first, and `now` is not
            // used.
            restoreLocked(j.fresh, root, folder, QDateTime(), false, {});
            r.outcome = Recovery::Undone;
            r.message = QStringLiteral("Il ripristino della copia \u00ab%1\u00bb, interrotto prima della fine, non si poteva "
                                       "completare ed \u00e8 stato annullato: gli archivi sono tornati come erano prima "
                                       "(copia \u00ab%2\u00bb).")
                            .arg(nameOf(j.copy), nameOf(j.fresh));
        } catch (const BackupError &e) {
            // restoreLocked's Drop removed the journal on its way out, so the original is written
            // back to keep the restore marked unresolved.
            writeJournal(root, j);   // still unresolved: no copy until it is
            r.outcome = Recovery::Failed;
            r.message = QStringLiteral("Il ripristino della copia \u00ab%1\u00bb si \u00e8 interrotto e non \u00e8 stato possibile "
                                       "n\u00e9 completarlo n\u00e9 annullarlo (%2). Lo stato precedente \u00e8 nella copia "
                                       "\u00ab%3\u00bb: ripristinarla dalla finestra \u00abCopie di sicurezza\u00bb.")
                            .arg(nameOf(j.copy), e.reason(), nameOf(j.fresh));
            return r;
        }
    }
    // Reached for Untouched, Finished and Undone. The staging path came from a journal that
    // readJournal checked to lie under this root.
    QDir(j.staging).removeRecursively();
    removeJournal(root);
    removeLeftovers(root, folder, true);
    return r;
}

} // namespace Backup
