/*
 * Maps the file names stored in card records to files in the attachments folder, and copies chosen
 * files in. fileName keeps only the part after the last separator. storedName passes that part
 * through the code page, the way a record would keep it. pathOf refuses a name with no usable part
 * and a link in the file's or the folder's place. copyIn writes through a SafeFile::Writer that is
 * committed only once the whole source has been copied.
 */
#include "core/Attachments.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Attachments {

QString folder()
{
    return archiveFolder() + QStringLiteral("Documenti_Allegati");
}

QString fileName(QStringView name)
{
    // Either separator counts. With none, cut stays -1 and the whole name is used: "C:\Docs\a.pdf"
    // gives "a.pdf", and "docs/" gives nothing.
    qsizetype cut = -1;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i] == QLatin1Char('/') || name[i] == QLatin1Char('\\'))
            cut = i;
    const QString part = name.mid(cut + 1).trimmed().toString();
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return {};
    return part;
}

QString storedName(QStringView name)
{
    const QString part = fileName(name);
    if (part.isEmpty())
        return {};
    const QByteArray bytes = Cp1252::encode(part.normalized(QString::NormalizationForm_C));
    // The decoded text is trimmed and passed through fileName again, so a name that ends up "",
    // "." or ".." comes back empty.
    return fileName(CountedString::trimControl(Cp1252::decode(bytes)));
}

bool fitsRecord(QStringView storedName)
{
    // Measured in encoded bytes, as the record stores them.
    return Cp1252::encode(storedName).size() <= kNameCapacity;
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

void copyIn(const QString &source, const QString &name)
{
    const QString target = pathOf(name);
    // Refuses a name with no usable part, one too long for a record, and a source that is not a
    // regular file.
    if (target.isEmpty() || !fitsRecord(name) || !SafeFile::isRegularOrMissing(source) || !QFileInfo(source).isFile())
        throw FileError("cannot attach this file");
    if (!QDir().mkpath(folder()))
        throw FileError("cannot create the attachments folder");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError("cannot read the file");
    // A failed copy leaves the earlier file of that name whole.
    SafeFile::Writer out(target);
    // The file is copied in 64 KiB pieces.
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw FileError("cannot read the file");
        if (n == 0)
            break;
        // A short write counts as a failure; the exception leaves the copy uncommitted.
        if (out.write(buffer, n) != n)
            throw FileError("cannot write the copy");
    }
    out.commit();
}

} // namespace Attachments
