#include "core/PasswordStore.h"

#include "core/Crypt.h"
#include "core/FormRules.h"
#include "core/ArchiveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <sodium.h>

namespace {

const QByteArray kSection = "Accesso";
const QByteArray kKey = "Valore";


QList<QByteArray> splitLines(const QByteArray &ini)
{
    QList<QByteArray> lines = ini.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

bool isSection(const QByteArray &line, QByteArray *name)
{
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']'))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool isKey(const QByteArray &line, const QByteArray &key, QByteArray *value)
{
    const int eq = line.indexOf('=');
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

void ensureSodium()
{
    if (sodium_init() < 0)
        throw PasswordError("libsodium unavailable");
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

} // namespace

namespace PasswordStore {

QString fileName()
{
    return QStringLiteral("unins000.dll");
}

QString defaultPath()
{
    return archivePath(fileName());
}

QString normalise(QStringView typed)
{
    return FormRules::upperTrimmed(typed);
}

QByteArray valueOf(const QByteArray &ini, const QByteArray &section, const QByteArray &key)
{
    bool inSection = false;
    for (const QByteArray &line : splitLines(ini)) {
        QByteArray name, value;
        if (isSection(line, &name))
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && isKey(line, key, &value))
            return value;
    }
    return {};
}

QByteArray withValue(const QByteArray &ini, const QByteArray &section,
                     const QByteArray &key, const QByteArray &value)
{
    const QByteArray eol = ini.contains("\r\n") || ini.isEmpty() ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines = splitLines(ini);
    const QByteArray entry = key + '=' + value;
    int sectionAt = -1, lastInSection = -1;
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        QByteArray name;
        if (isSection(lines[i], &name)) {
            if (sectionAt >= 0)
                break;
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                sectionAt = lastInSection = i;
        } else if (sectionAt >= 0) {
            if (isKey(lines[i], key, nullptr)) {
                lines[i] = entry;
                done = true;
            } else if (!lines[i].trimmed().isEmpty()) {
                lastInSection = i;
            }
        }
    }
    if (!done) {
        if (sectionAt >= 0) {
            lines.insert(lastInSection + 1, entry);
        } else {
            lines.append('[' + section + ']');
            lines.append(entry);
        }
    }
    return lines.join(eol) + eol;
}

QString readStored(const QString &path)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw PasswordError("cannot read the password file");
    const QByteArray ini = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PasswordError("cannot read the password file");
    return QString::fromLatin1(valueOf(ini, kSection, kKey));
}

bool matches(const QString &stored, QStringView typed)
{
    const QString u = normalise(typed);
    if (isHash(stored)) {
        ensureSodium();
        const QByteArray h = stored.toLatin1();
        const QByteArray p = u.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), p.constData(), p.size()) == 0;
    }
    try {
        return FormRules::trimmed(decryptPassword(stored)) == u;
    } catch (const std::invalid_argument &) {
        throw PasswordError("stored password cannot be deciphered");
    }
}

QString hash(QStringView typed)
{
    ensureSodium();
    const QByteArray p = normalise(typed).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), p.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw PasswordError("cannot hash the password");
    return QString::fromLatin1(out);
}

void writeStored(const QString &path, const QString &value)
{
    QByteArray ini;
    if (QFileInfo::exists(path)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw PasswordError("cannot read the password file");
        ini = in.readAll();
    }
    QSaveFile out(path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        throw PasswordError("cannot write the password file");
    out.write(withValue(ini, kSection, kKey, value.toLatin1()));
    if (!out.commit())
        throw PasswordError("cannot write the password file");
}

} // namespace PasswordStore
