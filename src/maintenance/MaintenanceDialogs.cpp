/*
 * Configures the kit's generic list, search and export windows for the maintenance calendar, and
 * defines thin window classes that pass each setup to their base constructor. Every setup pairs
 * the appointment layout with an archive. The three status lists differ only in filter and form.
 * The deadline exports start from baseSetup and gain a computed key column and a year file in
 * deadlineSetup, then each sets its own filter. The imminent export also reads next year's file
 * and sorts by year first.
 */
#include "maintenance/MaintenanceDialogs.h"

#include "core/Clock.h"
#include "core/FormRules.h"
#include "kit/Forms.h"

#include <QLabel>

namespace {

ListSource appointments()
{
    // The card form's archive, read in records of the layout's size and shown through
    // AppointmentRecord::line().
    return {cardArchive("TfrmScadenzario"), AppointmentRecord::layout().size(), &AppointmentRecord::line()};
}

SummarySetup statusSetup(AppointmentRecord::Status status)
{
    using AppointmentRecord::Status;
    // The filter copies status, so it does not depend on this function's argument once it returns.
    const auto filter = [status](const char *record) { return AppointmentRecord::hasStatus(record, status); };
    // setup holds filter by reference and is called only inside this function, while filter still
    // exists.
    const auto setup = [&filter](const char *form, const char *title) {
        return cardListSetup(QLatin1String(form), QLatin1Char(' ') + QLatin1String(title), QLatin1String(title), appointments(), filter,
                             "TfrmScadenzario", true);
    };
    // Awaiting breaks out to the final return, so every path yields a setup.
    switch (status) {
    case Status::ToDo: return setup("TfrmConfermati", "Riepilogo manutenzioni da effettuare");
    case Status::Done: return setup("TfrmNonConfermati", "Riepilogo manutenzioni effettuate");
    case Status::Awaiting: break;
    }
    return setup("TfrmDaConfermare", "Riepilogo appuntamenti da confermare");
}

// The third name of each row is the first name of another row, running through all ten and back to
// txtData. Only the date and time rows add a fifth name, the record fields lblData and lblOra.
const QVector<Criterion> kCriteria = {
    {"txtData", "Data scadenza (gg/mm/aaaa):", "txtOra", "effData", "lblData"},
    {"txtOra", "Ora appuntamento (hh:mm):", "txtConducente", "effOra", "lblOra"},
    {"txtConducente", "Conduttore:", "txtCodFisc", "effConducente"},
    {"txtCodFisc", "Codice fiscale:", "txtManutenzione", "effCodFisc"},
    {"txtManutenzione", "Tipo manutenzione:", "txtTarga", "effManutenzione"},
    {"txtTarga", "Targa veicolo:", "txtMarca", "effTarga"},
    {"txtMarca", "Marca:", "txtModello", "effMarca"},
    {"txtModello", "Modello:", "txtDettagli", "effModello"},
    {"txtDettagli", "Dettagli intervento:", "txtNote", "effDettagli"},
    {"txtNote", "Note:", "txtData", "effNote"},
};

SearchSetup searchSetup()
{
    SearchSetup setup{QStringLiteral("TfrmTrovaScadenzario"),
                      QStringLiteral(" Trova scadenze manutenzioni in archivio"),
                      QSize(862, 560),
                      QStringLiteral("Riepilogo scadenze manutenzioni"),
                      appointments(),
                      kCriteria,
                      {{"Scadenzario", showOnCard("TfrmScadenzario")}}};
    setup.countPrefix = QStringLiteral("Il presente elenco contiene ");
    return setup;
}

// The nineteen columns of the archive; read only as the deadline grids show
// them, the whole archive's grid lets every one be typed over.
const QVector<ExportColumn> kColumns = {
    {"colData", "Data scadenza", 150, 150, "lblData", true},
    {"colOra", "Ora appuntamento", 150, 150, "lblOra", true},
    {"colConducente", "Conduttore", 250, 250, "txtConducente", true},
    {"colCodFisc", "Codice fiscale", 200, 200, "txtCodFisc", true},
    {"colRecapito", "Recapito preferenziale", 250, 250, "txtRecapito", true},
    {"colVeicolo", "Tipo veicolo", 250, 250, "txtVeicolo", true},
    {"colMarca", "Marca", 250, 250, "txtMarca", true},
    {"colModello", "Modello", 250, 250, "txtModello", true},
    {"colColore", "Colore", 200, 200, "txtColore", true},
    {"colAlimentazione", "Alimentazione", 200, 200, "txtAlimentazione", true},
    {"colTarga", "Targa", 200, 200, "txtTarga", true},
    {"colManutenzione", "Tipo manutenzione", 250, 250, "txtManutenzione", true},
    {"colDettagli", "Dettagli intervento", 300, 300, "txtDettagli", true},
    {"colOfficina", "Ricambi sostituiti", 300, 300, "txtOfficina", false},
    {"colCosto", "Costo intervento", 200, 200, "txtCosto", false},
    {"colContatto", "Meccanico esecutore", 250, 250, "txtContatto", false},
    {"colDaConfermare", "Appuntamento da confermare", 250, 250, "chkDaConfermare", false},
    {"colEffettuata", "Manutenzione effettuata", 250, 250, "chkEffettuata", false},
    {"colNote", "Note", 300, 300, "txtNote", true},
};

ExportSetup baseSetup(const char *form, const char *caption, const char *file, const char *sheet, bool deadlines)
{
    ExportSetup setup;
    setup.objectName = QLatin1String(form);
    setup.caption = QLatin1String(caption);
    setup.fileName = QLatin1String(file);
    setup.sheetName = QLatin1String(sheet);
    // setup.columns is its own copy, so clearing readOnly below leaves kColumns unchanged.
    setup.columns = kColumns;
    // Only the whole-archive grid lifts read-only. The deadline grids keep the flags, so there
    // only spare parts, cost, mechanic and the two ticks can be edited.
    if (!deadlines)
        for (ExportColumn &c : setup.columns)
            c.readOnly = false;
    setup.layout = &AppointmentRecord::layout();
    return setup;
}

// A deadline grid over one year's file: the key column, the filter and the
// chronological order.
ExportSetup deadlineSetup(const char *form, const char *caption, const char *file, const char *sheet, const QDate &year,
                          std::function<bool(const char *)> filter)
{
    ExportSetup setup = baseSetup(form, caption, file, sheet, true);
    // The key column has no record field; sortKey computes its value for each row.
    setup.columns.append(
        {.name = "colCodice", .title = "Codice univoco", .gridWidth = 150, .fileWidth = 150, .compute = &AppointmentRecord::sortKey});
    setup.helpTitle = QStringLiteral("Visualizzazione scadenze");
    setup.helpTopic = QStringLiteral("scadenze_calendario");
    // The year file is fixed by the date given when the setup is built, not looked up again later.
    const QString path = AppointmentRecord::path(QString::number(year.year()));
    setup.archivePath = [path] { return path; };
    // The filter picks the records and sortKey puts them in order of month, day, hour and minutes.
    setup.selection = {std::move(filter), &AppointmentRecord::sortKey};
    return setup;
}

ExportSetup archiveSetup()
{
    ExportSetup setup = baseSetup("TfrmExpScadenzario", " Esporta scadenzario manutenzioni in Excel", "Scadenzario_Manutenzioni.xls",
                                  "Scadenzario Manutenzioni", false);
    setup.helpTitle = QStringLiteral("Esportazione scadenzario manutenzioni in Excel");
    setup.helpTopic = QStringLiteral("esporta_scadenzario");
    // The whole archive is whatever file the card form has open, with no filter and no key column.
    setup.archivePath = cardArchive("TfrmScadenzario");
    return setup;
}

ExportSetup daySetup(const QDate &day)
{
    // The date text is formatted once and copied into the filter, which matches it against each
    // record's stored lblData.
    const QString date = FormRules::formatDate(day);
    return deadlineSetup("TfrmExpGiornaliere", " Scadenze del giorno", "Scadenze_Giornaliere.xls", "Scadenze del giorno", day,
                         [date](const char *record) { return AppointmentRecord::onDay(record, date); });
}

ExportSetup monthSetup(const QDate &day)
{
    return deadlineSetup("TfrmExpMensili", " Scadenze del mese", "Scadenze_Mensili.xls", "Scadenze del mese", day,
                         [day](const char *record) { return AppointmentRecord::inMonth(record, day); });
}

ExportSetup imminentSetup()
{
    // Read once, so the filter, the file list and the path agree on one day even past midnight.
    const QDate today = Clock::today();
    ExportSetup setup = deadlineSetup("TfrmExpImminenti", " Scadenze imminenti", "Scadenze_Imminenti.xls", "Scadenze imminenti", today,
                                      [today](const char *record) { return AppointmentRecord::isImminent(record, today); });
    // Appointments early in January are due for notice in late December,
    // and come after December's.
    setup.morePaths = [today] { return AppointmentRecord::imminentFiles(today).mid(1); };
    // morePaths drops this year's file with mid(1), since archivePath already gives it, and it
    // does not collect the unreadable year. The year comes first in the key because records from
    // next year's file mix with this year's.
    setup.selection.sortKey = &AppointmentRecord::yearAndSortKey;
    return setup;
}

} // namespace

AppointmentList::AppointmentList(AppointmentRecord::Status status, QWidget *parent)
    : SummaryList(statusSetup(status), parent)
{
}

TfrmTrovaScadenzario::TfrmTrovaScadenzario(QWidget *parent)
    : SearchDialog(searchSetup(), parent)
{
}

TfrmExpScadenzario::TfrmExpScadenzario(QWidget *parent)
    : ExportWindow(archiveSetup(), parent)
{
}

TfrmExpGiornaliere::TfrmExpGiornaliere(const QDate &day, QWidget *parent)
    : ExportWindow(daySetup(day), parent)
{
}

TfrmExpMensili::TfrmExpMensili(const QDate &day, QWidget *parent)
    : ExportWindow(monthSetup(day), parent)
{
}

TfrmExpImminenti::TfrmExpImminenti(QWidget *parent)
    : ExportWindow(imminentSetup(), parent)
{
}
