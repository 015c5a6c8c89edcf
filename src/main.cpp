#include "app/Application.h"
#include "app/Copie.h"
#include "app/Notifica.h"
#include "app/Promemoria.h"
#include "core/ArchiveFile.h"
#include "core/Installation.h"
#include "kit/Forms.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Names the archive folder in use and ends, for whoever looks after
    // the installation.
    if (argc == 2 && qstrcmp(argv[1], "--cartella-archivi") == 0) {
        QCoreApplication core(argc, argv);
        QTextStream(stdout) << QDir::toNativeSeparators(archiveFolder()) << Qt::endl;
        return 0;
    }
    // Copies of safety from a shell, where no window can be opened.
    if ((argc == 2 && qstrcmp(argv[1], "--copia") == 0) || (argc == 3 && qstrcmp(argv[1], "--ripristina") == 0)) {
        QCoreApplication core(argc, argv);
        return argc == 2 ? copyCommand() : restoreCommand(QString::fromLocal8Bit(argv[2]));
    }
    // The deadlines sent by e-mail, from the timer or a shell.
    if ((argc == 2 || (argc == 3 && qstrcmp(argv[2], "--ogni-giorno") == 0)) && qstrcmp(argv[1], "--promemoria") == 0) {
        QCoreApplication core(argc, argv);
        return reminderCommand(argc == 3);
    }
    // At login, from the desktop's autostart: a notification when something is due.
    if (argc == 2 && qstrcmp(argv[1], "--notifica") == 0) {
        QCoreApplication core(argc, argv);
        return notifyCommand();
    }
    // Opened from that notification: the agenda right after the login.
    if (argc == 2 && qstrcmp(argv[1], "--agenda") == 0)
        openAgendaAfterLogin();
    QApplication app(argc, argv);
    Application::setUp(app);
    if (!Application::prepareArchiveFolder(Installation::factoryFolder()))
        return 1;
    recoverInterruptedRestore();
    Application::createForms();
    Application::showLogin();
    const int rc = app.exec();
    Forms::destroyAll();
    return rc;
}
