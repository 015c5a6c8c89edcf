/*
 * Tests the password cipher and the password store. encryptPassword and decryptPassword turn text
 * into upper-case hex and back. PasswordStore hashes typed text with argon2id and checks it
 * against either a hash or an old-cipher value. It reads and writes the stored value as key Valore
 * in section Accesso of an INI-style file. The file tests force write failures through
 * SafeFile::failWritesAfter and a SmallDisk fixture to show that a refused write leaves the old
 * file byte for byte.
 */
#include "core/Crypt.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"

#include "SmallDisk.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(Crypt, CipherRoundTripAndShape)
{
    for (const QString &text : {QStringLiteral("QUINDORA"), QStringLiteral("A"), QStringLiteral("P@SS W\u00d2RD 42"), QString()}) {
        const QString hex = encryptPassword(text);
        // Each character becomes exactly two hex digits, so an empty text gives an empty hex
        // string.
        EXPECT_EQ(hex.size(), text.size() * 2);
        EXPECT_EQ(hex, hex.toUpper());
        for (QChar c : hex)
            EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c));
        EXPECT_EQ(decryptPassword(hex), text);
    }
    // The key runs on: equal characters do not cipher alike.
    const QString aa = encryptPassword(u"AAAA");
    // With "AAAA", the first two digit pairs differ, which shows the key moves on with each
    // character.
    EXPECT_NE(aa.mid(0, 2), aa.mid(2, 2));
}

TEST(Crypt, OddDigitIgnoredAndBadDigitsRefused)
{
    const QString hex = encryptPassword(u"SEGRETO");
    // A trailing odd digit is dropped and lower-case hex decodes the same, but a pair that is not
    // hex, such as "ZZ", throws.
    EXPECT_EQ(decryptPassword(hex + QLatin1Char('7')), QStringLiteral("SEGRETO"));
    EXPECT_EQ(decryptPassword(hex.toLower()), QStringLiteral("SEGRETO"));
    EXPECT_THROW(decryptPassword(u"ZZ"), std::invalid_argument);
}

TEST(PasswordStore, OldCipherAcceptsAnyCaseAndSurroundingSpaces)
{
    const QString stored = encryptPassword(u"FLOTTA");
    // The typed text is trimmed and upper-cased before comparing with an old-cipher value, so all
    // four spellings match. An empty stored value never matches. "G1" is not hex, so the check
    // throws PasswordError instead of returning false.
    for (const char *typed : {"flotta", "FLOTTA", "FloTta", "  flotta  "})
        EXPECT_TRUE(PasswordStore::matches(stored, QString::fromLatin1(typed))) << typed;
    EXPECT_FALSE(PasswordStore::matches(stored, u"flotta2"));
    EXPECT_FALSE(PasswordStore::matches(QString(), u"flotta"));
    EXPECT_THROW(PasswordStore::matches(QStringLiteral("G1"), u"x"), PasswordError);
}

TEST(PasswordStore, HashIsSaltedAndChecksNormalisedText)
{
    const QString h1 = PasswordStore::hash(u"  Nuova ");
    const QString h2 = PasswordStore::hash(u"NUOVA");
    EXPECT_TRUE(h1.startsWith(QLatin1String("$argon2id$")));
    // Both texts normalise to "NUOVA" yet hash differently, so each hash carries its own salt.
    // Each hash still accepts either spelling.
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(PasswordStore::matches(h1, u"nuova"));
    EXPECT_TRUE(PasswordStore::matches(h2, u" NuOvA"));
    EXPECT_FALSE(PasswordStore::matches(h1, u"nuov"));
    // Only a to z are upper-cased: an accented letter must match exactly.
    const QString h3 = PasswordStore::hash(u"citt\u00e0");
    EXPECT_TRUE(PasswordStore::matches(h3, u"CITT\u00e0"));
    EXPECT_FALSE(PasswordStore::matches(h3, u"CITT\u00c0"));
}

TEST(PasswordStore, ShippedFileHoldsTheFactoryPassword)
{
    // The shipped file must already hold an argon2id hash of the factory password, not an
    // old-cipher value.
    const QString stored = PasswordStore::readStored(QStringLiteral(QUINDORA_SHIPPED_DIR "/unins000.dll"));
    EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$")));
    EXPECT_TRUE(PasswordStore::matches(stored, u"quindora"));
    EXPECT_FALSE(PasswordStore::matches(stored, u"quindora1"));
}

TEST(PasswordStore, WritingKeepsTheRestOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unins000.dll"));
    const QByteArray before = "; setup data\r\n[Setup]\r\nLang=it\r\n\r\n[accesso]\r\nAltro=1\r\nvalore = 0A1B\r\n[Fine]\r\nX=y\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    EXPECT_EQ(PasswordStore::readStored(path), QStringLiteral("0A1B"));
    // Only the value line changes. "valore = 0A1B" is rewritten as "Valore=" with the new hash,
    // and the CRLF endings, other sections and their order stay as they were.
    PasswordStore::writeStored(path, QStringLiteral("$argon2id$abc"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("; setup data\r\n[Setup]\r\nLang=it\r\n\r\n[accesso]\r\nAltro=1\r\nValore=$argon2id$abc\r\n[Fine]\r\nX=y\r\n"));
    EXPECT_EQ(PasswordStore::readStored(path), QStringLiteral("$argon2id$abc"));
}

TEST(PasswordStore, MissingFileOrKeyReadsEmptyAndWritingAddsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unins000.dll"));
    EXPECT_EQ(PasswordStore::readStored(path), QString());
    // A missing section is appended at the end. In an existing section, the key goes after its
    // last line and before the blank line, using the file's own line ending.
    EXPECT_EQ(PasswordStore::withValue("[Altro]\nK=v\n", "Accesso", "Valore", "AB"),
              QByteArray("[Altro]\nK=v\n[Accesso]\nValore=AB\n"));
    EXPECT_EQ(PasswordStore::withValue("[Accesso]\r\nK=v\r\n\r\n[B]\r\n", "Accesso", "Valore", "AB"),
              QByteArray("[Accesso]\r\nK=v\r\nValore=AB\r\n\r\n[B]\r\n"));
    PasswordStore::writeStored(path, QStringLiteral("CD"));
    EXPECT_EQ(PasswordStore::readStored(path), QStringLiteral("CD"));
}

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(PasswordStore, OnlyASmallRegularFileIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.dll"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.dll"));
    // Each of these paths would block, never end or be too large to read. They are a fifo,
    // /dev/zero behind a link, a value of 20,000 digits and a folder. Each must throw within a
    // second, for reads and for writes.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString big = dir.filePath(QStringLiteral("big.dll"));
    writeFile(big, "[Accesso]\r\nValore=" + QByteArray(20000, 'A') + "\r\n");
    const QString folder = dir.filePath(QStringLiteral("folder.dll"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString &path : {fifo, zero, big, folder}) {
        QElapsedTimer t;
        t.start();
        EXPECT_THROW(PasswordStore::readStored(path), PasswordError) << path.toStdString();
        EXPECT_LT(t.elapsed(), 1000) << path.toStdString();
        EXPECT_THROW(PasswordStore::writeStored(path, QStringLiteral("AB")), PasswordError) << path.toStdString();
    }
    // The refused write must not replace the fifo with a regular file.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

TEST(PasswordStore, HashesWithSettingsTheProgramDoesNotWriteAreRefusedUnhashed)
{
    const QString own = PasswordStore::hash(u"quindora");
    // tail is the salt and digest of a real hash: everything from the first '$' after "p=1".
    // Putting other settings before it builds hashes with huge memory or time costs, other
    // parallelism, argon2i, an overlong or negative m, or version 18. Each must be refused
    // quickly, before any hashing.
    const QString tail = own.mid(own.indexOf(QLatin1String("$", 1), own.indexOf(QLatin1String("p=1"))));
    const char *settings[] = {"$argon2id$v=19$m=1048576,t=40,p=1", "$argon2id$v=19$m=8,t=4294967295,p=1",
                              "$argon2id$v=19$m=65536,t=3,p=1",    "$argon2id$v=19$m=65536,t=2,p=4",
                              "$argon2i$v=19$m=65536,t=2,p=1",     "$argon2id$v=19$m=065536000000000000,t=2,p=1",
                              "$argon2id$v=19$m=-1,t=2,p=1",       "$argon2id$v=18$m=65536,t=2,p=1"};
    for (const char *s : settings) {
        QElapsedTimer t;
        t.start();
        EXPECT_THROW(PasswordStore::matches(QString::fromLatin1(s) + tail, u"quindora"), PasswordError) << s;
        EXPECT_LT(t.elapsed(), 1000) << s;
    }
    EXPECT_TRUE(PasswordStore::matches(own, u"quindora"));
}

TEST(PasswordStore, AFailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unins000.dll"));
    const QString old = PasswordStore::hash(u"vecchia");
    PasswordStore::writeStored(path, old);
    const QByteArray before = readFile(path);
    // failWritesAfter(n) makes writes fail once n bytes have been written, and -1 turns this off
    // again. After each failure, the file must read exactly as before.
    for (qint64 after : {0, 5, 30}) {
        SafeFile::failWritesAfter(after);
        EXPECT_THROW(PasswordStore::writeStored(path, PasswordStore::hash(u"nuova")), PasswordError) << after;
        SafeFile::failWritesAfter(-1);
        EXPECT_EQ(readFile(path), before) << after;
    }
    EXPECT_TRUE(PasswordStore::matches(PasswordStore::readStored(path), u"vecchia"));
    // No temporary file may be left beside the password file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("unins000.dll")});

    // Marked read-only: refused even for an administrator, mode kept.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // With mode 0444 the write is refused and the mode is left unchanged.
    EXPECT_THROW(PasswordStore::writeStored(path, PasswordStore::hash(u"nuova")), PasswordError);
    EXPECT_EQ(readFile(path), before);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(PasswordStore, FullDiskKeepsTheOldPassword)
{
    SmallDisk disk;
    // SmallDisk may not be available on this machine; the test is then skipped with its reason.
    if (!disk.ready())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.file(QStringLiteral("unins000.dll"));
    PasswordStore::writeStored(path, PasswordStore::hash(u"vecchia"));
    const QByteArray before = readFile(path);
    disk.fill();
    EXPECT_THROW(PasswordStore::writeStored(path, PasswordStore::hash(u"nuova")), PasswordError);
    disk.unfill();
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(PasswordStore::matches(PasswordStore::readStored(path), u"vecchia"));
    // After unfill the same write succeeds, so the earlier refusal came from the full disk.
    PasswordStore::writeStored(path, PasswordStore::hash(u"nuova"));
    EXPECT_TRUE(PasswordStore::matches(PasswordStore::readStored(path), u"nuova"));
}
