#pragma once

#include <QString>

#include <stdexcept>

class PasswordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The access password in "unins000.dll", section "Accesso", key "Valore".
// New values are Argon2id hashes; a value that is not one is the old hex
// cipher and still opens the program until the next change.
namespace PasswordStore {

QString fileName();                 // "unins000.dll"
QString defaultPath();              // in the archive folder

// How typed passwords are compared: trimmed, a to z upper-cased.
QString normalise(QStringView typed);

// The stored value, empty when the file or key is missing. Throws
// PasswordError when the file exists but cannot be read.
QString readStored(const QString &path);
// True when the typed password opens the stored value. Throws PasswordError
// when the stored value cannot be deciphered.
bool matches(const QString &stored, QStringView typed);
// A fresh salted hash of the normalised password.
QString hash(QStringView typed);
// Writes the value into the file, keeping every other line as it was.
// Throws PasswordError when it cannot.
void writeStored(const QString &path, const QString &value);

// Rewrites INI text with key = value in section; other lines untouched.
QByteArray withValue(const QByteArray &ini, const QByteArray &section,
                     const QByteArray &key, const QByteArray &value);
// The value of key in section, or an empty text.
QByteArray valueOf(const QByteArray &ini, const QByteArray &section, const QByteArray &key);

} // namespace PasswordStore
