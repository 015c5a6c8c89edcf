/*
 * Prints sheets from several forms to PDF through the scripted harness, then reads each file back
 * with the poppler tools: pdftotext supplies every word with its box, and pdftoppm supplies a
 * grayscale raster of the first page. A table of cases, each holding a print script and
 * caption/value pairs, drives two checks. One checks that each value starts right of its caption
 * on the same line. The other, for cases marked with a rule, checks that a nearly unbroken dark
 * column stands between captions and values. A third slot lays out Report::TableSheet against a
 * high-resolution PDF printer to check column fitting, page counts and a progress callback that
 * stops the layout.
 */
#include "GuiHarness.h"

#include "kit/FormKit.h"
#include "kit/Report.h"

#include <QDir>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// A word of a printed page and its box, in points from the page's corner.
struct Word {
    QString text;
    QRectF box;
};

// Runs pdftotext in bounding-box mode with its markup sent to standard output, then pulls every
// word element out with one regular expression, in page order; y grows down the page, as the
// raster rows used later do.
QList<Word> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // A failed start, a run longer than thirty seconds or a nonzero exit all give an empty list,
    // which the callers treat as a failed case.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // Static, so the pattern is compiled once; the five captures are the four coordinates and the
    // word's text, taken as it appears in the markup.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        // xMin,yMin is the top-left corner and xMax,yMax the bottom-right, so the rectangle comes
        // out with positive width and height.
        const QPointF from(w.captured(1).toDouble(), w.captured(2).toDouble());
        const QPointF to(w.captured(3).toDouble(), w.captured(4).toDouble());
        words.append({w.captured(5), QRectF(from, to)});
    }
    return words;
}

// The first page, one pixel a point.
QImage pdfPage(const QString &pdf)
{
    // The raster is written beside the PDF; with -singlefile, pdftoppm writes just the first page
    // to stem.png, with no page number added.
    const QString stem = pdf + QStringLiteral("-page");
    QProcess p;
    // 72 dpi is one pixel per PDF point, so the word boxes from pdfWords index the image directly;
    // -gray keeps a single channel.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, stem});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // Gives a null image if the tool fails or the PNG cannot be read; Grayscale8 makes qGray
    // return the stored level.
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Matches the whole text exactly and returns the first hit, or null; a word repeated further down,
// as in a later copy of the sheet, is matched at its first occurrence.
const Word *find(const QList<Word> &words, const QString &text)
{
    const auto it = std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == text; });
    return it == words.end() ? nullptr : &*it;
}

// Fills a card and prints its sheet through the scripted dialogs.
void printSheet(GuiHarness &h, const char *cardName, const QList<std::pair<const char *, QString>> &fields, const char *button)
{
    // Only the named fields are set. The modal hook presses btnStampa in whichever dialog the
    // print button opens, and it is cleared afterwards so later dialogs in the same harness are
    // left alone.
    QWidget *card = h.form(cardName);
    GuiHarness::activate(card);
    for (const auto &[name, text] : fields)
        field(card, name)->setText(text);
    h.script.onModal = [](QDialog *d) { click(child(d, "btnStampa")); };
    click(child(card, button));
    h.script.onModal = {};
}

// Opens a year-bound register from the hub: the year field gets 2024 before the open button is
// pressed, and the register form is then reached by name.
void openYear(GuiHarness &h, const char *tile, const char *form, const char *year, const char *open)
{
    click(child(h.login(), tile));
    QWidget *f = h.form(form);
    GuiHarness::activate(f);
    type(f, year, QStringLiteral("2024"));
    click(child(f, open));
}

// Long enough to wrap inside a value column, so the cases also check a value that runs over more
// than one line.
const QString kLong = QStringLiteral("Consegna di ricambi per la manutenzione dei mezzi pesanti del deposito centrale, con ritiro dei "
                                     "pezzi sostituiti e dei vuoti a rendere");

struct SheetCase {
    const char *name;
    std::function<void(GuiHarness &)> print;
    QList<std::pair<QString, QString>> rows;   // first word of a caption, first word of its value
    bool rule;                                 // captions parted from the values by a vertical rule
};

// Built afresh for each slot, so every case gets its own harness. The gate visit and maintenance
// cases first open a 2024 register, and the km job answers the copies prompt with 1.
QList<SheetCase> sheets()
{
    return {
        {"trip",
         [](GuiHarness &h) {
             printSheet(h, "TfrmServizi", {{"txtLuogo", QStringLiteral("Roma")}, {"txtMerce", QStringLiteral("Ricambi")}}, "cmdStampa");
         },
         {{QStringLiteral("Luogo"), QStringLiteral("Roma")}, {QStringLiteral("Merce"), QStringLiteral("Ricambi")}},
         true},
        {"gate visit",
         [](GuiHarness &h) {
             openYear(h, "btnIngressi", "TfrmMenuRegistro", "txtAnnoFatture", "btnApriFatture");
             printSheet(h, "TfrmRegistro",
                        {{"txtTarga", QStringLiteral("AB123CD")}, {"txtPersone", QStringLiteral("Bianchi")}, {"txtMerce", kLong},
                         {"txtNote", QStringLiteral("Nota")}},
                        "cmdStampa");
         },
         {{QStringLiteral("Targa:"), QStringLiteral("AB123CD")}, {QStringLiteral("Altre"), QStringLiteral("Bianchi")},
          {QStringLiteral("Merce"), QStringLiteral("Consegna")}, {QStringLiteral("Note:"), QStringLiteral("Nota")}},
         true},
        {"maintenance",
         [](GuiHarness &h) {
             // No print dialog is scripted here, and the case has no rule, so only its rows are
             // checked.
             openYear(h, "imgScadenzario", "TfrmScadenzario", "txtAnno", "btnApri");
             QWidget *f = h.form("TfrmScadenzario");
             field(f, "txtTarga")->setText(QStringLiteral("AB123CD"));
             field(f, "txtNote")->setText(kLong);
             click(child(f, "cmdStampa"));
         },
         {{QStringLiteral("Targa:"), QStringLiteral("AB123CD")}, {QStringLiteral("Note:"), QStringLiteral("Consegna")}},
         false},
        {"km job",
         [](GuiHarness &h) {
             QWidget *card = h.form("TfrmChilometrico");
             GuiHarness::activate(card);
             field(card, "txtMarca")->setText(QStringLiteral("Iveco"));
             field(card, "txtNote")->setText(kLong);
             // One copy, given to the copies input box that the card shows before printing.
             h.script.inputAnswers = {QStringLiteral("1")};
             click(child(card, "cmdStampa"));
         },
         {{QStringLiteral("Marca"), QStringLiteral("Iveco")}, {QStringLiteral("Note:"), QStringLiteral("Consegna")}},
         false},
    };
}

} // namespace

// The printed sheets as they come out of the printer: each value on its
// caption's line, long values included, and the rule between the columns
// where the captions stand beside the values.
class PrintedSheetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FormKit::applyFormats(); }

    // Each case prints into a fresh harness, so one case's files cannot satisfy another's checks.
    void valuesStandOnTheirCaptionsLines()
    {
        for (const SheetCase &c : sheets()) {
            GuiHarness h;
            // Every print job of the harness is written to this PDF, so the sheet can be read
            // back.
            h.script.print.file = h.file(QStringLiteral("scheda.pdf"));
            c.print(h);
            const QList<Word> words = pdfWords(h.script.print.file);
            QVERIFY2(!words.isEmpty(), c.name);
            for (const auto &[caption, value] : c.rows) {
                const Word *cw = find(words, caption), *vw = find(words, value);
                QVERIFY2(cw && vw, qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + caption));
                // The value must begin after its caption ends, so a value pushed below or under
                // its caption fails here.
                QVERIFY2(vw->box.left() > cw->box.right(), qPrintable(value));
                // Centres within a point of each other (a line is about ten).
                QVERIFY2(std::abs(cw->box.center().y() - vw->box.center().y()) < 1.0,
                         qPrintable(QStringLiteral("%1: %2 at %3, %4 at %5").arg(QLatin1String(c.name), caption).arg(cw->box.center().y())
                                        .arg(value).arg(vw->box.center().y())));
            }
        }
    }

    void captionsBesideValuesArePartedByARule()
    {
        for (const SheetCase &c : sheets()) {
            if (!c.rule)
                continue;
            GuiHarness h;
            h.script.print.file = h.file(QStringLiteral("scheda.pdf"));
            c.print(h);
            const QList<Word> words = pdfWords(h.script.print.file);
            const QImage page = pdfPage(h.script.print.file);
            QVERIFY2(!words.isEmpty() && !page.isNull(), c.name);
            // The rows of the first copy: from the first caption of the
            // table to the last one checked.
            const Word *first = find(words, c.rows.first().first), *last = find(words, c.rows.last().first);
            // Left edge of the value column: the leftmost box among the case's values, starting
            // from the page width; values at 180 and 175 points give 175.
            double valuesLeft = page.width();
            for (const auto &row : c.rows)
                valuesLeft = std::min(valuesLeft, find(words, row.second)->box.left());
            // Right edge of the caption column: the rightmost word within the rows' vertical span
            // that still ends left of the values, which also catches captions the case does not
            // list.
            double captionsRight = 0;
            for (const Word &w : words)
                if (w.box.top() >= first->box.top() && w.box.bottom() <= last->box.bottom() && w.box.right() < valuesLeft)
                    captionsRight = std::max(captionsRight, w.box.right());
            // Scans every pixel column in the gap between the two columns and keeps the largest
            // count of dark pixels across the rows' height.
            int best = 0;
            const int top = int(first->box.top()), bottom = int(last->box.bottom());
            for (int x = int(captionsRight) + 1; x < int(valuesLeft); ++x) {
                int dark = 0;
                for (int y = top; y <= bottom; ++y)
                    dark += qGray(page.pixel(x, y)) < 160 || qGray(page.pixel(std::min(x + 1, page.width() - 1), y)) < 160;
                best = std::max(best, dark);
            }
            // At least nine tenths of the span must be dark, with integer division rounding down:
            // a span of 100 points needs 90, and a span of 95 needs 85.
            QVERIFY2(best >= (bottom - top + 1) * 9 / 10,
                     qPrintable(QStringLiteral("%1: %2 of %3 points").arg(QLatin1String(c.name)).arg(best).arg(bottom - top + 1)));
        }
    }

    // A table fitted to the page: narrow columns keep their width, wide
    // ones share the rest, the widths fill the page; a text taller than a
    // page is cut to one; no rows still print the headings.
    void aTableIsFittedToThePage()
    {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("t.pdf")));
        Report::setUpPrinter(printer, true);
        // Printable width in millimetres; the three column widths must add up to it.
        const double page = printer.pageRect(QPrinter::Millimeter).width();
        struct Case {
            const char *name;
            QStringList row;
            qsizetype rows;
            int pages;
            bool wide;   // the last column takes what the others leave
        };
        // Fourteen thousand characters, more than one page can hold in any of the columns, so the
        // row must be cut.
        const QString huge = QStringLiteral("parola ").repeated(2000);
        // Three short rows fit on one page, the two rows of the huge text give two pages, and no
        // rows still give one page with the headings.
        const QList<Case> cases{
            {"all narrow", {QStringLiteral("01/02/2024"), QStringLiteral("Uno"), QStringLiteral("Due")}, 3, 1, false},
            {"one wide", {QStringLiteral("01/02/2024"), QStringLiteral("Uno"), kLong.repeated(3)}, 3, 1, true},
            {"taller than a page", {QStringLiteral("01/02/2024"), QStringLiteral("Uno"), huge}, 2, 2, true},
            {"no rows", {}, 0, 1, false},
        };
        for (const Case &c : cases) {
            Report::TableSheet sheet;
            sheet.title = QStringLiteral("Prova");
            sheet.columns = {{QStringLiteral("Data")}, {QStringLiteral("Nome")}, {QStringLiteral("Testo")}};
            sheet.rows = c.rows;
            // Every row returns the same cells, so the index is ignored.
            sheet.cells = [&c](qsizetype) { return c.row; };
            QVERIFY2(sheet.layOut(printer), c.name);
            QCOMPARE(sheet.pageCount(), c.pages);
            const QVector<double> w = sheet.columnWidthsMm();
            // Whatever the content, the widths must fill the printable width to within a hundredth
            // of a millimetre.
            QVERIFY2(std::abs(w[0] + w[1] + w[2] - page) < 0.01, c.name);
            if (c.wide)
                QVERIFY2(w[0] < 30 && w[1] < 30 && w[2] > page - 60, c.name);
            QVERIFY2(sheet.render(printer), c.name);
        }
        // Stopped at its first report: no layout, and told so.
        Report::TableSheet stopped;
        stopped.columns = {{QStringLiteral("A")}};
        stopped.rows = 100000;
        stopped.cells = [](qsizetype) { return QStringList{QStringLiteral("x")}; };
        // A large row count with a callback that refuses at its first progress report; layOut must
        // then return false.
        QVERIFY(!stopped.layOut(printer, [](qint64, qint64) { return false; }));
    }
};

QTEST_MAIN(PrintedSheetsTest)
#include "PrintedSheetsTest.moc"
