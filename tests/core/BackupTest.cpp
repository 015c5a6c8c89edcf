/*
 * Tests the backup module against real temporary folders: it builds an archive folder of
 * fixed-size record files, settings, photos, attachments and foreign entries, zips it with
 * Backup::create, reads the zip back through libzip and the external unzip tool, and restores it
 * with Backup::restore. The helpers snapshot a folder as a map from relative path to bytes, so a
 * whole tree compares in one expectation. Several cases fork a child that holds a RecordLock,
 * appends, or is killed part way through a restore. Pipes and hooks fix the order in which parent
 * and child act. Each case gets its own temporary folders, and SetUp points the program's own
 * folder at a fresh one through the environment.
 */
#include "core/ArchiveFile.h"
#include "core/Backup.h"
#include "core/FolderLock.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"
#include "core/TripRecord.h"
#include "drivers/DriverRecord.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleRecord.h"
#include "gate/GateRecord.h"
#include "kmschedule/KmRecord.h"
#include "maintenance/AppointmentRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bytes that do not compress, as in a photo.
QByteArray noise(int n, quint32 seed)
{
    // Three spare bytes make (n + 3) / 4 whole words cover every byte that is kept: n = 5001 gives
    // a 5004-byte buffer, 1251 words filled, cut to 5001. The fixed seed makes the bytes the same
    // on every run.
    QByteArray b(n + 3, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
    b.truncate(n);
    return b;
}

void writeTo(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so a relative path such as Autoparco/Scheda_Veicolo_1.jpg can
    // be written into a root that does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A fatal assertion here returns only from this helper, not from the calling test, but it
    // still marks the test as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void put(const QString &root, const QString &rel, const QByteArray &bytes)
{
    writeTo(root + QLatin1Char('/') + rel, bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // A file that is missing or cannot be opened reads as "<missing>" rather than as empty bytes,
    // so it never compares equal to an empty archive such as the trip register with no records.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every folder and regular file below `root` with its bytes (folders as
// "<folder>"), hidden ones included, the copies' folder left out.
QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> out;
    // Hidden and System are needed to see dot-named staging folders and entries that are not
    // regular files, such as the pipe; without them a restore's leftovers would go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(fi.filePath());
        // The test skips every path under the copies' default folder and the folder lock's file,
        // because the program itself creates these while it works.
        if (rel.startsWith(QLatin1String("Copie di sicurezza")) || rel == FolderLock::fileName())
            continue;
        // isSymLink is checked first because QFileInfo's isDir and isFile follow links, so a link
        // to a file would otherwise be read through. The pipe falls to "<other>".
        if (fi.isSymLink())
            out[rel] = "<link>";
        else if (fi.isDir())
            out[rel] = "<folder>";
        else if (fi.isFile())
            out[rel] = read(fi.filePath());
        else
            out[rel] = "<other>";
    }
    return out;
}

// Each record is size bytes: byte 0 is 5, bytes 1 to 5 repeat fill + i, and the rest are zero. So
// records(2, 122, 'C') is 244 bytes whose records carry CCCCC and DDDDD, and each record differs
// from its neighbours.
QByteArray records(int count, int size, char fill)
{
    QByteArray b;
    for (int i = 0; i < count; ++i) {
        QByteArray r(size, '\0');
        r[0] = char(5);
        r.replace(1, 5, QByteArray(5, char(fill + i)));
        b += r;
    }
    return b;
}

// The accented letters and punctuation in these names exercise UTF-8 entry names in the zip and
// non-ASCII paths on restore.
const QString kAttachment = QStringLiteral("Documenti_Allegati/Libretto \u00e8 perch\u00e9.pdf");
const QString kInvoice = QStringLiteral("Documenti_Allegati/Fattura n\u00b01 \u2013 citt\u00e0.txt");

// An archive folder with every kind of file the program keeps, plus what a
// copy must leave out: the program's own files, others', a link, a pipe.
void makeFolder(const QString &root)
{
    // Each archive is a whole number of records of its own size (3 × 3410, 2 × 122, and so on), so
    // the contents line can count records. The trip register is left empty to test a count of
    // zero.
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(3, 3410, 'A'));
    put(root, QStringLiteral("Costi_Veicolo_1.pro"), records(2, 122, 'C'));
    put(root, QStringLiteral("Conducenti.pro"), records(1, 3206, 'D'));
    put(root, QStringLiteral("Registro_Viaggi.pro"), QByteArray());
    put(root, QStringLiteral("2026.vis"), records(2, 1366, 'V'));
    put(root, QStringLiteral("2025.sca"), records(1, 1328, 'S'));
    put(root, QStringLiteral("Scadenzario_Chilometrico.pro"), records(1, 1193, 'K'));
    // The settings file, in INI form with an [Accesso] section;
    // RestoreKeepsTheChosenFolderOfThisMachine checks what a restore does with its values.
    put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\nValore=0123ABCD\r\n");
    // The guide and the spreadsheet export are among what a copy must leave out, the program's own
    // files and others'. copiedTree drops them through Backup::isDataName.
    put(root, QStringLiteral("Guida.pdf"), noise(5000, 1));
    put(root, QStringLiteral("Parco_Automezzi.xls"), "<xml>esportazione</xml>");
    // The 70000 bytes of noise in the photo push the copy past the 80000-byte total that the
    // round-trip test expects. Because noise does not compress, the photo's bytes can be found
    // unchanged inside the zip.
    put(root, QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"), noise(70000, 2));
    put(root, kAttachment, noise(3000, 3));
    put(root, kInvoice, QStringLiteral("Totale: 12,50 \u20ac").toUtf8());
    put(root, QStringLiteral("l'elenco dei mezzi.txt"), "uno\ndue\n");
    put(root, QStringLiteral("Sola lettura.txt"), "non si scrive");
    // The owner and the group may read this file but not write it.
    QFile::setPermissions(root + QStringLiteral("/Sola lettura.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QDir().mkpath(root + QStringLiteral("/Archivio 2019"));
    // A link named like an archive that points outside the folder; the round-trip test expects
    // create to leave it in place as a link.
    QFile::link(QStringLiteral("/etc/hostname"), root + QStringLiteral("/collegamento.pro"));
    ::mkfifo(QFile::encodeName(root + QStringLiteral("/tubo")).constData(), 0644);
}

// A tree in one line per entry, its bytes as a short digest: what differs
// reads at a glance.
QString digest(const QMap<QString, QByteArray> &t)
{
    // Only the first eight hex digits of each SHA-1 are kept, which is enough to tell two trees
    // apart in a failure message. The map's key order keeps the lines sorted by path.
    QStringList lines;
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        lines << it.key() + QLatin1Char(' ')
                     + QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Sha1).toHex().left(8));
    return lines.join(QLatin1Char('\n'));
}

// The fixture as a copy holds it: its archives, settings, photos and
// attachments only.
QMap<QString, QByteArray> copiedTree(const QString &root)
{
    // Folders are passed to Backup::isDataName with a trailing slash, the form zip folder entries
    // take. erase returns the next iterator, so no entry is skipped.
    QMap<QString, QByteArray> t = tree(root);
    for (auto it = t.begin(); it != t.end();)
        it = Backup::isDataName(it.value() == "<folder>" ? it.key() + QLatin1Char('/') : it.key()) ? std::next(it) : t.erase(it);
    return t;
}

// A fixed moment keeps copy names predictable: it yields the _2026-12-05_0930 name that
// NamesOfCopies checks.
const QDateTime kWhen(QDate(2026, 12, 5), QTime(9, 30));

// Every case works in temporary folders; the program's own folder is one of them.
// Each case has an archive folder `root` (empty until filled) and a folder
// `copies` for the zips, both in `dir`.
class BackupTest : public ::testing::Test
{
protected:
    // m_program stands in for the program's own folder, so files the program ships never mix with
    // the case's archives. copies is created here, while root stays absent until a case fills it.
    void SetUp() override
    {
        qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(m_program.path()));
        QDir().mkpath(copies);
    }
    // The variable is cleared because CopiesFolderIsCheckedWithLinksResolved overwrites it, and a
    // value must not leak into the next case.
    void TearDown() override { qunsetenv("QUINDORA_ARCHIVE_DIR"); }

    // Members are built in declaration order, so dir exists before root and copies take their
    // paths from it.
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("archivi"));
    const QString copies = dir.filePath(QStringLiteral("copie"));

private:
    QTemporaryDir m_program;
};

QString reasonOf(const std::function<void()> &action)
{
    // Any exception other than BackupError passes through and fails the test; a normal return
    // yields "<no failure>".
    try {
        action();
    } catch (const BackupError &e) {
        return e.reason();
    }
    return QStringLiteral("<no failure>");
}

QStringList listing(const QString &folder)
{
    // Only the top level, sorted by name, with hidden entries shown, so a half-written zip beside
    // the copies would appear in the list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A zip made by libzip directly, with these entries.
void writeZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    // Bypasses Backup, so a case can build zips with names and contents the program would never
    // write.
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    for (const auto &[name, bytes] : entries) {
        // With freep set to 0, libzip neither copies nor frees these bytes. They must stay alive
        // until zip_close, which holds because entries outlives the call.
        zip_source_t *s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    // zip_close is where libzip actually writes the archive, so a failure to write shows up here.
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace

TEST_F(BackupTest, NamesOfCopies)
{
    // Copy names take the pattern prefix_YYYY-MM-DD_HHMM.zip with zero-padded fields: 17:05 on 9
    // January becomes _2027-01-09_1705.
    EXPECT_EQ(Backup::fileName(kWhen), QStringLiteral("Quindora_2026-12-05_0930.zip"));
    EXPECT_EQ(Backup::fileName(QDateTime(QDate(2027, 1, 9), QTime(17, 5))), QStringLiteral("Quindora_2027-01-09_1705.zip"));
    // Rules the cases fix: the date and time must exist, the case of the prefix matters, and the
    // name must not have a temporary suffix. A further copy in the same minute takes _2 or higher.
    // _1, a leading zero and an empty suffix are refused, so each copy has exactly one name.
    const struct {
        const char *name;
        QDateTime when;
        // Defaults to 1 for the names with no suffix, which count as the first copy of their
        // minute.
        int sequence = 1;
    } cases[] = {
        {"Quindora_2026-12-05_0930.zip", kWhen},
        {"Quindora_2026-02-29_0930.zip", {}},           // no such day
        {"Quindora_2026-12-05_2460.zip", {}},
        {"Quindora_2026-12-05_0930.zip.Ab12Cd", {}},    // still being written
        {"quindora_2026-12-05_0930.zip", {}},
        {"Quindora_2026-12-05.zip", {}},
        {"Copia di Quindora_2026-12-05_0930.zip", {}},
        {"Quindora_2026-12-05_0930_2.zip", kWhen, 2},   // a second copy of the same minute
        {"Quindora_2026-12-05_0930_17.zip", kWhen, 17},
        {"Quindora_2026-12-05_0930_1.zip", {}},
        {"Quindora_2026-12-05_0930_02.zip", {}},
        {"Quindora_2026-12-05_0930_.zip", {}},
    };
    for (const auto &c : cases) {
        // Starts at 0, so a name that parses while leaving the sequence unset shows up as a
        // mismatch.
        int sequence = 0;
        EXPECT_EQ(Backup::timeOfName(QString::fromUtf8(c.name), &sequence), c.when) << c.name;
        if (c.when.isValid()) {
            EXPECT_EQ(sequence, c.sequence) << c.name;
            // Round trip: fileName with the parsed time and sequence must rebuild the exact name,
            // so sequence 1 writes no suffix.
            EXPECT_EQ(Backup::fileName(c.when, c.sequence), QString::fromUtf8(c.name));
        }
    }
}

TEST_F(BackupTest, RecordSizesAreThoseOfTheLayouts)
{
    // Each archive pattern maps to the size of its record layout. Names that are not archives give
    // 0: vehicle number 0 or none, another extension, a .bak suffix, a two-digit year, or the
    // wrong letter case.
    const struct {
        const char *name;
        int size;
    } cases[] = {
        {"Parco_Automezzi.pro", VehicleRecord::layout().size()},
        {"Costi_Veicolo_12.pro", CostRecord::layout().size()},
        {"Conducenti.pro", DriverRecord::layout().size()},
        {"Registro_Viaggi.pro", TripRecord::layout().size()},
        {"2026.vis", GateRecord::layout().size()},
        {"2026.sca", AppointmentRecord::layout().size()},
        {"Scadenzario_Chilometrico.pro", KmRecord::layout().size()},
        {"Costi_Veicolo_0.pro", 0},
        {"Costi_Veicolo_.pro", 0},
        {"Parco_Automezzi.xls", 0},
        {"2026.vis.bak", 0},
        {"26.vis", 0},
        {"parco_automezzi.pro", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Backup::recordSizeOf(QString::fromUtf8(c.name)), c.size) << c.name;
}

TEST_F(BackupTest, RotationKeepsFourteenDaysAndOnePerMonth)
{
    // Every copy is at 09:00 unless a case gives another hour.
    auto at = [](int y, int m, int d, int h = 9) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    auto days = [&](int y, int m, int from, int to) {
        QList<QDateTime> out;
        for (int d = from; d <= to; ++d)
            out << at(y, m, d);
        return out;
    };
    // The rule the cases fix: the fourteen most recent days that hold copies are kept whole, and
    // so is the last copy of each of twelve months, the current month included. Days are counted
    // only when they have a copy, not on the calendar, so fourteen copies spread over six weeks
    // all stay.
    const QDate today(2026, 11, 20);
    QList<QDateTime> monthly;
    // Seventeen copies on the 28th of each month, June 2025 to October 2026. With November that
    // makes eighteen months; December 2025 to November 2026 are kept, and the first six months go.
    for (int i = 0; i < 17; ++i) {
        const QDate d = QDate(2025, 6, 28).addMonths(i);
        monthly << at(d.year(), d.month(), d.day());
    }
    // Trace for "across a month's end": November 7 to 20 are the fourteen days, October 31 is
    // October's last copy, so October 25 to 30 and November 1 to 6 go. A copy dated 1 December
    // takes one of the fourteen places, which pushes out November 7.
    const struct {
        const char *what;
        QList<QDateTime> copies;
        QList<QDateTime> removed;
    } cases[] = {
        {"twenty days in a row", days(2026, 11, 1, 20), days(2026, 11, 1, 6)},
        {"across a month's end: the last of October stays",
         days(2026, 10, 25, 31) + days(2026, 11, 1, 20), days(2026, 10, 25, 30) + days(2026, 11, 1, 6)},
        {"monthly copies: twelve months, this one included",
         monthly + days(2026, 11, 1, 20), monthly.mid(0, 6) + days(2026, 11, 1, 6)},
        {"several copies of one day stay together",
         days(2026, 11, 1, 20) + QList<QDateTime>{at(2026, 11, 20, 8), at(2026, 11, 20, 17), at(2026, 11, 7, 18)},
         days(2026, 11, 1, 6)},
        {"office closed: fourteen copies over six weeks all stay",
         days(2026, 10, 1, 7) + days(2026, 11, 14, 20), {}},
        {"a copy dated after today counts as a day",
         QList<QDateTime>{at(2026, 12, 1)} + days(2026, 11, 7, 20), {at(2026, 11, 7)}},
        {"fewer than fourteen copies", days(2026, 11, 15, 20), {}},
        {"a copy thirteen months old goes", QList<QDateTime>{at(2025, 10, 31)} + days(2026, 11, 7, 20), {at(2025, 10, 31)}},
    };
    for (const auto &c : cases) {
        QList<QDateTime> got = Backup::toRemove(c.copies, today);
        QList<QDateTime> want = c.removed;
        // Both lists are sorted, so the comparison ignores the order in which toRemove returns
        // them.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST_F(BackupTest, RotateRemovesOnlyCopiesTheRuleDrops)
{
    // Twenty daily copies, 1 to 20 November at 09:00.
    QStringList names;
    for (int d = 1; d <= 20; ++d)
        names << Backup::fileName(QDateTime(QDate(2026, 11, d), QTime(9, 0)));
    // A foreign note and a half-written zip that shares the 1 November name must both survive:
    // only names that parse as copies can be removed.
    for (const QString &n : names + QStringList{QStringLiteral("appunti.txt"), QStringLiteral("Quindora_2026-11-01_0900.zip.Ab12Cd")})
        put(copies, n, "x");
    // Two copies of one minute in an earlier month: the month keeps the later.
    const QDateTime october(QDate(2026, 10, 12), QTime(18, 5));
    // The second copy of 12 October 18:05 is the later one, so it is October's monthly copy and
    // the copy without a suffix goes.
    put(copies, Backup::fileName(october), "x");
    put(copies, Backup::fileName(october, 2), "x");
    // Six November days plus the earlier October copy make the 7 removals that rotate reports.
    EXPECT_EQ(Backup::rotate(copies, QDate(2026, 11, 20)), 7);
    QStringList want = names.mid(6) + QStringList{QStringLiteral("Quindora_2026-11-01_0900.zip.Ab12Cd"), QStringLiteral("appunti.txt"),
                                                  Backup::fileName(october, 2)};
    want.sort();
    EXPECT_EQ(listing(copies), want);
}

TEST_F(BackupTest, ReminderAfterSevenDays)
{
    const QDate today(2026, 12, 10);
    // The copies carry no path; the cases vary only their time.
    auto copyOf = [](QDate d) { return Backup::Copy{QString(), QDateTime(d, QTime(9, 0)), 1}; };
    const QString why = QStringLiteral("spazio esaurito sul disco delle copie");
    // With no copies the line warns that there is none. With the newest copy seven days old (3 vs
    // 10 December) it promises a retry at the next start. With the newest copy eight days old it
    // warns and names that copy's date, 02/12/2026, not the older 30 November.
    const struct {
        const char *what;
        QList<Backup::Copy> copies;
        QString line;
    } cases[] = {
        {"none yet", {},
         QStringLiteral("Copia di sicurezza non riuscita: spazio esaurito sul disco delle copie. "
                        "Attenzione: nessuna copia di sicurezza disponibile.")},
        {"seven days", {copyOf(QDate(2026, 12, 3))},
         QStringLiteral("Copia di sicurezza non riuscita: spazio esaurito sul disco delle copie. Verr\u00e0 ritentata al prossimo avvio.")},
        {"eight days", {copyOf(QDate(2026, 12, 2)), copyOf(QDate(2026, 11, 30))},
         QStringLiteral("Copia di sicurezza non riuscita: spazio esaurito sul disco delle copie. "
                        "Attenzione: nessuna copia di sicurezza dal 02/12/2026.")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Backup::failureLine(why, c.copies, today), c.line) << c.what;
        // reminder is empty only when the newest copy is at most seven days old; both no copy at
        // all and an eight-day-old copy produce one.
        EXPECT_EQ(Backup::reminder(c.copies, today).isEmpty(), QLatin1String(c.what) == QLatin1String("seven days")) << c.what;
    }
}

TEST_F(BackupTest, CopyAndRestoreRoundTripByteForByte)
{
    makeFolder(root);
    // The snapshot is taken before create, filtered to what a copy must hold.
    const QMap<QString, QByteArray> before = copiedTree(root);
    // A document last changed long ago keeps that time through the round trip.
    const QDateTime changed(QDate(2020, 1, 2), QTime(3, 4, 6));
    {
        // The block closes the file before create reads the folder. The round trip must keep this
        // old modification time.
        QFile f(root + QLatin1Char('/') + kAttachment);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
    }

    // The progress callback returns true to let the work go on. Its last call must report done
    // equal to total.
    qint64 lastDone = 0, total = 0;
    const QString zip = Backup::create(root, copies, kWhen, [&](qint64 done, qint64 all) {
        lastDone = done;
        total = all;
        return true;
    });
    EXPECT_EQ(zip, copies + QStringLiteral("/Quindora_2026-12-05_0930.zip"));
    EXPECT_EQ(listing(copies), QStringList{QStringLiteral("Quindora_2026-12-05_0930.zip")});
    // The data files add up to about 92000 bytes, mostly the 70000-byte photo, hence the bound of
    // 80000.
    EXPECT_GT(total, 80000);
    EXPECT_EQ(lastDone, total);
    // The link stays a link in the source folder: the copy neither followed it nor removed it.
    EXPECT_EQ(tree(root).value(QStringLiteral("collegamento.pro")), QByteArray("<link>"));   // left alone

    // Another zip reader sees the same names and bytes.
    QProcess unzip;
    // unzip -Z1 lists one entry name per line.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    ASSERT_TRUE(unzip.waitForFinished(30000)) << "unzip missing";
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList want;
    // Folder entries are named with a trailing slash, as unzip lists them.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        want << (it.value() == "<folder>" ? it.key() + QLatin1Char('/') : it.key());
    names.sort();
    want.sort();
    EXPECT_EQ(names, want);
    for (const QString &name : {kAttachment, kInvoice, QStringLiteral("Parco_Automezzi.pro")}) {
        QProcess p;
        // unzip -p writes an entry's bytes to standard output, so the comparison is byte for byte
        // against the snapshot.
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, name});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.readAllStandardOutput(), before.value(name)) << qPrintable(name);
    }

    // What the window lists.
    EXPECT_EQ(Backup::contentsLine(Backup::contents(zip)),
              QStringLiteral("Automezzi 3, Costi 2, Conducenti 1, Viaggi 0, Ingressi e uscite 2026 2, "
                             "Manutenzioni 2025 1, Scadenzario km 1, Foto 1, Allegati 2"));

    // Restored into a folder of another path that has moved on since.
    const QString other = dir.filePath(QStringLiteral("altra cartella"));
    // The target has moved on: five vehicles instead of three, a cost file and a photo the copy
    // lacks, and its own settings file.
    put(other, QStringLiteral("Parco_Automezzi.pro"), records(5, 3410, 'Z'));
    put(other, QStringLiteral("Costi_Veicolo_9.pro"), records(1, 122, 'N'));
    put(other, QStringLiteral("Autoparco/Scheda_Veicolo_9.jpg"), noise(900, 9));
    put(other, QStringLiteral("unins000.dll"), "[Accesso]\r\nValore=0123ABCD\r\n");
    // The program beside its archives, and what it ships: never touched.
    QMap<QString, QByteArray> program{{QStringLiteral("quindora"), noise(4000, 11)},
                                      {QStringLiteral("Guida.pdf"), noise(900, 12)},
                                      {QStringLiteral("Avviso.mp3"), noise(700, 13)}};
    // The program's files sit beside the archives, and the restore must leave them exactly as they
    // are.
    for (auto it = program.cbegin(); it != program.cend(); ++it)
        put(other, it.key(), it.value());
    const QDateTime later = kWhen.addDays(1);
    // restore returns the path of a fresh copy of the state it replaced, named for the restore's
    // own time.
    const QString fresh = Backup::restore(zip, other, copies, later);
    QMap<QString, QByteArray> want2 = before;
    // Expected result: exactly the copied files plus the program's files. Costi_Veicolo_9.pro and
    // Scheda_Veicolo_9.jpg, which the copy lacks, must be gone.
    want2.insert(program);
    EXPECT_EQ(tree(other), want2);
    // Two seconds of slack, because zip entry times are stored to two-second precision; 03:04:06
    // falls on an even second.
    EXPECT_LE(std::abs(QFileInfo(other + QLatin1Char('/') + kAttachment).lastModified().secsTo(changed)), 2);
    // The fresh copy's contents line lists five vehicles, one cost file and one photo. Categories
    // with no file are left out, while the empty trip register of the first copy still showed
    // Viaggi 0.
    EXPECT_EQ(fresh, copies + QLatin1Char('/') + Backup::fileName(later));
    // The state it replaced is in the fresh copy.
    EXPECT_EQ(Backup::contentsLine(Backup::contents(fresh)), QStringLiteral("Automezzi 5, Costi 1, Foto 1"));
}

TEST_F(BackupTest, RestoreKeepsTheChosenFolderOfThisMachine)
{
    makeFolder(root);
    // The overload without a progress callback is used here.
    const QString zip = Backup::create(root, copies, kWhen);
    // The read-only fixture file is removed before the restore.
    QFile::remove(root + QStringLiteral("/Sola lettura.txt"));
    // The settings now hold a different access value and a copies-folder entry of this machine.
    put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\nValore=FFFF\r\n[Copie]\r\nCartella=/media/usb/copie\r\n");
    // The restore time is an hour later than kWhen, so the fresh copy gets a name of its own.
    Backup::restore(zip, root, copies, kWhen.addSecs(3600));
    const QByteArray ini = read(root + QStringLiteral("/unins000.dll"));
    // The access value comes back from the copy.
    EXPECT_EQ(PasswordStore::valueOf(ini, "Accesso", "Valore"), QByteArray("0123ABCD"));
    // The copies-folder entry of this machine survives the restore, although the copy never had
    // it.
    EXPECT_EQ(PasswordStore::valueOf(ini, "Copie", "Cartella"), QByteArray("/media/usb/copie"));
}

TEST_F(BackupTest, CopyWhileAnotherProcessAppendsHoldsWholeRecords)
{
    // Only a settings file at first; the archive is created by the child.
    put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\n");
    const QString archive = root + QStringLiteral("/Parco_Automezzi.pro");
    // 2000 records of 3410 bytes, 6820000 bytes in all once the child is done.
    constexpr int kSize = 3410, kRecords = 2000;
    // Record i: its number, then bytes that all say i.
    auto recordOf = [](int i) {
        // Record i is i zero-padded to eight digits, then letter 'a' + i % 26: record 27 starts
        // "00000027" and is filled with 'b'.
        QByteArray r(kSize, char('a' + i % 26));
        r.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        return r;
    };
    // The child writes one byte once it has opened the archive, so the parent starts copying only
    // after the file exists.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    // The child writes with raw POSIX calls and leaves with _exit, so it never returns into the
    // test framework.
    if (child == 0) {
        // Appends as the program does, under the archive's lock, each record
        // landing in two pieces as over a slow network share.
        const int fd = ::open(QFile::encodeName(archive).constData(), O_RDWR | O_CREAT, 0644);
        char go = 1;
        if (fd < 0 || ::write(ready[1], &go, 1) != 1)
            ::_exit(2);
        for (int i = 0; i < kRecords; ++i) {
            const QByteArray r = recordOf(i);
            {
                // The lock is held across both halves of the record. A copy that read without
                // waiting for the lock could catch a half-written record.
                RecordLock lock(fd);
                // Record i lands at i × 3410; record 3, for example, starts at byte 10230.
                const off_t at = off_t(i) * kSize;
                // The 300 µs pause between the halves widens the window in which half a record
                // sits on disk.
                if (::pwrite(fd, r.constData(), kSize / 2, at) != kSize / 2)
                    ::_exit(3);
                ::usleep(300);
                if (::pwrite(fd, r.constData() + kSize / 2, kSize - kSize / 2, at + kSize / 2) != kSize - kSize / 2)
                    ::_exit(3);
            }
            ::usleep(50);
        }
        ::_exit(0);
    }
    char go;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    int taken = 0, partway = 0, status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so copies are taken until it
    // exits. The final call reaps it and fills status.
    for (int n = 0; ::waitpid(child, &status, WNOHANG) == 0; ++n) {
        // Each copy is named a minute later, so the names never collide.
        const QDateTime when = kWhen.addSecs(60 * n);
        const QString zip = Backup::create(root, copies, when);
        ++taken;
        // Read back through another implementation.
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QStringLiteral("Parco_Automezzi.pro")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray copy = p.readAllStandardOutput();
        // A copy must end on a record boundary, and every record in it must be the exact record
        // the child wrote.
        ASSERT_EQ(copy.size() % kSize, 0) << "copy " << n << " cut a record: " << copy.size() << " bytes";
        for (int i = 0; i < copy.size() / kSize; ++i)
            ASSERT_EQ(copy.mid(i * kSize, kSize), recordOf(i)) << "copy " << n << ", record " << i;
        if (copy.size() > 0 && copy.size() < kRecords * kSize)
            ++partway;
        // Each copy is removed after it is checked, so the copies folder never fills.
        QFile::remove(zip);
    }
    // Exit code 2 means open or the ready signal failed, and 3 means a short write.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(partway, 1) << "no copy was taken while the other process appended (" << taken << " copies)";
    // The child's appends are all on disk, untouched by the copies taken meanwhile.
    EXPECT_EQ(QFileInfo(archive).size(), qint64(kRecords) * kSize);
}

TEST_F(BackupTest, FullDiskLeavesNoPartialZipAndOldCopiesIntact)
{
    // A small disk of 256 kB. The case is skipped where one cannot be made.
    SmallDisk disk("size=256k");
    if (!disk.ready())
        GTEST_SKIP() << qPrintable(disk.reason());
    // Two ways to run out of room: the copies' folder sits on the small disk, or SafeFile fails
    // writes after 4000 bytes on an ordinary disk.
    const struct {
        const char *what;
        QString folder;
        std::function<void()> fill;
        std::function<void()> unfill;
    } cases[] = {
        {"the copies' disk is full", disk.path(), [] {}, [] {}},
        {"the disk fills up while the zip is written", copies, [] { SafeFile::failWritesAfter(4000); },
         [] { SafeFile::failWritesAfter(-1); }},
    };
    for (const auto &c : cases) {
        put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\n");
        put(root, QStringLiteral("Parco_Automezzi.pro"), records(4, 3410, 'A'));
        // A small first copy that fits; its bytes and the folder listing are recorded to check
        // that the failed copy leaves them alone.
        const QString old = Backup::create(root, c.folder, kWhen);
        const QByteArray oldBytes = read(old);
        const QStringList oldListing = listing(c.folder);

        // 400 kB of noise does not compress, so the next copy cannot fit in 256 kB.
        put(root, QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"), noise(400 * 1024, 7));
        c.fill();
        const QString reason = reasonOf([&] { Backup::create(root, c.folder, kWhen.addDays(1)); });
        // Failures are switched back off at once, so the checks below and the next case write
        // normally.
        c.unfill();
        EXPECT_EQ(reason, QStringLiteral("spazio esaurito sul disco delle copie")) << c.what;
        // No partial zip or temporary file stays beside the old copy.
        EXPECT_EQ(listing(c.folder), oldListing) << c.what;
        EXPECT_EQ(read(old), oldBytes) << c.what;
        EXPECT_NO_THROW(Backup::verify(old)) << c.what;

        // The next start tries again and, with room, succeeds.
        QFile::remove(root + QStringLiteral("/Autoparco/Scheda_Veicolo_1.jpg"));
        EXPECT_NO_THROW(Backup::create(root, c.folder, kWhen.addDays(2))) << c.what;
        // Both copies are removed, so the next case starts with an empty folder.
        QFile::remove(c.folder + QLatin1Char('/') + Backup::fileName(kWhen.addDays(2)));
        QFile::remove(old);
    }
}

TEST_F(BackupTest, DamagedOrForeignZipIsRefusedAndNothingChanges)
{
    makeFolder(root);
    const QString good = dir.filePath(QStringLiteral("buona.zip"));
    // The good zip is moved out of copies, so the copies folder is empty before the cases run.
    ASSERT_TRUE(QFile::rename(Backup::create(root, copies, kWhen), good));
    const QByteArray zip = read(good);
    // A byte in the middle of the photo, which is stored as it is.
    const QByteArray photo = read(root + QStringLiteral("/Autoparco/Scheda_Veicolo_1.jpg"));
    // The photo is stored uncompressed, so its bytes appear in the zip unchanged. The offset is 16
    // bytes into a 32-byte match.
    const qsizetype at = zip.indexOf(photo.mid(30000, 32)) + 16;
    // If indexOf finds nothing, -1 + 16 = 15, which this assertion rejects.
    ASSERT_GT(at, 16);
    QByteArray flipped = zip;
    // XOR with 0x20 flips a single bit of that byte.
    flipped[at] = char(flipped[at] ^ 0x20);

    // The folder now differs from the copy, so a restore that went through by mistake would show
    // in the tree.
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(4, 3410, 'B'));   // the state to keep
    const QMap<QString, QByteArray> before = tree(root);
    const QString damaged = QStringLiteral("la copia scelta \u00e8 danneggiata (la verifica non \u00e8 riuscita)");
    const struct {
        const char *what;
        std::function<void(const QString &)> make;
        QString reason;
        // verify checks only that the zip is whole. The last seven zips pass it and are refused
        // only by restore's rules on names and contents.
        bool verifies;
    } cases[] = {
        {"one byte changed", [&](const QString &p) { writeTo(p, flipped); }, damaged, false},
        {"cut short", [&](const QString &p) { writeTo(p, zip.left(zip.size() / 2)); }, damaged, false},
        {"not a zip", [&](const QString &p) { writeTo(p, noise(20000, 4)); }, damaged, false},
        {"not an archive folder",
         [](const QString &p) { writeZip(p, {{"vacanze/mare.jpg", noise(100, 5)}, {"lettera.txt", "Cara Anna"}}); },
         QStringLiteral("il file non \u00e8 una copia di una cartella di Quindora"), true},
        {"a name that leads outside",
         [](const QString &p) { writeZip(p, {{"unins000.dll", "[Accesso]"}, {"../fuori.txt", "x"}}); },
         QStringLiteral("la copia contiene nomi di file non ammessi"), true},
        {"an absolute name",
         [](const QString &p) { writeZip(p, {{"Parco_Automezzi.pro", ""}, {"/tmp/dentro.txt", "x"}}); },
         QStringLiteral("la copia contiene nomi di file non ammessi"), true},
        {"a name with a line break",
         [](const QString &p) { writeZip(p, {{"Parco_Automezzi.pro", ""}, {"Autoparco/a\nb.jpg", "x"}}); },
         QStringLiteral("la copia contiene nomi di file non ammessi"), true},
        {"an entry into the copies' folder",
         [](const QString &p) {
             writeZip(p, {{"unins000.dll", "[Accesso]"}, {"Copie di sicurezza/Quindora_2026-12-05_0930.zip", "x"}});
         },
         QStringLiteral("la copia contiene \u00abCopie di sicurezza/Quindora_2026-12-05_0930.zip\u00bb, che non \u00e8 un archivio di Quindora"),
         true},
        {"a script", [](const QString &p) { writeZip(p, {{"Parco_Automezzi.pro", ""}, {"evil.sh", "rm -rf ~"}}); },
         QStringLiteral("la copia contiene \u00abevil.sh\u00bb, che non \u00e8 un archivio di Quindora"), true},
        {"the program", [](const QString &p) { writeZip(p, {{"Parco_Automezzi.pro", ""}, {"quindora", "\x7f" "ELF"}}); },
         QStringLiteral("la copia contiene \u00abquindora\u00bb, che non \u00e8 un archivio di Quindora"), true},
        {"an archive that is not whole records",
         [](const QString &p) { writeZip(p, {{"unins000.dll", "[Accesso]"}, {"Parco_Automezzi.pro", QByteArray(3410 + 100, 'x')}}); },
         QStringLiteral("l'archivio \u00abParco_Automezzi.pro\u00bb della copia termina con una scheda incompleta"), true},
    };
    for (const auto &c : cases) {
        // The path is named like a real copy, so the refusals cannot come from its name.
        const QString path = dir.filePath(QStringLiteral("Quindora_2026-12-04_0900.zip"));
        QFile::remove(path);
        c.make(path);
        EXPECT_EQ(reasonOf([&] { Backup::verify(path); }) == QStringLiteral("<no failure>"), c.verifies) << c.what;
        // Each case gives a fixed reason. Names leading outside the folder, absolute names and
        // names with a line break all share one reason.
        EXPECT_EQ(reasonOf([&] { Backup::restore(path, root, copies, kWhen.addDays(1)); }), c.reason) << c.what;
        EXPECT_EQ(tree(root), before) << c.what;
        // A refused restore takes no fresh copy, so the refusal comes before anything is written.
        EXPECT_EQ(listing(copies), QStringList()) << c.what << ": no copy made for a refused restore";
    }
    // The absolute and the parent-relative names wrote nothing where they point.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/dentro.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fuori.txt"))));
}

TEST_F(BackupTest, RestoreThatFailsPartWayPutsEveryFileBack)
{
    makeFolder(root);
    const QString zip = Backup::create(root, copies, kWhen);

    // The attachments folder on a disk of its own: a file cannot be renamed
    // into it, after the files before it in the copy were swapped already.
    const QString other = dir.filePath(QStringLiteral("altra"));
    // More vehicles, other drivers and a smaller photo than in the copy, so each swapped file
    // would show in the tree.
    put(other, QStringLiteral("Parco_Automezzi.pro"), records(6, 3410, 'Q'));
    put(other, QStringLiteral("Conducenti.pro"), records(2, 3206, 'R'));
    put(other, QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"), noise(500, 8));
    QDir().mkpath(other + QStringLiteral("/Documenti_Allegati"));
    // The small disk is mounted on the attachments folder. Files renamed into it cross to another
    // file system, which rename refuses, so restoring the attachments fails.
    SmallDisk disk("size=256k", other + QStringLiteral("/Documenti_Allegati"));
    if (!disk.ready())
        GTEST_SKIP() << qPrintable(disk.reason());
    // Written after the mount, so this attachment lives on the small disk and must survive the
    // failed restore.
    put(other, QStringLiteral("Documenti_Allegati/preventivo.pdf"), noise(700, 6));
    const QMap<QString, QByteArray> before = tree(other);

    const QString reason = reasonOf([&] { Backup::restore(zip, other, copies, kWhen.addDays(1)); });
    // After the failure the restore must put back every file it had swapped.
    EXPECT_EQ(reason, QStringLiteral("errore di scrittura nella cartella degli archivi"));
    EXPECT_EQ(tree(other), before);
}

TEST_F(BackupTest, RestoreRefusesAFileMarkedReadOnly)
{
    makeFolder(root);
    const QString zip = Backup::create(root, copies, kWhen);
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(7, 3410, 'P'));
    // Drivers becomes read-only after the copy, while the vehicles archive holds seven records
    // that must not be lost.
    QFile::setPermissions(root + QStringLiteral("/Conducenti.pro"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const QMap<QString, QByteArray> before = tree(root);
    EXPECT_EQ(reasonOf([&] { Backup::restore(zip, root, copies, kWhen.addDays(1)); }),
              QStringLiteral("il file \u00abConducenti.pro\u00bb \u00e8 protetto o non \u00e8 un file normale"));
    // The refusal comes before any file is swapped, so the vehicles archive keeps its seven
    // records.
    EXPECT_EQ(tree(root), before);
}

TEST_F(BackupTest, RestoreWaitsForAnArchiveLockedByAnotherCopy)
{
    put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\n");
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(2, 3410, 'A'));
    const QString zip = Backup::create(root, copies, kWhen);
    // Three records now against two in the copy, so the final size shows that the copy's version
    // won.
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(3, 3410, 'A'));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // O_RDWR without O_CREAT: the archive exists already.
        const int fd = ::open(QFile::encodeName(root + QStringLiteral("/Parco_Automezzi.pro")).constData(), O_RDWR);
        {
            // The lock is held for 600 ms after the ready byte is sent, then released as the block
            // ends.
            RecordLock lock(fd);
            char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(2);
            ::usleep(600 * 1000);
        }
        ::_exit(0);
    }
    char go;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    QElapsedTimer timer;
    timer.start();
    Backup::restore(zip, root, copies, kWhen.addDays(1));
    const qint64 waited = timer.elapsed();
    int status = 0;
    ::waitpid(child, &status, 0);
    // 400 ms leaves room for the time between the signal and the timer's start.
    EXPECT_GE(waited, 400) << "the restore did not wait for the lock";
    // Once the lock was released the restore went on and wrote the copy's two records.
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/Parco_Automezzi.pro")).size(), 2 * 3410);
}

TEST_F(BackupTest, CopiesOfOneMinuteNeverReplaceEachOther)
{
    makeFolder(root);
    const QString first = Backup::create(root, copies, kWhen);
    const QByteArray firstBytes = read(first);
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(1, 3410, 'L'));   // a vehicle lost since
    // Same minute as the first copy, so this copy takes suffix _2 and the first is untouched.
    const QString second = Backup::create(root, copies, kWhen);
    EXPECT_EQ(second, copies + QStringLiteral("/Quindora_2026-12-05_0930_2.zip"));

    // Restored within the same minute: the fresh copy takes a name of its own.
    const QString fresh = Backup::restore(first, root, copies, kWhen);
    EXPECT_EQ(fresh, copies + QStringLiteral("/Quindora_2026-12-05_0930_3.zip"));
    EXPECT_EQ(read(first), firstBytes);
    // The first copy still holds three vehicles, and the fresh one holds the single vehicle it
    // replaced.
    EXPECT_EQ(Backup::contentsLine(Backup::contents(first)).left(11), QStringLiteral("Automezzi 3"));
    EXPECT_EQ(Backup::contentsLine(Backup::contents(fresh)).left(11), QStringLiteral("Automezzi 1"));
    EXPECT_EQ(read(root + QStringLiteral("/Parco_Automezzi.pro")), records(3, 3410, 'A'));
    const QList<Backup::Copy> listed = Backup::copies(copies);
    ASSERT_EQ(listed.size(), 3);
    // The list comes newest first by name: _3 heads it.
    EXPECT_EQ(QFileInfo(listed.first().path).fileName(), QStringLiteral("Quindora_2026-12-05_0930_3.zip"));
}

TEST_F(BackupTest, CopiesFolderIsCheckedWithLinksResolved)
{
    // Here the archive folder is root itself, so setFolder judges each candidate against root.
    qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(root));
    put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\nValore=AB\r\n");
    QFile::link(root, dir.filePath(QStringLiteral("verso gli archivi")));
    // A link may be made before its target exists; Autoparco is created on the next line.
    QFile::link(root + QStringLiteral("/Autoparco"), dir.filePath(QStringLiteral("verso le foto")));
    QDir().mkpath(root + QStringLiteral("/Autoparco"));
    const QString inside = QStringLiteral("la cartella delle copie non pu\u00f2 stare nella cartella degli archivi");
    // A folder reached through a link is judged by where the link leads: a link to root or into
    // it, a folder holding root, and a missing folder are refused. The default folder inside root
    // and a folder elsewhere are accepted.
    const struct {
        const char *what;
        QString folder;
        QString reason;
    } cases[] = {
        {"a link to the archive folder", dir.filePath(QStringLiteral("verso gli archivi")), inside},
        {"a link to a folder inside it", dir.filePath(QStringLiteral("verso le foto")), inside},
        {"a folder that holds it", dir.path(), QStringLiteral("la cartella delle copie non pu\u00f2 contenere la cartella degli archivi")},
        {"a folder that is not there", dir.filePath(QStringLiteral("sparita")), QStringLiteral("la cartella delle copie non \u00e8 raggiungibile")},
        {"the default one", root + QStringLiteral("/Copie di sicurezza"), QStringLiteral("<no failure>")},
        {"another disk", copies, QStringLiteral("<no failure>")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reasonOf([&] { Backup::setFolder(c.folder); }), c.reason) << c.what;
    // The refused calls left the setting alone, so the last accepted folder, copies, is current.
    EXPECT_EQ(Backup::folder(), copies);
    // A copy made on the link's word alone is refused too.
    EXPECT_EQ(reasonOf([&] { Backup::create(root, dir.filePath(QStringLiteral("verso gli archivi")), kWhen); }), inside);
    // Root holds only the lock file, the photos folder, the default copies folder and the
    // settings: the refused create wrote no zip through the link.
    EXPECT_EQ(listing(root), (QStringList{FolderLock::fileName(), QStringLiteral("Autoparco"), QStringLiteral("Copie di sicurezza"),
                                          QStringLiteral("unins000.dll")}));
}

TEST_F(BackupTest, RestoreRefusesWhatTheDiskCannotHoldBeforeWritingAnything)
{
    SmallDisk disk("size=256k");
    if (!disk.ready())
        GTEST_SKIP() << qPrintable(disk.reason());
    // Zeros compress to almost nothing, so the zip itself is small but expands to 682000 bytes.
    const QString zip = dir.filePath(QStringLiteral("grande.zip"));
    // 682 kB of records that compress to almost nothing.
    writeZip(zip, {{"unins000.dll", "[Accesso]"}, {"Parco_Automezzi.pro", QByteArray(200 * 3410, '\0')}});
    put(disk.path(), QStringLiteral("unins000.dll"), "[Accesso]\r\n");
    put(disk.path(), QStringLiteral("Parco_Automezzi.pro"), records(2, 3410, 'A'));
    const QMap<QString, QByteArray> before = tree(disk.path());
    const QString reason = reasonOf([&] { Backup::restore(zip, disk.path(), copies, kWhen); });
    // 682000 bytes rounds to 0,7 MB, with a decimal comma, more than the 256 kB disk holds.
    EXPECT_TRUE(reason.startsWith(QStringLiteral("spazio insufficiente nel disco degli archivi: servono 0,7 MB"))) << qPrintable(reason);
    // The space check comes before any write, so both the disk and the copies folder stay
    // unchanged.
    EXPECT_EQ(tree(disk.path()), before);
    EXPECT_EQ(listing(copies), QStringList());
}

namespace {

// A child process: runs `body` and ends with its exit code; never returns.
[[noreturn]] void inChild(const std::function<int()> &body)
{
    // 9 is the exit code left when body throws. _exit skips destructors and atexit handlers, so
    // the forked child never runs the rest of the test suite.
    int rc = 9;
    try {
        rc = body();
    } catch (...) {
    }
    ::_exit(rc);
}

int waitFor(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal reports 100 plus its number, so SIGKILL gives 109; -1 covers
    // anything else.
    return WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? 100 + WTERMSIG(status) : -1);
}

} // namespace

TEST_F(BackupTest, SaveWaitingDuringARestoreLandsInTheRestoredArchive)
{
    // A trip record is 3378 bytes. The copy holds three trips, the folder five by the time of the
    // restore.
    constexpr int kTrip = 3378;
    put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\n");
    put(root, QStringLiteral("Registro_Viaggi.pro"), records(3, kTrip, 'T'));
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(2, 3410, 'A'));
    const QString zip = Backup::create(root, copies, kWhen);
    // The folder grows to five trips, but the restore puts back the copy's three.
    put(root, QStringLiteral("Registro_Viaggi.pro"), records(5, kTrip, 'T'));
    const QString trips = root + QStringLiteral("/Registro_Viaggi.pro");
    const QByteArray trip = records(1, kTrip, 'N');

    // Another copy of the program has the trips card open on the old file
    // and saves while the swap runs.
    int ready[2], go[2], told[2];
    // ready says the child has the old file open, go lets it append, and told carries back the
    // position its append reported.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    if (child == 0)
        inChild([&] {
            ArchiveFile file;
            file.openOrCreate(trips, kTrip);
            char c = 1;
            if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                return 2;
            const qint64 position = file.append(trip);
            file.close();
            return ::write(told[1], &position, sizeof position) == sizeof position ? 0 : 3;
        });
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    bool sent = false;
    // The hook runs at each swapped file. Only its first call releases the child, then sleeps 300
    // ms so the child's append is left waiting on the lock.
    Backup::setSwapHook([&](int) {
        if (sent)
            return;
        sent = true;
        char g = 1;
        // ASSERT_EQ inside the lambda returns from the hook only.
        ASSERT_EQ(::write(go[1], &g, 1), 1);
        ::usleep(300 * 1000);   // the save is waiting now
    });
    Backup::restore(zip, root, copies, kWhen.addSecs(60));
    // An empty hook is set so later restores run without it.
    Backup::setSwapHook({});
    qint64 position = 0;
    // Position counts records from 1: three restored trips, then the new one, gives 4.
    ASSERT_EQ(::read(told[0], &position, sizeof position), ssize_t(sizeof position));
    EXPECT_EQ(waitFor(child), 0);
    // The restored three trips, then the one saved: reported as position 4.
    EXPECT_EQ(position, 4);
    // The append landed in the restored file, not in the one it first opened.
    EXPECT_EQ(read(trips), records(3, kTrip, 'T') + trip);
}

TEST_F(BackupTest, AppendThatWaitedForAReplacedFileWritesIntoTheNewOne)
{
    constexpr int kSize = 122;
    const QString costs = root + QStringLiteral("/Costi_Veicolo_1.pro");
    put(root, QStringLiteral("Costi_Veicolo_1.pro"), records(2, kSize, 'C'));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // A writer of an earlier version: it holds the old file's lock, puts a
    // new file under the name, and lets go.
    const pid_t child = ::fork();
    // The lock is taken on the old file and released when the body returns, after the rename has
    // put a four-record file under the name.
    if (child == 0)
        inChild([&] {
            const int fd = ::open(QFile::encodeName(costs).constData(), O_RDWR);
            RecordLock lock(fd);
            char c = 1;
            if (::write(ready[1], &c, 1) != 1)
                return 2;
            ::usleep(300 * 1000);
            QFile fresh(costs + QStringLiteral(".nuovo"));
            if (!fresh.open(QIODevice::WriteOnly) || fresh.write(records(4, kSize, 'R')) != 4 * kSize)
                return 3;
            fresh.close();
            return ::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(costs).constData()) == 0 ? 0 : 4;
        });
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ArchiveFile file;
    file.openOrCreate(costs, kSize);
    // The append waited for the old lock, then wrote into the new file: four records, then this
    // one at position 5.
    EXPECT_EQ(file.append(records(1, kSize, 'Z')), 5);
    file.close();
    EXPECT_EQ(waitFor(child), 0);
    // The file is the child's four records plus the parent's one.
    EXPECT_EQ(read(costs), records(4, kSize, 'R') + records(1, kSize, 'Z'));
}

TEST_F(BackupTest, KilledRestoreIsFinishedOrUndoneAtTheNextStart)
{
    makeFolder(root);
    const QString zip = Backup::create(root, copies, kWhen);
    const QMap<QString, QByteArray> restored = tree(root);
    // The state the restore replaces: more records, another photo, no invoice.
    put(root, QStringLiteral("Parco_Automezzi.pro"), records(6, 3410, 'Q'));
    // A second photo that the copy lacks, so the restore has to take it away.
    put(root, QStringLiteral("Autoparco/Scheda_Veicolo_2.jpg"), noise(900, 21));
    QFile::remove(root + QLatin1Char('/') + kInvoice);
    const QMap<QString, QByteArray> current = tree(root);
    const QString currentZip = Backup::create(root, copies, kWhen.addSecs(60));
    // The files a restore swaps: those the copy holds, and the photo it takes away.
    const QStringList names = restored.keys();
    // One swap for each data file in the copy, plus one for the photo it takes away.
    const int files = int(std::count_if(names.cbegin(), names.cend(), [&](const QString &n) {
                          return restored.value(n) != "<folder>" && Backup::isDataName(n);
                      })) + 1;
    ASSERT_GE(files, 10);

    enum When { Preparing, Swapping, SwappedAll };
    // The kill points: while the copy is read, after 1 or half of the swaps, or after all of them.
    // The last case also deletes the staging folders before recovery, which leaves recover only
    // able to undo.
    const struct {
        const char *what;
        When when;
        int after;            // files swapped when it is killed
        bool loseStaging;     // the staged files gone too before the start
        Backup::Recovery::Outcome outcome;
    } cases[] = {
        {"while the copy is read", Preparing, 0, false, Backup::Recovery::Untouched},
        {"after the first file", Swapping, 1, false, Backup::Recovery::Finished},
        {"half way", Swapping, files / 2, false, Backup::Recovery::Finished},
        {"after the last file", SwappedAll, files, false, Backup::Recovery::Finished},
        {"half way, the staged files lost", Swapping, files / 2, true, Backup::Recovery::Undone},
    };
    int minute = 0;
    for (const auto &c : cases) {
        // Back to the current state.
        Backup::restore(currentZip, root, copies, kWhen.addDays(1).addSecs(60 * ++minute));
        ASSERT_EQ(digest(tree(root)), digest(current)) << c.what;
        const QDateTime now = kWhen.addDays(1).addSecs(60 * ++minute);

        const pid_t child = ::fork();
        if (child == 0)
            inChild([&] {
                // The hook kills the child as soon as the chosen number of files has been swapped.
                Backup::setSwapHook([&](int swapped) {
                    if (swapped == c.after)
                        ::raise(SIGKILL);
                });
                Backup::restore(zip, root, copies, now, [&](qint64 done, qint64 total) {
                    // Preparing kills the child once progress passes a tenth, before anything is
                    // swapped.
                    if (c.when == Preparing && done * 10 > total)
                        ::raise(SIGKILL);
                    return true;
                });
                if (c.when == SwappedAll)
                    ::raise(SIGKILL);
                return 0;
            });
        // The child must have died by SIGKILL, not ended normally.
        EXPECT_EQ(waitFor(child), 100 + SIGKILL) << c.what;
        EXPECT_TRUE(Backup::restoreInterrupted(root)) << c.what;
        // While a restore is unresolved, create refuses to copy the half-restored folder.
        EXPECT_EQ(reasonOf([&] { Backup::create(root, copies, now.addSecs(30)); }),
                  QStringLiteral("un ripristino interrotto deve ancora essere risolto"))
            << c.what;
        // Staging folders are hidden and dot-named, so the entry list has to include hidden ones.
        if (c.loseStaging)
            for (const QString &d : QDir(root).entryList({QStringLiteral(".Quindora-ripristino-*")}, QDir::Dirs | QDir::Hidden))
                QDir(root + QLatin1Char('/') + d).removeRecursively();

        const Backup::Recovery r = Backup::recover(root, copies);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        // The recovery message names the zip that was being restored.
        EXPECT_TRUE(r.message.contains(QStringLiteral("\u00ab%1\u00bb").arg(QFileInfo(zip).fileName()))) << c.what << qPrintable(r.message);
        // Finished must leave exactly the copy's tree, Untouched and Undone exactly the state
        // before.
        EXPECT_EQ(digest(tree(root)), digest(c.outcome == Backup::Recovery::Finished ? restored : current)) << c.what;
        EXPECT_FALSE(Backup::restoreInterrupted(root)) << c.what;
        // No unfinished zip stays beside the copies.
        for (const QString &name : listing(copies))
            EXPECT_TRUE(Backup::timeOfName(name).isValid()) << c.what << ": " << qPrintable(name);
        // A second recover finds nothing left to do.
        EXPECT_EQ(Backup::recover(root, copies).outcome, Backup::Recovery::Nothing) << c.what;
    }
}

TEST_F(BackupTest, LeftoversOfAStoppedRestoreOrCopyGoAtStartWhenNobodyWorks)
{
    put(root, QStringLiteral("unins000.dll"), "[Accesso]\r\n");
    // A staged archive inside a staging folder, a temporary file, and a half-written zip beside a
    // finished copy.
    const QStringList leftovers{root + QStringLiteral("/.Quindora-ripristino-Ab12Cd/Parco_Automezzi.pro"),
                                root + QStringLiteral("/.Quindora-ripristino.txt.Zx98Yw"),
                                copies + QStringLiteral("/Quindora_2026-12-05_0930.zip.Qw34Er")};
    for (const QString &f : leftovers)
        writeTo(f, "x");
    const QString kept = copies + QStringLiteral("/Quindora_2026-12-05_0930.zip");
    writeTo(kept, "x");
    // Another copy of the program is copying: nothing of its goes.
    {
        // Atomic flags, because two threads read and write them.
        std::atomic<bool> held{false}, done{false};
        std::thread other([&] {
            // The thread holds the folder's shared lock, as another copy of the program at work
            // would.
            FolderLock lock(root, FolderLock::Shared);
            held = true;
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        // The test waits until the lock is held, so recover runs while it is taken.
        while (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // With the lock held, recover leaves all leftovers in place.
        EXPECT_EQ(Backup::recover(root, copies).outcome, Backup::Recovery::Nothing);
        done = true;
        other.join();
        for (const QString &f : leftovers)
            EXPECT_TRUE(QFile::exists(f)) << qPrintable(f);
    }
    // Clearing leftovers is not an outcome: recover still reports Nothing, but now it removes
    // them.
    EXPECT_EQ(Backup::recover(root, copies).outcome, Backup::Recovery::Nothing);
    for (const QString &f : leftovers)
        EXPECT_FALSE(QFile::exists(f)) << qPrintable(f);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/.Quindora-ripristino-Ab12Cd")));
    // A finished copy with a valid name is kept.
    EXPECT_TRUE(QFile::exists(kept));
}
