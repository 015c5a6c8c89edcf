#include "gate/Registro.h"

#include "core/Clock.h"
#include "core/FormRules.h"
#include "gate/GateDialogs.h"
#include "gate/GateRecord.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/SmallWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

using R = FieldRow;

const QVector<FieldRow> kFields = {
    {"txtDataEnt", 10, nullptr, R::Date, "dataent"},
    {"txtOraEnt", 5, "txtOperatoreEnt"},
    {"txtOperatoreEnt", 50, "txtVeicolo"},
    {"txtVeicolo", 50, "txtTarga"},
    {"txtTarga", 30, "txtConduttore", R::Upper},
    {"txtConduttore", 50, "txtPersone"},
    {"txtPersone", 250, "txtMerce"},
    {"txtMerce", 250, "txtFoglio"},
    {"txtFoglio", 50, "txtTessere"},
    {"txtTessere", 120, "txtLuogo"},
    {"txtLuogo", 120, "txtTelCel"},
    {"txtTelCel", 50, "txtNote"},
    {"txtNote", 250, "txtDataUsc"},
    {"txtDataUsc", 10, nullptr, R::Date, "datausc"},
    {"txtOraUsc", 5, "txtOperatoreUsc"},
    {"txtOperatoreUsc", 50, "txtDataEnt"},
};

const QString kDateHint = QStringLiteral("Fai clic su questo campo e premi un tasto qualsiasi per importare una data dal calendario.");

const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda.")},
    {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdStampa", QStringLiteral("Stampa la scheda corrente.")},
    {"cmdExcel", QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
    {"cmdEntratiOggi", QStringLiteral("Visualizza l'elenco dei veicoli entrati oggi.")},
    {"cmdUscitiOggi", QStringLiteral("Visualizza l'elenco dei veicoli usciti oggi.")},
    {"cmdNonUsciti", QStringLiteral("Visualizza l'elenco dei veicoli non ancora usciti.")},
    {"impDataEnt", QStringLiteral("Inserisci data corrente.")},
    {"impOraEnt", QStringLiteral("Inserisci ora corrente.")},
    {"impDataUsc", QStringLiteral("Inserisci data corrente.")},
    {"impOraUscita", QStringLiteral("Inserisci ora corrente.")},
    {"impVeicolo", QStringLiteral("Importa i dati dal Parco Automezzi.")},
    {"cmdGuida", QStringLiteral("Visualizza la guida in linea.")},
    {"cmdEsci", QStringLiteral("Esci da questa schermata di lavoro.")},
    {"txtDataEnt", kDateHint},
    {"txtDataUsc", kDateHint},
};

const QString kTwoBreaks = QStringLiteral("\n\r\n\r");

QString notADateText(const char *which, const QString &date)
{
    return QStringLiteral("Attenzione: la data d'") + QLatin1String(which) + QLatin1Char(' ') + date + QStringLiteral(" non esiste.")
           + kTwoBreaks + QStringLiteral("Per poter salvare la scheda \u00e8 necessario indicare una data valida nel formato gg/mm/aaaa.");
}

QString currentTime()
{
    return Clock::now().time().toString(QStringLiteral("HH:mm"));
}

struct Place {
    const char *control;
    const char *label;
    int x, y, w;
};

constexpr int kL = 16, kRow = 52;
constexpr int kEntry = 110, kVehicle = 192, kExit = 476;

const Place kPlaces[] = {
    {"txtDataEnt", "Data:", kL, kEntry, 120},
    {"txtOraEnt", "Ora:", kL + 176, kEntry, 80},
    {"txtOperatoreEnt", "Registrato da:", kL + 312, kEntry, 420},
    {"txtVeicolo", "Marca e modello veicolo:", kL, kVehicle, 360},
    {"txtTarga", "Targa:", kL + 408, kVehicle, 200},
    {"txtConduttore", "Conduttore:", kL + 624, kVehicle, 339},
    {"txtPersone", "Altre persone a bordo:", kL, kVehicle + kRow, 963},
    {"txtMerce", "Merce trasportata:", kL, kVehicle + 2 * kRow, 963},
    {"txtFoglio", "Foglio di marcia:", kL, kVehicle + 3 * kRow, 300},
    {"txtTessere", "Tessere:", kL + 316, kVehicle + 3 * kRow, 316},
    {"txtLuogo", "Luogo destinazione:", kL + 648, kVehicle + 3 * kRow, 315},
    {"txtTelCel", "Cellulare:", kL, kVehicle + 4 * kRow, 300},
    {"txtNote", "Note:", kL + 316, kVehicle + 4 * kRow, 647},
    {"txtDataUsc", "Data:", kL, kExit, 120},
    {"txtOraUsc", "Ora:", kL + 176, kExit, 80},
    {"txtOperatoreUsc", "Registrato da:", kL + 312, kExit, 420},
};

// Section titles: a coloured band with its caption.
void section(QWidget *panel, const QString &text, int y)
{
    QLabel *l = addLabel(panel, QStringLiteral("  ") + text, QRect(kL, y, 963, 22), 13, true);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #B0520F, "
                                    "stop:1 rgba(224,112,27,40)); border-radius: 3px; }"));
}

} // namespace

// ---------------------------------------------------------------- menu

TfrmMenuRegistro::TfrmMenuRegistro(QWidget *parent)
    : ModuleWindow(QStringLiteral("TfrmMenuRegistro"), QColor(0xE0, 0x70, 0x1B), QSize(640, 560), parent)
{
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Ingressi e Uscite Veicoli"));
    QFrame *pan = panel();
    addMenuTitle(pan, QStringLiteral("tile_ingressi"), QStringLiteral("Ingressi e Uscite Veicoli"), QColor(0xB0, 0x52, 0x0F), QPoint(36, 30), 96);
    QLabel *text = addLabel(pan,
                            QStringLiteral("In questo ambiente \u00e8 possibile registrare gli ingressi e le uscite dei veicoli e "
                                           "visualizzare grafici statistici dei transiti mensili."),
                            QRect(152, 76, 450, 56));
    text->setWordWrap(true);

    addLabel(pan, QStringLiteral("Registrazione ingressi e uscite veicoli:"), QRect(60, 170, 520, 20), 14, true);
    addLabel(pan, QStringLiteral("Anno:"), QRect(60, 206, 80, 18));
    txtAnnoFatture = addYearField(pan, QStringLiteral("txtAnnoFatture"), QRect(60, 226, 90, 30));
    QPushButton *apri = addButton(pan, QStringLiteral("btnApriFatture"), QStringLiteral("Apri"), QRect(170, 224, 110, 34));

    addLabel(pan, QStringLiteral("Grafici statistici transiti mensili:"), QRect(60, 310, 520, 20), 14, true);
    QPushButton *stats = addButton(pan, QStringLiteral("btnApriRiepStats"), QStringLiteral("Apri"), QRect(60, 342, 110, 34));

    lblMemory = new QLabel(pan);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    const auto [guida, esci] = addHelpAndExit(pan, 490);

    installFields(this, {{"txtAnnoFatture", 4, "btnApriFatture", FieldRow::Digits}}, FieldStyle::HighlightFrame);

    connect(apri, &QPushButton::clicked, this, &TfrmMenuRegistro::btnApriFattureClick);
    connect(stats, &QPushButton::clicked, this, [this] {
        lblMemory->setText(QStringLiteral("statistiche_vis"));
        close();
    });
    connect(guida, &ClickPicture::clicked, this,
            [this] { TfrmGuida::showTopic(this, TfrmRegistro::helpTitle(), QStringLiteral("registro")); });
    connect(esci, &ClickPicture::clicked, this, &QWidget::close);
}

void TfrmMenuRegistro::showEvent(QShowEvent *e)
{
    ModuleWindow::showEvent(e);
    if (e->spontaneous())
        return;
    txtAnnoFatture->setText(Clock::today().toString(QStringLiteral("yyyy")));
    lblMemory->setText(QStringLiteral("avvio"));
    txtAnnoFatture->setFocus();
}

void TfrmMenuRegistro::btnApriFattureClick()
{
    // The year becomes part of a file name: four digits and nothing else.
    if (!FormRules::isYear(txtAnnoFatture->text())) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(FormRules::kYearWarning));
        txtAnnoFatture->setFocus();
        return;
    }
    if (auto *card = Forms::get<TfrmRegistro>(QStringLiteral("TfrmRegistro")))
        card->openYear(txtAnnoFatture->text());
    lblMemory->setText(QStringLiteral("registro"));
    close();
}

void TfrmMenuRegistro::closeEvent(QCloseEvent *e)
{
    e->ignore();
    QWidget *next = nullptr;
    if (lblMemory->text() == QLatin1String("registro"))
        next = Forms::find(QStringLiteral("TfrmRegistro"));
    else if (lblMemory->text() == QLatin1String("statistiche_vis"))
        next = Forms::find(QStringLiteral("TfrmStatistiche"));
    Forms::showInstead(next ? next : Forms::find(QStringLiteral("TfrmAvvio")), this);
}

// ---------------------------------------------------------------- card

const QVector<FieldRow> &TfrmRegistro::fieldTable()
{
    return kFields;
}

TfrmRegistro::TfrmRegistro(QWidget *parent)
    : CardForm({QStringLiteral("TfrmRegistro"), QStringLiteral(" Quindora 5.0 - Ingresso e Uscite Veicoli"), QColor(0xE0, 0x70, 0x1B),
                QSize(995, 692), &GateRecord::layout(), [this] { return lblFile->text(); }, {},
                QStringLiteral("Pronto per archiviare una nuova scheda...")},
               parent)
{
    QFrame *pan = panel();
    lblFile = new QLabel(pan);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->hide();
    addToolbar({{"cmdPrimo", "Prima", "primo"},
                {"cmdIndietro", "Indietro", "indietro"},
                {"cmdAvanti", "Avanti", "avanti"},
                {"cmdUltimo", "Ultima", "ultimo"},
                {"cmdNuovo", "Nuovo", "nuovo"},
                {"cmdSalva", "Salva", "salva"},
                {"cmdTrova", "Trova", "trova"},
                {"cmdStampa", "Stampa", "stampa"},
                {"cmdExcel", "Esporta", "esporta"},
                {"cmdEntratiOggi", "Entrati", "entrati"},
                {"cmdUscitiOggi", "Usciti", "usciti"},
                {"cmdNonUsciti", "Non usciti", "nonusciti"},
                {"cmdGuida", "Guida", "guida"},
                {"cmdEsci", "Esci", "esci"}},
               14, 62, 64);

    section(pan, QStringLiteral("Ingresso"), kEntry - 24);
    section(pan, QStringLiteral("Veicolo, conduttore e carico"), kVehicle - 24);
    section(pan, QStringLiteral("Uscita"), kExit - 24);
    for (const Place &p : kPlaces) {
        addLabel(pan, QString::fromUtf8(p.label), QRect(p.x, p.y, p.w + 40, 18));
        auto *e = new QLineEdit(pan);
        e->setObjectName(QLatin1String(p.control));
        e->setGeometry(p.x, p.y + 18, p.w, 26);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #87CEEB; padding: 1px 3px; }"));
    }
    for (const char *centred : {"txtDataEnt", "txtOraEnt", "txtDataUsc", "txtOraUsc"})
        field(centred)->setAlignment(Qt::AlignCenter);

    // The stamp buttons beside their fields, and the fleet import.
    const struct {
        const char *name;
        const char *beside;
        const char *svg;
    } stamps[] = {
        {"impDataEnt", "txtDataEnt", "calendario"}, {"impOraEnt", "txtOraEnt", "orologio"},
        {"impDataUsc", "txtDataUsc", "calendario"}, {"impOraUscita", "txtOraUsc", "orologio"},
        {"impVeicolo", "txtVeicolo", "tile_flotta"},
    };
    for (const auto &s : stamps) {
        const QRect r = field(s.beside)->geometry();
        auto *b = new PictureButton(QLatin1String(s.name), QString(), QLatin1String(s.svg), pan, QSize(20, 20));
        b->setGeometry(r.right() + 6, r.y() - 2, 30, 30);
    }

    panInfo = addStatusLine(pan, QStringLiteral("Pronto per archiviare una nuova scheda..."), QRect(14, 628, 968, 44));
    installFields(this, kFields, FieldStyle::HighlightFrame, &TfrmCalendario::pick);
    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    finishSetup();

    const auto on = [this](const char *name, auto action) {
        connect(findChild<QAbstractButton *>(QLatin1String(name)), &QAbstractButton::clicked, this, action);
    };
    on("impDataEnt", [this] { stamp("txtDataEnt", true); });
    on("impOraEnt", [this] { stamp("txtOraEnt", false); });
    on("impDataUsc", [this] { stamp("txtDataUsc", true); });
    on("impOraUscita", [this] { stamp("txtOraUsc", false); });
    on("impVeicolo", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("registro")); });
    on("cmdTrova", [this] {
        TfrmTrovaVisite search(this);
        search.lblMemory->setText(QStringLiteral("registro"));
        Platform::runModal(&search);
    });
    on("cmdStampa", [this] { Platform::runFresh<TfrmStampaVisita>(this); });
    on("cmdExcel", [this] { Platform::runFresh<TfrmExpVisite>(this); });
    on("cmdEntratiOggi", [this] { Platform::runFresh<TfrmEntratiOggi>(this); });
    on("cmdUscitiOggi", [this] { Platform::runFresh<TfrmUscitiOggi>(this); });
    on("cmdNonUsciti", [this] { Platform::runFresh<TfrmNonUsciti>(this); });
    on("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("registro")); });
}

QLineEdit *TfrmRegistro::field(const char *name) const
{
    return findChild<QLineEdit *>(QLatin1String(name));
}

void TfrmRegistro::openYear(const QString &year)
{
    const QString y = FormRules::trimmed(year);
    lblFile->setText(GateRecord::path(y));
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Ingresso e Uscite Veicoli anno ") + y);
}

void TfrmRegistro::stamp(const char *name, bool date)
{
    field(name)->setText(date ? FormRules::formatDate(Clock::today()) : currentTime());
}

void TfrmRegistro::clearExtra()
{
    stamp("txtDataEnt", true);
    stamp("txtOraEnt", false);
    field("txtOperatoreEnt")->setFocus();
}

bool TfrmRegistro::checkBeforeSave()
{
    const auto refuse = [this](Platform::MessageKind kind, const QString &message, const char *focus) {
        notice(kind, message);
        field(focus)->setFocus();
        return false;
    };
    const auto warning = Platform::MessageKind::Warning;
    const auto plain = Platform::MessageKind::Plain;
    const QString entry = trimmedText("txtDataEnt");
    if (entry.isEmpty())
        return refuse(warning, QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la data d'ingresso."), "txtDataEnt");
    if (!FormRules::parseDate(entry).isValid())
        return refuse(plain, notADateText("ingresso", entry), "txtDataEnt");
    if (trimmedText("txtOraEnt").isEmpty())
        return refuse(warning, QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare l'ora d'ingresso."), "txtOraEnt");
    if (trimmedText("txtVeicolo").isEmpty())
        return refuse(warning,
                      QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la marca e il modello del veicolo."),
                      "txtVeicolo");
    if (trimmedText("txtTarga").isEmpty())
        return refuse(warning, QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo."), "txtTarga");
    const QString exit = trimmedText("txtDataUsc");
    const bool exitTime = !trimmedText("txtOraUsc").isEmpty();
    if (!exit.isEmpty() && !FormRules::parseDate(exit).isValid())
        return refuse(plain, notADateText("uscita", exit), "txtDataUsc");
    const QString bothOrNone =
        QStringLiteral("Per poter salvare la scheda \u00e8 necessario o compilare o lasciare in bianco entrambi i campi di testo.");
    if (exit.isEmpty() && exitTime)
        return refuse(plain, QStringLiteral("Attenzione: \u00e8 stata indicata l'ora d'uscita ma non la data.") + kTwoBreaks + bothOrNone,
                      "txtDataUsc");
    if (!exit.isEmpty() && !exitTime)
        return refuse(plain, QStringLiteral("Attenzione: \u00e8 stata indicata la data d'uscita ma non l'ora.") + kTwoBreaks + bothOrNone,
                      "txtDataUsc");
    return true;
}
