/*
 * Tests how the shared archive folder is read from a settings file. The Cartella key of the
 * [Archivi] section gives an absolute folder, trimmed, unquoted, normalised and ending in a slash.
 * The shown cases with an empty, relative or misplaced value, an empty file or no file all give
 * /var/lib/quindora/.
 */
#include "core/Installation.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString settingWith(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("quindora.conf"));
    QFile f(path);
    // Truncate lets each case replace the previous setting in the same file.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

} // namespace

TEST(Installation, ThePackagedSettingNamesTheSharedFolder)
{
    // The settings file shipped with the program must name the same default folder.
    EXPECT_EQ(Installation::sharedFolderNamedIn(QStringLiteral(QUINDORA_DESKTOP_DIR "/quindora.conf")),
              QStringLiteral("/var/lib/quindora/"));
}

TEST(Installation, SharedFolderFromTheSetting)
{
    QTemporaryDir dir;
    const struct {
        QByteArray setting;
        const char *folder;
    } cases[] = {
        {"[Archivi]\nCartella=/srv/parco\n", "/srv/parco/"},
        {"; altrove\n[Archivi]\r\nCartella = /srv/parco/../flotta/ \r\n", "/srv/flotta/"},
        {"[Archivi]\nCartella=\"/srv/parco auto\"\n", "/srv/parco auto/"},
        // Only an absolute path: a relative one would depend on where the
        // program was started.
        {"[Archivi]\nCartella=archivi\n", "/var/lib/quindora/"},
        {"[Archivi]\nCartella=\n", "/var/lib/quindora/"},
        {"[Altro]\nCartella=/srv/parco\n", "/var/lib/quindora/"},
        {"", "/var/lib/quindora/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Installation::sharedFolderNamedIn(settingWith(dir, c.setting)), QString::fromUtf8(c.folder))
            << c.setting.constData();
    EXPECT_EQ(Installation::sharedFolderNamedIn(dir.filePath(QStringLiteral("nessuno.conf"))),
              QStringLiteral("/var/lib/quindora/"));
}
