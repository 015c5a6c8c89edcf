#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

// A copy or a restore that did not happen. what() says why in Italian (UTF-8),
// ready for the hub's line or a message: "spazio esaurito ...".
class BackupError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString reason() const { return QString::fromUtf8(what()); }
};

// Copies of safety: the whole archive folder in one zip file, read back and
// checked before it takes its name, kept by a rotation; and the restore of
// one, staged beside the archives and swapped in file by file.
namespace Backup {

// "Copie di sicurezza" in the archive folder, no trailing separator.
QString defaultFolder();
// The folder the user chose (settings file, section "Copie", key
// "Cartella"), or the default one.
QString folder();
// Stores the choice in the settings file, keeping everything else there.
// Throws BackupError for the archive folder itself or a folder inside it
// other than the default, or when the settings file cannot be written.
void setFolder(const QString &folder);

// "Quindora_2026-12-05_0930.zip".
QString fileName(const QDateTime &when);
// The time in a copy's name; invalid for any other name.
QDateTime timeOfName(const QString &name);

struct Copy {
    QString path;
    QDateTime when;
    qint64 bytes = 0;
};
// The finished copies in a folder, newest first. A copy takes its name only
// once verified, so every one listed was.
QList<Copy> copies(const QString &folder);
bool hasCopyOf(const QList<Copy> &copies, QDate day);

// Rotation: every copy of the 14 most recent days that have one, and the
// newest copy of each of the 12 most recent months (this month included)
// are kept; copies dated after today too. The rest is returned.
QList<QDateTime> toRemove(const QList<QDateTime> &copies, QDate today);
// Removes those from the folder; the number removed.
int rotate(const QString &folder, QDate today);

// The reminder when the newest copy is more than seven days old, or there
// is none ("Attenzione: nessuna copia di sicurezza dal 28/11/2026"); empty
// otherwise.
QString reminder(const QList<Copy> &copies, QDate today);
// The hub's line after a failed copy: the reason, and the reminder when due.
QString failureLine(const QString &reason, const QList<Copy> &copies, QDate today);

// Bytes done and total; returning false stops the copy.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Copies the folder `source` (photos, attachments and every other file and
// sub-folder; links, pipes, the copies' own folder and the running program
// left out) into a new zip in `folder` named after `when`. Each file is
// read under its archive lock, shared, so that an append elsewhere waits
// and the copy holds whole records only. The zip is written beside its
// name, read back, checked entry by entry against what was read, and only
// then renamed. Returns its path. Throws BackupError, leaving nothing.
QString create(const QString &source, const QString &folder, const QDateTime &when, const Progress &progress = {});

// Reads every entry of a zip back and checks its size and CRC against the
// zip's directory. Throws BackupError.
void verify(const QString &zip);

// What a copy holds, from the zip's directory: the records of each archive
// and the number of photos and attachments ("Automezzi", 120). Throws
// BackupError when the zip cannot be read.
struct Count {
    QString what;
    qint64 count = 0;
};
QList<Count> contents(const QString &zip);
// The same as one line: "Automezzi 120, Conducenti 14, Foto 3".
QString contentsLine(const QList<Count> &counts);

// Record size of an archive of the program by its file name, 0 for any
// other file.
int recordSizeOf(const QString &fileName);

// Puts the folder `target` back as the zip holds it. In order: the zip is
// verified and must look like an archive folder; it is extracted into a
// folder staged inside `target`; a fresh copy of the current state goes to
// `folder`; then, holding every archive's lock, each file is swapped in by
// a rename (files the copy does not hold are taken away), and any failure
// puts every file already swapped back. The chosen backup folder survives
// the restore. Returns the path of the fresh copy. Throws BackupError, with
// `target` as it was.
QString restore(const QString &zip, const QString &target, const QString &folder, const QDateTime &now);

} // namespace Backup
