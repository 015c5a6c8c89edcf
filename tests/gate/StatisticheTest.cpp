/*
 * Drives the statistics form through GuiHarness the way a user would: it writes a visit register
 * for a year, opens the form, types a year and reads back what the chart shows. Helpers turn the
 * chart into plain arrays of twelve monthly values, taken from bar heights, pie slices or hidden
 * per-month labels, so each test compares them with one expected array such as kCounts2024. Every
 * slot starts with the clock fixed at 15 June 2025, which is why the year box opens on 2025.
 * Message boxes, input boxes, printing and modal help are answered through h.script, whose
 * recorded calls the tests then inspect.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/FormRules.h"
#include "core/ListRules.h"
#include "gate/GateRecord.h"
#include "gate/Statistiche.h"
#include "kit/FormKit.h"
#include "kit/SmallWindow.h"

#include "MakeRecord.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTest>
#include <QValueAxis>

using Kind = Platform::MessageKind;
using Months = std::array<int, 12>;

namespace {

// Month names in calendar order: index m is month m+1, and the tests expect the same order for bar
// sets, pie slices, legend markers, categories and the mem labels.
const char *const kMonthNames[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                     "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
// Expected colour of each month's bar set and pie slice, matched by index with kMonthNames;
// showsColour accepts it as a plain brush or as one gradient stop.
const QRgb kMonthColours[12] = {0xFF0000, 0x0000FF, 0xFFE4C4, 0xFF00FF, 0xC0DCC0, 0xFFFF00,
                                0x00FF00, 0xC0C0C0, 0xF0FBFF, 0x87CEEB, 0x800000, 0x008000};

// Visits by entry and exit date, written as the gate card writes them.
void addVisits(const QString &path, std::initializer_list<std::pair<const char *, const char *>> visits)
{
    // Each visit is appended as one record of the gate layout; opening with the layout's size lets
    // visits be written into a folder that has no register yet.
    ArchiveFile f;
    f.openOrCreate(path, GateRecord::layout().size());
    // Only the dates vary between visits; the exit time is filled only when the exit date is
    // non-empty, so a visit with no exit has no exit time either.
    for (const auto &[entry, exit] : visits)
        f.append(makeRecord(GateRecord::layout(), {{"txtDataEnt", entry}, {"txtOraEnt", "08:30"}, {"txtVeicolo", "Fiat Ducato"},
                                                   {"txtTarga", "AB123CD"}, {"txtDataUsc", exit}, {"txtOraUsc", *exit ? "17:00" : ""}})
                     .bytes());
    f.close();
}

// 2024: two in January, a March visit that left in April and one more in
// March, one in December; one entered in 2023 and two whose entry date is
// not a date.
void addRegister2024(const GuiHarness &h)
{
    // The file is named by the year plus .vis in the harness folder, the name that lblFile must
    // show once 2024 is opened.
    addVisits(h.file(QStringLiteral("2024.vis")), {{"10/01/2024", "10/01/2024"},
                                                   {"11/01/2024", ""},
                                                   {"31/03/2024", "02/04/2024"},
                                                   {"05/03/2024", "05/03/2024"},
                                                   {"05/03/2023", "05/03/2023"},
                                                   {"31/02/2024", ""},
                                                   {"xx/05/2024", ""},
                                                   {"24/12/2024", "27/12/2024"}});
}
// Worked from the register by entry month: 10/01 and 11/01 give January 2; 31/03, which left on
// 02/04, and 05/03 give March 2 and April 0; 24/12 gives December 1. The 2023 visit and the two
// entries that are not dates add to no month.
const Months kCounts2024 = {2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// The statistics form shown as the gate menu shows it, over the 2024 register.
TfrmStatistiche *showStats(GuiHarness &h)
{
    // The register is written before the form is fetched and activated, so it already exists when
    // a year is first opened.
    addRegister2024(h);
    auto *f = h.form<TfrmStatistiche>("TfrmStatistiche");
    // A null form is handed back unchanged, so each test's QVERIFY(f) reports it instead of the
    // harness crashing here.
    if (f)
        GuiHarness::activate(f);
    return f;
}

// Types a year and presses Enter twice: to the button, then the button.
void openYear(TfrmStatistiche *f, const QString &year)
{
    // The first Return must only move the focus from the year box to btnApri; the second Return,
    // on the button, is what opens the year.
    type(f, "txtAnno", year);
    QTest::keyClick(f->txtAnno, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f->btnApri);
    QTest::keyClick(f->btnApri, Qt::Key_Return);
}

// Finds the series by its object name, Series1, rather than by position, and gives null when the
// chart has no such series, as on the year face.
QAbstractSeries *series1(TfrmStatistiche *f)
{
    const QList<QAbstractSeries *> all = f->ChartStats->chart()->series();
    for (QAbstractSeries *s : all)
        if (s->objectName() == QStringLiteral("Series1"))
            return s;
    return nullptr;
}

// The height of each month's bar: what the sets stack in its category.
Months barHeights(TfrmStatistiche *f)
{
    // Zero-initialised so months that no set reaches stay 0. Each set adds its value at category
    // m; since each month is its own set with a value only in its own column, each category sums
    // to that month's count.
    Months heights{};
    auto *bars = qobject_cast<QStackedBarSeries *>(series1(f));
    // {-1} gives -1 followed by eleven zeros, which no real count matches, so a pie or a missing
    // series fails the comparison with a readable value.
    if (!bars)
        return {-1};
    for (QBarSet *set : bars->barSets())
        for (int m = 0; m < 12 && m < set->count(); ++m)
            heights[size_t(m)] += int(set->at(m));
    return heights;
}

Months pieValues(TfrmStatistiche *f)
{
    Months values{};
    auto *pie = qobject_cast<QPieSeries *>(series1(f));
    // Anything but exactly twelve slices fails the same way as barHeights, with -1 in January's
    // place; slice m is read as month m.
    if (!pie || pie->count() != 12)
        return {-1};
    for (int m = 0; m < 12; ++m)
        values[size_t(m)] = int(pie->slices().at(m)->value());
    return values;
}

// Reads the labels named mem plus the month name, such as memMarzo. A missing or visible label
// gives -1, so the comparison also demands that all twelve exist and stay hidden; text that is not
// a number reads as 0.
Months memLabels(TfrmStatistiche *f)
{
    Months values{};
    for (int m = 0; m < 12; ++m) {
        auto *l = child<QLabel>(f, qPrintable(QStringLiteral("mem") + QLatin1String(kMonthNames[m])));
        values[size_t(m)] = l && !l->isVisible() ? l->text().toInt() : -1;
    }
    return values;
}

// Whether a brush shows the colour: plain, or as one stop of its gradient.
bool showsColour(const QBrush &brush, const QColor &colour)
{
    // A gradient brush passes when any of its stops is exactly the colour, so shading around the
    // base colour still matches; a plain brush must match exactly.
    const QGradient *g = brush.gradient();
    if (!g)
        return brush.color() == colour;
    const QGradientStops stops = g->stops();
    return std::any_of(stops.begin(), stops.end(), [&](const QGradientStop &s) { return s.second == colour; });
}

QStringList folderListing(const QString &folder)
{
    // Lists every entry, hidden ones included but not . and .., so a listing taken before and
    // after an action shows whether anything at all was created.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Pages and page shape of a printed PDF, as pdfinfo tells them.
struct PdfPages {
    // count stays 0 and landscape false when pdfinfo cannot run or fails, so a missing tool reads
    // as a PDF with no pages.
    int count = 0;
    bool landscape = false;
};
PdfPages pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    // Waits at most 30 seconds; a timeout or a non-zero exit code returns the empty PdfPages.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    PdfPages pages;
    // When no Pages line is found the capture is empty and toInt gives 0.
    pages.count = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    // The first page-size figure is the width, so landscape means width above height; with no Page
    // size line both read 0 and the page counts as portrait.
    pages.landscape = size.captured(1).toDouble() > size.captured(2).toDouble();
    return pages;
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a Months array as twelve space-separated numbers on failure, for example 2 0
// 2 0 0 0 0 0 0 0 0 1; qstrdup returns a heap copy because QTest frees the string it is given.
template <>
char *toString(const Months &months)
{
    QStringList parts;
    for (int n : months)
        parts << QString::number(n);
    return qstrdup(qPrintable(parts.join(QLatin1Char(' '))));
}
} // namespace QTest

// Each slot builds its own GuiHarness h and works only through it and the form it hands out.
class StatisticheTest : public QObject
{
    Q_OBJECT

private slots:
    // Formats are applied once, before any form of any slot is built.
    void initTestCase() { FormKit::applyFormats(); }
    // Runs before every slot: the fixed clock makes the year box open on 2025 whatever day the
    // tests run.
    void init() { Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(10, 30))); }

    void countsEachMonthByTheEntryDate()
    {
        GuiHarness h;
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        const QByteArray before = h.readFile(QStringLiteral("2024.vis"));
        // Eight visits were written; the bytes are taken before opening so the comparison after
        // opening proves the statistics only read the register.
        QCOMPARE(before.size(), 8 * 1366);
        // Before a year is opened only the year panel shows, the box holds the current year, has
        // the focus and takes at most four characters.
        QVERIFY(f->panAvvio->isVisible() && !f->panContainer->isVisible());
        QCOMPARE(f->txtAnno->text(), QStringLiteral("2025"));
        QCOMPARE(QApplication::focusWidget(), f->txtAnno);
        QCOMPARE(f->txtAnno->maxLength(), 4);

        openYear(f, QStringLiteral("2024"));
        // Opening a year that has a register raises no message box at all.
        QVERIFY(h.script.messages.isEmpty());
        QVERIFY(!f->panAvvio->isVisible() && f->panContainer->isVisible());
        QCOMPARE(f->lblTitolo->text(), QStringLiteral("Rappresentazione grafica dei transiti registrati nell'anno 2024."));
        QCOMPARE(QDir::cleanPath(f->lblFile->text()), QDir::cleanPath(h.file(QStringLiteral("2024.vis"))));
        // Bar heights and the hidden mem labels must both give the same twelve counts.
        QCOMPARE(barHeights(f), kCounts2024);
        QCOMPARE(memLabels(f), kCounts2024);
        // The two entries whose entry date is not a date are reported in a visible exclusion
        // notice.
        QCOMPARE(f->lblEsclusi->text(), excludedNotice(2));
        QVERIFY(f->lblEsclusi->isVisible());
        QCOMPARE(h.readFile(QStringLiteral("2024.vis")), before);

        // Each month is a set of its own colour, named by the month, with
        // its value only in its own column and the value written on it.
        auto *bars = qobject_cast<QStackedBarSeries *>(series1(f));
        // The series must be stacked bars with values written on them, one set per month.
        QVERIFY(bars);
        QVERIFY(bars->isLabelsVisible());
        QCOMPARE(bars->count(), 12);
        for (int m = 0; m < 12; ++m) {
            QBarSet *set = bars->barSets().at(m);
            QCOMPARE(set->label(), QLatin1String(kMonthNames[m]));
            // A sum equal to the value at m means every other column of this set is zero.
            QCOMPARE(set->sum(), set->at(m));
            QVERIFY2(showsColour(set->brush(), QColor(kMonthColours[m])), kMonthNames[m]);
            // The value stands out from its bar.
            const QColor c(kMonthColours[m]);
            // Compares the grey levels of label and bar colour; a difference above 90 on the 0 to
            // 255 scale counts as readable.
            const int contrast = std::abs(qGray(set->labelColor().rgb()) - qGray(c.rgb()));
            QVERIFY2(contrast > 90, kMonthNames[m]);
        }
        // The category axis may be attached first or second, so both positions are tried.
        auto *categories = qobject_cast<QBarCategoryAxis *>(bars->attachedAxes().value(0));
        if (!categories)
            categories = qobject_cast<QBarCategoryAxis *>(bars->attachedAxes().value(1));
        QVERIFY(categories);
        QCOMPARE(categories->categories().size(), 12);
        // Index 8 holding Settembre confirms the categories follow calendar order.
        QCOMPARE(categories->categories().at(8), QStringLiteral("Settembre"));
        // Any value axis must start at zero and reach at least 2, the highest 2024 count, so no
        // bar is cut off.
        for (QAbstractAxis *a : bars->attachedAxes())
            if (auto *values = qobject_cast<QValueAxis *>(a))
                QVERIFY(values->min() == 0 && values->max() >= 2);

        // The chart carries its fixed title and a visible legend at the bottom.
        QChart *chart = f->ChartStats->chart();
        QCOMPARE(chart->title(), QStringLiteral("Statistiche mensili ingressi e uscite veicoli"));
        QCOMPARE(chart->legend()->alignment(), Qt::AlignBottom);
        QVERIFY(chart->legend()->isVisible());

        // Status hints of the chart face; the background clears them.
        QCOMPARE(f->panInfo->text(), QStringLiteral("Grafico statistico dei transiti mensili."));
        // Each control is hovered at its centre, then the mouse moves three pixels inside the
        // top-right corner of the chart panel, bare background, where the status line must empty
        // again.
        const struct {
            const char *control;
            const char *hint;
        } hints[] = {
            {"btnTorta", "Visualizza le statistiche degli ingressi e uscite veicoli sotto forma di grafico a torta tridimensionale."},
            {"btnBarre", "Visualizza le statistiche degli ingressi e uscite veicoli sotto forma di grafico a barre tridimensionali."},
            {"btnStampa", "Stampa il grafico corrente."},
            {"btnEsci", "Esci da questo ambiente di lavoro."},
            {"cmdGuida", "Visualizza la pagina della guida sensibile al contesto."},
        };
        for (const auto &hint : hints) {
            QWidget *w = child(f, hint.control);
            QVERIFY2(w && w->isVisible(), hint.control);
            QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
            QCOMPARE(f->panInfo->text(), QString::fromUtf8(hint.hint));
            QTest::mouseMove(f->panContainer, QPoint(f->panContainer->width() - 3, 3));
            QVERIFY2(f->panInfo->text().isEmpty(), hint.control);
        }
    }

    // Three routes put a bad year in the box: typing goes through the key filter, pasting drops
    // the text in whole, and setText skips input altogether. Each must end in exactly one warning,
    // focus back in the year box, the year face still up and no file name shown. The folder and
    // its parent are listed before and after, so an answer such as ../x creates nothing anywhere.
    void yearMustBeFourDigits()
    {
        GuiHarness h;
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        const QStringList folder = folderListing(h.folder());
        const QStringList parent = folderListing(h.folder() + QStringLiteral("/.."));
        enum How { Typed, Pasted, Set };
        const struct {
            How how;
            const char *text;
        } cases[] = {
            {Pasted, "../x"},    // a paste arrives whole, for the check to refuse
            {Pasted, "19 8"},
            {Typed, "20a4"},
            {Set, ""},
            {Set, "../x"},       // arrived past the key filter: the check holds on its own
            {Set, " 202"},
            {Set, "2\u0663\u0662\u0664"},   // other scripts' digits are not years
        };
        for (const auto &c : cases) {
            const QString text = QString::fromUtf8(c.text);
            // Messages are cleared per case, so the single message counted belongs to this case.
            h.script.messages.clear();
            switch (c.how) {
            case Typed:
                type(f, "txtAnno", text);
                break;
            case Pasted:
                QGuiApplication::clipboard()->setText(text);
                f->txtAnno->setFocus();
                f->txtAnno->selectAll();
                QTest::keySequence(f->txtAnno, QKeySequence::Paste);
                // Confirms the paste really put the whole text in the box, so it is the check on
                // opening that refuses it.
                QCOMPARE(f->txtAnno->text(), text);
                break;
            case Set:
                f->txtAnno->setText(text);
                break;
            }
            // Focus goes to the button first, so the later focus check shows the form moved it
            // back to the year box.
            f->btnApri->setFocus();
            click(f->btnApri);
            QCOMPARE(h.script.messages.size(), 1);
            QCOMPARE(h.script.messages.first().kind, Kind::Warning);
            QCOMPARE(h.script.lastText(), QString::fromUtf8(FormRules::kYearWarning));
            QCOMPARE(QApplication::focusWidget(), f->txtAnno);
            QVERIFY2(f->panAvvio->isVisible() && !f->panContainer->isVisible(), c.text);
            QVERIFY2(f->lblFile->text().isEmpty(), c.text);
        }
        // Both listings must equal the ones taken before any bad year was tried.
        QCOMPARE(folderListing(h.folder()), folder);
        QCOMPARE(folderListing(h.folder() + QStringLiteral("/..")), parent);
    }

    void yearWithoutRegisterShowsZerosAndCreatesNothing()
    {
        GuiHarness h;
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        const QStringList folder = folderListing(h.folder());
        // A year with no register still opens the chart, with all twelve months at zero, no
        // exclusion notice and no register file created.
        openYear(f, QStringLiteral("2019"));
        QVERIFY(h.script.messages.isEmpty());
        QVERIFY(f->panContainer->isVisible());
        QCOMPARE(barHeights(f), Months{});
        QCOMPARE(memLabels(f), Months{});
        QVERIFY(!f->lblEsclusi->isVisible());
        QCOMPARE(folderListing(h.folder()), folder);
        QVERIFY(!QFile::exists(h.file(QStringLiteral("2019.vis"))));
    }

    void unreadableRegisterKeepsTheYearFace()
    {
        GuiHarness h;
        // A directory under the register's name cannot be read as a register: opening 2023 gives
        // one plain access-failure message and the year face stays up.
        QVERIFY(QDir(h.folder()).mkdir(QStringLiteral("2023.vis")));
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        openYear(f, QStringLiteral("2023"));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.first().kind, Kind::Plain);
        QCOMPARE(h.script.lastText(), accessFailureText());
        QVERIFY(f->panAvvio->isVisible() && !f->panContainer->isVisible());
    }

    void chartTypeIsKeptAcrossShowingsAndYears()
    {
        GuiHarness h;
        // Three visits in May and one in November, giving the counts below.
        addVisits(h.file(QStringLiteral("2023.vis")), {{"02/05/2023", ""}, {"03/05/2023", ""}, {"04/05/2023", ""}, {"09/11/2023", ""}});
        const Months counts2023 = {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, 0};
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        openYear(f, QStringLiteral("2024"));
        // The pie, once chosen, is what each later year opens as.
        click(f->btnTorta);
        QCOMPARE(pieValues(f), kCounts2024);
        auto *pie = qobject_cast<QPieSeries *>(series1(f));
        for (int m = 0; m < 12; ++m) {
            QPieSlice *slice = pie->slices().at(m);
            QVERIFY(showsColour(slice->brush(), QColor(kMonthColours[m])));
            QCOMPARE(slice->borderColor(), QColor(Qt::white));
            // Only months with visits label their slice, so the zero months stay unlabelled.
            QCOMPARE(slice->isLabelVisible(), kCounts2024[size_t(m)] > 0);
        }
        // A slice label joins the month name and its count, here March with two visits.
        QCOMPARE(pie->slices().at(2)->label(), QStringLiteral("Marzo: 2"));
        // The legend names the months on either face.
        const QList<QLegendMarker *> markers = f->ChartStats->chart()->legend()->markers(pie);
        QCOMPARE(markers.size(), 12);
        // Index 10 is November: markers carry the month name alone.
        QCOMPARE(markers.at(10)->label(), QStringLiteral("Novembre"));

        // Leaving goes back to the hub; shown again, the year face with the
        // current year and no series. The next year opens as a pie still.
        QWidget *hub = h.form("TfrmAvvio");
        // Checks one way of leaving: the form hides and the hub shows; shown again through
        // Forms::showInstead, it is back on the year face with the current year, focus in the year
        // box and no series left in the chart.
        const auto leaveAndReturn = [&](const std::function<void()> &leave) {
            leave();
            QVERIFY(!f->isVisible() && hub->isVisible());
            Forms::showInstead(f, hub);
            GuiHarness::activate(f);
            QCOMPARE(f->txtAnno->text(), QStringLiteral("2025"));
            QCOMPARE(QApplication::focusWidget(), f->txtAnno);
            QVERIFY(f->panAvvio->isVisible() && !f->panContainer->isVisible());
            QVERIFY(f->ChartStats->chart()->series().isEmpty());
        };
        // Three exits are tried: Esci, closing the window and the exit picture. The chart type
        // survives each: 2023 opens as a pie after Esci, and after switching to bars both later
        // exits still open 2024 as bars.
        leaveAndReturn([&] { click(f->btnEsci); });
        openYear(f, QStringLiteral("2023"));
        QCOMPARE(pieValues(f), counts2023);
        QVERIFY(!f->lblEsclusi->isVisible());
        click(f->btnBarre);
        QCOMPARE(barHeights(f), counts2023);
        QCOMPARE(memLabels(f), counts2023);
        leaveAndReturn([&] { f->close(); });
        leaveAndReturn([&] { QTest::mouseClick(child(f, "imgEsci"), Qt::LeftButton); });
        openYear(f, QStringLiteral("2024"));
        QCOMPARE(barHeights(f), kCounts2024);
    }

    void printsTheChartOncePerCopy()
    {
        GuiHarness h;
        // The scripted printer writes to this PDF, which pdfinfo and pdfText then inspect.
        h.script.print.file = h.file(QStringLiteral("grafico.pdf"));
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        openYear(f, QStringLiteral("2024"));

        // No to the question, or Cancel in the input box: nothing printed.
        h.script.answers = {false};
        // Answering no to the confirmation ends before the copies box, so no input box is
        // recorded.
        click(f->btnStampa);
        QCOMPARE(h.script.lastText(), QStringLiteral("Si vuole stampare il presente grafico statistico?"));
        QVERIFY(h.script.inputBoxes.isEmpty());
        // A nullopt answer plays Cancel in the copies box, whose preset is 1; no copies are asked
        // of the printer, no dialog opens and no PDF appears.
        h.script.inputAnswers = {std::nullopt};
        click(f->btnStampa);
        QCOMPARE(h.script.inputBoxes.size(), 1);
        QCOMPARE(h.script.inputBoxes.first().caption, QStringLiteral("Numero copie da stampare"));
        QCOMPARE(h.script.inputBoxes.first().prompt, QStringLiteral("Copie:"));
        QCOMPARE(h.script.inputBoxes.first().preset, QStringLiteral("1"));
        QVERIFY(h.script.print.copiesAsked.isEmpty());
        QCOMPARE(h.script.print.dialogs, 0);
        QVERIFY(!QFile::exists(h.script.print.file));

        // Letters count as one copy; the page is landscape and shows the chart.
        h.script.inputAnswers = {QStringLiteral("abc")};
        // Letters are not a number, so one copy is asked; the print dialog opens once and the job
        // is named Grafico statistico.
        click(f->btnStampa);
        QCOMPARE(h.script.print.copiesAsked, QList<int>{1});
        QCOMPARE(h.script.print.dialogs, 1);
        QCOMPARE(h.script.print.documents.last(), QStringLiteral("Grafico statistico"));
        PdfPages pages = pdfPages(h.script.print.file);
        QCOMPARE(pages.count, 1);
        QVERIFY(pages.landscape);
        // Compatibility form: the PDF's fonts set "fi" and "ff" as ligatures.
        const QString text = pdfText(h.script.print.file).normalized(QString::NormalizationForm_KC).simplified();
        for (const char *expected : {"Rappresentazione grafica dei transiti registrati nell'anno 2024.",
                                     "Statistiche mensili ingressi e uscite veicoli", "Numero transiti veicoli:",
                                     "Le statistiche si basano sui transiti effettivamente registrati per tutti i veicoli.",
                                     "Gennaio", "Dicembre"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);

        // Three copies: three pages of one job, each the whole chart.
        QFile::remove(h.script.print.file);
        h.script.inputAnswers = {QStringLiteral("3")};
        click(f->btnStampa);
        QCOMPARE(h.script.print.copiesAsked.last(), 3);
        QCOMPARE(h.script.print.dialogs, 2);
        QCOMPARE(pdfPages(h.script.print.file).count, 3);
        // The extracted text is split at form feeds; three non-empty pieces, each with the chart
        // title, mean each copy is the whole chart on its own page.
        const QStringList printed = pdfText(h.script.print.file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(printed.size(), 3);
        for (const QString &page : printed)
            QVERIFY(page.contains(QStringLiteral("Statistiche mensili ingressi e uscite veicoli")));

        // The copies left in the print dialog are the ones printed, in pie form too.
        click(f->btnTorta);
        QFile::remove(h.script.print.file);
        h.script.inputAnswers = {QStringLiteral("4")};
        // The copies box asks for 4 but the dialog is scripted to leave 2, and only 2 pages come
        // out; the slice label shows the pie was printed.
        h.script.print.copiesChosen = 2;
        click(f->btnStampa);
        QCOMPARE(h.script.print.copiesAsked.last(), 4);
        QCOMPARE(pdfPages(h.script.print.file).count, 2);
        QVERIFY(pdfText(h.script.print.file).contains(QStringLiteral("Marzo: 2")));
    }

    void copiesAnswerRule()
    {
        GuiHarness h;
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        openYear(f, QStringLiteral("2024"));
        h.script.print.cancel = true;   // the print dialog's copies are what is checked
        // Rule traced by the cases: only an answer of the digits 0 to 9 alone counts, clamped to 1
        // to 999, and anything else gives 1. So 007 gives 7, 0 and 000 give 1, 1000 and a
        // twenty-digit number give 999, and blank, signed, spaced or comma answers give 1.
        const struct {
            const char *answer;
            int copies;
        } cases[] = {
            {"", 1},    {"abc", 1}, {"2a", 1},  {" 3", 1},  {"-2", 1}, {"2,5", 1}, {"0", 1}, {"000", 1},
            {"007", 7}, {"12", 12}, {"150", 150}, {"999", 999}, {"1000", 999}, {"99999999999999999999", 999},
            {"\u0663", 1},   // a digit, but not one of 0-9
        };
        for (const auto &c : cases) {
            h.script.inputAnswers = {QString::fromUtf8(c.answer)};
            click(f->btnStampa);
            // Each answer must reach the printer as exactly one copies request; takeFirst empties
            // the list for the next case.
            QCOMPARE(h.script.print.copiesAsked.size(), 1);
            QVERIFY2(h.script.print.copiesAsked.takeFirst() == c.copies, c.answer);
        }
        // With print.cancel set, the print dialog count stays at zero through every case.
        QCOMPARE(h.script.print.dialogs, 0);
    }

    void helpFromEitherFace()
    {
        GuiHarness h;
        TfrmStatistiche *f = showStats(h);
        QVERIFY(f);
        QStringList titles, texts;
        // Records title and text of each help window shown modally; other modal dialogs are
        // ignored.
        h.script.onModal = [&](QDialog *d) {
            if (auto *guida = qobject_cast<TfrmGuida *>(d)) {
                titles << guida->lblTitolo->text();
                texts << guida->txtGuida->toPlainText();
            }
        };
        // Help is asked once from the year face's picture and once from the chart face's button,
        // and both must give the same topic.
        QTest::mouseClick(child(f, "imgGuida"), Qt::LeftButton);
        openYear(f, QStringLiteral("2024"));
        click(child(f, "cmdGuida"));
        QCOMPARE(titles, QStringList(2, QStringLiteral("Grafici statistici dei transiti dei veicoli")));
        QCOMPARE(texts.at(0), texts.at(1));
        for (const char *words : {"Apri", "dodici barre", "Visualizza grafico a torta", "Visualizza grafico a barre", "Stampa grafico"})
            QVERIFY2(texts.at(0).contains(QString::fromUtf8(words)), words);
    }
};

QTEST_MAIN(StatisticheTest)
#include "StatisticheTest.moc"
