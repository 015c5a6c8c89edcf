#pragma once

#include <QString>

// Where the program keeps its archives and finds its own files, as a
// portable folder (data beside the executable) or installed for the whole
// machine (executable in <prefix>/bin, its files in <prefix>/share/quindora,
// archives in the folder the system setting names).
namespace Installation {

// The executable's folder is an installation's bin folder: the program's
// files lie in <prefix>/share/quindora beside it.
bool isInstalled();
// Archives beside the executable: it runs from a folder of its own that it
// may write. Otherwise the shared folder holds them.
bool isPortable();

// Folder of the factory files (the guide, the chime, the password file as
// shipped), with its trailing separator: <prefix>/share/quindora when
// installed, the executable's folder otherwise.
QString factoryFolder();

// The system setting naming the shared archive folder: /etc/quindora.conf,
// or the file QUINDORA_CONF_FILE names (tests).
QString settingPath();
// The folder a setting file names (section Archivi, key Cartella), with its
// trailing separator; /var/lib/quindora/ when the file or the key is
// missing or the path is not absolute.
QString sharedFolderNamedIn(const QString &settingFile);
// sharedFolderNamedIn(settingPath()), read once.
QString sharedFolder();

// In a folder with the set-group-id bit (one group shares it) the files
// and folders the program creates from now on are writable for the group,
// whatever the user's umask. True when the folder is such a folder.
bool shareNewFilesWithGroup(const QString &folder);

} // namespace Installation
