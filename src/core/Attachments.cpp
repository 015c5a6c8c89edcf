#include "core/Attachments.h"

#include "core/ArchiveFile.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace Attachments {

QString folder()
{
    return archiveFolder() + QStringLiteral("Documenti_Allegati");
}

QString fileName(QStringView name)
{
    qsizetype cut = -1;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i] == QLatin1Char('/') || name[i] == QLatin1Char('\\'))
            cut = i;
    const QString part = name.mid(cut + 1).trimmed().toString();
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return {};
    return part;
}

QString pathOf(QStringView name)
{
    const QString part = fileName(name);
    if (part.isEmpty())
        return {};
    const QString path = folder() + QLatin1Char('/') + part;
    // A link in the file's place, or in the folder's, leads out of it.
    if (QFileInfo(path).isSymLink() || QFileInfo(folder()).isSymLink())
        return {};
    return path;
}

bool exists(QStringView name)
{
    const QString path = pathOf(name);
    return !path.isEmpty() && QFileInfo::exists(path);
}

void copyIn(const QString &source)
{
    const QString target = pathOf(source);
    if (target.isEmpty() || !QFileInfo(source).isFile() || !SafeFile::isRegularOrMissing(target))
        throw FileError("cannot attach this file");
    if (!QDir().mkpath(folder()))
        throw FileError("cannot create the attachments folder");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError("cannot read the file");
    // Written beside the target, then renamed over it: a failed copy leaves
    // the earlier file whole, and a link in its place is replaced, not followed.
    QTemporaryFile out(folder() + QStringLiteral("/.copia-XXXXXX"));
    if (!out.open())
        throw FileError("cannot write the copy");
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw FileError("cannot read the file");
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            throw FileError("cannot write the copy");
    }
    if (!out.flush())
        throw FileError("cannot write the copy");
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw FileError("cannot write the copy");
    out.setAutoRemove(false);
}

} // namespace Attachments
