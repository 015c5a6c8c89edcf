#include "kmschedule/KmDialogs.h"

namespace {

ListSource jobs(const LineLayout &line)
{
    return {&KmRecord::path, KmRecord::layout().size(), &line};
}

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

struct Column {
    const char *grid;
    const char *title;
    int width;
    const char *field;
};

// The notes come before the flag, the reverse of the record.
const Column kColumns[] = {
    {"colVeicolo", "Tipo veicolo", 250, "txtVeicolo"},
    {"colMarca", "Marca", 250, "txtMarca"},
    {"colModello", "Modello", 250, "txtModello"},
    {"colColore", "Colore", 250, "txtColore"},
    {"colAlimentazione", "Alimentazione", 250, "txtAlimentazione"},
    {"colTarga", "Targa", 200, "txtTarga"},
    {"colConducente", "Conduttore", 250, "txtConducente"},
    {"colCodFisc", "Codice fiscale", 250, "txtCodFisc"},
    {"colRecapito", "Recapito preferenziale", 250, "txtRecapito"},
    {"colManutenzione", "Tipo manutenzione", 250, "txtManutenzione"},
    {"colDettagli", "Dettagli intervento", 350, "txtDettagli"},
    {"colOfficina", "Officina incaricata", 250, "txtOfficina"},
    {"colCosto", "Costo intervento", 200, "txtCosto"},
    {"colDataInt", "Data intervento", 200, "txtDataInt"},
    {"colKmRil", "Km iniziali", 220, "txtKmRil"},
    {"colDataRil", "Data iniziale", 200, "txtDataRil"},
    {"colOgni", "Manutenzione ogni km", 220, "txtOgni"},
    {"colProssima", "Scadenza a km", 220, "txtProssima"},
    {"colKmAttuali", "Km attuali", 220, "txtKmAttuali"},
    {"colDataAtt", "Data attuale", 200, "txtDataAtt"},
    {"colStato", "Stato manutenzione", 220, "txtStato"},
    {"colNote", "Note", 400, "txtNote"},
    {"colEffettuata", "Manutenzione effettuata", 200, "chkEffettuata"},
};

ExportSetup exportSetup()
{
    ExportSetup setup;
    setup.objectName = QStringLiteral("TfrmExpChilometrico");
    setup.caption = QStringLiteral(" Esporta scadenzario chilometrico in Excel");
    setup.fileName = QStringLiteral("Scadenzario_Chilometrico.xls");
    setup.sheetName = QStringLiteral("Scadenzario Chilometrico");
    setup.helpTitle = QStringLiteral("Esportazione scadenzario chilometrico in Excel");
    setup.helpTopic = QStringLiteral("esporta_chilometrico");
    for (const Column &c : kColumns) {
        setup.columns.append({QLatin1String(c.grid), QString::fromUtf8(c.title), c.width, false, {QLatin1String(c.field)}});
        setup.sheetColumns.append({QString::fromUtf8(c.title), c.width});
    }
    setup.archivePath = &KmRecord::path;
    setup.recordSize = KmRecord::layout().size();
    setup.layout = &KmRecord::layout();
    return setup;
}

} // namespace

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
