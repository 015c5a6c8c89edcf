/*
 * Builds and shows the record lists. LinesModel holds the lines for a LinesList, and ListSearch
 * with ListOps::find moves the selection to a found line. ListOps::fill, the print functions and
 * printTable run their long work through Background::run, so the window keeps answering.
 * SummaryList ties these together: each non-spontaneous showing resets the search, fills the model
 * from its ListSource through the setup's filter, and reports excluded, failed or too many
 * records; closing empties the model. Replacing a non-empty model schedules releaseWhenIdle, which
 * later asks ListMemory to give back memory left unused for kIdleSeconds.
 */
#include "kit/ListWindows.h"

#include "kit/Background.h"

#include "core/Clock.h"
#include "kit/FormKit.h"
#include "core/FormRules.h"
#include "kit/Platform.h"
#include "core/ArchiveFile.h"
#include "kit/Report.h"

#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QPrinter>
#include <QThreadPool>
#include <QTimer>
#include <QCoreApplication>

#include <atomic>

namespace {

// The memory of the lists let go is kept for the next opening, and handed
// back to the system once no list has needed it for this long.
constexpr int kIdleSeconds = 60;

// Fires one second after the idle period, so memory let go now has been unused for at least
// kIdleSeconds when releaseIdle looks at it: 60 seconds give a 61000 ms timer. Each call adds its
// own timer, parented to qApp, so it outlives the list that scheduled it.
void releaseWhenIdle()
{
    QTimer::singleShot(kIdleSeconds * 1000 + 1000, qApp, [] { ListMemory::releaseIdle(kIdleSeconds); });
}

} // namespace

void LinesModel::setLines(ListLines lines)
{
    // Checked before the swap: only old lines that were non-empty leave memory to hand back, so
    // the first fill of an empty model schedules no release.
    const bool letGo = !m_lines.isEmpty();
    // The reset brackets the swap, so views drop their indexes before the old lines go away.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
    if (letGo)
        releaseWhenIdle();
}

int LinesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant LinesModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty value instead of reading outside m_lines.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return m_lines.at(index.row());   // decoded now: only shown rows ask
    case Qt::FontRole: {
        QFont f(QStringLiteral("Courier New"));
        f.setPixelSize(15);
        f.setStyleHint(QFont::Monospace);
        return f;
    }
    case Qt::ForegroundRole: return QColor(Qt::black);
    // A fixed hint, together with uniform item sizes, lets the view lay out any number of rows
    // without asking each one; the width of 1600 gives the horizontal scroll bar its range.
    case Qt::SizeHintRole: return QSize(1600, 20);
    default: return {};
    }
}

LinesList::LinesList(const QString &objectName, QWidget *parent)
    : QListView(parent), m_model(new LinesModel(this))
{
    setObjectName(objectName);
    setModel(m_model);
    // With uniform sizes the view takes one row's size for all rows instead of measuring each.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid #87CEEB; }"
                                 "QListView::item:selected { background: #3A7CB8; color: white; }"));
    // Enter on a line raises the same signal as a double click, so one handler serves both.
    openOnEnter(this, [this](const QModelIndex &) { emit doubleClickedAnywhere(); });
}

int LinesList::selectedRow() const
{
    const QModelIndex i = currentIndex();
    // The current index can remain after the selection is cleared, so -1 is returned unless that
    // row is also selected.
    return i.isValid() && selectionModel()->isSelected(i) ? i.row() : -1;
}

void LinesList::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base handling runs first, so the clicked line becomes current before the signal. The
    // signal also fires for a click below the last line, where the previous selection stays.
    QListView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit doubleClickedAnywhere();
}

void LinesList::selectRow(int row)
{
    // Out-of-range rows, including any row of an empty list, are ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex i = m_model->index(row);
    setCurrentIndex(i);
    // ClearAndSelect deselects the previous line, keeping a single selection.
    selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

ListSearch::ListSearch(QWidget *parent, LinesList *list, QPoint at)
    : QObject(parent)
{
    m_field = new QLineEdit(parent);
    m_field->setObjectName(QStringLiteral("txtTrova"));
    m_field->setGeometry(at.x(), at.y(), 260, 30);
    m_field->setAccessibleName(QStringLiteral("Trova"));
    addHighlightFrame(m_field, QStringLiteral("effTrova"));
    // The button starts 272 to the right (the field's 260 plus 12) and 2 higher; at 34 tall
    // against the field's 30, both are centred 15 below at.y().
    QPushButton *trova = addButton(parent, QStringLiteral("btnTrova"), QStringLiteral("Trova"), QRect(at.x() + 272, at.y() - 2, 110, 34));
    // Enter in the field only moves the focus to the button; the search runs when the button is
    // pressed.
    connect(m_field, &QLineEdit::returnPressed, trova, [trova] { trova->setFocus(); });
    // m_previous lives in this object and is passed by reference, so find can remember the last
    // search between presses; reset clears it.
    connect(trova, &QPushButton::clicked, this, [this, parent, list] { ListOps::find(parent, list, m_field->text(), m_previous); });
}

void ListSearch::reset()
{
    m_previous.clear();
    m_field->clear();
}

namespace ListOps {

Filled fill(QWidget *parent, const ListSource &source, const std::function<bool(const char *)> &filter)
{
    // A local type, thrown from the record callback only to unwind out of scanLinesInHalves when
    // the user stops the work.
    struct Stopped {};
    Filled out;
    const QString path = source.path();
    // Captures out by reference: the worker fills it, and fill returns it after Background::run
    // has come back.
    const auto work = [&](const Background::Progress &progress) {
        // Asked every few thousand records of each half of the scan; each
        // thread counts its own.
        const auto asked = [&](const char *record) {
            // thread_local gives each scanning thread its own count without sharing a variable;
            // the count persists across fills on the same thread.
            thread_local unsigned seen = 0;
            // progress is asked only when the low 12 bits of the count are zero, once every 4096
            // records (the 4096th, the 8192nd and so on). A false answer means the user stopped.
            if ((++seen & 4095) == 0 && !progress(0, 0))
                throw Stopped();
            // Without a filter every record is kept.
            return !filter || filter(record);
        };
        try {
            out.excluded = scanLinesInHalves(path, *source.line, asked, out.lines);
        } catch (const Stopped &) {
            // A stopped scan keeps no lines and returns before sorting or dropping pages.
            out.lines.clear();
            out.cancelled = true;
            return;
        } catch (const ArchiveTooLarge &) {
            // These two failures only set a flag; out.lines stays as scanLinesInHalves left it and
            // is still sorted below.
            out.tooMany = true;
        } catch (const std::exception &) {
            out.failed = true;
        }
        out.lines.sort();
        // The list now holds only what it shows: the memory its building
        // took stays mapped for the next list but is no longer held.
        ListMemory::dropPooledPages();
    };
    // The label ignores the progress counts, so it reads the same for the whole scan.
    Background::run(parent, [](qint64, qint64) { return QStringLiteral("Lettura dell'archivio in corso..."); }, work);
    return out;
}

QLabel *addExcludedNotice(QWidget *parent, const QRect &geometry)
{
    QLabel *notice = addLabel(parent, QString(), geometry, 12, true);
    notice->setObjectName(QStringLiteral("lblEsclusi"));
    notice->setStyleSheet(QStringLiteral("color: #B22222; background: transparent;"));
    notice->hide();
    return notice;
}

void showExcluded(QLabel *notice, int excluded)
{
    notice->setText(excludedNotice(excluded));
    // The text is set even for zero, so it always matches the count; zero only hides it.
    notice->setVisible(excluded > 0);
}

void find(QWidget *parent, LinesList *list, const QString &typed, QString &previous)
{
    // An empty list gets a message and no search.
    if (list->lineCount() == 0) {
        Platform::plain(parent, QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce."));
        return;
    }
    int selected = list->selectedRow();
    // With nothing selected, the search starts from the first line, which is selected so the user
    // sees where it began.
    if (selected < 0) {
        list->selectRow(0);
        selected = 0;
    }
    // Millions of lines take a while: searched on a worker, the window answering.
    int found = -1;
    // The worker borrows the lines by reference rather than copying them. found stays -1 when the
    // search finds nothing.
    const ListLines &lines = list->linesModel()->lines();
    Background::run(parent, [](qint64, qint64) { return QStringLiteral("Ricerca in corso..."); },
                    [&](const Background::Progress &) { found = findInList(lines, selected, typed, previous); });
    // A negative result leaves the selection unchanged.
    if (found >= 0)
        list->selectRow(found);
}

QString footerWithTime()
{
    // One reading of the clock gives both the date and the time, so the two cannot straddle
    // midnight.
    const QDateTime now = Clock::now();
    return QStringLiteral("Stampa eseguita in data ") + FormRules::formatDate(now.date()) + QStringLiteral(" alle ore ")
           + now.time().toString(QStringLiteral("HH:mm:ss"));
}

QString footerWithDate()
{
    return QStringLiteral("Stampa eseguita in data ") + FormRules::formatDate(Clock::today());
}

namespace {

const char *const kPrintFailed = "Attenzione: la stampa del documento non \u00e8 andata a buon fine.";
// A print this long is announced before the print dialog.
constexpr int kAskAbovePages = 20;

bool manyPagesAccepted(QWidget *parent, int pages)
{
    // Up to 20 pages print without asking; 21 or more ask first, and a no cancels the print.
    return pages <= kAskAbovePages
           || Platform::question(parent, QStringLiteral("Il documento da stampare \u00e8 di %1 pagine.\nSi vuole procedere con la stampa?")
                                             .arg(FormRules::countText(pages)));
}

void printSheet(QWidget *parent, const Report::ListSheet &sheet)
{
    // done counts the pages already drawn, so the label names the page being drawn: done 0 of 5
    // reads page 1 of 5.
    const auto drawing = [](qint64 done, qint64 total) {
        return QStringLiteral("Stampa in corso: pagina %1 di %2").arg(FormRules::countText(done + 1), FormRules::countText(total));
    };
    Platform::print(parent, {.document = Report::ListSheet::documentName(),
                             .landscape = true,
                             .render = [&](QPrinter &printer, int) {
                                 // Stopped: the drawing abandoned the job; a file begun is removed.
                                 if (!Background::run(parent, drawing,
                                                      [&](const Background::Progress &progress) { sheet.render(printer, progress); })
                                     && !printer.outputFileName().isEmpty())
                                     QFile::remove(printer.outputFileName());
                             }});
}

} // namespace

void print(QWidget *parent, const QString &title, const QStringList &lines, const QString &footer)
{
    Report::ListSheet sheet;
    sheet.title = title;
    sheet.lines = lines;
    sheet.footer = footer;
    // An exception from the layout or the printing becomes one warning instead of reaching the
    // event loop.
    try {
        printSheet(parent, sheet);
    } catch (const std::exception &) {
        Platform::notice(parent, Platform::MessageKind::Warning, QString::fromUtf8(kPrintFailed));
    }
}

void print(QWidget *parent, const QString &title, const LinesList *list, const QString &footer)
{
    Report::ListSheet sheet;
    sheet.title = title;
    sheet.footer = footer;
    try {
        // The lines become texts only for the print, and not on the window's thread.
        if (!Background::run(
                parent, [](qint64, qint64) { return QStringLiteral("Preparazione della stampa..."); },
                [&](const Background::Progress &) { sheet.lines = list->lines(); }))
            return;
        // The page count exists only once the lines are in the sheet.
        if (manyPagesAccepted(parent, sheet.pageCount()))
            printSheet(parent, sheet);
    } catch (const std::exception &) {
        Platform::notice(parent, Platform::MessageKind::Warning, QString::fromUtf8(kPrintFailed));
    }
}

void printTable(QWidget *parent, const QString &document, Report::TableSheet sheet)
{
    const auto failed = [parent] { Platform::notice(parent, Platform::MessageKind::Warning, QString::fromUtf8(kPrintFailed)); };
    const auto preparing = [](qint64 done, qint64 total) {
        // Integer percentage: 3 of 8 gives 37. A zero total shows 0 instead of dividing by zero.
        return QStringLiteral("Preparazione della stampa: %1%").arg(total > 0 ? done * 100 / total : 0);
    };
    const auto layOut = [&](QPrinter &printer) {
        return Background::run(parent, preparing, [&](const Background::Progress &progress) { sheet.layOut(printer, progress); });
    };
    try {
        // The first layout uses a high-resolution printer with the program's page set-up, so the
        // page count offered to the user matches that paper.
        QPrinter printer(QPrinter::HighResolution);
        Report::setUpPrinter(printer, true);
        if (!layOut(printer))
            return;
        const int pages = sheet.pageCount();
        if (!manyPagesAccepted(parent, pages))
            return;
        // The dialog offers pages 1 to pages for the range.
        if (!Platform::choosePrinter(parent, printer, document, true, pages))
            return;
        // Another paper or printer: the pages are made again for it.
        if ((printer.pageRect(QPrinter::Millimeter) != sheet.laidOutPage() || printer.resolution() != sheet.laidOutResolution())
            && !layOut(printer))
            return;
        const bool range = printer.printRange() == QPrinter::PageRange;
        // Both stay 0 unless the user picked a page range in the dialog.
        const int from = range ? printer.fromPage() : 0, to = range ? printer.toPage() : 0;
        const bool printed = Background::run(
            parent,
            [](qint64 done, qint64 total) {
                return QStringLiteral("Stampa in corso: pagina %1 di %2")
                    .arg(FormRules::countText(std::min(done + 1, total)), FormRules::countText(total));
            },
            [&](const Background::Progress &progress) { sheet.render(printer, from, to, progress); });
        // A cancelled print to a file leaves no half of it behind.
        if (!printed && !printer.outputFileName().isEmpty())
            QFile::remove(printer.outputFileName());
    } catch (const std::exception &) {
        failed();
    }
}

bool openFromList(const ListSource &source, const QString &line, const std::function<void(const QByteArray &, qint64)> &apply)
{
    // Both sides are trimmed, so padding in the shown line does not prevent a match.
    const QString wanted = FormRules::trimmed(line);
    QByteArray last;
    qint64 lastPosition = 0;
    try {
        ArchiveFile file;
        // The record size comes from the layout, so each readNextView returns one whole record.
        file.openOrCreate(source.path(), source.line->recordLayout().size());
        qint64 position = 0;
        // The whole archive is read even after a match, so among several records with the same
        // line the last one wins. Positions count from 1.
        while (!file.atEnd()) {
            const QByteArrayView record = file.readNextView();
            ++position;
            if (FormRules::trimmed(source.line->build(record.data())) == wanted) {
                last = record.toByteArray();
                lastPosition = position;
            }
        }
        file.close();
    } catch (...) {
        // Any failure, of any type, returns false without calling apply.
        return false;
    }
    // With no match, apply is not called, but the result is still true because the archive was
    // read.
    if (lastPosition > 0)
        apply(last, lastPosition);
    return true;
}

} // namespace ListOps

SummaryList::SummaryList(const SummarySetup &setup, QWidget *parent)
    : SmallWindow(setup.objectName, setup.caption, setup.size, parent), m_setup(setup)
{
    const int w = setup.size.width(), h = setup.size.height();
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(16, 12, 48, 48);
    logo->setPixmap(FormKit::picture(QStringLiteral("tile_imminenti"), QSize(48, 48)));
    addLabel(this, setup.caption.trimmed(), QRect(76, 12, w - 92, 26), 16, true);
    addLabel(this, setup.sentence, QRect(76, 40, w - 92, 20))->setObjectName(QStringLiteral("lblRigo03"));

    // bottom is 52 above the lower edge. The list ends 34 above bottom, leaving room for the
    // excluded notice at bottom - 30, and the buttons sit at bottom + 4.
    const int bottom = h - 52;
    lstRecords = new LinesList(QStringLiteral("lstRecords"), this);
    lstRecords->setGeometry(16, 70, w - 32, bottom - 104);
    lblEsclusi = ListOps::addExcludedNotice(this, QRect(20, bottom - 30, w - 40, 22));

    if (setup.hasSearch) {
        m_search = new ListSearch(this, lstRecords, QPoint(20, bottom + 6));
        txtTrova = m_search->field();
    }
    // Stampa sits 12 left of Chiudi; both are 110 wide, with a right margin of 20.
    QPushButton *stampa = addButton(this, QStringLiteral("btnStampa"), QStringLiteral("Stampa"), QRect(w - 252, bottom + 4, 110, 34));
    QPushButton *chiudi = addButton(this, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(w - 130, bottom + 4, 110, 34));
    connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
    connect(stampa, &QPushButton::clicked, this, [this] {
        // The footer is chosen at each press, so a time footer shows the moment of printing.
        ListOps::print(this, m_setup.printTitle, lstRecords,
                       m_setup.footerWithTime ? ListOps::footerWithTime() : ListOps::footerWithDate());
    });
    if (setup.handOff) {
        // Without handOff a double click does nothing. With it, the dialog closes even when no
        // line was selected or the record was not found.
        connect(lstRecords, &LinesList::doubleClickedAnywhere, this, [this] {
            const int row = lstRecords->selectedRow();
            if (row >= 0)
                ListOps::openFromList(m_setup.source, lstRecords->line(row), m_setup.handOff);
            close();
        });
    }
}

void SummaryList::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    // Spontaneous shows, which come from the window system, keep the current lines; only a show
    // requested by the program refills the list.
    if (e->spontaneous())
        return;
    if (m_search)
        m_search->reset();
    // Background::run gets the parent window when there is one, otherwise this dialog.
    ListOps::Filled filled = ListOps::fill(parentWidget() ? parentWidget() : this, m_setup.source, m_setup.filter);
    if (filled.cancelled) {
        // A stopped fill closes the dialog on the next pass of the event loop rather than inside
        // its own show event.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    lstRecords->linesModel()->setLines(std::move(filled.lines));
    ListOps::showExcluded(lblEsclusi, filled.excluded);
    if (txtTrova)
        txtTrova->setFocus();
    // The messages come after the lines and the focus are set, so the filled list is behind them;
    // failed and tooMany can both be shown.
    if (filled.failed)
        Platform::plain(this, accessFailureText());
    if (filled.tooMany)
        Platform::plain(this, archiveTooLargeText(kMaxListLines));
}

void SummaryList::closeEvent(QCloseEvent *e)
{
    // Emptying the model frees the lines and, since they were non-empty, schedules the idle
    // release.
    lstRecords->linesModel()->setLines({});
    SmallWindow::closeEvent(e);
}
