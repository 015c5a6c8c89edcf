#pragma once

#include <QString>

// Hands a file path, a "mailto:" address or a web address to the desktop's
// associated program. Surrounding double quotes are dropped; nothing is run
// through a shell.
class TMisc
{
public:
    static void Open(const QString &target);
};
