#include "costs/TfrmAnalisiCosti.h"
#include "app/Application.h"

#include "app/Avvio.h"
#include "app/Copie.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "app/Password.h"
#include "drivers/Anagrafica.h"
#include "drivers/CheckDialogs.h"
#include "drivers/DriverDialogs.h"
#include "fleet/Autoparco.h"
#include "fleet/MenuScadenze.h"
#include "fleet/VehicleDialogs.h"
#include "gate/Registro.h"
#include "gate/Statistiche.h"
#include "kmschedule/Chilometrico.h"
#include "maintenance/Scadenzario.h"
#include "trips/Servizi.h"
#include "summaries/MenuRiepCosti.h"

#include "core/ArchiveFile.h"
#include "core/Installation.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"
#include "kit/Platform.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
constexpr qint64 kMaxFactoryFile = 16 * 1024 * 1024;
}

namespace Application {

void setUp(QApplication &app)
{
    FormKit::applyFormats();
    // The desktop id names the window class (X11) and the desktop file
    // (Wayland), so the desktop matches the windows to the menu entry and
    // its icon.
    app.setApplicationName(QStringLiteral(QUINDORA_APP_ID));
    app.setApplicationVersion(QStringLiteral("5.0"));
    app.setDesktopFileName(QStringLiteral(QUINDORA_APP_ID));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(FormKit::picture(QStringLiteral("quindora"), QSize(size, size)));
    app.setWindowIcon(icon);
    app.setFont(FormKit::verdana());
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
    app.setQuitOnLastWindowClosed(false);
    installRestoreWaitNotice();
}

bool prepareArchiveFolder(const QString &factoryFolder)
{
    const QString folder = archiveFolder();
    const QFileInfo info(folder);
    bool usable = info.isDir() && info.isReadable() && info.isExecutable();
    if (usable) {
        Installation::shareNewFilesWithGroup(folder);
        // A first start: the factory password and the guide.
        for (const QString &name : {PasswordStore::fileName(), QStringLiteral("Guida.pdf")}) {
            const QString target = archivePath(name);
            const QString source = factoryFolder + name;
            if (QFileInfo::exists(target) || !QFileInfo(source).isFile())
                continue;
            try {
                SafeFile::replaceWhole(target, SafeFile::readSmall(source, kMaxFactoryFile));
            } catch (const FileError &) {
                // Without the password file nobody could ever log in; the
                // guide is only missed when asked for.
                if (name == PasswordStore::fileName())
                    usable = false;
            }
        }
    }
    if (!usable)
        Platform::plain(nullptr, accessFailureText());
    return usable;
}

void createForms()
{
    // The login window first: it is the program's main window.
    Forms::add(new TfrmPassword);
    Forms::add(new TfrmCambiaPassword);
    auto *hub = new TfrmAvvio;
    Forms::add(hub);
    Forms::setHub(hub);
    Forms::add(new TfrmAnagrafica);
    Forms::add(new TfrmAutoparco);
    Forms::add(new TfrmMenuScadenze);
    Forms::add(new TfrmServizi);
    Forms::add(new TfrmMenuRiepCosti);
    Forms::add(new TfrmMenuRegistro);
    Forms::add(new TfrmRegistro);
    Forms::add(new TfrmStatistiche);
    Forms::add(new TfrmScadenzario);
    Forms::add(new TfrmChilometrico);

    // Pickers that modules open in each other.
    Forms::addDialog(QStringLiteral("TfrmTrovaAutomezzi"), [](QWidget *p) { return new TfrmTrovaAutomezzi(p); });
    Forms::addDialog(QStringLiteral("TfrmAnalisiCosti"), [](QWidget *p) { return new TfrmAnalisiCosti(p); });
    Forms::addDialog(QStringLiteral("TfrmTrovaAnagrafica"), [](QWidget *p) { return new TfrmTrovaAnagrafica(p); });
    // A tax code, or a VAT number when it is all digits.
    Forms::addAction(QStringLiteral("ControlloCodiceFiscale"), &openTaxCodeCheck);
}

void showLogin()
{
    if (QWidget *login = Forms::find(QStringLiteral("TfrmPassword")))
        login->show();
}

} // namespace Application
