/*
 * Checks the storage layer under the forms: CountedString's length-prefixed text fields, the byte
 * offsets of the vehicle record, ArchiveFile's files of fixed-size records and SafeFile's
 * whole-file writer. ArchiveFile positions start at 1, and append returns the new record's
 * position. The tests cover stray trailing bytes, read-ahead and block reads, a full disk, links,
 * read-only files, compare-and-replace, and appends from several processes and threads at once.
 * The helpers read and write whole files directly, bypassing the classes under test, and
 * expectEveryRecordOnce checks that no append overwrote another.
 */
#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/RecordLayout.h"
#include "core/SafeFile.h"
#include "fleet/VehicleRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Each int is cut to a char, so 0xE0 lands as that single byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Uses EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
// return void.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The file holds exactly `count` records and no two are alike: no append
// took another's position.
void expectEveryRecordOnce(const QString &path, int count, int size)
{
    // For 4 processes × 200 appends of 16 bytes, the file must be exactly 12800 bytes. Every
    // record text is unique by construction, so a duplicate means one append overwrote another.
    const QByteArray all = readFile(path);
    ASSERT_EQ(all.size(), count * size);
    std::set<QByteArray> distinct;
    for (int i = 0; i < count; ++i)
        distinct.insert(all.mid(i * size, size));
    EXPECT_EQ(int(distinct.size()), count);
}

} // namespace

TEST(CountedString, EncodesTrimmedCutAndConverted)
{
    // Each case gives the text, the field capacity and the expected capacity + 1 bytes: a length
    // byte, then the text padded with zeros. Text is trimmed of spaces, tabs and line ends and cut
    // at the capacity, and decomposed accents are composed before conversion. A character with no
    // single-byte code becomes '?', so Ω gives one '?', and A with ring and cedilla gives one
    // composed byte plus '?' for the mark left over.
    struct Case {
        QString text;
        int capacity;
        QByteArray expected;
    } cases[] = {
        {QStringLiteral("ABC"), 5, bytes({3, 'A', 'B', 'C', 0, 0})},
        {QStringLiteral("ABCDE"), 5, bytes({5, 'A', 'B', 'C', 'D', 'E'})},
        {QStringLiteral("ABCDEF"), 5, bytes({5, 'A', 'B', 'C', 'D', 'E'})},
        {QStringLiteral("   "), 3, bytes({0, 0, 0, 0})},
        {QStringLiteral(" \tA B\r\n"), 4, bytes({3, 'A', ' ', 'B', 0})},
        {QStringLiteral("citt\u00e0"), 6, bytes({5, 'c', 'i', 't', 't', 0xE0, 0})},
        {QStringLiteral("\u20ac\u0153\u0178"), 3, bytes({3, 0x80, 0x9C, 0x9F})},
        {QStringLiteral("\u03a9x"), 3, bytes({2, '?', 'x', 0})},
        {QString::fromUtf8("\xF0\x9F\x9A\x97!"), 3, bytes({2, '?', '!', 0})},
        // Decomposed accents are composed first: one byte each, not "e?".
        {QStringLiteral("Me\u0300 e\u0301"), 5, bytes({4, 'M', 0xE8, ' ', 0xE9, 0})},
        {QStringLiteral("A\u030a\u0327"), 3, bytes({2, 0xC5, '?', 0})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CountedString::encode(c.text, c.capacity), c.expected) << c.text.toStdString();

    // A text longer than 255 bytes keeps 255 even in a field of 255.
    EXPECT_EQ(CountedString::encode(QString(300, QLatin1Char('x')), 255).at(0), char(255));
}

// The length byte is trusted only up to the capacity. 0xFF with capacity 3 reads "ABC" and stops
// before the next field's length byte, which decodes on its own as "ZZ".
TEST(CountedString, DecodesFromHandMadeBytes)
{
    // Two fields of capacity 3 side by side; the first length byte is damaged.
    const QByteArray damaged = bytes({0xFF, 'A', 'B', 'C', 2, 'Z', 'Z', 0});
    EXPECT_EQ(CountedString::decode(damaged.constData(), 3), QStringLiteral("ABC"));
    EXPECT_EQ(CountedString::decode(damaged.constData() + 4, 3), QStringLiteral("ZZ"));

    const QByteArray high = bytes({5, 0x80, ' ', 0xEC, 0x81, '\t', 'j', 'u', 'n', 'k'});
    // Length 5 covers 0x80, the space, 0xEC, 0x81 and the tab. The tab is trimmed, the bytes past
    // the length are ignored, and 0x81 comes back as U+0081.
    EXPECT_EQ(CountedString::decode(high.constData(), 9), QStringLiteral("\u20ac \u00ec\u0081"));
    const QByteArray padded = bytes({4, ' ', 'X', ' ', ' ', 'q'});
    // Only the four counted bytes are read and then trimmed, so the stray 'q' in the last slot
    // never shows.
    EXPECT_EQ(CountedString::decode(padded.constData(), 5), QStringLiteral("X"));
}

TEST(RecordLayout, VehicleOffsetsMatchTheArchive)
{
    // Each field takes its capacity plus the length byte: txtTarga starts at 204 with capacity 12,
    // and the next field starts at 204 + 13 = 217.
    const RecordLayout &l = VehicleRecord::layout();
    ASSERT_EQ(l.fieldCount(), 38);
    EXPECT_EQ(l.size(), 3410);
    const int offsets[38] = {0,    51,   102,  153,  204,  217,  238,  289,  340,  461,  512,  563,  574,
                             625,  676,  727,  778,  829,  880,  1001, 1052, 1103, 1354, 1405, 1456, 1507,
                             1558, 1609, 1620, 1631, 1642, 1653, 1904, 2155, 2406, 2657, 2908, 3159};
    for (int i = 0; i < 38; ++i)
        EXPECT_EQ(l.offset(i), offsets[i]) << l.name(i);
    EXPECT_EQ(l.offset(l.indexOf(QStringLiteral("txtTarga"))), 204);
    EXPECT_EQ(l.capacity(l.indexOf(QStringLiteral("txtTarga"))), 12);
}

class ArchiveFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("a.pro")) const { return dir.filePath(name); }
};

TEST_F(ArchiveFileTest, MissingFileIsCreatedEmptyByAReadingAction)
{
    ArchiveFile f;
    f.openOrCreate(path(), 10);
    EXPECT_EQ(f.recordCount(), 0);
    EXPECT_TRUE(f.atEnd());
    f.close();
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(QFileInfo(path()).size(), 0);
}

TEST_F(ArchiveFileTest, PartialTrailingRecordIsIgnoredAndOverwrittenByAppend)
{
    // Two whole records of 4 bytes and three stray bytes.
    writeFile(path(), QByteArray("AAAABBBBxyz"));
    ArchiveFile f;
    f.openOrCreate(path(), 4);
    // 11 bytes hold 11 / 4 = 2 whole records and the 3 stray bytes are not counted. The append
    // puts record 3 at byte 8, over those bytes, which leaves 12 bytes.
    EXPECT_EQ(f.recordCount(), 2);
    QList<QByteArray> seen;
    while (!f.atEnd())
        seen << f.readNext();
    EXPECT_EQ(seen, (QList<QByteArray>{"AAAA", "BBBB"}));
    EXPECT_EQ(f.append("CCCC"), 3);
    f.close();
    EXPECT_EQ(readFile(path()), QByteArray("AAAABBBBCCCC"));
}

TEST_F(ArchiveFileTest, PositionsReadWriteAndAppend)
{
    writeFile(path(), QByteArray("111122223333"));
    ArchiveFile f;
    f.openOrCreate(path(), 4);
    // Positions count from 1: readAt(2) returns the second record and moves the cursor after it,
    // so readNext gives the third.
    EXPECT_EQ(f.readAt(2), QByteArray("2222"));
    EXPECT_EQ(f.readNext(), QByteArray("3333"));
    EXPECT_TRUE(f.atEnd());
    // writeAt also leaves the cursor after the written record, so the next readNext gives 3333
    // again although the file was at its end.
    f.writeAt(2, "bbbb");
    EXPECT_EQ(f.readNext(), QByteArray("3333"));
    EXPECT_EQ(f.append("4444"), 4);
    // Position 0, a position past the last record and data of the wrong length all throw
    // ArchiveError.
    EXPECT_THROW(f.readAt(5), ArchiveError);
    EXPECT_THROW(f.readAt(0), ArchiveError);
    EXPECT_THROW(f.writeAt(5, "5555"), ArchiveError);
    EXPECT_THROW(f.append("too long"), ArchiveError);
    f.close();
    EXPECT_EQ(readFile(path()), QByteArray("1111bbbb33334444"));
}

TEST_F(ArchiveFileTest, SequentialScanCrossesReadAheadChunks)
{
    // Each record is its number padded with dots, so every read can be checked against its index.
    const int size = 1000, count = 2500;   // more than two read-ahead chunks
    QByteArray content;
    for (int i = 0; i < count; ++i)
        content += QByteArray::number(i).leftJustified(size, '.');
    writeFile(path(), content);
    ArchiveFile f;
    f.openOrCreate(path(), size);
    int n = 0;
    while (!f.atEnd()) {
        ASSERT_EQ(f.readNext(), QByteArray::number(n).leftJustified(size, '.'));
        ++n;
    }
    EXPECT_EQ(n, count);
    // readAt(1235) returns the record holding 1234, since positions start at 1, and the sequential
    // cursor continues with 1235.
    EXPECT_EQ(f.readAt(1235).left(4), QByteArray("1234"));
    EXPECT_EQ(f.readNext().left(4), QByteArray("1235"));
}

TEST_F(ArchiveFileTest, BlockReadsGiveWholeRecordsInOrderAndWaitForOneStillBeingWritten)
{
    const int size = 1000, count = 2500;   // more than two blocks of the default buffer
    QByteArray content;
    for (int i = 0; i < count; ++i)
        content += QByteArray::number(i).leftJustified(size, '.');
    writeFile(path(), content + "xyz");
    // With no reserved space the reader picks its own block size and needs three calls for the 2.5
    // MB. With 4 << 20 = 4194304 bytes reserved, one block holds every record, so the block size
    // follows the buffer's capacity.
    for (const qsizetype reserved : {qsizetype(0), qsizetype(4) << 20}) {
        ArchiveFile f;
        f.openForReading(path(), size);
        QByteArray buffer;
        buffer.reserve(reserved);
        QByteArray seen;
        int blocks = 0;
        for (QByteArrayView block; !(block = f.readNextRecords(buffer)).isEmpty(); ++blocks) {
            ASSERT_EQ(block.size() % size, 0);
            seen += block.toByteArray();
        }
        EXPECT_EQ(seen, content);
        EXPECT_EQ(blocks, reserved ? 1 : 3);
        EXPECT_TRUE(f.readNextRecords(buffer).isEmpty());
        // A position read on its own, then the blocks go on after it.
        EXPECT_EQ(f.readAt(1235).left(4), QByteArray("1234"));
        EXPECT_EQ(f.readNextRecords(buffer).first(4), QByteArrayView("1235"));
        f.close();
    }

    // The stray bytes become a whole record written by another handle: the
    // reader that stopped before them finds it.
    ArchiveFile reader, writer;
    // This reader stops at the last whole record and leaves the three stray bytes unread.
    reader.openForReading(path(), size);
    QByteArray buffer;
    qint64 records = 0;
    for (QByteArrayView block; !(block = reader.readNextRecords(buffer)).isEmpty();)
        records += block.size() / size;
    EXPECT_EQ(records, count);
    writer.openOrCreate(path(), size);
    // The writer's append lands on the stray bytes as record 2501. The reader, already at its end,
    // gets exactly that record on its next call, so the end is looked up again on each call.
    EXPECT_EQ(writer.append(QByteArray("last").leftJustified(size, '.')), count + 1);
    writer.close();
    const QByteArrayView added = reader.readNextRecords(buffer);
    ASSERT_EQ(added.size(), size);
    EXPECT_EQ(added.first(4), QByteArrayView("last"));
    EXPECT_TRUE(reader.readNextRecords(buffer).isEmpty());
}

TEST_F(ArchiveFileTest, ReadOnlyArchiveIsRefusedAndLeftUnchanged)
{
    const QByteArray content("AAAABBBB");
    writeFile(path(), content);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ArchiveFile f;
    // The refusal comes before any change: the file keeps its 8 bytes and content, and the handle
    // is left closed.
    EXPECT_THROW(f.openOrCreate(path(), 4), ArchiveError);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(readFile(path()), content);
    EXPECT_EQ(QFileInfo(path()).size(), 8);
}

TEST_F(ArchiveFileTest, ArchiveFolderFollowsTheOverrideWithTrailingSeparator)
{
    qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8());
    // archiveFolder adds a trailing '/' to the override, and the vehicle archive and photo paths
    // are built on it, with the photo named by its number.
    EXPECT_EQ(archiveFolder(), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(VehicleRecord::path(), dir.path() + QStringLiteral("/Parco_Automezzi.pro"));
    EXPECT_EQ(VehicleRecord::photoPath(7), dir.path() + QStringLiteral("/Autoparco/Scheda_Veicolo_7.jpg"));
    qunsetenv("QUINDORA_ARCHIVE_DIR");
}

TEST_F(ArchiveFileTest, VehicleRecordBytesAtTheirOffsets)
{
    Record r(VehicleRecord::layout());
    // Texts are trimmed and written as length-prefixed fields at their layout offsets: " ab123cd "
    // becomes length 7 at 204, and "Autocarro" becomes length 9 at 0.
    r.setText("txtTipo", u"Autocarro");
    r.setText("txtTarga", u" ab123cd ");
    r.setText("txtScadBollo", u"31/01/2025");
    r.setText("lblDesc03", u"Libretto");
    const QByteArray &b = r.bytes();
    ASSERT_EQ(b.size(), 3410);
    EXPECT_EQ(b.mid(0, 10), QByteArray("\x09" "Autocarro"));
    EXPECT_EQ(b.mid(204, 8), QByteArray("\x07" "ab123cd"));
    EXPECT_EQ(b.mid(1642, 11), QByteArray("\x0A" "31/01/2025"));
    EXPECT_EQ(b.mid(3159, 9), QByteArray("\x08" "Libretto"));
    Record back(VehicleRecord::layout(), b);
    EXPECT_EQ(back.text("txtTarga"), QStringLiteral("ab123cd"));
}

// Appenders in separate processes must each get their own position.
TEST_F(ArchiveFileTest, ConcurrentAppendsFromProcessesLoseNoRecord)
{
    // Four children each open, append and close 200 times. Each record text names its process and
    // index, so all 800 are distinct.
    const int processes = 4, each = 200, size = 16;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                for (int i = 0; i < each; ++i) {
                    ArchiveFile f;
                    f.openOrCreate(path(), size);
                    f.append(QByteArray("p%1-%2").replace("%1", QByteArray::number(p)).replace("%2", QByteArray::number(i)).leftJustified(size, ' '));
                    f.close();
                }
            } catch (...) {
                // Any exception becomes exit code 1, which the parent reports; _exit leaves
                // without running the exit handlers copied from the parent.
                rc = 1;
            }
            _exit(rc);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectEveryRecordOnce(path(), processes * each, size);
}

TEST_F(ArchiveFileTest, ConcurrentAppendsFromSeparateHandlesLoseNoRecord)
{
    // Each append uses its own handle, so the threads share nothing but the file; t*1000 + i is
    // unique because i stays below 200.
    const int threads = 4, each = 200, size = 8;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                ArchiveFile f;
                f.openOrCreate(path(), size);
                f.append(QByteArray::number(t * 1000 + i).leftJustified(size, ' '));
            }
        });
    for (auto &th : pool)
        th.join();
    expectEveryRecordOnce(path(), threads * each, size);
}

TEST(ArchiveFileFullDisk, FailedAppendLeavesTheFileAsItWas)
{
    SmallDisk disk;
    // SmallDisk may not be available on this machine, so the test is skipped with its reason
    // instead of failing.
    if (!disk.ready())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("Parco_Automezzi.pro"));
    const int size = VehicleRecord::layout().size();
    ArchiveFile f;
    f.openOrCreate(path, size);
    for (char c : {'a', 'b', 'c'})
        f.append(QByteArray(size, c));
    f.close();
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray before = raw.readAll();
    raw.close();
    ASSERT_EQ(before.size(), 3 * size);

    // With the disk full the append throws and the count stays 3, so no partial record was kept.
    disk.fill();
    f.openOrCreate(path, size);
    EXPECT_THROW(f.append(QByteArray(size, 'd')), ArchiveError);
    EXPECT_EQ(f.recordCount(), 3);
    // Overwriting in place needs no new space: it still works, whole.
    f.writeAt(2, QByteArray(size, 'B'));
    f.close();
    // The size is still three records, and only the second one changed.
    EXPECT_EQ(QFileInfo(path).size(), 3 * size);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray after = raw.readAll();
    raw.close();
    EXPECT_EQ(after.left(size), before.left(size));
    EXPECT_EQ(after.mid(size, size), QByteArray(size, 'B'));
    EXPECT_EQ(after.mid(2 * size), before.mid(2 * size));

    // With space again the next append lands right after the last record.
    disk.unfill();
    // After unfill the append returns 4, right after the third record, so the failed append left
    // nothing behind.
    f.openOrCreate(path, size);
    EXPECT_EQ(f.append(QByteArray(size, 'd')), 4);
    f.close();
}

// Files planted in a shared archive folder: the writer refuses every one of
// them and nothing outside the folder changes.
TEST(SafeWriter, PlantedLinksReadOnlyMarksAndOtherFilesAreRefused)
{
    QTemporaryDir archive, outside;
    qputenv("QUINDORA_ARCHIVE_DIR", archive.path().toLocal8Bit());
    const QString victim = outside.filePath(QStringLiteral("vittima.txt"));
    writeFile(victim, "intatto");
    QDir(archive.path()).mkpath(QStringLiteral("Autoparco"));
    ASSERT_TRUE(QFile::link(victim, archive.filePath(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))));
    ASSERT_TRUE(QFile::link(victim, archive.filePath(QStringLiteral("Conducenti.xls"))));
    ASSERT_TRUE(QFile::link(outside.path(), archive.filePath(QStringLiteral("Documenti_Allegati"))));
    writeFile(archive.filePath(QStringLiteral("sola_lettura.jpg")), "vecchio");
    QFile::setPermissions(archive.filePath(QStringLiteral("sola_lettura.jpg")), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    ASSERT_EQ(::mkfifo(QFile::encodeName(archive.filePath(QStringLiteral("fifo.xls"))).constData(), 0644), 0);
    QDir(archive.path()).mkpath(QStringLiteral("cartella.xls"));

    for (const char *name : {"Autoparco/Scheda_Veicolo_1.jpg", "Conducenti.xls", "Documenti_Allegati/vittima.txt",
                             "Documenti_Allegati/nuovo.txt", "sola_lettura.jpg", "fifo.xls", "cartella.xls"}) {
        EXPECT_THROW(SafeFile::replaceWhole(archive.filePath(QLatin1String(name)), "scritto"), FileError) << name;
    }
    // After the refusals, the victim, the outside folder and the read-only file are unchanged. The
    // archive holds only its six planted entries: Autoparco, the two links, sola_lettura.jpg,
    // fifo.xls and cartella.xls. QDir::System is what lists the fifo.
    EXPECT_EQ(readFile(victim), QByteArray("intatto"));
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("nuovo.txt"))));
    EXPECT_EQ(readFile(archive.filePath(QStringLiteral("sola_lettura.jpg"))), QByteArray("vecchio"));
    // Only the planted things and the read-only file are there: no copy left beside them.
    EXPECT_EQ(QDir(archive.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 6);

    // A plain file in a folder of its own is replaced whole.
    QDir(archive.path()).mkpath(QStringLiteral("Foto"));
    // A plain file in a real subfolder is written normally.
    SafeFile::replaceWhole(archive.filePath(QStringLiteral("Foto/a.jpg")), "nuovo");
    EXPECT_EQ(readFile(archive.filePath(QStringLiteral("Foto/a.jpg"))), QByteArray("nuovo"));
    qunsetenv("QUINDORA_ARCHIVE_DIR");
}

TEST(SafeWriter, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto.jpg"));
    writeFile(path, QByteArray(5000, 'v'));
    {
        // The injected failure makes write return -1; commit then throws, and the original 5000
        // bytes stay.
        SafeFile::Writer out(path);
        SafeFile::failWritesAfter(100);
        EXPECT_EQ(out.write(QByteArray(4000, 'n')), -1);
        SafeFile::failWritesAfter(-1);
        EXPECT_THROW(out.commit(), FileError);
    }
    {
        // A Writer destroyed without commit also leaves the old file. The folder ends with only
        // foto.jpg, so neither writer left a temporary file.
        SafeFile::Writer abandoned(path);   // never committed
        abandoned.write("mezzo");
    }
    EXPECT_EQ(readFile(path), QByteArray(5000, 'v'));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ArchiveFileTest, AnArchiveThatIsALinkIsRefused)
{
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("altro.pro")), QByteArray(20, 'x'));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("altro.pro")), path()));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("mancante.pro")), path(QStringLiteral("b.pro"))));
    ArchiveFile f;
    // Both a link to an existing file and a dangling link are refused. Nothing is created at the
    // dangling target, and the other file keeps its 20 bytes.
    EXPECT_THROW(f.openOrCreate(path(), 10), ArchiveError);
    EXPECT_THROW(f.openOrCreate(path(QStringLiteral("b.pro")), 10), ArchiveError);
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("mancante.pro"))));
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("altro.pro"))), QByteArray(20, 'x'));
}

TEST_F(ArchiveFileTest, ReplaceAtWritesOnlyWhatNobodyChangedMeanwhile)
{
    ArchiveFile mine, theirs;
    mine.openOrCreate(path(), 4);
    mine.append("aaaa");
    mine.append("bbbb");
    const QByteArray seen = mine.readAt(2);
    theirs.openOrCreate(path(), 4);
    theirs.writeAt(2, "BBBB");   // another copy saves first
    theirs.close();
    // replaceAt writes only if the record still equals what the caller read. Otherwise it returns
    // false and keeps the other copy's data.
    EXPECT_FALSE(mine.replaceAt(2, seen, "cccc"));
    // readAt shows the other handle's write, so a retry with those bytes succeeds, and the file
    // ends as dddd then cccc.
    EXPECT_EQ(mine.readAt(2), QByteArray("BBBB"));
    EXPECT_TRUE(mine.replaceAt(2, "BBBB", "cccc"));
    EXPECT_TRUE(mine.replaceAt(1, "aaaa", "dddd"));
    mine.close();
    EXPECT_EQ(readFile(path()), QByteArray("ddddcccc"));
}
