/*
 * A modal window reads a spreadsheet, lets the user map its columns to the target's fields, checks
 * every row in the background against the target and the archive's existing keys, and shows the
 * result in a preview grid before anything is written. Control runs from btnApriClick through
 * readFile and showSheet to showColumns, columnChosen and recheck, and recheck ends in
 * showSummary; fieldChosen settles which column owns each field and then rebuilds the list and
 * checks again. While code refills the combos and the list, m_filling blocks their change
 * handlers. The archive's keys are cached in m_existing for each file read. Importa backs up the
 * archive, checks duplicates again and appends the accepted rows; run then returns the first added
 * record.
 */
#include "kit/ImportWindow.h"

#include "kit/Background.h"
#include "kit/FieldTable.h"
#include "kit/FormKit.h"
#include "kit/Platform.h"
#include "kit/Widgets.h"
#include "core/ArchiveFile.h"
#include "core/Backup.h"
#include "core/Clock.h"
#include "core/Decimals.h"
#include "core/RecordLayout.h"
#include "core/SafeFile.h"
#include "core/SheetTemplate.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <atomic>
#include <optional>

namespace {

// Fixed size of the window; every widget rectangle below is placed inside it.
constexpr QSize kSize(1120, 660);

// Preview columns that come before the field columns; kFixed is their count, so field column i of
// the grid has index kFixed + i.
enum Fixed { kLine, kState, kReason, kFixed };

QString rowsText(int n, const char *one, const char *many)
{
    // One gives the singular phrase on its own; any other count gives countText(n), a space and
    // the plural word, so 3 records becomes countText(3) followed by " schede".
    return n == 1 ? QString::fromUtf8(one) : FormRules::countText(n) + QLatin1Char(' ') + QString::fromUtf8(many);
}

QString recordsText(int n)
{
    return rowsText(n, "una scheda", "schede");
}

} // namespace

// The checked rows as the preview shows them: the row's number, what will
// happen to it and why, then the values as they will be stored.
class PreviewModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the target, so the target must outlive the model.
    PreviewModel(const Import::Target &target, QObject *parent) : QAbstractTableModel(parent), m_target(target) {}

    // Stores a pointer to checked, not a copy, so the caller's Checked is read until the next set;
    // the model reset makes the views drop their cached rows and columns.
    void set(const Import::Checked *checked, QVector<int> fields, bool withDuplicates)
    {
        beginResetModel();
        m_checked = checked;
        m_fields = std::move(fields);
        m_withDuplicates = withDuplicates;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: a valid parent has no children, and there are no rows before the first
        // set.
        return parent.isValid() || !m_checked ? 0 : int(m_checked->rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kFixed + int(m_fields.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_checked)
            return {};
        const Import::Row &row = m_checked->rows[index.row()];
        // A refusal outranks a duplicate: a row that is both is shown only as refused, in red with
        // "Rifiutata".
        const bool refused = !row.refusal.isEmpty();
        const bool duplicate = !refused && !row.duplicate.isEmpty();
        if (role == Qt::BackgroundRole) {
            if (refused)
                return QColor(0xFD, 0xE2, 0xE2);
            if (duplicate)
                return QColor(0xFF, 0xF4, 0xCC);
            return {};
        }
        // The same text serves display, tooltips and accessibility; all other roles get nothing.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
            return {};
        switch (index.column()) {
        case kLine:
            return QString::number(row.line);
        case kState:
            if (refused)
                return QStringLiteral("Rifiutata");
            if (duplicate)
                return m_withDuplicates ? QStringLiteral("Doppione, da importare") : QStringLiteral("Doppione, saltata");
            return row.warning.isEmpty() ? QStringLiteral("Da importare") : QStringLiteral("Da importare, da verificare");
        case kReason: {
            QStringList why;
            // Every non-empty message is joined with one space, in the order refusal, duplicate,
            // warning.
            for (const QString &w : {row.refusal, row.duplicate, row.warning})
                if (!w.isEmpty())
                    why << w;
            return why.join(QLatin1Char(' '));
        }
        default:
            // A field column maps through m_fields to a field index, then to the row's value; with
            // m_fields {4, 2}, column kFixed + 1 shows the row's value for field 2.
            return row.values.value(m_fields.value(index.column() - kFixed));
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case kLine:
            return QStringLiteral("Riga");
        case kState:
            return QStringLiteral("Esito");
        case kReason:
            return QStringLiteral("Motivo");
        default:
            // Headers use the same mapping, taking the caption of the target field.
            return QString::fromUtf8(m_target.fields.value(m_fields.value(section - kFixed)).caption);
        }
    }

private:
    const Import::Target &m_target;
    const Import::Checked *m_checked = nullptr;
    // Target field indexes in grid order, one for each column after the fixed ones.
    QVector<int> m_fields;
    // Chooses whether a duplicate row reads as imported or skipped.
    bool m_withDuplicates = false;
};

ImportWindow::ImportWindow(const ImportSetup &setup, QWidget *parent)
    : SmallWindow(setup.objectName, QStringLiteral(" Importazione da foglio di calcolo"), kSize, parent, CloseButton::Yes),
      m_setup(setup)
{
    addPicture(this, QStringLiteral("imgImporta"), QStringLiteral("importa"), QRect(20, 14, 44, 44));
    addLabel(this, QStringLiteral("Importazione da foglio di calcolo: ") + setup.archiveName, QRect(76, 14, 900, 26), 18, true);
    addLabel(this,
             QStringLiteral("Ogni riga del foglio \u00e8 controllata e mostrata qui sotto come sar\u00e0 salvata: nulla \u00e8 scritto "
                            "in archivio prima di Importa."),
             QRect(76, 40, 1000, 20));

    btnApri = addButton(this, QStringLiteral("btnApri"), QStringLiteral("Apri foglio..."), QRect(20, 72, 150, 32));
    lblFile = addLabel(this, QStringLiteral("Nessun foglio aperto."), QRect(184, 78, 740, 20));
    lblFile->setObjectName(QStringLiteral("lblFile"));
    btnModello = addButton(this, QStringLiteral("btnModello"), QStringLiteral("Scarica modello"), QRect(950, 72, 150, 32));

    const auto combo = [this](const char *name, const QString &label, const QRect &r) {
        return addLabelled(new QComboBox(this), name, label, r);
    };
    cboFoglio = combo("cboFoglio", QStringLiteral("Foglio:"), QRect(20, 136, 280, 26));
    cboSeparatore = combo("cboSeparatore", QStringLiteral("Separatore dei campi (CSV):"), QRect(320, 136, 220, 26));
    cboSeparatore->addItem(QStringLiteral("Punto e virgola ( ; )"), QStringLiteral(";"));
    cboSeparatore->addItem(QStringLiteral("Virgola ( , )"), QStringLiteral(","));
    cboSeparatore->addItem(QStringLiteral("Tabulazione"), QStringLiteral("\t"));

    lstColonne = addLabelled(new QListWidget(this), "lstColonne", QStringLiteral("Colonne del foglio e campo che riempiono:"),
                             QRect(20, 194, 330, 292));
    lstColonne->setAccessibleName(QStringLiteral("Colonne del foglio"));
    cboCampo = combo("cboCampo", QStringLiteral("Campo per la colonna scelta:"), QRect(20, 516, 330, 26));
    cboCampo->addItem(QStringLiteral("(non importare)"), -1);
    // Each item carries the field's index in the target as data, and -1 means not imported, which
    // is the value m_columns uses for an unmapped column.
    for (int f = 0; f < setup.target->fields.size(); ++f)
        cboCampo->addItem(QString::fromUtf8(setup.target->fields[f].caption), f);

    grdAnteprima = addLabelled(addGrid(this, "grdAnteprima", {}), "grdAnteprima",
                               QStringLiteral("Anteprima delle righe, come saranno salvate:"), QRect(370, 194, 730, 348));
    grdAnteprima->setAccessibleName(QStringLiteral("Anteprima delle righe"));
    grdAnteprima->verticalHeader()->setDefaultSectionSize(22);
    grdAnteprima->setWordWrap(false);
    // Parented to the grid, so the model is destroyed with it.
    m_preview = new PreviewModel(*setup.target, grdAnteprima);
    grdAnteprima->setModel(m_preview);

    lblRiepilogo = addLabel(this, QString(), QRect(20, 554, 1080, 22), 12, true);
    lblRiepilogo->setObjectName(QStringLiteral("lblRiepilogo"));
    chkDoppioni = new QCheckBox(QStringLiteral("Aggiungi anche i doppioni"), this);
    chkDoppioni->setObjectName(QStringLiteral("chkDoppioni"));
    chkDoppioni->setGeometry(20, 578, 400, 24);
    chkDoppioni->setFont(FormKit::verdana(12));

    panInfo = addStatusLine(this, QStringLiteral("Aprire un foglio di calcolo da importare."), QRect(20, 606, 800, 44));
    btnImporta = addButton(this, QStringLiteral("btnImporta"), QStringLiteral("Importa"), QRect(850, 610, 120, 36));
    btnChiudi = addButton(this, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(980, 610, 120, 36));
    // Importa stays off until showSummary finds rows to import.
    btnImporta->setEnabled(false);
    installHints(this, panInfo,
                 {{"btnApri", QStringLiteral("Sceglie il file da importare: Excel (.xlsx), LibreOffice (.ods), CSV o un'esportazione del programma (.xls).")},
                  {"btnModello", QStringLiteral("Salva un foglio vuoto con i titoli delle colonne, da compilare e importare.")},
                  {"btnImporta", QStringLiteral("Aggiunge all'archivio le righe accettate, dopo una copia di sicurezza.")},
                  {"btnChiudi", QStringLiteral("Chiude la finestra senza importare.")}},
                 {this});

    setTabOrder(btnApri, btnModello);
    setTabOrder(btnModello, cboFoglio);
    setTabOrder(cboFoglio, cboSeparatore);
    setTabOrder(cboSeparatore, lstColonne);
    setTabOrder(lstColonne, cboCampo);
    setTabOrder(cboCampo, grdAnteprima);
    setTabOrder(grdAnteprima, chkDoppioni);
    setTabOrder(chkDoppioni, btnImporta);
    setTabOrder(btnImporta, btnChiudi);

    connect(btnApri, &QPushButton::clicked, this, &ImportWindow::btnApriClick);
    connect(btnModello, &QPushButton::clicked, this, &ImportWindow::btnModelloClick);
    connect(btnImporta, &QPushButton::clicked, this, &ImportWindow::btnImportaClick);
    // Chiudi rejects the dialog, which leaves without importing.
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::reject);
    // Every handler below skips while m_filling is set, so clearing and refilling the combos and
    // the list from code does not set off a check halfway through.
    connect(cboFoglio, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            showSheet();
    });
    connect(cboSeparatore, &QComboBox::currentIndexChanged, this, [this] {
        // Reads the open file again with the separator chosen; the item data holds one character,
        // taken with at(0).
        if (!m_filling && !m_path.isEmpty())
            readFile(cboSeparatore->currentData().toString().at(0));
    });
    connect(lstColonne, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            columnChosen();
    });
    connect(cboCampo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fieldChosen();
    });
    // Toggling only changes the summary and the preview text: the check already marks duplicates,
    // and accepted(with) decides whether they count.
    connect(chkDoppioni, &QCheckBox::toggled, this, [this] { showSummary(); });
    // These stay disabled until a file has been read.
    cboFoglio->setEnabled(false);
    cboSeparatore->setEnabled(false);
    cboCampo->setEnabled(false);
    FormKit::nameControls(this);
}

ImportWindow::~ImportWindow() = default;

qint64 ImportWindow::run(QWidget *parent, const ImportSetup &setup)
{
    // The window lives on the stack; runModal returns after it closes, and firstAdded is read
    // before it is destroyed.
    ImportWindow window(setup, parent);
    Platform::runModal(&window);
    return window.firstAdded();
}

void ImportWindow::btnApriClick()
{
    const QString path = Platform::openFileName(this, QStringLiteral("Selezionare il foglio di calcolo da importare."),
                                                QStringLiteral("Fogli di calcolo (*.xlsx *.ods *.csv *.txt *.xls);;Tutti i file (*)"));
    if (path.isEmpty())
        return;
    m_path = path;
    // A null separator is passed on a first read; afterwards cboSeparatore is set from the
    // separator the book reports.
    readFile(QChar());
}

void ImportWindow::readFile(QChar separator)
{
    // A copy of the path for the background task, which captures by reference.
    const QString path = m_path;
    SheetRead::Book book;
    QString why;
    try {
        // When Background::run returns false the function returns at once, and the previous book,
        // mapping and preview stay as they were.
        if (!Background::run(
                this, [](qint64, qint64) { return QStringLiteral("Lettura del foglio di calcolo..."); },
                [&](const Background::Progress &) { book = SheetRead::readFile(path, separator); }))
            return;
    } catch (const SheetError &e) {
        why = e.reason();
    } catch (const std::exception &) {
        // What the reader's limits let through and the system still refuses.
        why = QStringLiteral("il file \u00e8 troppo grande per essere importato");
    }
    if (!why.isEmpty()) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(ImportText::kUnreadable).arg(QFileInfo(path).fileName(), why));
        return;
    }
    // The book is replaced only after a successful read, and the cached archive keys are cleared,
    // so the next check reads the archive again.
    m_book = std::move(book);
    m_existing.reset();
    const bool csv = m_book.format == SheetRead::Format::Csv;
    QString kind = QStringLiteral("foglio Excel");
    if (csv)
        kind = QStringLiteral("CSV, ") + m_book.encoding;
    else if (m_book.format == SheetRead::Format::Ods)
        kind = QStringLiteral("foglio LibreOffice");
    else if (m_book.format == SheetRead::Format::Html)
        kind = QStringLiteral("esportazione del programma");
    lblFile->setText(QFileInfo(path).fileName() + QStringLiteral(" (") + kind + QLatin1Char(')'));
    // Refilling the sheet combo would fire showSheet on each item, so it is blocked here and
    // showSheet runs once at the end.
    m_filling = true;
    cboFoglio->clear();
    for (const SheetRead::Table &t : m_book.sheets)
        cboFoglio->addItem(t.name.isEmpty() ? QFileInfo(path).completeBaseName() : t.name);
    cboFoglio->setEnabled(m_book.sheets.size() > 1);
    cboSeparatore->setEnabled(csv);
    if (csv)
        cboSeparatore->setCurrentIndex(cboSeparatore->findData(QString(m_book.separator)));
    m_filling = false;
    showSheet();
}

void ImportWindow::showSheet()
{
    // An empty combo has index -1, which becomes sheet 0; value() yields an empty table when there
    // are no sheets.
    const int sheet = qMax(0, cboFoglio->currentIndex());
    const SheetRead::Table &table = m_book.sheets.value(sheet);
    // The first row holds the titles. The actual and the wished mapping both start from
    // matchColumns, and every choice stamp starts at 0, meaning no user choice yet.
    m_columns = m_wished = Import::matchColumns(*m_setup.target, table.rows.value(0));
    m_chosenAt = QVector<int>(m_columns.size(), 0);
    showColumns();
    recheck();
}

void ImportWindow::showColumns()
{
    const SheetRead::Table &table = m_book.sheets.value(qMax(0, cboFoglio->currentIndex()));
    const QStringList titles = table.rows.value(0);
    m_filling = true;
    // The selection is remembered so it survives clearing the list, and it is clamped to the new
    // size.
    const int current = lstColonne->currentRow();
    lstColonne->clear();
    for (int c = 0; c < titles.size(); ++c) {
        // Columns beyond the mapping count as not imported.
        const int f = m_columns.value(c, -1);
        const QString title = titles[c].trimmed().isEmpty() ? QStringLiteral("(colonna %1 senza titolo)").arg(c + 1) : titles[c].trimmed();
        lstColonne->addItem(title + QStringLiteral("  \u2192  ")
                            + (f >= 0 ? QString::fromUtf8(m_setup.target->fields[f].caption) : QStringLiteral("(non importata)")));
    }
    // For example, row 5 with three titles becomes row 2; an empty list has no current row.
    lstColonne->setCurrentRow(titles.isEmpty() ? -1 : qBound(0, current, int(titles.size()) - 1));
    m_filling = false;
    // Called directly, because the list's own signal was blocked while it was filled.
    columnChosen();
}

void ImportWindow::columnChosen()
{
    const int c = lstColonne->currentRow();
    m_filling = true;
    cboCampo->setEnabled(c >= 0);
    // A column with no field finds the data -1, which is the "(non importare)" item.
    cboCampo->setCurrentIndex(cboCampo->findData(m_columns.value(c, -1)));
    m_filling = false;
}

void ImportWindow::fieldChosen()
{
    const int c = lstColonne->currentRow();
    // Guards against no selection and against a list that is longer than the mapping.
    if (c < 0 || c >= m_columns.size())
        return;
    m_wished[c] = cboCampo->currentData().toInt();
    // Each choice takes a larger stamp than the one before, so later choices win the conflicts
    // below.
    m_chosenAt[c] = ++m_choices;
    // A field takes one column: the one chosen last. A column that had it
    // gets it back once the other moves on, so that going through the
    // fields with the arrow keys takes nothing away for good.
    for (int i = 0; i < m_columns.size(); ++i) {
        const int f = m_wished[i];
        bool taken = false;
        for (int j = 0; j < m_columns.size() && f >= 0 && !taken; ++j)
            taken = j != i && m_wished[j] == f && (m_chosenAt[j] > m_chosenAt[i] || (m_chosenAt[j] == m_chosenAt[i] && j < i));
        m_columns[i] = taken ? -1 : f;
    }
    showColumns();
    recheck();
}

void ImportWindow::recheck()
{
    const SheetRead::Table &table = m_book.sheets.value(qMax(0, cboFoglio->currentIndex()));
    const Import::Target &target = *m_setup.target;
    const QString archive = m_setup.archivePath();
    // The background task works on copies of the mapping and the key cache; the window's members
    // change only after it ends.
    const QVector<int> columns = m_columns;
    Import::Checked checked;
    std::optional<QSet<QString>> existing = m_existing;
    bool done = false;
    try {
        done = Background::run(
            this,
            [](qint64 done, qint64 total) {
                return QStringLiteral("Controllo delle righe: %1 di %2").arg(FormRules::countText(done), FormRules::countText(total));
            },
            [&](const Background::Progress &progress) {
                // The archive is read once a sheet: changing a column's field
                // checks the rows again without reading it again.
                if (!existing)
                    existing = Import::archiveKeys(target, archive);
                checked = Import::check(target, table, columns, *existing, progress);
            });
    } catch (const std::exception &) {
        Platform::notice(this, Platform::MessageKind::Warning, accessFailureText());
    }
    // A check stopped part way, or one that failed, leaves nothing to import.
    m_existing = std::move(existing);
    m_checked = done ? std::move(checked) : Import::Checked();
    // Makes showSummary disable Importa and say the check was stopped.
    m_stopped = !done;
    showSummary();
}

void ImportWindow::showSummary()
{
    const bool with = chkDoppioni->isChecked();
    // The preview shows the fields the sheet fills, in the sheet's order.
    QVector<int> shown;
    // Unmapped columns are left out, and the rest keep the sheet's column order.
    for (int f : m_columns)
        if (f >= 0)
            shown << f;
    // The preview is reset even when no file is open, so it then shows an empty grid.
    m_preview->set(&m_checked, shown, with);
    grdAnteprima->setColumnWidth(kLine, 50);
    grdAnteprima->setColumnWidth(kState, 170);
    grdAnteprima->setColumnWidth(kReason, 360);
    for (int i = 0; i < shown.size(); ++i)
        grdAnteprima->setColumnWidth(kFixed + i, 130);
    // No file open: the summary is blank and Importa keeps the state it was given in the
    // constructor.
    if (m_path.isEmpty()) {
        lblRiepilogo->clear();
        return;
    }
    if (m_stopped) {
        lblRiepilogo->setText(QStringLiteral("Controllo interrotto: nessuna riga da importare finch\u00e9 il foglio non \u00e8 controllato di nuovo."));
        btnImporta->setEnabled(false);
        return;
    }
    const int rows = int(m_checked.rows.size());
    // Counts the rows to import, with duplicates included only when the box is checked.
    const int accepted = m_checked.accepted(with);
    // For 5 rows with 3 to import, 1 refused and 1 duplicate skipped, the text reads the count of
    // rows, "3 da importare", "1 rifiutata" and "1 doppione (saltati)", with numbers rendered by
    // countText.
    QString text = rowsText(rows, "Una riga", "righe") + QStringLiteral(": ") + FormRules::countText(accepted) + QStringLiteral(" da importare");
    if (m_checked.refused > 0)
        text += QStringLiteral(", ") + FormRules::countText(m_checked.refused) + (m_checked.refused == 1 ? QStringLiteral(" rifiutata") : QStringLiteral(" rifiutate"));
    if (m_checked.duplicates > 0)
        text += QStringLiteral(", ") + FormRules::countText(m_checked.duplicates) + (m_checked.duplicates == 1 ? QStringLiteral(" doppione") : QStringLiteral(" doppioni"))
                + (with ? QStringLiteral(" (aggiunti)") : QStringLiteral(" (saltati)"));
    if (m_checked.warned > 0)
        text += QStringLiteral(", ") + FormRules::countText(m_checked.warned) + QStringLiteral(" da verificare");
    lblRiepilogo->setText(text + QLatin1Char('.'));
    // Importa is enabled only when there is something to import.
    btnImporta->setEnabled(accepted > 0);
}

void ImportWindow::btnModelloClick()
{
    QString path = Platform::saveFileName(this, QStringLiteral("Salvare il modello da compilare."), m_setup.templateName,
                                          QStringLiteral("Cartella di lavoro Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets one, so "modello" is saved as "modello.xlsx".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    QStringList titles;
    for (const Import::Field &f : m_setup.target->fields)
        titles << QString::fromUtf8(f.caption);
    try {
        const QByteArray bytes = SheetTemplate::xlsx(m_setup.archiveName, titles);
        SafeFile::Writer out(path, false);
        // An empty template and a short write are both turned into a FileError, so nothing is
        // committed unless every byte was written.
        if (bytes.isEmpty() || out.write(bytes) != bytes.size())
            throw FileError("cannot write the template");
        out.commit();
    } catch (const FileError &) {
        Platform::notice(this, Platform::MessageKind::Warning,
                         QStringLiteral("Attenzione: non \u00e8 stato possibile salvare il modello nel file \"%1\".").arg(QFileInfo(path).fileName()));
        return;
    }
    Platform::notice(this, Platform::MessageKind::Information,
                     QStringLiteral("Il modello \u00e8 stato salvato nel file \"%1\": compilare una riga per scheda e importarlo con Apri foglio.")
                         .arg(QFileInfo(path).fileName()));
}

void ImportWindow::btnImportaClick()
{
    const bool with = chkDoppioni->isChecked();
    const int accepted = m_checked.accepted(with);
    // The count is taken again here because it also fills the question below.
    if (accepted <= 0) {
        Platform::plain(this, QString::fromUtf8(ImportText::kNothing));
        return;
    }
    if (!Platform::question(this, QString::fromUtf8(ImportText::kAsk).arg(recordsText(accepted))))
        return;
    const Import::Target &target = *m_setup.target;
    const QString archive = m_setup.archivePath();
    enum class Stage { Copy, Write };
    std::atomic<Stage> stage = Stage::Copy;   // set by the worker, read by the progress line
    // The work is done on a copy, so if the import fails the preview still shows m_checked as it
    // was; the copy replaces it only on success.
    Import::Checked now = m_checked;
    qint64 first = 0;
    int added = 0;
    try {
        Background::run(
            this,
            [&stage](qint64, qint64) {
                return stage.load() == Stage::Copy ? QStringLiteral("Copia di sicurezza prima dell'importazione...")
                                            : QStringLiteral("Scrittura delle schede in archivio...");
            },
            [&](const Background::Progress &) {
                const QString folder = Backup::folder();
                const QDateTime when = Clock::now();
                // A folder with nothing in it yet has nothing to lose.
                if (Backup::hasData(archiveFolder())) {
                    // A backup failure is thrown before the stage moves to writing, so nothing has
                    // been appended when it is caught.
                    Backup::create(archiveFolder(), folder, when);
                    Backup::rotate(folder, when.date());
                }
                stage = Stage::Write;
                // Checked again against the archive as it is now: another
                // station may have added some of the same records meanwhile.
                Import::markDuplicates(target, now, Import::archiveKeys(target, archive));
                // Builds the bytes of the rows to import, with duplicates only when the box is
                // checked, and sets added to their count.
                const QByteArray records = Import::records(now, with, &added);
                if (added > 0)
                    first = Import::append(archive, target.layout->size(), records);
            });
    } catch (const BackupError &e) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(ImportText::kBackupFailed).arg(e.reason()));
        return;
    } catch (const Import::WrittenButNotClosed &e) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(ImportText::kNotClosed));
        m_firstAdded = e.first;
        accept();
        return;
    } catch (const std::exception &) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(ImportText::kWriteFailed));
        recheck();
        return;
    }
    // Keeps the duplicates found against the current archive for the counts below.
    m_checked = std::move(now);
    // Every row that was not added is skipped: refused rows, plus duplicates when they were left
    // out.
    const int skipped = int(m_checked.rows.size()) - added;
    QString done = QString::fromUtf8(ImportText::kDone)
                       .arg(recordsText(added) + (added == 1 ? QStringLiteral(" aggiunta") : QStringLiteral(" aggiunte")));
    if (skipped > 0)
        done += QStringLiteral("\r\n\r\nRighe saltate: %1 (rifiutate %2, doppioni %3).")
                    .arg(FormRules::countText(skipped), FormRules::countText(m_checked.refused),
                         FormRules::countText(with ? 0 : m_checked.duplicates));
    Platform::notice(this, Platform::MessageKind::Information, done);
    // Stored so that firstAdded() returns it to run's caller.
    m_firstAdded = first;
    accept();
}
