#pragma once

// What the pieces of the copies of safety share; not for other units.

#include "core/Backup.h"

#include <QList>
#include <QString>

#include <ctime>

namespace BackupParts {

[[noreturn]] void fail(const QString &reason);
// Absolute and clean, links left as they are.
QString clean(const QString &path);
// Absolute, clean and with every link resolved, for a folder that may not
// exist yet (its nearest existing parent resolved).
QString real(const QString &path);
QString native(const QString &path);
QString defaultFolderOf(const QString &root);

// The settings file at `path`, empty when there is none; throws FileError.
QByteArray readSettings(const QString &path);
// The copies' folder a settings file names (section "Copie", key
// "Cartella"), and the file naming another.
QByteArray folderChoice(const QByteArray &settings);
QByteArray withFolderChoice(const QByteArray &settings, const QByteArray &folder);

// Restore staging folders, the journal and the folder lock start so:
// copies and restores leave them out.
extern const QString kStagingPrefix;
// "ripristino-XXXXXX" after the prefix: a restore's staging folder.
QString stagingTemplate(const QString &root);
// The journal of a restore under way.
QString journalPath(const QString &root);

// Why a write into the copies' folder, or into the archive folder, failed.
QString writeReason(int err);
QString stagingReason(int err);
QString verifyFailed();

// Index of the kind of an archive name, -1 for other names; `label` gets
// what the window calls it.
int kindOf(const QString &name, QString *label = nullptr);
int recordSizeOfKind(int kind);

// What a copy holds, and what the restore swaps.
struct Item {
    QString rel;   // with '/', from the top of the folder
    bool dir = false;
};
// The data files and folders of an archive folder, in name order; links,
// pipes and devices left out.
QList<Item> dataItems(const QString &root);

// An entry as read from the folder or back from the zip.
struct Entry {
    QString name;   // directories end with '/'
    qint64 size = 0;
    quint32 crc = 0;
    time_t mtime = 0;
    bool operator==(const Entry &o) const { return name == o.name && size == o.size && crc == o.crc; }
};

// Receives each entry's bytes as a zip is read back.
struct Sink {
    virtual ~Sink() = default;
    virtual void begin(const Entry &entry) = 0;
    virtual void data(const char *bytes, qint64 n) = 0;
    virtual void end() = 0;
};
// The directory of a zip, as it declares it; `thorough` checks it against
// the entries' own headers. Throws BackupError (`damaged`).
QList<Entry> directory(const QString &path, const QString &damaged, bool thorough = true);
// Reads every entry of a zip, checking its bytes against the directory's
// size and CRC; `sink`, when given, gets each entry's bytes (`only`, when
// not empty, names the entries it gets). Throws BackupError (verifyFailed).
QList<Entry> readBack(const QString &path, Sink *sink = nullptr, const QList<QString> &only = {},
                      const Backup::Progress &progress = {});

bool writeAll(int fd, const char *data, qint64 size);
void syncFolder(const QString &folder);

} // namespace BackupParts
