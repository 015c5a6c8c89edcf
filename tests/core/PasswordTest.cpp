#include "core/Crypt.h"
#include "core/PasswordStore.h"

#include <QFile>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(Crypt, CipherRoundTripAndShape)
{
    for (const QString &text : {QStringLiteral("QUINDORA"), QStringLiteral("A"), QStringLiteral("P@SS W\u00d2RD 42"), QString()}) {
        const QString hex = encryptPassword(text);
        EXPECT_EQ(hex.size(), text.size() * 2);
        EXPECT_EQ(hex, hex.toUpper());
        for (QChar c : hex)
            EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c));
        EXPECT_EQ(decryptPassword(hex), text);
    }
    // The key runs on: equal characters do not cipher alike.
    const QString aa = encryptPassword(u"AAAA");
    EXPECT_NE(aa.mid(0, 2), aa.mid(2, 2));
}

TEST(Crypt, OddDigitIgnoredAndBadDigitsRefused)
{
    const QString hex = encryptPassword(u"SEGRETO");
    EXPECT_EQ(decryptPassword(hex + QLatin1Char('7')), QStringLiteral("SEGRETO"));
    EXPECT_EQ(decryptPassword(hex.toLower()), QStringLiteral("SEGRETO"));
    EXPECT_THROW(decryptPassword(u"ZZ"), std::invalid_argument);
}

TEST(PasswordStore, OldCipherAcceptsAnyCaseAndSurroundingSpaces)
{
    const QString stored = encryptPassword(u"FLOTTA");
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
    EXPECT_EQ(PasswordStore::withValue("[Altro]\nK=v\n", "Accesso", "Valore", "AB"),
              QByteArray("[Altro]\nK=v\n[Accesso]\nValore=AB\n"));
    EXPECT_EQ(PasswordStore::withValue("[Accesso]\r\nK=v\r\n\r\n[B]\r\n", "Accesso", "Valore", "AB"),
              QByteArray("[Accesso]\r\nK=v\r\nValore=AB\r\n\r\n[B]\r\n"));
    PasswordStore::writeStored(path, QStringLiteral("CD"));
    EXPECT_EQ(PasswordStore::readStored(path), QStringLiteral("CD"));
}
