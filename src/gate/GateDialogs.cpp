/*
 * Configures the gate register's secondary windows: three daily lists, the visit search, the
 * spreadsheet export and the printable visit sheet. Each window class is a generic kit widget fed
 * a setup value, and helpers in the anonymous namespace build those values. Every window finds its
 * data through the TfrmRegistro card by name, either with cardArchive or with Forms::find. Lists
 * and search share the visits source and differ only in the line layout they show.
 */
#include "gate/GateDialogs.h"

#include "core/Clock.h"
#include "core/FormRules.h"
#include "gate/Registro.h"
#include "kit/Forms.h"

namespace {

ListSource visits(const LineLayout &line)
{
    // The record size comes from GateRecord::layout(), so the list reads records of the same shape
    // the card writes.
    return {cardArchive("TfrmRegistro"), GateRecord::layout().size(), &line};
}

SummarySetup dailySetup(GateRecord::Daily list)
{
    using GateRecord::Daily;
    // Today is formatted once and captured by value. The window's filter and its title therefore
    // use the same date, even if the day turns while the window stays open.
    const QString today = FormRules::formatDate(Clock::today());
    const auto setup = [list, today](const char *form, const char *caption, const QString &printTitle) {
        // The filter receives each record's raw bytes and leaves the decision to
        // GateRecord::inDailyList.
        return cardListSetup(QLatin1String(form), QLatin1String(caption), printTitle, visits(GateRecord::dailyLine(list)),
                             [list, today](const char *record) { return GateRecord::inDailyList(record, list, today); }, "TfrmRegistro",
                             true);
    };
    switch (list) {
    case Daily::Entered:
        return setup("TfrmEntratiOggi", " Veicoli entrati oggi", QStringLiteral("Veicoli entrati in data ") + today);
    case Daily::Left:
        return setup("TfrmUscitiOggi", " Veicoli usciti oggi", QStringLiteral("Veicoli usciti in data ") + today);
    case Daily::Inside:
        // Inside breaks out to the final return, which also serves any value the switch does not
        // list. Its title carries no date because inDailyList keeps any visit without an exit
        // date, whatever day it entered.
        break;
    }
    return setup("TfrmNonUsciti", " Veicoli non ancora usciti", QStringLiteral("Veicoli non ancora usciti"));
}

// Each entry's third name is the next entry's control, and the last entry points back to
// txtDataEnt, so the ten criteria form a closed ring.
const QVector<Criterion> kCriteria = {
    {"txtDataEnt", "Data ingresso (gg/mm/aaaa):", "txtDataUsc", "effDataEnt"},
    {"txtDataUsc", "Data uscita (gg/mm/aaaa):", "txtVeicolo", "effDataUsc"},
    {"txtVeicolo", "Marca e modello veicolo:", "txtTarga", "effVeicolo"},
    {"txtTarga", "Targa:", "txtConduttore", "effTarga"},
    {"txtConduttore", "Conduttore:", "txtFoglio", "effConduttore"},
    {"txtFoglio", "Foglio di marcia:", "txtPersone", "effFoglio"},
    {"txtPersone", "Altre persone a bordo:", "txtMerce", "effPersone"},
    {"txtMerce", "Merce trasportata:", "txtLuogo", "effMerce"},
    {"txtLuogo", "Luogo destinazione:", "txtNote", "effLuogo"},
    {"txtNote", "Note:", "txtDataEnt", "effNote"},
};

// Two columns have a title of their own in the file, last in their row.
const QVector<ExportColumn> kColumns = {
    {"colDataEnt", "Data ingresso", 120, 180, "txtDataEnt", false},
    {"colOraEnt", "Ora ingresso", 110, 180, "txtOraEnt", false},
    {"colOperatoreEnt", "Operatore entrata", 200, 250, "txtOperatoreEnt", false},
    {"colVeicolo", "Marca e modello veicolo", 250, 250, "txtVeicolo", false, "Marca e modello veicoli"},
    {"colTarga", "Targa", 120, 200, "txtTarga", false},
    {"colConduttore", "Conduttore", 200, 250, "txtConduttore", false},
    {"colPersone", "Altre persone a bordo", 300, 300, "txtPersone", false},
    {"colMerce", "Merce trasportata", 300, 300, "txtMerce", false},
    {"colFoglio", "Foglio di marcia", 150, 250, "txtFoglio", false},
    {"colTessere", "Tessere", 150, 250, "txtTessere", false},
    {"colLuogo", "Luogo destinazione", 250, 250, "txtLuogo", false},
    {"colTelCel", "Tel. cellulare", 150, 180, "txtTelCel", false, "Cellulare"},
    {"colNote", "Note", 300, 300, "txtNote", false},
    {"colDataUsc", "Data uscita", 120, 180, "txtDataUsc", false},
    {"colOraUsc", "Ora uscita", 110, 180, "txtOraUsc", false},
    {"colOperatoreUsc", "Operatore uscita", 200, 250, "txtOperatoreUsc", false},
};

ExportSetup exportSetup()
{
    ExportSetup setup;
    setup.objectName = QStringLiteral("TfrmExpVisite");
    setup.caption = QStringLiteral(" Esporta archivio ingressi e uscite veicoli in Excel");
    setup.fileName = QStringLiteral("Ingressi_e_Uscite_Veicoli.xls");
    setup.sheetName = QStringLiteral("Ingressi e Uscite Veicoli");
    setup.helpTitle = QStringLiteral("Esportazione archivio ingressi e uscite veicoli in Excel");
    setup.helpTopic = QStringLiteral("esporta_visite");
    setup.columns = kColumns;
    // The same archive the card and the daily lists read, so the export follows the year the card
    // has open.
    setup.archivePath = cardArchive("TfrmRegistro");
    setup.layout = &GateRecord::layout();
    return setup;
}

// One half of the page per copy; the long texts get two lines.
constexpr double kFirst = 17, kRow = 6, kTall = 10, kHalf = 138.5;

QVector<SheetField> visitSheet()
{
    const struct {
        const char *caption;
        const char *control;
        bool tall;
    } rows[] = {
        {"Data ingresso:", "txtDataEnt", false},   {"Ora ingresso:", "txtOraEnt", false},
        {"Registrato da:", "txtOperatoreEnt", false}, {"Marca e modello veicolo:", "txtVeicolo", false},
        {"Targa:", "txtTarga", false},             {"Conduttore:", "txtConduttore", false},
        {"Altre persone a bordo:", "txtPersone", true}, {"Merce trasportata:", "txtMerce", true},
        {"Foglio di marcia:", "txtFoglio", false}, {"Tessere:", "txtTessere", false},
        {"Luogo destinazione:", "txtLuogo", false}, {"Cellulare:", "txtTelCel", false},
        {"Note:", "txtNote", true},                {"Data uscita:", "txtDataUsc", false},
        {"Ora uscita:", "txtOraUsc", false},       {"Registrato da:", "txtOperatoreUsc", false},
    };
    QVector<SheetField> fields;
    // Tops run 17, 23, 29, 35, 41, 47. The tall row at 53 pushes the next to 63, and the second
    // tall row pushes it to 73. The tall Note row starts at 97, and the last row starts at 119 and
    // ends at 125, inside the 138.5 half page.
    double top = kFirst;
    for (const auto &r : rows) {
        SheetField f{r.caption, r.control, 1, top, 188};
        // A tall row is drawn 9 high, one less than its 10 step, which leaves a gap of 1 before
        // the next caption.
        f.heightMm = r.tall ? kTall - 1 : 0;
        fields.append(f);
        top += r.tall ? kTall : kRow;
    }
    return fields;
}

SheetSetup sheetSetup()
{
    SheetSetup setup{QStringLiteral("TfrmStampaVisita"),
                     false,
                     QStringLiteral("SCHEDA RIEPILOGATIVA INGRESSO E USCITA VEICOLO"),
                     QStringLiteral("Scheda ingresso e uscita veicolo"),
                     visitSheet(),
                     QRectF(),
                     QString(),
                     QString()};
    // The second copy repeats every field 138.5 lower, so its rows run from 155.5 to 263.5.
    setup.copies = {{QStringLiteral("_A"), QStringLiteral("COPIA PER CONDUTTORE"), 0},
                    {QStringLiteral("_B"), QStringLiteral("COPIA PER AZIENDA"), kHalf}};
    // 2 * 138.5 - 7 = 270, which sits below the second copy's last row ending at 263.5.
    setup.footerTopMm = 2 * kHalf - 7;
    setup.titleFill = QColor(0xE0, 0x70, 0x1B);
    setup.captionWidthMm = 50;
    setup.closeOnFailure = false;
    return setup;
}

} // namespace

GateDailyList::GateDailyList(GateRecord::Daily list, QWidget *parent)
    : SummaryList(dailySetup(list), parent)
{
}

// The "registro" entry answers the key TfrmRegistro writes into the search's lblMemory before
// running it, and sends the chosen visit to that card.
TfrmTrovaVisite::TfrmTrovaVisite(QWidget *parent)
    : SearchDialog({QStringLiteral("TfrmTrovaVisite"),
                    QStringLiteral(" Trova ingressi e uscite veicoli in archivio"),
                    QSize(862, 560),
                    QStringLiteral("Riepilogo ingressi e uscite veicoli"),
                    visits(GateRecord::searchLine()),
                    kCriteria,
                    {{"registro", showOnCard("TfrmRegistro")}}},
                   parent)
{
}

TfrmExpVisite::TfrmExpVisite(QWidget *parent)
    : ExportWindow(exportSetup(), parent)
{
}

// The sheet is given the live card widget found by name, not a record read from the file.
TfrmStampaVisita::TfrmStampaVisita(QWidget *parent)
    : SheetDialog(sheetSetup(), Forms::find(QStringLiteral("TfrmRegistro")), parent)
{
}
