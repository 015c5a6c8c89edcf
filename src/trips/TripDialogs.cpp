/*
 * Configures the trip register's secondary windows from tables: the in-progress list, the search
 * dialog, the Excel export and the printed trip sheet. Each window class only passes a setup built
 * here to its base class from the kit. The list and the search read the archive through trips(),
 * which pairs the record file with the one-line view from TripRules. The print sheet reads the
 * open TfrmServizi card, so field names in these tables must match that card's widget names.
 */
#include "trips/TripDialogs.h"

#include "core/FormRules.h"
#include "core/TripRecord.h"
#include "kit/CardForm.h"
#include "kit/Forms.h"
#include "trips/TripRules.h"

#include <QLineEdit>

namespace {

ListSource trips()
{
    // Record path, layout size and the TripRules::line row view; shared by the in-progress list
    // and the search.
    return {&TripRecord::path, TripRecord::layout().size(), &TripRules::line()};
}

SummarySetup inProgressSetup()
{
    // TripRules::inProgress is the filter, so only records with the chkInCorso flag ticked are
    // listed; TfrmServizi is named as their card.
    return cardListSetup(QStringLiteral("TfrmInCorso"), QStringLiteral(" Riepilogo viaggi in corso"),
                         QStringLiteral("Riepilogo viaggi in corso"), trips(), &TripRules::inProgress, "TfrmServizi", true);
}

// The third entry names the field Enter moves to next. The last entry leads back to the first, so
// the ten fields form a loop.
const QVector<Criterion> kCriteria = {
    {"txtDataPartenza", "Data partenza (gg/mm/aaaa):", "txtDataRientro", "effDataPartenza"},
    {"txtDataRientro", "Data rientro (gg/mm/aaaa):", "txtLuogo", "effDataRientro"},
    {"txtLuogo", "Luogo destinazione:", "txtItinerario", "effLuogo"},
    {"txtItinerario", "Itinerario:", "txtScopo", "effItinerario"},
    {"txtScopo", "Scopo del viaggio:", "txtMerce", "effScopo"},
    {"txtMerce", "Merce trasportata:", "txtVeicolo", "effMerce"},
    {"txtVeicolo", "Marca e modello veicolo:", "txtTarga", "effVeicolo"},
    {"txtTarga", "Targa:", "txtConduttore", "effTarga"},
    {"txtConduttore", "Conduttore:", "txtPersone", "effConduttore"},
    {"txtPersone", "Altre persone a bordo:", "txtDataPartenza", "effPersone"},
};

// Columns come out in this order, each filled from the card field named in its fifth entry, the
// chkInCorso flag included.
const QVector<ExportColumn> kColumns = {
    {"colDataPartenza", "Data partenza", 120, 200, "txtDataPartenza", false},
    {"colOraPartenza", "Ora partenza", 120, 200, "txtOraPartenza", false},
    {"colDataRientro", "Data rientro", 120, 200, "txtDataRientro", true},
    {"colOraRientro", "Ora rientro", 120, 200, "txtOraRientro", true},
    {"colLuogo", "Luogo destinazione", 250, 250, "txtLuogo", true},
    {"colItinerario", "Itinerario", 300, 350, "txtItinerario", true},
    {"colScopo", "Scopo del viaggio", 300, 250, "txtScopo", false},
    {"colVeicolo", "Marca e modello veicolo", 250, 250, "txtVeicolo", false},
    {"colTarga", "Targa", 150, 200, "txtTarga", false},
    {"colConduttore", "Conduttore", 250, 250, "txtConduttore", false},
    {"colSupplementare", "Conduttore supplementare", 250, 250, "txtSupplementare", false},
    {"colPersone", "Altre persone a bordo", 300, 350, "txtPersone", false},
    {"colTotViaggiatori", "Tot. viaggiatori", 150, 200, "txtTotViaggiatori", false},
    {"colMerce", "Merce trasportata", 300, 300, "txtMerce", false},
    {"colLitriTot", "Tot. litri", 150, 200, "txtLitriTot", false},
    {"colImportoTot", "Importo totale", 150, 200, "txtImportoTot", false},
    {"colKmPartenza", "Km alla partenza", 150, 200, "txtKmPartenza", false},
    {"colKmRientro", "Km al rientro", 150, 200, "txtKmRientro", false},
    {"colKmPercorsi", "Km percorsi", 150, 200, "txtKmPercorsi", false},
    {"colInCorso", "Viaggio in corso", 150, 180, "chkInCorso", false},
};

ExportSetup exportSetup()
{
    ExportSetup setup;
    setup.objectName = QStringLiteral("TfrmExpServizi");
    setup.caption = QStringLiteral(" Esporta registro viaggi in Excel");
    setup.fileName = QStringLiteral("Viaggi.xls");
    setup.sheetName = QStringLiteral("Registro Viaggi");
    setup.helpTitle = QStringLiteral("Esportazione registro viaggi in Excel");
    setup.helpTopic = QStringLiteral("esporta_servizi");
    setup.columns = kColumns;
    setup.archivePath = &TripRecord::path;
    setup.layout = &TripRecord::layout();
    return setup;
}

// "Data: ... Ora: ... Stazione: ... Litri: ... Importo: € ..." of one refuelling row.
template <int Row>
QString refuelling(const QWidget *card)
{
    // Row runs from 1 to 5 and is written after a literal 0, so Row 3 reads txtDataRif03 and so
    // on. A null card or a missing edit gives an empty part instead of a failure.
    const auto text = [card](const char *prefix) {
        const auto *e = card ? card->findChild<QLineEdit *>(QLatin1String(prefix) + QStringLiteral("0%1").arg(Row)) : nullptr;
        return e ? FormRules::trimmed(e->text()) : QString();
    };
    return QStringLiteral("Data: ") + text("txtDataRif") + QStringLiteral("   Ora: ") + text("txtOraRif") + QStringLiteral("   Stazione: ")
           + text("txtStazione") + QStringLiteral("   Litri: ") + text("txtLitri") + QStringLiteral("   Importo: \u20ac ")
           + text("txtImporto");
}

// Sheet rows are 5 mm apart, starting 14 mm down. The last row sits at 14 + 23 * 5 = 129, and
// sheetSetup puts the footer two steps lower, at 14 + 25 * 5 = 139.
constexpr double kRow = 5, kFirst = 14;

// The five refuelling rows have no card field of their own name; refuelling<N> builds their text
// from the edits of row N.
const QVector<SheetField> kSheet = {
    {"Data partenza:", "txtDataPartenza", 1, kFirst, 188},
    {"Ora partenza:", "txtOraPartenza", 1, kFirst + kRow, 188},
    {"Data rientro:", "txtDataRientro", 1, kFirst + 2 * kRow, 188},
    {"Ora rientro:", "txtOraRientro", 1, kFirst + 3 * kRow, 188},
    {"Luogo destinazione:", "txtLuogo", 1, kFirst + 4 * kRow, 188},
    {"Itinerario:", "txtItinerario", 1, kFirst + 5 * kRow, 188},
    {"Scopo del viaggio:", "txtScopo", 1, kFirst + 6 * kRow, 188},
    {"Marca e modello veicolo:", "txtVeicolo", 1, kFirst + 7 * kRow, 188},
    {"Targa:", "txtTarga", 1, kFirst + 8 * kRow, 188},
    {"Conduttore:", "txtConduttore", 1, kFirst + 9 * kRow, 188},
    {"Conduttore supplementare:", "txtSupplementare", 1, kFirst + 10 * kRow, 188},
    {"Altre persone a bordo:", "txtPersone", 1, kFirst + 11 * kRow, 188},
    {"Tot. viaggiatori:", "txtTotViaggiatori", 1, kFirst + 12 * kRow, 188},
    {"Merce trasportata:", "txtMerce", 1, kFirst + 13 * kRow, 188},
    {"Rifornimento 1:", "txtRifornimento01", 1, kFirst + 14 * kRow, 188, nullptr, nullptr, &refuelling<1>},
    {"Rifornimento 2:", "txtRifornimento02", 1, kFirst + 15 * kRow, 188, nullptr, nullptr, &refuelling<2>},
    {"Rifornimento 3:", "txtRifornimento03", 1, kFirst + 16 * kRow, 188, nullptr, nullptr, &refuelling<3>},
    {"Rifornimento 4:", "txtRifornimento04", 1, kFirst + 17 * kRow, 188, nullptr, nullptr, &refuelling<4>},
    {"Rifornimento 5:", "txtRifornimento05", 1, kFirst + 18 * kRow, 188, nullptr, nullptr, &refuelling<5>},
    {"Tot. litri:", "txtLitriTot", 1, kFirst + 19 * kRow, 188},
    {"Importo totale:", "txtImportoTot", 1, kFirst + 20 * kRow, 188},
    {"Km alla partenza:", "txtKmPartenza", 1, kFirst + 21 * kRow, 188},
    {"Km al rientro:", "txtKmRientro", 1, kFirst + 22 * kRow, 188},
    {"Km percorsi:", "txtKmPercorsi", 1, kFirst + 23 * kRow, 188},
};

SheetSetup sheetSetup()
{
    SheetSetup setup{QStringLiteral("TfrmStampaIstruttore"),
                     false,
                     QStringLiteral("SCHEDA RIEPILOGATIVA VIAGGIO"),
                     QStringLiteral("Scheda viaggio"),
                     kSheet,
                     QRectF(),
                     QString(),
                     QString::fromUtf8(SheetText::kPrintFailed)};
    setup.footerTopMm = kFirst + 25 * kRow;
    setup.titleFill = QColor(0xDA, 0xA5, 0x20);
    setup.captionWidthMm = 50;
    return setup;
}

} // namespace

TfrmInCorso::TfrmInCorso(QWidget *parent)
    : SummaryList(inProgressSetup(), parent)
{
}

// The servizi receiver shows the picked record on TfrmServizi; the card's Trova button sets
// lblMemory to this same key.
TfrmTrovaServizi::TfrmTrovaServizi(QWidget *parent)
    : SearchDialog({QStringLiteral("TfrmTrovaServizi"),
                    QStringLiteral(" Trova viaggi in archivio"),
                    QSize(862, 560),
                    QStringLiteral("Registro viaggi"),
                    trips(),
                    kCriteria,
                    {{"servizi", showOnCard("TfrmServizi")}}},
                   parent)
{
}

TfrmExpServizi::TfrmExpServizi(QWidget *parent)
    : ExportWindow(exportSetup(), parent)
{
}

TfrmStampaIstruttore::TfrmStampaIstruttore(QWidget *parent)
    : SheetDialog(sheetSetup(), Forms::find(QStringLiteral("TfrmServizi")), parent)
{
}
