/*
 * Builds the setup values for the km schedule's three summary lists, its search dialog and its
 * spreadsheet export, plus the constructors that hand them to their base windows. All of them read
 * the archive, record size and field names from KmRecord. The lists differ only in filter and line
 * layout, and the search routes a chosen result to the card through the chilometrico key.
 */
#include "kmschedule/KmDialogs.h"

namespace {

// Source over the archive, with the record's byte size taken from the layout; the line layouts
// passed in are KmRecord's function-local statics, which last for the whole run.
ListSource jobs(const LineLayout &line)
{
    return {&KmRecord::path, KmRecord::layout().size(), &line};
}

// Every list goes through one builder: caption with a leading space, the title, the source, and a
// filter calling KmRecord::inList with the captured list; results point at the card form. Overdue,
// and any value outside the enum, reach the last return and use the to-do line.
SummarySetup listSetup(KmRecord::List list)
{
    using KmRecord::List;
    const auto setup = [list](const char *form, const char *title, const LineLayout &line) {
        return cardListSetup(QLatin1String(form), QLatin1Char(' ') + QLatin1String(title), QLatin1String(title), jobs(line),
                             [list](const char *record) { return KmRecord::inList(record, list); }, "TfrmChilometrico", false);
    };
    switch (list) {
    case List::Done: return setup("TfrmEffettuate", "Riepilogo manutenzioni effettuate", KmRecord::doneLine());
    case List::ToDo: return setup("TfrmDaEffettuare", "Riepilogo manutenzioni da effettuare", KmRecord::toDoLine());
    case List::Overdue: break;
    }
    return setup("TfrmScaduteKm", "Riepilogo manutenzioni scadute", KmRecord::toDoLine());
}

// Search fields with caption, the next field in tab order and an eff name; the last row points
// back to the first.
const QVector<Criterion> kCriteria = {
    {"txtVeicolo", "Tipo veicolo:", "txtTarga", "effVeicolo"},
    {"txtTarga", "Targa:", "txtMarca", "effTarga"},
    {"txtMarca", "Marca:", "txtModello", "effMarca"},
    {"txtModello", "Modello:", "txtConducente", "effModello"},
    {"txtConducente", "Conduttore:", "txtManutenzione", "effConducente"},
    {"txtManutenzione", "Tipo manutenzione:", "txtOfficina", "effManutenzione"},
    {"txtOfficina", "Officina incaricata:", "txtDataInt", "effOfficina"},
    {"txtDataInt", "Data intervento (gg/mm/aaaa):", "txtDettagli", "effDataInt"},
    {"txtDettagli", "Dettagli intervento:", "txtNote", "effDettagli"},
    {"txtNote", "Note:", "txtVeicolo", "effNote"},
};

// The chilometrico key matches the memory label the card's find button sets; the count prefix is
// assigned after the aggregate is built.
SearchSetup searchSetup()
{
    SearchSetup setup{QStringLiteral("TfrmTrovaChilometrico"),
                      QStringLiteral(" Trova scadenze chilometriche"),
                      QSize(862, 560),
                      QStringLiteral("Scadenzario chilometrico"),
                      jobs(KmRecord::toDoLine()),
                      kCriteria,
                      {{"chilometrico", showOnCard("TfrmChilometrico")}}};
    setup.countPrefix = QStringLiteral("Il presente elenco contiene ");
    return setup;
}

// The notes come before the flag, the reverse of the record.
const QVector<ExportColumn> kColumns = {
    {"colVeicolo", "Tipo veicolo", 250, 250, "txtVeicolo", false},
    {"colMarca", "Marca", 250, 250, "txtMarca", false},
    {"colModello", "Modello", 250, 250, "txtModello", false},
    {"colColore", "Colore", 250, 250, "txtColore", false},
    {"colAlimentazione", "Alimentazione", 250, 250, "txtAlimentazione", false},
    {"colTarga", "Targa", 200, 200, "txtTarga", false},
    {"colConducente", "Conduttore", 250, 250, "txtConducente", false},
    {"colCodFisc", "Codice fiscale", 250, 250, "txtCodFisc", false},
    {"colRecapito", "Recapito preferenziale", 250, 250, "txtRecapito", false},
    {"colManutenzione", "Tipo manutenzione", 250, 250, "txtManutenzione", false},
    {"colDettagli", "Dettagli intervento", 350, 350, "txtDettagli", false},
    {"colOfficina", "Officina incaricata", 250, 250, "txtOfficina", false},
    {"colCosto", "Costo intervento", 200, 200, "txtCosto", false},
    {"colDataInt", "Data intervento", 200, 200, "txtDataInt", false},
    {"colKmRil", "Km iniziali", 220, 220, "txtKmRil", false},
    {"colDataRil", "Data iniziale", 200, 200, "txtDataRil", false},
    {"colOgni", "Manutenzione ogni km", 220, 220, "txtOgni", false},
    {"colProssima", "Scadenza a km", 220, 220, "txtProssima", false},
    {"colKmAttuali", "Km attuali", 220, 220, "txtKmAttuali", false},
    {"colDataAtt", "Data attuale", 200, 200, "txtDataAtt", false},
    {"colStato", "Stato manutenzione", 220, 220, "txtStato", false},
    {"colNote", "Note", 400, 400, "txtNote", false},
    {"colEffettuata", "Manutenzione effettuata", 200, 200, "chkEffettuata", false},
};

// The archive path and record layout are the ones the card form uses, and every column names a
// field of that layout.
ExportSetup exportSetup()
{
    ExportSetup setup;
    setup.objectName = QStringLiteral("TfrmExpChilometrico");
    setup.caption = QStringLiteral(" Esporta scadenzario chilometrico in Excel");
    setup.fileName = QStringLiteral("Scadenzario_Chilometrico.xls");
    setup.sheetName = QStringLiteral("Scadenzario Chilometrico");
    setup.helpTitle = QStringLiteral("Esportazione scadenzario chilometrico in Excel");
    setup.helpTopic = QStringLiteral("esporta_chilometrico");
    setup.columns = kColumns;
    setup.archivePath = &KmRecord::path;
    setup.layout = &KmRecord::layout();
    return setup;
}

} // namespace

// Each constructor builds its setup first and passes the complete value to the base class.
KmList::KmList(KmRecord::List list, QWidget *parent)
    : SummaryList(listSetup(list), parent)
{
}

TfrmTrovaChilometrico::TfrmTrovaChilometrico(QWidget *parent)
    : SearchDialog(searchSetup(), parent)
{
}

TfrmExpChilometrico::TfrmExpChilometrico(QWidget *parent)
    : ExportWindow(exportSetup(), parent)
{
}
