/*
 * Decides where the program's files and archives live. An installation is recognised by the data
 * folder that QUINDORA_DATA_FROM_BIN names relative to the executable. The program is portable
 * when it is not installed and may write its own folder. The shared archive folder comes from an
 * INI setting file, read once per process. shareNewFilesWithGroup changes the umask of the whole
 * process.
 */
#include "core/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace {

// Separators are made forward slashes and exactly one trailing slash is ensured, so "/a/b" and
// "/a/b/" both give "/a/b/".
QString withSeparator(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString installedDataFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(QUINDORA_DATA_FROM_BIN));
}

} // namespace

namespace Installation {

bool isInstalled()
{
    return QFileInfo(installedDataFolder()).isDir();
}

bool isPortable()
{
    // Root may write /usr/bin too: an installation's bin folder never holds
    // archives.
    return !isInstalled() && QFileInfo(QCoreApplication::applicationDirPath()).isWritable();
}

QString factoryFolder()
{
    return withSeparator(isInstalled() ? installedDataFolder() : QCoreApplication::applicationDirPath());
}

QString settingPath()
{
    const QString seam = qEnvironmentVariable("QUINDORA_CONF_FILE");
    return seam.isEmpty() ? QStringLiteral("/etc/quindora.conf") : seam;
}

QString sharedFolderNamedIn(const QString &settingFile)
{
    QString folder;
    // A missing file is not an error: folder stays empty and falls back below.
    if (QFileInfo(settingFile).isFile())
        folder = QSettings(settingFile, QSettings::IniFormat).value(QStringLiteral("Archivi/Cartella")).toString().trimmed();
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        folder = QStringLiteral("/var/lib/quindora");
    // cleanPath removes doubled slashes and "." and ".." parts before the trailing slash is added.
    return withSeparator(QDir::cleanPath(folder));
}

QString sharedFolder()
{
    // Computed on the first call. Later changes to the file or to the variable are not seen by
    // this process.
    static const QString folder = sharedFolderNamedIn(settingPath());
    return folder;
}

bool shareNewFilesWithGroup(const QString &folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISGID))
        return false;
    // The umask can be read only by setting it, so it is set to 0 and then restored with the group
    // bits cleared: 022 becomes 002 and 077 becomes 007.
    const mode_t mask = ::umask(0);
    ::umask(mask & ~mode_t(S_IRWXG));
    return true;
}

} // namespace Installation
