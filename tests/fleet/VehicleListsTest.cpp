/*
 * Drives the fleet program's vehicle windows end to end through GuiHarness: the deadline menu's
 * lists, the vehicle search and its hand-off to a receiving form, the spreadsheet export, and the
 * printed vehicle card. Each test builds a fresh harness, writes records into the
 * Parco_Automezzi.pro archive, opens forms and answers modal dialogs through h.script.onModal.
 * That lambda runs while the dialog is up, so dialog contents are captured or checked inside it,
 * and the captured values are compared after the click returns. Clock::setFixed pins "today" so
 * that deadline windows give the same lists on every run. Readers of /proc report resident memory
 * for the bounded-memory tests.
 */
#include "GuiHarness.h"

#include "core/Clock.h"
#include "kit/FormKit.h"
#include "core/ArchiveFile.h"
#include "MakeRecord.h"
#include "kit/ExportWindow.h"
#include "kit/Report.h"
#include "kit/SheetDialog.h"
#include "fleet/Autoparco.h"
#include "fleet/MenuScadenze.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QTableView>
#include <QThreadPool>
#include <QTest>

using Kind = Platform::MessageKind;

namespace {

// Reads one kB figure from /proc/self/status, for example "VmRSS:   12345 kB": after the key the
// rest is trimmed to "12345 kB" and split on spaces, and the first token, 12345, is returned. It
// returns 0 when the file cannot be opened or the key is absent, so on a system without procfs
// every peak difference below is 0 and the memory checks pass trivially.
qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return 0;
}
qint64 residentKb() { return statusKb("VmRSS:"); }
qint64 peakKb() { return statusKb("VmHWM:"); }
// Starts the peak resident size afresh from the current one.
void resetPeakMemory()
{
    // If clear_refs cannot be opened, nothing is reset, and later peak readings also include
    // memory used before the reset.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

class VehicleListsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot, so all tests share the same date and number formats as
    // the lists and PDFs they compare against.
    void initTestCase() { FormKit::applyFormats(); }

    void deadlineListsShowDueVehiclesAndPrint()
    {
        GuiHarness h;
        // Today is 10/06/2024, so the seven-day road-tax window ends on 17/06/2024. AA111AA
        // (17/06, the last day) is in, BB222BB (18/06) is out, CC333CC (2020) is overdue and in,
        // DD444DD has no date and is out, and EE555EE falls due today and is in.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(9, 30)));
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                    {{{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AA111AA"},
                      {"txtScadBollo", "17/06/2024"}, {"txtChilometri", "1000"}, {"txtProprietario", "Rossi"}},
                     {{"txtTipo", "Autovettura"}, {"txtMarca", "Fiat"}, {"txtModello", "Panda"}, {"txtTarga", "BB222BB"},
                      {"txtScadBollo", "18/06/2024"}},
                     {{"txtTipo", "autocarro"}, {"txtMarca", "Man"}, {"txtModello", "TGL"}, {"txtTarga", "CC333CC"},
                      {"txtScadBollo", "01/01/2020"}, {"txtScadTagliando", "05/06/2024"}},
                     {{"txtTipo", "Autovettura"}, {"txtMarca", "Fiat"}, {"txtModello", "Punto"}, {"txtTarga", "DD444DD"}},
                     {{"txtTipo", "Autovettura"}, {"txtMarca", "Fiat"}, {"txtModello", "Punto"}, {"txtTarga", "EE555EE"},
                      {"txtScadBollo", "10/06/2024"}}});
        QWidget *hub = h.login();
        QVERIFY(child(hub, "btnImminenti")->isEnabled());
        click(child(hub, "imgImminenti"));
        QWidget *menu = h.form("TfrmMenuScadenze");
        QVERIFY(menu->isVisible() && !hub->isVisible());

        QStringList shown;
        QString sentence, caption, notice;
        h.script.print.file = h.file(QStringLiteral("lista.pdf"));
        // One handler serves every list opened from the menu. It always clicks Stampa, so only the
        // first list's print is counted below, and shown and notice are overwritten by each later
        // list.
        h.script.onModal = [&](QDialog *d) {
            caption = d->windowTitle();
            sentence = child<QLabel>(d, "lblRigo03")->text();
            shown = child<LinesList>(d, "lstRecords")->lines();
            auto *esclusi = child<QLabel>(d, "lblEsclusi");
            notice = esclusi->isVisibleTo(d) ? esclusi->text() : QString();
            click(child(d, "btnStampa"));
        };
        click(child(menu, "btnBollo"));
        QCOMPARE(caption, QStringLiteral(" Veicoli con bollo in scadenza o scaduto"));
        QCOMPARE(sentence, QStringLiteral("Il presente riepilogo visualizza i bolli scaduti o in scadenza nei prossimi 7 giorni"));
        // Each line is built from fixed-width, space-padded columns, so the whole strings are
        // compared. The order follows the type column compared without case (autocarro,
        // Autovettura, Furgone), not the due dates.
        const QStringList expected = {
            QStringLiteral("autocarro             Man TGL                         Targa: CC333CC       Scad. 01/01/2020  Km:             Titolare: "),
            QStringLiteral("Autovettura           Fiat Punto                      Targa: EE555EE       Scad. 10/06/2024  Km:             Titolare: "),
            QStringLiteral("Furgone               Iveco Daily                     Targa: AA111AA       Scad. 17/06/2024  Km: 1000        Titolare: Rossi"),
        };
        QCOMPARE(shown, expected);
        QCOMPARE(h.script.print.dialogs, 1);
        QCOMPARE(h.script.print.documents, QStringList{QStringLiteral("Riepilogo dati")});
        // The harness sends the print to h.script.print.file. The PDF title drops the leading
        // space seen in the window caption, and the footer date comes from the fixed clock.
        const QString pdf = pdfText(h.script.print.file);
        QVERIFY2(pdf.contains(QStringLiteral("Veicoli con bollo in scadenza o scaduto")), qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("Targa: AA111AA")));
        QVERIFY(pdf.contains(QStringLiteral("Stampa eseguita in data 10/06/2024")));

        // Each list reads only its own date.
        click(child(menu, "btnTagliando"));
        // Only CC333CC has a service date, 05/06/2024, which is already past, and no vehicle has
        // an inspection date, so that list is empty.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().contains(QStringLiteral("CC333CC")));
        click(child(menu, "btnRevisione"));
        QVERIFY(shown.isEmpty());

        // notice holds what the revision list showed, the last one opened, and none of the three
        // lists found an unreadable date.
        QVERIFY(notice.isEmpty());

        // A date that is not one leaves its vehicle out, the filling goes on
        // and the list says so.
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                    {{{"txtTipo", "Rotto"}, {"txtScadBollo", "31/02/2024"}}, {{"txtTipo", "Dopo"}, {"txtScadBollo", "01/06/2024"}}});
        h.script.messages.clear();
        click(child(menu, "btnBollo"));
        QCOMPARE(shown.size(), expected.size() + 1);
        // With Dopo added, the type order gives autocarro, Autovettura, Dopo, Furgone; by due date
        // Dopo would come second.
        QVERIFY(shown.first().startsWith(QStringLiteral("autocarro")));
        QVERIFY(shown.at(1).startsWith(QStringLiteral("Autovettura")));
        QVERIFY(shown.at(2).startsWith(QStringLiteral("Dopo")));
        // A count of one takes the singular sentence; the next test checks the plural. The
        // exclusion appears only in lblEsclusi, so no message box is raised.
        QCOMPARE(notice, QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."));
        QVERIFY(h.script.messages.isEmpty());

        menu->close();
        QVERIFY(hub->isVisible());
    }

    void damagedRecordIsLeftOutAndTheListSaysSo()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(9, 30)));
        const QString path = h.file(QStringLiteral("Parco_Automezzi.pro"));
        // All four inspection dates fall in January 2024, long before the fixed today, so without
        // damage all four would be listed.
        appendRecords(path, VehicleRecord::layout(), {{{"txtTipo", "Primo"}, {"txtTarga", "AA111AA"}, {"txtScadRevisione", "01/01/2024"}},
                           {{"txtTipo", "Guasto"}, {"txtTarga", "BB222BB"}, {"txtScadRevisione", "02/01/2024"}},
                           {{"txtTipo", "Terzo"}, {"txtTarga", "CC333CC"}, {"txtScadRevisione", "03/01/2024"}},
                           {{"txtTipo", "Quarto"}, {"txtTarga", "DD444DD"}, {"txtScadRevisione", "04/01/2024"}}});
        // Record 2's inspection date (offset 1609), and record 4's, damaged
        // on disk: control and stray bytes, and a day and month that are none.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(3410 + 1609));
        // Exactly 11 bytes are written so that only the date field's bytes change and the next
        // field is left as it was.
        QVERIFY(f.write(QByteArray("\x0a" "0\x01/01/20\xff" "4", 11)) == 11);
        QVERIFY(f.seek(3 * 3410 + 1609));
        QVERIFY(f.write(QByteArray("\x0a" "99/99/9999", 11)) == 11);
        f.close();

        auto *menu = h.form<TfrmMenuScadenze>("TfrmMenuScadenze");
        GuiHarness::activate(menu);
        QStringList shown;
        QString notice;
        h.script.onModal = [&](QDialog *d) {
            shown = child<LinesList>(d, "lstRecords")->lines();
            auto *esclusi = child<QLabel>(d, "lblEsclusi");
            notice = esclusi->isVisibleTo(d) ? esclusi->text() : QString();
        };
        click(child(menu, "btnRevisione"));
        // Only the undamaged records 1 and 3 remain, and the plural exclusion sentence counts
        // records 2 and 4.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).startsWith(QStringLiteral("Primo")));
        QVERIFY(shown.at(1).startsWith(QStringLiteral("Terzo")));
        QCOMPARE(notice, QStringLiteral("2 schede non leggibili sono state escluse dal riepilogo."));
        QVERIFY(h.script.messages.isEmpty());

        // The other lists do not read that field: nothing is left out there.
        h.script.onModal = [&](QDialog *d) { notice = child<QLabel>(d, "lblEsclusi")->isVisibleTo(d) ? QStringLiteral("shown") : QString(); };
        click(child(menu, "btnBollo"));
        QVERIFY(notice.isEmpty());

        // An archive that cannot be read is said, not shown as an empty list.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        click(child(menu, "btnRevisione"));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QCOMPARE(h.script.lastText(), accessFailureText());
    }

    void openingTheMenuTakesNoMemoryAheadOfItsLists()
    {
        // Opening the menu takes nothing for lists not asked for; what a
        // list took waits, once it is closed, for the next list only.
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(9, 30)));
        QList<QByteArray> records;
        // Odd i gives Furgone and even i Autovettura. The plate pads i to three digits, so i = 7
        // gives AB007CD. Every bollo date is in 2020, so all 300 records are overdue and listed.
        for (int i = 0; i < 300; ++i) {
            Record r(VehicleRecord::layout());
            r.setText("txtTipo", i % 2 ? QStringLiteral("Furgone") : QStringLiteral("Autovettura"));
            r.setText("txtTarga", QStringLiteral("AB%1CD").arg(i, 3, 10, QLatin1Char('0')));
            r.setText("txtScadBollo", QStringLiteral("01/01/2020"));
            records << r.bytes();
        }
        appendBytes(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(), records);
        // Empties the list memory pool before the menu opens, so the zero check below measures
        // only what opening the menu takes.
        releaseListMemory();
        auto *menu = h.form<TfrmMenuScadenze>("TfrmMenuScadenze");
        GuiHarness::activate(menu);
        // Waits for any background work started by activating the menu, so a pool filled off the
        // main thread would show up in the check that follows.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(ListMemory::pooledBytes(), size_t(0));
        qsizetype shown = 0;
        h.script.onModal = [&](QDialog *d) { shown = child<LinesList>(d, "lstRecords")->lines().size(); };
        click(child(menu, "btnBollo"));
        QCOMPARE(shown, 300);
        // After the dialog closes the pool keeps its bytes for the next list; the final release
        // leaves nothing behind for later tests.
        QVERIFY(ListMemory::pooledBytes() > 0);
        releaseListMemory();
    }

    void hugeSparseArchiveStaysWithinBoundedMemory()
    {
        GuiHarness h;
        // 3 GiB of empty vehicle records that take no space on disk.
        const QString path = h.file(QStringLiteral("Parco_Automezzi.pro"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Resizing an empty file to 3 << 30 = 3221225472 bytes makes it all zero bytes without
            // writing them, so every record slot reads as an empty vehicle.
            QVERIFY(f.resize(qint64(3) << 30));
        }
        // Integer division: a trailing part that does not fill a whole layout is not counted as a
        // record.
        const qint64 records = (qint64(3) << 30) / VehicleRecord::layout().size();
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // The memory the card makes ready for its lists is theirs, not the export's.
        QThreadPool::globalInstance()->waitForDone();

        // The export grid reads its rows as they are shown: 64 MB at most.
        resetPeakMemory();
        qint64 before = residentKb();
        int rows = 0;
        QString last;
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<TfrmExpAutoparco *>(d);
            // Scrolling to the bottom and processing events makes the grid read the last rows,
            // which a grid that reads rows as they are shown would otherwise not touch.
            rows = w->grid->rowCount();
            w->grdRecords->scrollToBottom();
            QCoreApplication::processEvents();
            last = w->grid->data(w->grid->index(rows - 1, 0), Qt::DisplayRole).toString();
        };
        click(child(card, "cmdEsporta"));
        QCOMPARE(rows, int(records));
        // Column 0 shows a 1-based record number, so the last row shows the record count itself.
        QCOMPARE(last, QString::number(records));
        const qint64 exportPeak = peakKb() - before;
        // peakKb and residentKb are in kB, so 64 * 1024 kB is 64 MiB of growth over the resident
        // size before the export.
        QVERIFY2(exportPeak < 64 * 1024, qPrintable(QStringLiteral("export window peak +%1 kB").arg(exportPeak)));

        // A search that lists every record lists them all, its peak at most
        // three times its lines' bytes and 16 MB.
        resetPeakMemory();
        before = residentKb();
        TfrmTrovaAutomezzi search;
        search.show();
        click(child(&search, "btnCerca"));
        QCOMPARE(search.lstRecords->lineCount(), records);
        QVERIFY(search.panContainer->isVisible());
        qint64 lineBytes = 0;
        for (qsizetype i = 0; i < search.lstRecords->lineCount(); ++i)
            lineBytes += search.lstRecords->linesModel()->lines().bytes(i).size();
        const qint64 searchPeak = peakKb() - before;
        // lineBytes sums the bytes behind every listed line. For example 100 MB of lines allows a
        // peak up to about 300 MB plus 16 MB.
        QVERIFY2(searchPeak < 3 * lineBytes / 1024 + 16 * 1024,
                 qPrintable(QStringLiteral("search peak +%1 kB for %2 kB of lines").arg(searchPeak).arg(lineBytes / 1024)));
        qInfo("peak memory over a 3 GiB sparse archive: export window +%lld kB, search +%lld kB", exportPeak, searchPeak);
    }

    void listPrintHeightsAndPages()
    {
        Report::ListSheet sheet;
        for (int i = 0; i < 40; ++i)
            sheet.lines << QStringLiteral("riga %1").arg(i);
        // Forty lines give a memo 512.88 units tall inside a band 10 units taller, and they still
        // fit on one page.
        QCOMPARE(sheet.memoHeight(), 512.88);
        QCOMPARE(sheet.bandHeight(), 522.88);
        QCOMPARE(sheet.pageCount(), 1);
        for (int i = 40; i < 200; ++i)
            sheet.lines << QStringLiteral("riga %1").arg(i);
        const int pages = sheet.pageCount();
        QVERIFY(pages > 1);
        // These two checks together say that pageCount is the least number of pages that holds 200
        // lines, given that the first page holds linesPerPage(true) lines and each later page
        // linesPerPage(false).
        QVERIFY(sheet.linesPerPage(true) + (pages - 1) * sheet.linesPerPage(false) >= 200);
        QVERIFY(sheet.linesPerPage(true) + (pages - 2) * sheet.linesPerPage(false) < 200);
        sheet.lines.clear();
        // An empty list still counts as one page.
        QCOMPARE(sheet.pageCount(), 1);
    }

    void vehicleSearchFindsAndHandsOff()
    {
        GuiHarness h;
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                    {{{"txtTipo", "Autovettura"}, {"txtMarca", "FIAT"}, {"txtModello", "Grande Punto"}, {"txtTarga", "AB123CD"},
                      {"txtProprietario", "Rossi"}, {"txtColore", "Blu"}},
                     {{"txtTipo", "Autovettura"}, {"txtMarca", "Alfa Romeo"}, {"txtModello", "Giulia"}, {"txtTarga", "XAB999"}},
                     {{"txtTipo", "Autovettura"}, {"txtMarca", "Fiat"}, {"txtModello", "Punto Evo"}, {"txtTarga", "ZZ999ZZ"},
                      {"txtScadBollo", "01/02/2025"}}});
        QImage photo(64, 32, QImage::Format_RGB32);
        photo.fill(Qt::green);
        QDir().mkpath(h.file(QStringLiteral("Autoparco")));
        // Only record 3 has a photo, so the image size checked after the hand-off shows that the
        // card loaded record 3's picture.
        QVERIFY(photo.save(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_3.jpg"))));

        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        click(child(card, "cmdUltimo"));
        // The card starts on record 2, so the later move to record 3 can only come from the
        // search's hand-off.
        click(child(card, "cmdIndietro"));   // the card shows record 2
        QStringList lines;
        QString count, conta, token;
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<TfrmTrovaAutomezzi *>(d);
            QVERIFY(s);
            // lblMemory carries the receiver token; "autoparco" sends the chosen record back to
            // this card.
            token = s->lblMemory->text();
            QVERIFY(s->panAvvio->isVisible() && !s->panContainer->isVisible());
            // A type of only a space does not filter. Marca "fi" matches FIAT and Fiat but not
            // Alfa Romeo, and "PUNTO" is found inside "Grande Punto" and "Punto Evo", so matching
            // ignores case and looks anywhere in the field.
            child<QLineEdit>(s->panAvvio, "txtTipo")->setText(QStringLiteral(" "));
            child<QLineEdit>(s->panAvvio, "txtMarca")->setText(QStringLiteral("fi"));
            child<QLineEdit>(s->panAvvio, "txtModello")->setText(QStringLiteral("PUNTO"));
            click(child(s, "btnCerca"));
            QVERIFY(!s->panAvvio->isVisible() && s->panContainer->isVisible());
            lines = s->lstRecords->lines();
            count = s->lblTrovate->text();
            conta = s->lblConta->text();
            // Trova inside the results, then the hand-off of the second line.
            s->txtTrova->setText(QStringLiteral("zz9"));
            click(child(s, "btnTrova"));
            QCOMPARE(s->lstRecords->selectedRow(), 1);
            doubleClickRow(s->lstRecords, 1);
            QVERIFY(!s->isVisible());
        };
        click(child(card, "cmdTrova"));
        QCOMPARE(token, QStringLiteral("autoparco"));
        QCOMPARE(conta, QStringLiteral("2"));
        QCOMPARE(count, QStringLiteral("Il presente riepilogo contiene 2 schede"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("Autovettura           FIAT Grande Punto")));
        QVERIFY(lines[1].contains(QStringLiteral("Targa: ZZ999ZZ")));
        // The double-clicked line belongs to record 3, so the card now shows its position, its
        // model, its road-tax date and its photo.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("3"));
        QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("txtModello"))->text(), QStringLiteral("Punto Evo"));
        QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("txtScadBollo"))->text(), QStringLiteral("01/02/2025"));
        QCOMPARE(card->imgFoto->image().size(), QSize(64, 32));

        // Empty criteria list the whole archive; a plate key is not anchored.
        h.script.onModal = [&](QDialog *d) {
            auto *s = static_cast<TfrmTrovaAutomezzi *>(d);
            click(child(s, "btnCerca"));
            count = s->lblTrovate->text();
            // Clearing the lines and then closing with Chiudi must hand nothing off: the card
            // stays on record 3.
            s->lstRecords->linesModel()->setLines({});
            click(child(s, "btnChiudi"));
        };
        click(child(card, "cmdTrova"));
        QCOMPARE(count, QStringLiteral("Il presente riepilogo contiene 3 schede"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("3"));
    }

    void doubleClickOnASharedLineLeavesTheLaterRecord()
    {
        GuiHarness h;
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                    {{{"txtTipo", "Auto"}, {"txtMarca", "Fiat"}, {"txtTarga", "AA000AA"}, {"txtColore", "Rosso"}},
                     {{"txtTipo", "Moto"}},
                     {{"txtTipo", "Auto"}, {"txtMarca", "Fiat"}, {"txtTarga", "AA000AA"}, {"txtColore", "Verde"}}});
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        TfrmTrovaAutomezzi search;
        search.lblMemory->setText(QStringLiteral("autoparco"));
        search.show();
        click(child(&search, "btnCerca"));
        QCOMPARE(search.lstRecords->lines().size(), 3);
        // Records 1 and 3 differ only in colour, which the line does not show, so the two lines
        // are identical and sort ahead of Moto.
        QCOMPARE(search.lstRecords->lines().at(0), search.lstRecords->lines().at(1));
        doubleClickRow(search.lstRecords, 0);
        // A double click on either identical line opens the later record, 3, shown here by its
        // colour Verde.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("3"));
        QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("txtColore"))->text(), QStringLiteral("Verde"));

        // By the keyboard: the arrows to a line, Enter opens it as a double click does.
        TfrmTrovaAutomezzi again;
        again.lblMemory->setText(QStringLiteral("autoparco"));
        GuiHarness::activate(&again);
        click(child(&again, "btnCerca"));
        again.lstRecords->setFocus();
        QTest::keyClick(again.lstRecords, Qt::Key_End);
        QTest::keyClick(again.lstRecords, Qt::Key_Return);
        // End moves to the last line, Moto, which is record 2, and Enter opens it just as a double
        // click would.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("txtTipo"))->text(), QStringLiteral("Moto"));
        // Shift+Tab from "Trova" into the list stands on its first line, not
        // yet selected: Enter opens that one.
        TfrmTrovaAutomezzi third;
        third.lblMemory->setText(QStringLiteral("autoparco"));
        GuiHarness::activate(&third);
        click(child(&third, "btnCerca"));
        third.txtTrova->setFocus();
        QTest::keyClick(third.txtTrova, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), third.lstRecords);
        // Focus enters the list with no selected row (-1), yet Enter still opens the first line,
        // again the later record 3.
        QCOMPARE(third.lstRecords->selectedRow(), -1);
        QTest::keyClick(third.lstRecords, Qt::Key_Return);
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("3"));
    }

    void vehiclePickerFillsOnlyTheCallersFields()
    {
        GuiHarness h;
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                    {{{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"},
                      {"txtAutista", "Bianchi"}}});
        QWidget &trips = *h.form("TfrmServizi");
        child<QLineEdit>(&trips, "txtLuogo")->setText(QStringLiteral("Milano"));
        TfrmTrovaAutomezzi picker;
        // The "servizi" token routes the picked vehicle to TfrmServizi. Marca and model are joined
        // with a space into txtVeicolo, the plate goes to txtTarga, and txtLuogo, which no mapping
        // names, keeps what the user typed.
        picker.lblMemory->setText(QStringLiteral("servizi"));
        picker.show();
        click(child(&picker, "btnCerca"));
        doubleClickRow(picker.lstRecords, 0);
        QCOMPARE(child<QLineEdit>(&trips, "txtVeicolo")->text(), QStringLiteral("Iveco Daily"));
        QCOMPARE(child<QLineEdit>(&trips, "txtTarga")->text(), QStringLiteral("AB123CD"));
        QCOMPARE(child<QLineEdit>(&trips, "txtLuogo")->text(), QStringLiteral("Milano"));

        // A hand-off naming a control the card lacks is loud, not silent.
        Forms::addReceiver(QStringLiteral("TfrmTrovaAutomezzi"), QStringLiteral("servizi"), &trips,
                           {{"txtTarghetta", {"txtTarga"}}, {"txtVeicolo", {"txtModelo"}}});
        // QTest fails the test if these expected warnings are not emitted, so both the missing
        // control and the missing record field must be reported.
        QTest::ignoreMessage(QtWarningMsg, "No control named txtTarghetta on TfrmServizi");
        QTest::ignoreMessage(QtWarningMsg, "No field named txtModelo in the record");
        picker.show();
        click(child(&picker, "btnCerca"));
        doubleClickRow(picker.lstRecords, 0);
        // A hand-off routed to servizi never moves the vehicle card, whose position stays empty.
        QVERIFY(h.form<TfrmAutoparco>("TfrmAutoparco")->lblPosizione->text().isEmpty());

        // Trova in an empty list says so.
        TfrmTrovaAutomezzi empty;
        empty.show();
        // No plate contains "nessuna", so the search ends with an empty list, and Trova then
        // reports the empty list with a Plain message.
        child<QLineEdit>(&empty, "txtTarga")->setText(QStringLiteral("nessuna"));
        click(child(&empty, "btnCerca"));
        empty.txtTrova->setText(QStringLiteral("x"));
        click(child(&empty, "btnTrova"));
        QCOMPARE(h.script.lastText(), QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce."));
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
    }

    void searchReportsAnUnreadableArchive()
    {
        GuiHarness h;
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(), {{{"txtTipo", "Furgone"}}});
        QFile::setPermissions(h.file(QStringLiteral("Parco_Automezzi.pro")), QFileDevice::ReadOwner);
        TfrmTrovaAutomezzi s;
        s.show();
        click(child(&s, "btnCerca"));
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QCOMPARE(h.script.lastText(), accessFailureText());
        // After the failed read the dialog stays on its criteria panel and does not show an empty
        // results panel.
        QVERIFY(s.panAvvio->isVisible() && !s.panContainer->isVisible());
    }

    void exportWritesTheGridIncludingTypedChanges()
    {
        GuiHarness h;
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                    {{{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtAmbiente", "Compatibilit\u00e0 Euro 6"},
                      {"txtNote", "<b>nota</b>"}, {"txtPosti", "7 posti"}},
                     {{"txtTipo", "Auto"}, {"txtMarca", "Fiat"}},
                     {{"txtTipo", "Moto"}, {"txtTarga", "X1"}}});
        const QByteArray archive = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        const QString xls = h.file(QStringLiteral("Parco_Automezzi.xls"));
        // The first export question is answered No, so no file may appear. The next run gets two
        // Yes answers, and the second goes to the closing kDone prompt, after which the xls is
        // opened.
        h.script.answers = {false};
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<TfrmExpAutoparco *>(d);
            QCOMPARE(w->grid->rowCount(), 3);
            // Grid column 0 holds the 1-based record number and data starts at column 1, so the
            // plate is grid column 5.
            QCOMPARE(w->grid->data(w->grid->index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("3"));
            QCOMPARE(w->grid->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Targa"));
            QVERIFY(!w->grid->setData(w->grid->index(0, 1), QStringLiteral("cambiato"), Qt::EditRole));   // colTipo read-only
            // The edit lives only in the grid: it reaches the exported file trimmed to "XY 987",
            // while the archive bytes stay as they were.
            QVERIFY(w->grid->setData(w->grid->index(2, 5), QStringLiteral(" XY 987 "), Qt::EditRole));   // colTarga
            click(child(w, "cmdEsporta"));   // answered No: nothing written
            QVERIFY(!QFile::exists(xls));
            h.script.answers = {true, true};
            click(child(w, "cmdEsporta"));
        };
        click(child(card, "cmdEsporta"));
        // Three messages: the question answered No, the question answered Yes, and kDone.
        QCOMPARE(h.script.messages.size(), 3);
        QCOMPARE(h.script.messages[1].text, QString::fromUtf8(ExportText::kAsk));
        QCOMPARE(h.script.lastText(), QString::fromUtf8(ExportText::kDone));
        QCOMPARE(h.script.files.opened.last().toLocalFile(), xls);
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")), archive);

        const QByteArray file = h.readFile(QStringLiteral("Parco_Automezzi.xls"));
        // The table is written on one line, with one <tr> for the header and one for each of the
        // three records.
        QVERIFY(!file.contains('\n') && !file.contains('\r'));
        QCOMPARE(file.count("<tr>"), 4);
        // Every cell is marked as text for spreadsheet programs, so values keep leading zeros and
        // are not read as numbers.
        const QByteArray td = "<td style=\"text-align: left; mso-number-format:'\\@';\" sdnum=\"1040;0;@\">";
        // The accented letter is written as the single byte 0xe0, so the file uses Latin-1 rather
        // than UTF-8, and markup typed in the note is escaped.
        QVERIFY(file.contains(td + "Compatibilit\xe0 Euro 6</td>"));
        QVERIFY(file.contains(td + "&lt;b&gt;nota&lt;/b&gt;</td></tr>"));
        // The row number column is not exported, so the Moto row begins with its type, followed by
        // three empty cells and the edited plate.
        QVERIFY(file.contains("<tr>" + td + "Moto</td>" + td + "</td>" + td + "</td>" + td + "</td>" + td + "XY 987</td>"));
        QVERIFY(!file.contains("7 posti"));   // seats are not exported

        // A file held open by a spreadsheet program is left alone.
        QFile lock(h.file(QStringLiteral(".~lock.Parco_Automezzi.xls#")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        h.script.answers = {true};
        h.script.messages.clear();
        h.script.onModal = [&](QDialog *d) { click(child(d, "cmdEsporta")); };
        click(child(card, "cmdEsporta"));
        QCOMPARE(h.script.lastText(), QString::fromUtf8(ExportText::kFailed));
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.xls")), file);

        // Converting the file in a spreadsheet program yields the header and three rows, with the
        // environment text in column 14.
        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, xls);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).value(14), QStringLiteral("Compatibilit\u00e0 Euro 6"));
    }

    void exportedTextsArriveInTheirCellsAsTyped()
    {
        GuiHarness h;
        const QStringList texts = {QStringLiteral("<b>"),  QStringLiteral("a & b"),  QStringLiteral("</td></tr>"),
                                   QStringLiteral("00184"), QStringLiteral("0012AB"), QStringLiteral("Citt\u00e0 \u00e8 Pi\u00f9"),
                                   QStringLiteral("</table>"), QStringLiteral("a<td>b"), QStringLiteral("Mod&amp;ello")};
        const char *fields[] = {"txtTipo", "txtDestinazione", "txtMarca", "txtModello", "txtTarga",
                                "txtColore", "txtTelaio", "txtPneumatici", "txtNote"};
        // The spreadsheet column of each field in fields, index for index. The note lands in the
        // last of the 25 columns, and column 5 is never written.
        const int columns[] = {0, 1, 2, 3, 4, 6, 7, 8, 24};
        {
            // The record is written through ArchiveFile so that text containing markup, ampersands
            // and accents is stored exactly as given, with no dialog in between.
            ArchiveFile f;
            f.openOrCreate(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout().size());
            Record r(VehicleRecord::layout());
            for (int i = 0; i < texts.size(); ++i)
                r.setText(fields[i], texts[i]);
            f.append(r.bytes());
            Record second(VehicleRecord::layout());
            second.setText("txtTipo", QStringLiteral("Dopo"));
            f.append(second.bytes());
            f.close();
        }
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // Yes to the export question and No to the closing prompt, so the file is written but not
        // opened.
        h.script.answers = {true, false};
        h.script.onModal = [&](QDialog *d) { click(child(d, "cmdEsporta")); };
        click(child(card, "cmdEsporta"));
        QCOMPARE(h.script.lastText(), QString::fromUtf8(ExportText::kDone));

        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, h.file(QStringLiteral("Parco_Automezzi.xls")));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).size(), 25);
        QCOMPARE(rows.at(1).size(), 25);
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(rows.at(1).at(columns[i]), texts[i]);
        QCOMPARE(rows.at(2).at(0), QStringLiteral("Dopo"));
    }

    void vehicleSheetPrintsTheCardAsShown()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        card->findChild<QLineEdit *>(QStringLiteral("txtTarga"))->setText(QStringLiteral("AB123CD"));
        // The printed memo holds the trimmed "Iveco". The note is longer than its box, and the
        // part that does not fit is cut off.
        card->findChild<QLineEdit *>(QStringLiteral("txtMarca"))->setText(QStringLiteral("  Iveco  "));
        const QString longNote = QStringLiteral("Inizio nota ") + QString(200, QLatin1Char('x')) + QStringLiteral(" FINECODA");
        card->findChild<QLineEdit *>(QStringLiteral("txtNote"))->setText(longNote);
        h.script.print.file = h.file(QStringLiteral("scheda.pdf"));
        Report::Sheet printed;
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<SheetDialog *>(d);
            QCOMPARE(d->windowTitle(), QStringLiteral(" Stampa documento"));
            printed = s->buildSheet();
            click(child(d, "btnStampa"));
            QVERIFY(!d->isVisible());
        };
        click(child(card, "cmdStampa"));
        QCOMPARE(h.script.print.dialogs, 1);
        QCOMPARE(printed.memo(QStringLiteral("txtMarca"))->text, QStringLiteral("Iveco"));
        // Memo geometry is kept in millimetres: the plate box starts 1 mm from the left and 135 mm
        // down, and is 48 by 6.
        QCOMPARE(printed.memo(QStringLiteral("txtTarga"))->mm, QRectF(1, 135, 48, 6));
        QCOMPARE(printed.memo(QStringLiteral("txtScadBolloCaption"))->text, QStringLiteral("SCADENZA BOLLO"));
        // The card has no photo, so the sheet prints imgBianco's image, and its size is compared.
        QCOMPARE(printed.picture().size(), card->imgBianco->image().size());
        const QString pdf = pdfText(h.script.print.file);
        for (const char *text : {"SCHEDA VEICOLO", "TARGA", "AB123CD", "Iveco", "COMPATIBILITA' AMBIENTALE", "Inizio nota"})
            QVERIFY2(pdf.contains(QLatin1String(text)), text);
        QVERIFY(!pdf.contains(QStringLiteral("FINECODA")));   // cut at the box edge

        // The preview never prints by itself.
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Anteprima di stampa"));
            QCOMPARE(child<QAbstractButton>(d, "btnStampa")->text(), QStringLiteral("Mostra anteprima"));
            // In the preview dialog btnStampa is labelled "Mostra anteprima" and only previews.
            // previews goes to 1, dialogs stays at 1, and each run adds one "Scheda veicolo"
            // document.
            click(child(d, "btnStampa"));
        };
        click(child(card, "cmdAnteprima"));
        QCOMPARE(h.script.print.previews, 1);
        QCOMPARE(h.script.print.dialogs, 1);
        QCOMPARE(h.script.print.documents, (QStringList{QStringLiteral("Scheda veicolo"), QStringLiteral("Scheda veicolo")}));
    }
};

// Builds the application object the widgets need and runs the private slots in order, with
// initTestCase first.
QTEST_MAIN(VehicleListsTest)
#include "VehicleListsTest.moc"
