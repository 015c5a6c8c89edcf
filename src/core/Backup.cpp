/*
 * Holds the pieces shared by the backup and the restore. It recognises the archives by name and
 * gives their record sizes, lists the data items under an archive folder, and reads and stores the
 * chosen copies folder in the settings file. It also turns errno values into the reasons shown to
 * the user. setFolder validates a choice with checkFolder, checks with a temporary file that the
 * folder takes a file, and only then saves it. isDataName decides which entries belong to an
 * archive folder, and walk uses it to list them.
 */
#include "core/Backup.h"

#include "core/ArchiveFile.h"
#include "core/BackupParts.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

// The choice of the copies' folder, what belongs to an archive folder, and
// what the other pieces share.

namespace BackupParts {

// The leading dot makes the staging, journal and probe files hidden on Unix.
const QString kStagingPrefix = QStringLiteral(".Quindora-");

namespace {

const QByteArray kSection = "Copie";
const QByteArray kKey = "Cartella";
// The settings file is read only up to this many bytes.
constexpr qint64 kSettingsLimit = 16 * 1024;

// `pattern` must match the whole name; its one capture group, when there is one, fills the label.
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

// Compiled once: the restore asks about every entry of a copy.
const QList<QRegularExpression> &kindPatterns()
{
    // The patterns are kept in the order of kKinds, so index i in one is kind i in the other.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> out;
        for (const Kind &k : kKinds)
            out.append(QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(k.pattern))));
        return out;
    }();
    return patterns;
}

// The folders of photos and attached documents, whose files are data
// whatever their names.
const char *const kDataFolders[] = {"Autoparco", "Documenti_Allegati"};

// Links are skipped, neither listed nor followed. A directory is tested with a trailing '/', so
// only the data folders and their subfolders are entered. Entries come in name order, each folder
// before its contents.
void walk(const QString &root, const QString &rel, QList<Item> &out)
{
    const QDir dir(rel.isEmpty() ? root : root + QLatin1Char('/') + rel);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink())
            continue;
        const QString r = rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() && Backup::isDataName(r + QLatin1Char('/'))) {
            out.append({r, true});
            walk(root, r, out);
        } else if (fi.isFile() && Backup::isDataName(r)) {
            out.append({r, false});
        }
    }
}

} // namespace

void fail(const QString &reason)
{
    throw BackupError(reason.toUtf8().toStdString());
}

QString clean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Resolves links in the part of the path that exists and keeps the missing tail: for "/a/b/new/x"
// with only /a/b existing, the result is the canonical /a/b followed by "/new/x".
QString real(const QString &path)
{
    QString p = clean(path);
    QString rest;
    while (!QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).path();
        // The root is its own parent, so the climb stops there.
        if (parent == p)
            break;
        rest = QLatin1Char('/') + QFileInfo(p).fileName() + rest;
        p = parent;
    }
    const QString resolved = QFileInfo(p).canonicalFilePath();
    // canonicalFilePath is empty when it fails; the cleaned path is used instead.
    return QDir::cleanPath((resolved.isEmpty() ? p : resolved) + rest);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString defaultFolderOf(const QString &root)
{
    return clean(root) + QStringLiteral("/Copie di sicurezza");
}

QString stagingTemplate(const QString &root)
{
    return clean(root) + QLatin1Char('/') + kStagingPrefix + QStringLiteral("ripristino-XXXXXX");
}

QString journalPath(const QString &root)
{
    return clean(root) + QLatin1Char('/') + kStagingPrefix + QStringLiteral("ripristino.txt");
}

// Groups errno values into full disk, missing permission, and unreachable folder; any other value
// gets a general write error.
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

QString stagingReason(int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return QStringLiteral("spazio esaurito nel disco degli archivi");
    if (err == EACCES || err == EPERM || err == EROFS)
        return QStringLiteral("mancano i permessi di scrittura nella cartella degli archivi");
    return QStringLiteral("errore di scrittura nella cartella degli archivi");
}

QString verifyFailed()
{
    return QStringLiteral("la verifica della copia non \u00e8 riuscita");
}

// The first matching kind wins. For the per-year files, the captured four digits take the place of
// %1 in the label; the other kinds keep their label as it is.
int kindOf(const QString &name, QString *label)
{
    for (int i = 0; i < int(std::size(kKinds)); ++i) {
        const QRegularExpressionMatch m = kindPatterns()[i].match(name);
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

int recordSizeOfKind(int kind)
{
    // `kind` must be an index from kindOf (0 or more); it is not checked.
    return kKinds[kind].recordSize;
}

QByteArray readSettings(const QString &path)
{
    // A missing settings file reads as empty settings.
    return QFileInfo::exists(path) ? SafeFile::readSmall(path, kSettingsLimit) : QByteArray();
}

QByteArray folderChoice(const QByteArray &settings)
{
    return PasswordStore::valueOf(settings, kSection, kKey);
}

QByteArray withFolderChoice(const QByteArray &settings, const QByteArray &folder)
{
    return PasswordStore::withValue(settings, kSection, kKey, folder);
}

QList<Item> dataItems(const QString &root)
{
    QList<Item> items;
    walk(clean(root), QString(), items);
    return items;
}

} // namespace BackupParts

using namespace BackupParts;

namespace Backup {

QString defaultFolder()
{
    return defaultFolderOf(archiveFolder());
}

QString folder()
{
    QByteArray value;
    try {
        // A settings file that cannot be read counts as no choice, which gives the default folder.
        value = folderChoice(readSettings(PasswordStore::defaultPath())).trimmed();
    } catch (const FileError &) {
    }
    return value.isEmpty() ? defaultFolder() : clean(QString::fromUtf8(value));
}

void checkFolder(const QString &chosen, const QString &rootFolder)
{
    const QString f = real(chosen);
    const QString root = real(rootFolder);
    // The copies may not go in the archive folder or anywhere under it, except the default folder
    // inside it. With root /srv/q, "/srv/q/Copie di sicurezza" is accepted and "/srv/q/x" is
    // refused.
    if (f == root || (f.startsWith(root + QLatin1Char('/')) && f != real(defaultFolderOf(rootFolder))))
        fail(QStringLiteral("la cartella delle copie non pu\u00f2 stare nella cartella degli archivi"));
    // "/" is special-cased so that it is not tested as "//".
    if (root.startsWith(f == QLatin1String("/") ? f : f + QLatin1Char('/')))
        fail(QStringLiteral("la cartella delle copie non pu\u00f2 contenere la cartella degli archivi"));
}

void setFolder(const QString &chosen)
{
    const QString root = archiveFolder();
    checkFolder(chosen, root);
    const QString f = real(chosen);
    // Only the default folder is created on demand; any other must already exist, or the probe
    // fails.
    if (f == real(defaultFolder()))
        QDir().mkpath(f);
    // A folder that cannot take a file now would only fail tomorrow morning.
    QByteArray probe = QFile::encodeName(f + QLatin1Char('/') + kStagingPrefix + QStringLiteral("prova-XXXXXX"));
    // mkstemp fills in the XXXXXX and creates the file; on failure its errno gives the reason.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        fail(writeReason(errno));
    ::close(fd);
    ::unlink(probe.constData());

    const QString ini = PasswordStore::defaultPath();
    try {
        // The default folder is saved as an empty value, so the copies follow the archive folder
        // wherever it is.
        const QByteArray value = f == real(defaultFolder()) ? QByteArray() : f.toUtf8();
        SafeFile::replaceWhole(ini, withFolderChoice(readSettings(ini), value));
    } catch (const FileError &) {
        fail(QStringLiteral("impossibile salvare la scelta nel file delle impostazioni"));
    }
}

int recordSizeOf(const QString &fileName)
{
    const int kind = kindOf(fileName);
    // 0 stands for a name that is not an archive.
    return kind < 0 ? 0 : recordSizeOfKind(kind);
}

// A trailing '/' marks a directory. Everything in and under the data folders belongs; outside
// them, only top-level files do, namely the settings file and the known archives.
// "Autoparco/x/y.jpg" belongs, while "x/" and "x/Conducenti.pro" do not.
bool isDataName(const QString &rel)
{
    const bool dir = rel.endsWith(QLatin1Char('/'));
    const QString name = dir ? rel.chopped(1) : rel;
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QString top = slash < 0 ? name : name.left(slash);
    for (const char *f : kDataFolders)
        if (top == QLatin1String(f))
            return slash >= 0 || dir;
    if (dir || slash >= 0)
        return false;
    return name == PasswordStore::fileName() || kindOf(name) >= 0;
}

} // namespace Backup
