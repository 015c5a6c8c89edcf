#pragma once

#include <QString>

class QApplication;

// Start-up: formats, Italian translations, the single-instance forms in
// their order, then the login window.
namespace Application {
void setUp(QApplication &app);
// Makes the archive folder ready before the login: a folder without a
// password file gets the factory one from `factoryFolder` (and the guide).
// False, after the access-failure message, when the folder cannot be used.
bool prepareArchiveFolder(const QString &factoryFolder);
void createForms();
void showLogin();
}
