/*
 * Lists the fleet's deadlines for the days and kilometre margin typed, and lets the user print
 * them, export them as a spreadsheet or as a calendar file, or open the card behind a row. The
 * window reads the archives through Agenda::collect into m_entries, which is the one list behind
 * the grid, the printout, the export, the calendar and openRow, so a row number means the same
 * entry everywhere. AgendaModel only turns those entries into cell texts and colours when the grid
 * draws them. A non-spontaneous show fills the fields from the remembered options and loads the
 * list; Aggiorna reads the typed values, remembers them and loads again.
 */
#include "agenda/TfrmAgenda.h"

#include "agenda/TfrmPromemoria.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/FormRules.h"
#include "core/ListRules.h"
#include "core/SafeFile.h"
#include "core/SpreadsheetWriter.h"
#include "kit/CardForm.h"
#include "kit/ExportWindow.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/ListWindows.h"
#include "kit/OpenURL.h"
#include "kit/Platform.h"
#include "maintenance/Scadenzario.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

namespace {

const QSize kSize(1040, 640);

// Title and width in pixels of a grid column; the export and the printout take the same titles.
struct Column {
    const char *title;
    int width;
};
// The order is fixed: cellText takes its column numbers from it, and column 1 (Giorni) is
// right-aligned and coloured in the grid and marked separately in the printout.
const Column kColumns[] = {{"Data", 90}, {"Giorni", 130}, {"Tipo", 110}, {"Veicolo", 230}, {"Cosa", 290}, {"Conducente", 140}};

// A column number outside 0 to 5 gives an empty text.
QString cellText(const Agenda::Entry &e, int column)
{
    switch (column) {
    case 0: return FormRules::formatDate(e.date);
    case 1: return Agenda::daysText(e);
    case 2: return Agenda::kindText(e.kind);
    case 3: return e.vehicle;
    case 4: return e.what;
    case 5: return e.driver;
    }
    return {};
}

// Colour and a word: overdue in red, within the notice in amber.
QColor backgroundOf(const Agenda::Entry &e)
{
    // Overdue is tested first, so an entry that is both overdue and within its notice is shown as
    // overdue; anything else stays white.
    return e.overdue ? QColor(0xFF, 0xD6, 0xD6) : e.withinNotice() ? QColor(0xFF, 0xEE, 0xC2) : QColor(Qt::white);
}

// The card of each kind of deadline.
const char *cardOf(Agenda::Kind kind)
{
    // An empty name for a kind not listed; openRow then does nothing when no card is found by that
    // name.
    switch (kind) {
    case Agenda::Kind::Vehicle: return "TfrmAutoparco";
    case Agenda::Kind::Maintenance: return "TfrmScadenzario";
    case Agenda::Kind::KmSchedule: return "TfrmChilometrico";
    case Agenda::Kind::Driver: return "TfrmAnagrafica";
    }
    return "";
}

// `capacity` caps how many characters can be typed; with no validator any text gets in, and
// typedOptions falls back to the remembered value for what is not a valid number.
QLineEdit *numberField(QWidget *parent, const char *name, const QRect &r, int capacity)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(r);
    e->setMaxLength(capacity);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setValidator(nullptr);
    return e;
}

} // namespace

// The rows of the agenda; the texts of a row are made when it is drawn.
class AgendaModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The cached row is dropped as well: after a reset the same row number names a different
    // entry, and the cache would otherwise hand back the old one.
    void setEntries(const Agenda::Entries &entries)
    {
        beginResetModel();
        m_entries = entries;
        m_row = -1;
        endResetModel();
    }
    // A flat table: only the invisible root has rows and columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(std::size(kColumns)); }
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsSelectable | Qt::ItemIsEnabled; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return QString::fromUtf8(kColumns[section].title);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        // Taken through the cache, since the grid asks for every role of every cell of a row in
        // turn.
        const Agenda::Entry &e = entry(index.row());
        const bool days = index.column() == 1;
        const bool flagged = e.overdue || e.withinNotice();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return cellText(e, index.column());
        case Qt::BackgroundRole:
            return QBrush(backgroundOf(e));
        case Qt::TextAlignmentRole:
            // Only the Giorni column is right-aligned; the others keep the view's default.
            return days ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
        case Qt::FontRole:
            // Only the Giorni cell of a flagged row gets bold text and its own colour; the rest of
            // the row shows its state by the background alone.
            if (days && flagged) {
                // Bold over the grid's own font.
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            // Overdue and within-notice rows get different text colours.
            if (days && flagged)
                return QBrush(e.overdue ? QColor(0xB2, 0x22, 0x22) : QColor(0x8B, 0x45, 0x13));
            return {};
        }
        return {};
    }

private:
    // A row is drawn cell after cell and role after role: its entry is made once.
    const Agenda::Entry &entry(int row) const
    {
        // Mutable cache, because data() is const; -1 in m_row means nothing is cached.
        if (row != m_row) {
            m_entry = m_entries.at(row);
            m_row = row;
        }
        return m_entry;
    }

    Agenda::Entries m_entries;
    mutable int m_row = -1;
    mutable Agenda::Entry m_entry;
};

TfrmAgenda::TfrmAgenda(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmAgenda"), QStringLiteral(" Agenda scadenze"), kSize, parent)
{
    addPicture(this, QStringLiteral("imgAgenda"), QStringLiteral("tile_imminenti"), QRect(20, 14, 44, 44));
    addLabel(this, QStringLiteral("Agenda scadenze"), QRect(76, 14, 400, 26), 18, true);
    addLabel(this, QStringLiteral("Tutto ci\u00f2 che \u00e8 scaduto o scade nei prossimi giorni, in ordine di data."),
             QRect(76, 40, 600, 20));

    addLabel(this, QStringLiteral("Scadenze entro"), QRect(20, 76, 110, 26));
    txtGiorni = numberField(this, "txtGiorni", QRect(130, 76, 60, 26), 4);
    addLabel(this, QStringLiteral("giorni"), QRect(198, 76, 60, 26));
    addLabel(this, QStringLiteral("Lavori chilometrici a meno di"), QRect(270, 76, 200, 26));
    txtMargine = numberField(this, "txtMargine", QRect(470, 76, 90, 26), 9);
    addLabel(this, QStringLiteral("km dalla scadenza"), QRect(568, 76, 150, 26));
    auto *aggiorna = addButton(this, QStringLiteral("btnAggiorna"), QStringLiteral("Aggiorna"), QRect(730, 73, 110, 32));

    grdAgenda = new QTableView(this);
    grdAgenda->setObjectName(QStringLiteral("grdAgenda"));
    grdAgenda->setGeometry(20, 116, kSize.width() - 40, 420);
    // The model is a child of the grid, so it goes when the grid goes.
    m_model = new AgendaModel(grdAgenda);
    grdAgenda->setModel(m_model);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        grdAgenda->setColumnWidth(c, kColumns[c].width);
    grdAgenda->horizontalHeader()->setStretchLastSection(true);
    grdAgenda->verticalHeader()->hide();
    grdAgenda->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAgenda->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAgenda->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAgenda->setFont(FormKit::tahoma(12));
    lblEsclusi = ListOps::addExcludedNotice(this, QRect(20, 542, kSize.width() - 40, 22));

    const int y = kSize.height() - 56;
    auto *stampa = addButton(this, QStringLiteral("btnStampa"), QStringLiteral("Stampa"), QRect(20, y, 120, 36));
    auto *esporta = addButton(this, QStringLiteral("btnEsporta"), QStringLiteral("Esporta in Excel"), QRect(150, y, 160, 36));
    auto *calendario = addButton(this, QStringLiteral("btnCalendario"), QStringLiteral("Esporta calendario"), QRect(320, y, 170, 36));
    auto *promemoria = addButton(this, QStringLiteral("btnPromemoria"), QStringLiteral("Promemoria via e-mail"), QRect(500, y, 200, 36));
    auto *chiudi = addButton(this, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(kSize.width() - 140, y, 120, 36));

    connect(aggiorna, &QPushButton::clicked, this, &TfrmAgenda::btnAggiornaClick);
    // Enter in either number field refreshes just as the button does.
    connect(txtGiorni, &QLineEdit::returnPressed, this, &TfrmAgenda::btnAggiornaClick);
    connect(txtMargine, &QLineEdit::returnPressed, this, &TfrmAgenda::btnAggiornaClick);
    connect(stampa, &QPushButton::clicked, this, &TfrmAgenda::btnStampaClick);
    connect(esporta, &QPushButton::clicked, this, &TfrmAgenda::btnEsportaClick);
    connect(calendario, &QPushButton::clicked, this, &TfrmAgenda::btnCalendarioClick);
    connect(promemoria, &QPushButton::clicked, this, [this] { Platform::runFresh<TfrmPromemoria>(this); });
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    // A double click and Enter on a row both open its card.
    connect(grdAgenda, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    openOnEnter(grdAgenda, [this](const QModelIndex &index) { openRow(index.row()); });
}

void TfrmAgenda::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    // A show sent by the window system, such as a restore from a minimised state, does not read
    // the archives again.
    if (e->spontaneous())
        return;
    Agenda::Options saved = Agenda::savedOptions(Clock::today());
    // Opened through showWithin: the days come from the hub and are loaded without saveOptions, so
    // the remembered choice stays; m_within stays set for later shows too.
    if (m_within >= 0) {
        saved.days = m_within;
        txtGiorni->setText(QString::number(saved.days));
        txtMargine->setText(QString::number(saved.kmMargin));
        load(saved);
        return;
    }
    // Otherwise the fields get the remembered values and btnAggiornaClick reads them back, which
    // saves and loads them.
    txtGiorni->setText(QString::number(saved.days));
    txtMargine->setText(QString::number(saved.kmMargin));
    btnAggiornaClick();
}

Agenda::Options TfrmAgenda::typedOptions() const
{
    // Starts from the remembered options, so whatever the fields do not set correctly keeps its
    // remembered value.
    Agenda::Options o = Agenda::savedOptions(Clock::today());
    // What is not a whole number keeps the choice remembered.
    bool ok = false;
    const int days = FormRules::trimmed(txtGiorni->text()).toInt(&ok);
    // Example: "abc", "-3" or a number above Agenda::kMaxDays leave the remembered days; " 15 " is
    // trimmed and taken as 15.
    if (ok && days >= 0 && days <= Agenda::kMaxDays)
        o.days = days;
    const qint64 margin = FormRules::trimmed(txtMargine->text()).toLongLong(&ok);
    if (ok && margin >= 0 && margin <= Agenda::kMaxKmMargin)
        o.kmMargin = margin;
    return o;
}

void TfrmAgenda::btnAggiornaClick()
{
    const Agenda::Options options = typedOptions();
    // The fields are rewritten with what is actually used, so a refused entry visibly goes back to
    // the remembered value.
    txtGiorni->setText(QString::number(options.days));
    txtMargine->setText(QString::number(options.kmMargin));
    Agenda::saveOptions(options);
    load(options);
}

void TfrmAgenda::load(const Agenda::Options &options)
{
    const Agenda::Result found = Agenda::collect(options);
    // Kept for printing, export, the calendar and openRow, which all index this list by the grid's
    // row.
    m_entries = found.entries;
    m_model->setEntries(m_entries);
    grdAgenda->scrollToTop();
    // Example: an exclusion notice "N" and unreadable files a and b give "N Impossibile leggere:
    // a, b."; with neither the label is hidden.
    QString notice = excludedNotice(found.excluded);
    if (!found.unreadable.isEmpty())
        notice = (notice.isEmpty() ? QString() : notice + QLatin1Char(' '))
                 + QStringLiteral("Impossibile leggere: %1.").arg(found.unreadable.join(QStringLiteral(", ")));
    lblEsclusi->setText(notice);
    lblEsclusi->setVisible(!notice.isEmpty());
}

void TfrmAgenda::openRow(int row)
{
    // The row comes from the view unchecked, so it is tested against the list first.
    if (row < 0 || row >= m_entries.size())
        return;
    const Agenda::Entry e = m_entries.at(row);
    auto *card = Forms::get<CardForm>(QLatin1String(cardOf(e.kind)));
    if (!card)
        return;
    QByteArray bytes;
    try {
        ArchiveFile file;
        // The card's record layout gives the record size used to open the archive; the record is
        // read at the entry's position.
        file.openForReading(archivePath(e.archive), card->buffer().layout().size());
        bytes = file.readAt(e.position);
        file.close();
    } catch (const std::exception &) {
        Platform::notice(this, Platform::MessageKind::Error, accessFailureText());
        return;
    }
    // The agenda closes and the card takes the hub's place before the record is shown in it.
    accept();
    Forms::showInstead(card, Forms::hub());
    // For the maintenance calendar, the part of the archive name before the first dot goes into
    // its year field and that year is opened before the record is shown, so the record belongs to
    // the archive the card has loaded.
    if (auto *calendar = qobject_cast<TfrmScadenzario *>(card)) {
        // The calendar opens on the year of the appointment's file.
        calendar->txtAnno->setText(e.archive.section(QLatin1Char('.'), 0, 0));
        calendar->btnApriClick();
    }
    card->showStored(bytes, e.position);
}

void TfrmAgenda::btnStampaClick()
{
    // An empty list still prints one page, with only the empty-list text.
    if (m_entries.isEmpty()) {
        ListOps::print(this, QStringLiteral("Agenda scadenze"), {QString::fromUtf8(AgendaText::kEmpty)}, ListOps::footerWithDate());
        return;
    }
    Report::TableSheet sheet;
    sheet.title = QStringLiteral("Agenda scadenze");
    sheet.footer = ListOps::footerWithDate();
    for (const Column &c : kColumns)
        sheet.columns.append({QString::fromUtf8(c.title), &c == &kColumns[1]});
    sheet.rows = m_entries.size();
    // The entries are shared, never changed: the worker reads its own copy.
    sheet.cells = [entries = m_entries](qsizetype row) {
        const Agenda::Entry e = entries.at(row);
        QStringList texts;
        for (int c = 0; c < int(std::size(kColumns)); ++c)
            texts << cellText(e, c);
        return texts;
    };
    // Each printed row gets the same background as in the grid.
    sheet.fill = [entries = m_entries](qsizetype row) { return backgroundOf(entries.bare(row)); };
    ListOps::printTable(this, Report::ListSheet::documentName(), std::move(sheet));
}

void TfrmAgenda::btnEsportaClick()
{
    // Always the same file name in the archive folder.
    const QString path = archivePath(QStringLiteral("Agenda_Scadenze.xls"));
    QVector<SheetColumn> columns;
    for (const Column &c : kColumns)
        columns.append({QString::fromUtf8(c.title), c.width});
    // The writer asks cell after cell: each row's entry is made once.
    int last = -1;
    Agenda::Entry e;
    exportSheet(this, path, QStringLiteral("Agenda scadenze"), columns, int(m_entries.size()), [&](int r, int c) {
        if (r != last) {
            e = m_entries.at(r);
            last = r;
        }
        return cellText(e, c);
    }, QString::fromUtf8(AgendaText::kExported));
}

void TfrmAgenda::btnCalendarioClick()
{
    QString path = Platform::saveFileName(this, QStringLiteral("Salvare il calendario delle scadenze"), QStringLiteral("Scadenze.ics"),
                                          QStringLiteral("Calendario iCalendar (*.ics)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Example: "scadenze" becomes "scadenze.ics"; "Scadenze.ICS" is kept as it is.
    if (!path.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive))
        path += QStringLiteral(".ics");
    Agenda::Calendar calendar;
    // Building the calendar and writing the file share one handler, so a failure in either gives
    // the same warning and no success notice.
    try {
        calendar = Agenda::toICalendar(m_entries, Clock::now(), Agenda::folderIdentifier());
        SafeFile::replaceWhole(path, calendar.text);
    } catch (const std::exception &) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(AgendaText::kCalendarFailed));
        return;
    }
    // Entries the calendar could not hold are named after the success text.
    const QString leftOut = excludedNotice(calendar.leftOut);
    Platform::notice(this, Platform::MessageKind::Information,
                     QString::fromUtf8(AgendaText::kCalendarSaved) + (leftOut.isEmpty() ? QString() : QLatin1Char(' ') + leftOut));
}

QString TfrmAgenda::dueSoonText(const QDate &today)
{
    Agenda::Options o = Agenda::savedOptions(today);
    // Always seven days, whatever the remembered choice; the other remembered options, such as the
    // kilometre margin, still apply.
    o.days = 7;
    const qsizetype n = Agenda::count(o);
    if (n == 0)
        return {};
    // Example: 1 gives "1 scadenza entro 7 giorni", 3 gives "3 scadenze entro 7 giorni".
    return n == 1 ? QStringLiteral("1 scadenza entro 7 giorni") : QStringLiteral("%1 scadenze entro 7 giorni").arg(FormRules::countText(n));
}
