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
// Throws BackupError when `folder` may not hold the copies of the archive
// folder `root`: links resolved, it is that folder, or inside it other than
// as the default, or it holds it.
void checkFolder(const QString &folder, const QString &root);
// Stores the choice in the settings file, keeping everything else there,
// as the folder's real path. Throws BackupError for a folder checkFolder
// refuses, one that cannot be written, or when the settings file cannot be
// written.
void setFolder(const QString &folder);

// "Quindora_2026-12-05_0930.zip"; a second copy of the same minute takes
// `sequence` 2 ("Quindora_2026-12-05_0930_2.zip"), and so on.
QString fileName(const QDateTime &when, int sequence = 1);
// The time in a copy's name; invalid for any other name. `sequence` gets
// the suffix's number (1 without one).
QDateTime timeOfName(const QString &name, int *sequence = nullptr);

struct Copy {
    QString path;
    QDateTime when;
    qint64 bytes = 0;
    int sequence = 1;
};
// The finished copies in a folder, newest first (of one minute, the
// highest sequence first). A copy takes its name only
// once verified, so every one listed was.
QList<Copy> copies(const QString &folder);
bool hasCopyOf(const QList<Copy> &copies, QDate day);

// Rotation: every copy of the 14 most recent days that have one, and the
// newest copy of each of the 12 most recent months (this month included)
// are kept; copies dated after today too. The rest is returned: a time
// that several copies share stands once for each copy it drops, which
// rotate() takes from the lowest sequence up.
QList<QDateTime> toRemove(const QList<QDateTime> &copies, QDate today);
// Removes those from the folder; the number removed.
int rotate(const QString &folder, QDate today);

// The reminder when the newest copy is more than seven days old, or there
// is none ("Attenzione: nessuna copia di sicurezza dal 28/11/2026"); empty
// otherwise.
QString reminder(const QList<Copy> &copies, QDate today);
// The line after a failed copy: that it failed and why, then the reminder
// when due, or that it will be tried again.
QString failureLine(const QString &reason, const QList<Copy> &copies, QDate today);
// The line of a folder where no copy is running: its newest copy, and the
// reminder when due ("Ultima copia di sicurezza: oggi alle 09:30.").
QString stateLine(const QList<Copy> &copies, QDate today, bool *warning = nullptr);

// Bytes done and total; returning false stops the copy.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Copies the archives of the folder `source` (the program's archives and
// year files, the cost files, the settings file, the photo and attachment
// folders; nothing else) into a new zip in `folder` named after `when`,
// never replacing a file there. Each file is read under its archive lock,
// shared, and the whole folder under its folder lock, shared, so that the
// copy holds whole records and never a folder half restored. The zip is
// written beside its name, read back, checked entry by entry against what
// was read, and only then given its name. Returns its path. Throws
// BackupError, leaving nothing; refused while an interrupted restore waits
// to be resolved.
// Whether the folder `source` holds anything a copy would keep.
bool hasData(const QString &source);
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
// What a copy may hold and a restore may write: the archives and the
// settings file at the top, the photo and attachment folders and what is
// in them. `rel` with '/', folders ending with '/'.
bool isDataName(const QString &rel);

// Puts the folder `target` back as the zip holds it. In order: the zip is
// verified; every entry must be a data name (a file the program wrote
// itself and only reads, such as the guide or an export, is passed over)
// and every archive whole records; the disk must have room for it; it is
// extracted into a folder staged inside `target`; then, holding the
// folder's lock exclusively (saves elsewhere wait, then land in the
// restored archives), a fresh copy of the current state goes to `folder`,
// a journal is written, each file is swapped in by a rename (data files the
// copy does not hold are taken away) and the journal is removed. A failure
// puts every file already swapped back; a kill is resolved by recover() at
// the next start. The chosen backup folder survives the restore. Returns
// the path of the fresh copy. Throws BackupError, with `target` as it was.
QString restore(const QString &zip, const QString &target, const QString &folder, const QDateTime &now,
                const Progress &progress = {});

// The next start's look at a restore that did not end. Finishes it when
// every file it staged is still there, otherwise puts the fresh copy it
// made back; then removes what an interrupted restore or copy left (its
// staging folder, unfinished zips in `folder`). Waits while a restore runs
// in another process.
struct Recovery {
    enum Outcome { Nothing, Untouched, Finished, Undone, Failed };
    Outcome outcome = Nothing;
    QString message;   // for the user, empty for Nothing
};
Recovery recover(const QString &root, const QString &folder);
// True while a journal says a restore of `root` did not end.
bool restoreInterrupted(const QString &root);

// Test seam: called with each file swapped in so far (from 1), on the
// restoring thread.
void setSwapHook(std::function<void(int swapped)> hook);

} // namespace Backup
