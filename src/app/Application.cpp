#include "app/Application.h"

#include "app/Avvio.h"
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

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Application {

void setUp(QApplication &app)
{
    FormKit::applyFormats();
    app.setApplicationName(QStringLiteral("Quindora"));
    app.setApplicationVersion(QStringLiteral("5.0"));
    app.setWindowIcon(QIcon(FormKit::picture(QStringLiteral("logo"), QSize(64, 64))));
    app.setFont(FormKit::verdana());
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
    app.setQuitOnLastWindowClosed(false);
}

void createForms()
{
    // The login window first: it is the program's main window.
    Forms::add(new TfrmPassword);
    Forms::add(new TfrmCambiaPassword);
    auto *hub = new TfrmAvvio;
    Forms::add(hub);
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
    hub->refreshTiles();

    // Pickers that modules open in each other.
    Forms::addDialog(QStringLiteral("TfrmTrovaAutomezzi"), [](QWidget *p) { return new TfrmTrovaAutomezzi(p); });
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
