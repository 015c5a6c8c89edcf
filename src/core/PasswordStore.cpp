/*
 * Keeps the login password as one value, Valore under [Accesso], in a small INI-style file. The
 * value is either an argon2 hash string, checked with libsodium and only when its settings are
 * within the interactive limits, or an older enciphered form that is decrypted and compared. The
 * typed password is normalised the same way before it is hashed or compared. Writing reads the
 * existing file and changes only that key, so other sections and lines survive.
 */
#include "core/PasswordStore.h"

#include "core/Crypt.h"
#include "core/FormRules.h"
#include "core/ArchiveFile.h"
#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sodium.h>

namespace {

const QByteArray kSection = "Accesso";
const QByteArray kKey = "Valore";


// Drops the empty piece after a final newline and a trailing \r, so CRLF and LF files split alike:
// "a\r\nb\r\n" gives ["a", "b"].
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

// A header is a trimmed line in brackets, and its name is trimmed too: "[ Accesso ]" gives
// "Accesso".
bool isSection(const QByteArray &line, QByteArray *name)
{
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']'))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The key is compared, ignoring case, with the trimmed text before the first '='; everything after
// it is the value: "valore = x=y" gives "x=y". A null value only tests the key.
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

// Anything else is taken as the enciphered form.
bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

// A password file is a few lines; anything larger is not one.
constexpr qint64 kMaxFileSize = 16 * 1024;

// Only hashes made with the settings the program writes (or lighter) are
// verified: a stored "m=1048576,t=40" would make every login take a minute
// and a gigabyte.
bool hasOwnSettings(const QString &stored)
{
    // $argon2id$v=19$m=65536,t=2,p=1$salt$hash
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Exactly six parts are needed: the empty text before the first '$', the algorithm, the
    // version, the settings, the salt and the hash.
    if (parts.size() != 6 || parts[1] != QLatin1String("argon2id") || parts[2] != QLatin1String("v=19"))
        return false;
    const QStringList settings = parts[3].split(QLatin1Char(','));
    if (settings.size() != 3)
        return false;
    const auto value = [&](int i, const char *name) -> qint64 {
        const QString s = settings[i];
        // A wrong prefix, more than 12 characters or a value that is not a number gives -1, which
        // fails every check below.
        if (!s.startsWith(QLatin1String(name)) || s.size() > 12)
            return -1;
        bool ok = false;
        const qint64 v = s.mid(int(qstrlen(name))).toLongLong(&ok);
        return ok ? v : -1;
    };
    const qint64 m = value(0, "m="), t = value(1, "t="), p = value(2, "p=");
    // m is in KiB, so it is compared with the memory limit divided by 1024; p must be exactly 1.
    return m >= 8 && m <= qint64(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024) && t >= 1
           && t <= qint64(crypto_pwhash_OPSLIMIT_INTERACTIVE) && p == 1;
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

// Returns the first matching key in any section of that name, or empty when there is none, which
// reads the same as an empty value.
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
    // CRLF is kept when the file uses it anywhere, and is used for a new file; otherwise LF.
    const QByteArray eol = ini.contains("\r\n") || ini.isEmpty() ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines = splitLines(ini);
    const QByteArray entry = key + '=' + value;
    int sectionAt = -1, lastInSection = -1;
    bool done = false;
    // The scan stops at the first header after the target section, so only the first section of
    // that name is changed.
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
                // New keys go after the last non-blank line, ahead of any blank lines that
                // separate it from the next section.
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
    // The result always ends with a line break.
    return lines.join(eol) + eol;
}

QString readStored(const QString &path)
{
    // A missing file gives an empty value, not an error.
    if (!QFileInfo::exists(path))
        return {};
    try {
        return QString::fromLatin1(valueOf(SafeFile::readSmall(path, kMaxFileSize), kSection, kKey));
    } catch (const FileError &) {
        throw PasswordError("cannot read the password file");
    }
}

bool matches(const QString &stored, QStringView typed)
{
    // Normalised before either check, as hash() does before storing.
    const QString u = normalise(typed);
    if (isHash(stored)) {
        ensureSodium();
        // Heavier settings throw rather than return false, so they show up as an error instead of
        // a failed login.
        if (!hasOwnSettings(stored))
            throw PasswordError("stored hash with settings the program does not write");
        const QByteArray h = stored.toLatin1();
        const QByteArray p = u.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), p.constData(), p.size()) == 0;
    }
    try {
        // Decryption failures (std::invalid_argument) become a PasswordError.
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
    // Uses the same interactive limits that hasOwnSettings takes as its upper bounds.
    if (crypto_pwhash_str(out, p.constData(), p.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw PasswordError("cannot hash the password");
    return QString::fromLatin1(out);
}

void writeStored(const QString &path, const QString &value)
{
    try {
        // The current file is read first, so that its other lines are kept.
        const QByteArray ini = QFileInfo::exists(path) ? SafeFile::readSmall(path, kMaxFileSize) : QByteArray();
        SafeFile::replaceWhole(path, withValue(ini, kSection, kKey, value.toLatin1()));
    } catch (const FileError &) {
        throw PasswordError("cannot write the password file");
    }
}

} // namespace PasswordStore
