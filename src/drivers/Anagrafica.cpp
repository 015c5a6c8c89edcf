#include "drivers/Anagrafica.h"

#include "core/FormRules.h"
#include "drivers/CheckDialogs.h"
#include "drivers/DriverDialogs.h"
#include "drivers/DriverRecord.h"
#include "kit/AllegaCartella.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/OpenURL.h"
#include "kit/SmallWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

namespace {

using R = FieldRow;

const QVector<FieldRow> kFields = {
    {"txtConducente", 50, "txtPatenti"},
    {"txtPatenti", 50, "txtRecapito"},
    {"txtRecapito", 50, "txtVia"},
    {"txtVia", 120, "txtCap"},
    {"txtCap", 12, "txtCitta"},
    {"txtCitta", 50, "txtProv"},
    {"txtProv", 2, "txtCompensi", R::Upper},
    {"txtCompensi", 250, "txtTelCasa"},
    {"txtTelCasa", 30, "txtTelUff"},
    {"txtTelUff", 30, "txtTelCel"},
    {"txtTelCel", 30, "txtFax"},
    {"txtFax", 50, "txtEmail", R::Trim},
    {"txtEmail", 50, "txtCodFisc", R::Trim},
    {"txtCodFisc", 16, "txtCarta", R::Upper},
    {"txtCarta", 30, "txtScadeCarta", R::Digits},
    {"txtScadeCarta", 30, "txtPartitaIva"},
    {"txtPartitaIva", 11, "txtIban", R::DigitsOnly},
    {"txtIban", 27, "txtVeicolo", R::Upper},
    {"txtVeicolo", 50, "txtMarca"},
    {"txtMarca", 50, "txtModello"},
    {"txtModello", 50, "txtColore"},
    {"txtColore", 50, "txtAlimentazione"},
    {"txtAlimentazione", 50, "txtTarga"},
    {"txtTarga", 30, "txtProgramma", R::Upper},
    {"txtProgramma", 250, "txtNote"},
    {"txtNote", 250, "txtConducente"},
};

const QVector<RequiredField> kRequired = {
    {"txtConducente", "Attenzione: per salvare la scheda \u00e8 necessario indicare il nome del conducente."},
    {"txtMarca", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca del veicolo abbinato al conducente."},
    {"txtModello", "Attenzione: per salvare la scheda \u00e8 necessario indicare il modello del veicolo abbinato al conducente."},
    {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo abbinato al conducente."},
};

// Where each field sits: its label above it; three columns of 305.
struct Place {
    const char *control;
    const char *label;
    int x, y, w;
};

constexpr int kC1 = 16, kC2 = 345, kC3 = 674, kW = 305, kTop = 96, kRow = 52;
constexpr int kBtn = 34;   // a check button beside its field

const Place kPlaces[] = {
    {"txtConducente", "Cognome e nome:", kC1, kTop, kW},
    {"txtPatenti", "Patenti di guida:", kC1, kTop + kRow, kW},
    {"txtRecapito", "Recapito preferenziale:", kC1, kTop + 2 * kRow, kW},
    {"txtVia", "Via / Piazza e numero civico:", kC1, kTop + 3 * kRow, kW},
    {"txtCap", "CAP:", kC1, kTop + 4 * kRow, 70},
    {"txtCitta", "Citt\u00e0:", kC1 + 78, kTop + 4 * kRow, 159},
    {"txtCompensi", "Compensi pattuiti:", kC1, kTop + 5 * kRow, kW},
    {"txtTelCasa", "Tel. casa:", kC1, kTop + 6 * kRow, kW},
    {"txtTelUff", "Tel. ufficio:", kC1, kTop + 7 * kRow, kW},
    {"txtTelCel", "Tel. cellulare:", kC1, kTop + 8 * kRow, kW},
    {"txtFax", "PEC:", kC1, kTop + 9 * kRow, kW},
    {"txtEmail", "E-mail:", kC2, kTop, kW - kBtn},
    {"txtCodFisc", "Codice fiscale:", kC2, kTop + kRow, kW - kBtn},
    {"txtCarta", "Carta di credito n.", kC2, kTop + 2 * kRow, kW - kBtn},
    {"txtScadeCarta", "Scadenza:", kC2, kTop + 3 * kRow, kW},
    {"txtPartitaIva", "Partita IVA:", kC2, kTop + 4 * kRow, kW - kBtn},
    {"txtIban", "IBAN:", kC2, kTop + 5 * kRow, kW - kBtn},
    {"txtProgramma", "Programma ferie:", kC2, kTop + 7 * kRow, kW},
    {"txtNote", "Note:", kC2, kTop + 8 * kRow, kW},
    {"txtVeicolo", "Tipo veicolo assegnato:", kC3, kTop, kW},
    {"txtMarca", "Marca:", kC3, kTop + kRow, kW},
    {"txtModello", "Modello:", kC3, kTop + 2 * kRow, kW},
    {"txtColore", "Colore:", kC3, kTop + 3 * kRow, kW},
    {"txtAlimentazione", "Alimentazione:", kC3, kTop + 4 * kRow, kW},
    {"txtTarga", "Targa:", kC3, kTop + 5 * kRow, kW},
};

struct Button {
    const char *name;
    const char *caption;
    const char *svg;
};


// The small check buttons beside their fields.
const Button kChecks[] = {
    {"btnEmail", "txtEmail", "email"},        {"btnCodFisc", "txtCodFisc", "chiave"},
    {"btnPartitaIva", "txtPartitaIva", "chiave"}, {"btnCarta", "txtCarta", "chiave"},
    {"btnIban", "txtIban", "chiave"},
};

const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda.")},
    {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdStampa", QStringLiteral("Stampa la scheda corrente.")},
    {"cmdEsporta", QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
    {"cmdFile", QStringLiteral("Allega file alla scheda corrente.")},
    {"cmdImporta", QStringLiteral("Importa i dati dal Parco Automezzi.")},
    {"cmdServizio", QStringLiteral("Visualizza l'elenco dei conduttori attualmente in servizio.")},
    {"cmdFerie", QStringLiteral("Visualizza l'elenco dei conduttori attualmente in ferie.")},
    {"cmdTrasferte", QStringLiteral("Visualizza l'elenco dei conduttori disponibili per trasferte.")},
    {"cmdGuida", QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
    {"cmdEsci", QStringLiteral("Esci da questa schermata di lavoro.")},
    {"btnEmail", QStringLiteral("Invia una e-mail all'indirizzo indicato.")},
    {"btnCodFisc", QStringLiteral("Controlla il codice fiscale.")},
    {"btnPartitaIva", QStringLiteral("Controlla il numero di partita IVA.")},
    {"btnCarta", QStringLiteral("Controlla il numero di carta di credito.")},
    {"btnIban", QStringLiteral("Controlla l'IBAN.")},
    {"chkFerie", QStringLiteral("Spunta questa casella per annotare che il conduttore \u00e8 attualmente in ferie.")},
    {"chkTrasferte", QStringLiteral("Spunta questa casella per annotare che il conduttore \u00e8 disposto ad effettuare lunghe trasferte.")},
};

QLabel *sectionTitle(QWidget *panel, const QString &text, int x)
{
    QLabel *l = addLabel(panel, text, QRect(x, 76, kW, 18), 12, true);
    l->setStyleSheet(QStringLiteral("color: #1F5F8B; background: transparent;"));
    return l;
}

} // namespace

const QVector<FieldRow> &TfrmAnagrafica::fieldTable()
{
    return kFields;
}

TfrmAnagrafica::TfrmAnagrafica(QWidget *parent)
    : CardForm({QStringLiteral("TfrmAnagrafica"), QStringLiteral(" Quindora 5.0 - Anagrafica Conduttori"), QColor(0x2E, 0x8B, 0x57),
                QSize(995, 692), &DriverRecord::layout(), &DriverRecord::path, kRequired,
                QStringLiteral("Pronto per archiviare una nuova scheda...")},
               parent)
{
    QFrame *pan = panel();
    addToolbar({{"cmdPrimo", "Prima", "primo"},         {"cmdIndietro", "Indietro", "indietro"}, {"cmdAvanti", "Avanti", "avanti"},
                {"cmdUltimo", "Ultima", "ultimo"},      {"cmdNuovo", "Nuovo", "nuovo"},          {"cmdSalva", "Salva", "salva"},
                {"cmdTrova", "Trova", "trova"},         {"cmdStampa", "Stampa", "stampa"},       {"cmdEsporta", "Esporta", "esporta"},
                {"cmdFile", "Allega", "allega"},        {"cmdImporta", "Importa", "tile_flotta"}, {"cmdServizio", "Servizio", "tile_conduttori"},
                {"cmdFerie", "Ferie", "calendario"},    {"cmdTrasferte", "Trasferte", "tile_viaggi"}, {"cmdGuida", "Guida", "guida"},
                {"cmdEsci", "Esci", "esci"}},
               8, 55, 62);
    sectionTitle(pan, QStringLiteral("Dati anagrafici"), kC1);
    sectionTitle(pan, QStringLiteral("Identificativi e pagamenti"), kC2);
    sectionTitle(pan, QStringLiteral("Veicolo assegnato"), kC3);

    for (const Place &p : kPlaces) {
        QLabel *label = addLabel(pan, QString::fromUtf8(p.label), QRect(p.x, p.y, p.w + kBtn, 18));
        label->setFont(FormKit::verdana(12));
        auto *field = new QLineEdit(pan);
        field->setObjectName(QLatin1String(p.control));
        field->setGeometry(p.x, p.y + 18, p.w, 26);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #87CEEB; padding: 1px 3px; }"));
    }
    addLabel(pan, QStringLiteral("Prov."), QRect(kC1 + 245, kTop + 4 * kRow, 60, 18));
    txtProv = new QComboBox(pan);
    txtProv->setObjectName(QStringLiteral("txtProv"));
    txtProv->setEditable(true);
    txtProv->setInsertPolicy(QComboBox::NoInsert);
    txtProv->addItems(DriverRecord::provinces());
    txtProv->setGeometry(kC1 + 245, kTop + 4 * kRow + 18, 60, 26);
    // The list is an aid: any two characters are taken.
    txtProv->setCompleter(nullptr);

    for (const Button &b : kChecks) {
        auto *field = findChild<QLineEdit *>(QLatin1String(b.caption));
        auto *btn = new PictureButton(QLatin1String(b.name), QString(), QLatin1String(b.svg), pan, QSize(20, 20));
        btn->setGeometry(field->geometry().right() + 6, field->y() - 2, 30, 30);
    }
    chkFerie = new QCheckBox(QStringLiteral("In ferie"), pan);
    chkFerie->setObjectName(QStringLiteral("chkFerie"));
    chkFerie->setGeometry(kC2, kTop + 6 * kRow + 18, 140, 26);
    chkTrasferte = new QCheckBox(QStringLiteral("S\u00ec trasferte"), pan);
    chkTrasferte->setObjectName(QStringLiteral("chkTrasferte"));
    chkTrasferte->setGeometry(kC2 + 150, kTop + 6 * kRow + 18, 150, 26);

    panInfo = addStatusLine(pan, QStringLiteral("Pronto per archiviare una nuova scheda..."), QRect(14, 628, 968, 44));

    installFields(this, kFields, FieldStyle::HighlightFrame);
    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    finishSetup();

    const auto on = [this](const char *name, auto action) {
        connect(findChild<QAbstractButton *>(QLatin1String(name)), &QAbstractButton::clicked, this, action);
    };
    const auto search = [this](const char *token, auto make) {
        return [this, token, make] {
            auto dialog = make(this);
            dialog->lblMemory->setText(QLatin1String(token));
            Platform::runModal(dialog.get());
        };
    };
    on("cmdTrova", search("anagrafica", [](QWidget *p) { return std::make_unique<TfrmTrovaAnagrafica>(p); }));
    on("cmdImporta", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("anagrafica")); });
    on("cmdStampa", [this] { Platform::runFresh<TfrmStampaConduttore>(this); });
    on("cmdEsporta", [this] { Platform::runFresh<TfrmExpAnagrafica>(this); });
    on("cmdFile", [this] { TfrmAllegaCartella::open(this, QStringLiteral("anagrafica")); });
    on("cmdServizio", [this] { Platform::runFresh<TfrmServizio>(this); });
    on("cmdFerie", [this] { Platform::runFresh<TfrmFerie>(this); });
    on("cmdTrasferte", [this] { Platform::runFresh<TfrmTrasferte>(this); });
    on("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("anagrafica")); });
    on("btnEmail", [this] { btnEmailClick(); });
    on("btnCodFisc", [this] { btnCodFiscClick(); });
    const auto text = [this](const char *name) { return trimmedText(name); };
    on("btnPartitaIva", [this, text] { TfrmPartitaIva::open(this, text("txtPartitaIva")); });
    on("btnCarta", [this, text] { TfrmCarta::open(this, text("txtCarta")); });
    on("btnIban", [this, text] { TfrmIban::open(this, text("txtIban")); });
}

void TfrmAnagrafica::clearExtra()
{
    txtProv->setCurrentIndex(-1);
    txtProv->setEditText(QString());
}

void TfrmAnagrafica::btnEmailClick()
{
    // The address is one recipient and nothing else: "?", "&", "=" and the
    // like are percent-encoded, so no header, body or attachment rides on it.
    const QString address = FormRules::trimmed(findChild<QLineEdit *>(QStringLiteral("txtEmail"))->text());
    const QByteArray encoded = QUrl::toPercentEncoding(address, "@");
    TMisc::Open(QLatin1Char('"') + QStringLiteral("mailto:") + QString::fromLatin1(encoded) + QLatin1Char('"'));
}

void TfrmAnagrafica::btnCodFiscClick()
{
    openTaxCodeCheck(this, FormRules::trimmed(findChild<QLineEdit *>(QStringLiteral("txtCodFisc"))->text()));
}
