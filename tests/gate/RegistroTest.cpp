/*
 * Drives the vehicle gate register through its windows with the GUI harness: the hub, the year
 * menu, the visit card and its lists, search, the print sheet and spreadsheet export. Each test
 * fixes Clock so default dates, times and print stamps are known, and cleanup resets it. Message
 * boxes are recorded in h.script.messages, and modal dialogs are answered by the h.script.onModal
 * callback. Printing goes to the PDF named in h.script.print.file. Results are checked on screen
 * and in the bytes of the year's .vis file.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"
#include "gate/GateDialogs.h"
#include "gate/GateRecord.h"
#include "gate/Registro.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "MakeRecord.h"

using Kind = Platform::MessageKind;

namespace {

QStringList visFiles(const GuiHarness &h)
{
    // Lists only register files in the harness folder, so an empty result shows that refused input
    // or failed saves created no register.
    return QDir(h.folder()).entryList({QStringLiteral("*.vis")}, QDir::Files);
}

// Opens the register of a year from the hub, through the menu.
TfrmRegistro *openYear(GuiHarness &h, const QString &year)
{
    // The menu and the card are looked up by class name after the click that opens each, and
    // activated before typing into them.
    QWidget *hub = h.login();
    click(child(hub, "imgIngressi"));
    auto *menu = h.form<TfrmMenuRegistro>("TfrmMenuRegistro");
    GuiHarness::activate(menu);
    type(menu, "txtAnnoFatture", year);
    click(child(menu, "btnApriFatture"));
    auto *card = h.form<TfrmRegistro>("TfrmRegistro");
    GuiHarness::activate(card);
    return card;
}

} // namespace

class RegistroTest : public QObject
{
    Q_OBJECT

private slots:
    // Formats are applied once for the whole run, before any form is built.
    void initTestCase() { FormKit::applyFormats(); }
    // Each test may fix the clock; resetting it after every test keeps that time out of the next
    // one.
    void cleanup() { Clock::reset(); }

    void menuTakesOnlyAFourDigitYear()
    {
        GuiHarness h;
        // The fixed date makes the menu propose 2024 as its year.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(8, 5)));
        QWidget *hub = h.login();
        QVERIFY(child(hub, "imgIngressi")->isEnabled());
        // The menu is opened here by btnIngressi, while openYear uses imgIngressi; both lead to
        // the same menu.
        click(child(hub, "btnIngressi"));
        auto *menu = h.form<TfrmMenuRegistro>("TfrmMenuRegistro");
        QVERIFY(menu->isVisible());
        QVERIFY(!hub->isVisible());
        GuiHarness::activate(menu);
        QCOMPARE(menu->windowTitle(), QStringLiteral(" Quindora 5.0 - Ingressi e Uscite Veicoli"));
        QCOMPARE(menu->txtAnnoFatture->text(), QStringLiteral("2024"));
        QCOMPARE(menu->lblMemory->text(), QStringLiteral("avvio"));
        // Four characters is the cap, so the pasted "../x" below still fits and only a content
        // check can refuse it.
        QCOMPARE(menu->txtAnnoFatture->maxLength(), 4);

        // A path pasted in arrives whole and is refused.
        const QString warning = QStringLiteral("Attenzione: indicare l'anno solare utilizzando quattro cifre.");
        menu->txtAnnoFatture->setFocus();
        menu->txtAnnoFatture->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("../x"));
        QTest::keyClick(menu->txtAnnoFatture, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(menu->txtAnnoFatture->text(), QStringLiteral("../x"));
        // Empty, both slashed paths and the three-digit "202" each give exactly one warning, keep
        // the menu open and put focus back in the year field. The paths are four characters long,
        // so they fail on content, not on length.
        for (const QString &year : {QString(), QStringLiteral("../x"), QStringLiteral("..\\x"), QStringLiteral("202")}) {
            menu->txtAnnoFatture->setText(year);
            h.script.messages.clear();
            click(child(menu, "btnApriFatture"));
            QCOMPARE(h.script.messages.size(), 1);
            QCOMPARE(h.script.messages.first().kind, Kind::Warning);
            QCOMPARE(h.script.messages.first().text, warning);
            QVERIFY(menu->isVisible());
            QCOMPARE(QApplication::focusWidget(), menu->txtAnnoFatture);
        }
        // No register was created inside the folder or one level above it, where "../x" would
        // point.
        QVERIFY(visFiles(h).isEmpty());
        QVERIFY(!QFile::exists(h.folder() + QStringLiteral("/../x.vis")));

        // Enter moves to Apri, Enter presses it; the card names the year.
        type(menu, "txtAnnoFatture", QStringLiteral("2023"));
        QTest::keyClick(menu->txtAnnoFatture, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child(menu, "btnApriFatture"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *card = h.form<TfrmRegistro>("TfrmRegistro");
        QVERIFY(card->isVisible());
        QVERIFY(!menu->isVisible());
        QCOMPARE(card->windowTitle(), QStringLiteral(" Quindora 5.0 - Ingresso e Uscite Veicoli anno 2023"));
        // lblFile shows the full path of the year's register in the harness folder.
        QCOMPARE(card->lblFile->text(), h.file(QStringLiteral("2023.vis")));
        QVERIFY(!child(card, "cmdDuplica"));
        // Closing the card goes back to the hub, not to the menu.
        card->close();
        QVERIFY(hub->isVisible());
        QVERIFY(!menu->isVisible());

        // The statistics, whatever year the menu holds.
        click(child(hub, "imgIngressi"));
        // Reopening the menu leaves its lblMemory at "avvio".
        QCOMPARE(menu->lblMemory->text(), QStringLiteral("avvio"));
        menu->txtAnnoFatture->setText(QStringLiteral("12"));
        h.script.messages.clear();
        click(child(menu, "btnApriRiepStats"));
        QWidget *stats = h.form("TfrmStatistiche");
        QVERIFY(stats->isVisible());
        QVERIFY(!menu->isVisible());
        // No warning appears even with "12" in the field, so the four-digit check is not run for
        // the statistics button.
        QVERIFY(h.script.messages.isEmpty());
        stats->close();
        QVERIFY(hub->isVisible());

        // Closing the menu itself: the hub again.
        click(child(hub, "imgIngressi"));
        click(child(menu, "imgEsci"));
        QVERIFY(hub->isVisible());
        QVERIFY(!menu->isVisible());
    }

    void visitEntersAndLeavesThroughTheLists()
    {
        GuiHarness h;
        // The seconds set here do not reach the card, which shows 08:05.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(8, 5, 30)));
        {
            // A fleet file with one vehicle gives the vehicle picker a row to choose.
            ArchiveFile f;
            f.openOrCreate(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout().size());
            f.append(makeRecord(VehicleRecord::layout(), {{"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"},
                                                         {"txtAutista", "Rossi Mario"}})
                         .bytes());
            f.close();
        }
        // Someone who came in yesterday and is still inside.
        appendRecords(h.file(QStringLiteral("2024.vis")), GateRecord::layout(), {{{"txtDataEnt", "09/06/2024"}, {"txtOraEnt", "16:00"}, {"txtVeicolo", "Fiat Ducato"},
                                                        {"txtTarga", "ZZ999ZZ"}, {"txtConduttore", "Verdi"}}});
        TfrmRegistro *card = openYear(h, QStringLiteral("2024"));
        // A new card takes today's date and the time without seconds from the clock, and focus
        // starts on the entry operator.
        QCOMPARE(field(card, "txtDataEnt")->text(), QStringLiteral("10/06/2024"));
        QCOMPARE(field(card, "txtOraEnt")->text(), QStringLiteral("08:05"));
        QCOMPARE(QApplication::focusWidget(), field(card, "txtOperatoreEnt"));
        QCOMPARE(card->panInfo->text(), QStringLiteral("Pronto per archiviare una nuova scheda..."));

        QTest::keyClicks(field(card, "txtOperatoreEnt"), QStringLiteral("Bianchi"));
        QCOMPARE(pickFirstVehicle(h, child(card, "impVeicolo")), QStringLiteral("registro"));
        // Picking fills the vehicle with the fleet make and model joined by a space, the plate
        // with its plate and the conductor with its txtAutista.
        QCOMPARE(field(card, "txtVeicolo")->text(), QStringLiteral("Iveco Daily"));
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("AB123CD"));
        QCOMPARE(field(card, "txtConduttore")->text(), QStringLiteral("Rossi Mario"));
        type(card, "txtMerce", QStringLiteral("Bancali"));
        type(card, "txtOraEnt", QStringLiteral("9.5"));   // free text, stored as typed
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        // The visit is appended after yesterday's record, so it sits at position 2 and the file
        // holds two 1366-byte records.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        QByteArray file = h.readFile(QStringLiteral("2024.vis"));
        QCOMPARE(file.size(), 2 * 1366);
        const QByteArray visit = file.mid(1366);
        // Each field slot starts with a length byte followed by the text, so "10/06/2024" is
        // preceded by 10 (0x0a) and "9.5" by 3.
        QCOMPARE(visit.mid(0, 11), QByteArray("\x0a" "10/06/2024"));
        QCOMPARE(visit.mid(11, 4), QByteArray("\x03" "9.5"));
        QCOMPARE(visit.mid(17, 8), QByteArray("\x07" "Bianchi"));
        QCOMPARE(visit.mid(68, 12), QByteArray("\x0bIveco Daily"));
        QCOMPARE(visit.mid(119, 8), QByteArray("\x07" "AB123CD"));
        QCOMPARE(visit.mid(150, 12), QByteArray("\x0bRossi Mario"));
        QCOMPARE(visit.mid(452, 8), QByteArray("\x07" "Bancali"));
        // A zero length in the exit date slot at 1298 marks the visit as not yet left.
        QCOMPARE(visit.at(1298), '\0');

        // Entered today: only ours. Not yet left: both, by make and model.
        QCOMPARE(listLinesOf(h, child(card, "cmdEntratiOggi")),
                 QStringList{QStringLiteral("Iveco Daily                     Targa: AB123CD       Ora entrata: 9.5    Uscita:             "
                                            "Ora:        Conduttore: Rossi Mario")});
        // Double-clicking row 1 loads that visit into the card. Rows here follow file order, so
        // row 1 is our visit and the card stays on position 2 with its goods.
        QStringList inside = listLinesOf(h, child(card, "cmdNonUsciti"), [](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Veicoli non ancora usciti"));
            doubleClickRow(child<LinesList>(d, "lstRecords"), 1);
        });
        QCOMPARE(inside.size(), 2);
        QVERIFY(inside.at(0).startsWith(QStringLiteral("Fiat Ducato")));
        QVERIFY(inside.at(1).startsWith(QStringLiteral("Iveco Daily")));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        QCOMPARE(field(card, "txtMerce")->text(), QStringLiteral("Bancali"));

        // The exit: stamped at 17:30 and saved in place.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(17, 30)));
        // Both stamp buttons take their value from the clock, now 17:30.
        click(child(card, "impDataUsc"));
        click(child(card, "impOraUscita"));
        type(card, "txtOperatoreUsc", QStringLiteral("Neri"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        file = h.readFile(QStringLiteral("2024.vis"));
        // The size is unchanged: the exit overwrote record 2 instead of appending a third.
        QCOMPARE(file.size(), 2 * 1366);
        QCOMPARE(file.mid(1366 + 1298, 11), QByteArray("\x0a" "10/06/2024"));
        QCOMPARE(file.mid(1366 + 1309, 6), QByteArray("\x05" "17:30"));
        QCOMPARE(file.mid(1366 + 1315, 5), QByteArray("\x04Neri"));

        // It moved from "not yet left" to "left today"; entered today keeps it.
        inside = listLinesOf(h, child(card, "cmdNonUsciti"));
        QCOMPARE(inside.size(), 1);
        QVERIFY(inside.first().startsWith(QStringLiteral("Fiat Ducato")));
        // Naming a file sends the print to that PDF, which is read back below.
        h.script.print.file = h.file(QStringLiteral("usciti.pdf"));
        const QStringList left = listLinesOf(h, child(card, "cmdUscitiOggi"), [](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Veicoli usciti oggi"));
            click(child(d, "btnStampa"));
        });
        QCOMPARE(left, QStringList{QStringLiteral("Iveco Daily                     Targa: AB123CD       Ora uscita: 17:30  Entrata: 10/06/2024  "
                                                  "Ora: 9.5    Conduttore: Rossi Mario")});
        QCOMPARE(listLinesOf(h, child(card, "cmdEntratiOggi")).size(), 1);
        const QString pdf = pdfText(h.script.print.file);
        // The title carries today's date, and the footer carries the clock's date and time of
        // printing.
        for (const char *text : {"Veicoli usciti in data 10/06/2024", "Ora uscita: 17:30", "Stampa eseguita in data 10/06/2024 alle ore 17:30"})
            QVERIFY2(pdf.contains(QString::fromUtf8(text)), qPrintable(pdf));

        // Another day: nothing entered or left today; inside still listed.
        Clock::setFixed(QDateTime(QDate(2024, 6, 11), QTime(9, 0)));
        QVERIFY(listLinesOf(h, child(card, "cmdEntratiOggi")).isEmpty());
        QVERIFY(listLinesOf(h, child(card, "cmdUscitiOggi")).isEmpty());
        // Inside does not depend on today's date, so the Ducato stays listed on the next day.
        QCOMPARE(listLinesOf(h, child(card, "cmdNonUsciti")).size(), 1);
    }

    void saveChecksRunInOrder()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(8, 5)));
        TfrmRegistro *card = openYear(h, QStringLiteral("2024"));
        // Two-part messages join a specific line and a general hint with this exact break
        // sequence.
        const QString breaks = QStringLiteral("\n\r\n\r");
        const QString valid = QStringLiteral("Per poter salvare la scheda \u00e8 necessario indicare una data valida nel formato gg/mm/aaaa.");
        const QString both = QStringLiteral("Per poter salvare la scheda \u00e8 necessario o compilare o lasciare in bianco entrambi i campi di testo.");
        // Each row fills the six checked fields and expects one message of the given kind, with
        // focus on the named field. Each row is valid up to the step it tests, so together the
        // rows fix the order of the checks.
        const struct {
            const char *dataEnt, *oraEnt, *veicolo, *targa, *dataUsc, *oraUsc;
            Kind kind;
            QString message;
            const char *focus;
        } cases[] = {
            {"", "08:05", "Fiat Panda", "AA", "", "", Kind::Warning,
             QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la data d'ingresso."), "txtDataEnt"},
            {"31/04/2024", "", "", "", "", "", Kind::Plain,
             QStringLiteral("Attenzione: la data d'ingresso 31/04/2024 non esiste.") + breaks + valid, "txtDataEnt"},
            {"10/06/2024", " ", "Fiat Panda", "AA", "", "", Kind::Warning,
             QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare l'ora d'ingresso."), "txtOraEnt"},
            {"10/06/2024", "08:05", "", "AA", "", "", Kind::Warning,
             QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la marca e il modello del veicolo."), "txtVeicolo"},
            {"10/06/2024", "08:05", "Fiat Panda", "", "", "", Kind::Warning,
             QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo."), "txtTarga"},
            {"10/06/2024", "08:05", "Fiat Panda", "AA", "31/04/2023", "", Kind::Plain,
             QStringLiteral("Attenzione: la data d'uscita 31/04/2023 non esiste.") + breaks + valid, "txtDataUsc"},
            {"10/06/2024", "08:05", "Fiat Panda", "AA", "", "18:00", Kind::Plain,
             QStringLiteral("Attenzione: \u00e8 stata indicata l'ora d'uscita ma non la data.") + breaks + both, "txtDataUsc"},
            {"10/06/2024", "08:05", "Fiat Panda", "AA", "11/06/2024", "", Kind::Plain,
             QStringLiteral("Attenzione: \u00e8 stata indicata la data d'uscita ma non l'ora.") + breaks + both, "txtDataUsc"},
        };
        // A nonexistent entry date is reported even with every other field empty, and a single
        // space counts as no time. An exit time without a date, or a date without a time, both
        // send focus to the exit date.
        for (const auto &c : cases) {
            field(card, "txtDataEnt")->setText(QString::fromUtf8(c.dataEnt));
            field(card, "txtOraEnt")->setText(QString::fromUtf8(c.oraEnt));
            field(card, "txtVeicolo")->setText(QString::fromUtf8(c.veicolo));
            field(card, "txtTarga")->setText(QString::fromUtf8(c.targa));
            field(card, "txtDataUsc")->setText(QString::fromUtf8(c.dataUsc));
            field(card, "txtOraUsc")->setText(QString::fromUtf8(c.oraUsc));
            h.script.messages.clear();
            click(child(card, "cmdSalva"));
            QCOMPARE(h.script.messages.size(), 1);
            QCOMPARE(h.script.messages.first().kind, c.kind);
            QCOMPARE(h.script.messages.first().text, c.message);
            QCOMPARE(QApplication::focusWidget(), field(card, c.focus));
        }
        // None of the refused saves wrote a register.
        QVERIFY(visFiles(h).isEmpty());

        // Make, model and plate on a new card are enough.
        click(child(card, "cmdNuovo"));
        type(card, "txtVeicolo", QStringLiteral("Fiat Panda"));
        type(card, "txtTarga", QStringLiteral(" ab 12 "));
        // Inner spaces are dropped too and letters are upper-cased, so " ab 12 " becomes "AB12".
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("AB12"));   // trimmed while typing
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        // This is the first record of the new 2024 register, hence position 1.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));

        // The date fields: Backspace empties, any other key opens the picker.
        QLineEdit *exit = field(card, "txtDataUsc");
        // The exit date cannot be typed into; keys act on it as shown below.
        QVERIFY(exit->isReadOnly());
        QStringList tokens;
        // The picker is answered by recording which field opened it, from lblMemory, and importing
        // its date.
        h.script.onModal = [&](QDialog *d) {
            tokens << qobject_cast<TfrmCalendario *>(d)->lblMemory->text();
            click(child(d, "btnImportaData"));
        };
        exit->setFocus();
        QTest::keyClick(exit, Qt::Key_Return);
        QCOMPARE(exit->text(), QStringLiteral("10/06/2024"));
        QTest::keyClick(exit, Qt::Key_Backspace);
        QCOMPARE(exit->text(), QString());
        QTest::keyClick(exit, Qt::Key_A);
        QCOMPARE(exit->text(), QStringLiteral("10/06/2024"));
        // Delete empties the field like Backspace. Neither opens the picker, so the three keys
        // that do (Return, A and 5) give three tokens: two for the exit field and one for the
        // entry field.
        QTest::keyClick(exit, Qt::Key_Delete);
        QCOMPARE(exit->text(), QString());
        field(card, "txtDataEnt")->setFocus();
        QTest::keyClick(field(card, "txtDataEnt"), Qt::Key_5);
        QCOMPARE(tokens, (QStringList{QStringLiteral("datausc"), QStringLiteral("datausc"), QStringLiteral("dataent")}));

        // Paging in an empty register of another year says so.
        card->openYear(QStringLiteral("2019"));
        click(child(card, "cmdPrimo"));
        QCOMPARE(h.script.lastText(), QStringLiteral("L'archivio non contiene nessuna scheda."));
    }

    void searchExportAndTheTwoCopySheet()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(12, 0)));
        appendRecords(h.file(QStringLiteral("2024.vis")), GateRecord::layout(),
                  {{{"txtDataEnt", "03/05/2024"}, {"txtOraEnt", "08:00"}, {"txtVeicolo", "Iveco Daily"}, {"txtTarga", "AB123CD"},
                    {"txtConduttore", "Rossi"}, {"txtDataUsc", "03/05/2024"}, {"txtOraUsc", "10:00"}, {"txtNote", "Consegna & ritiro"}},
                   {{"txtDataEnt", "04/05/2024"}, {"txtOraEnt", "09:00"}, {"txtVeicolo", "Fiat Ducato"}, {"txtTarga", "XY777AB"},
                    {"txtConduttore", "Verdi"}},
                   {{"txtDataEnt", "05/05/2024"}, {"txtOraEnt", "07:30"}, {"txtVeicolo", "Renault Master"}, {"txtTarga", "CC100DD"},
                    {"txtConduttore", "Gialli"}, {"txtDataUsc", "06/05/2024"}, {"txtOraUsc", "11:15"}}});
        TfrmRegistro *card = openYear(h, QStringLiteral("2024"));

        // Search: the plate in lower case finds both plates holding "ab";
        // an exit date alone finds no visit still inside.
        QString token;
        // Runs one search: the onModal handler types the criteria into the search dialog, presses
        // Cerca, copies its lines and count label into locals and can double-click a row. It fills
        // those locals while cmdTrova's click runs, before the pair is returned.
        const auto search = [&](std::initializer_list<std::pair<const char *, QString>> criteria, int pick = -1) {
            QStringList lines;
            QString counted;
            h.script.onModal = [&](QDialog *d) {
                auto *s = qobject_cast<TfrmTrovaVisite *>(d);
                QCOMPARE(s->windowTitle(), QStringLiteral(" Trova ingressi e uscite veicoli in archivio"));
                token = s->lblMemory->text();
                QCOMPARE(s->focusWidget(), field(s, "txtDataEnt"));
                for (const auto &[name, text] : criteria)
                    type(s, name, text);
                click(child(s, "btnCerca"));
                lines = s->lstRecords->lines();
                counted = s->lblTrovate->text();
                if (pick >= 0)
                    doubleClickRow(s->lstRecords, pick);
            };
            click(child(card, "cmdTrova"));
            return std::pair{lines, counted};
        };
        // The plate search ignores case and matches anywhere: "ab" finds AB123CD and XY777AB but
        // not CC100DD.
        auto [lines, counted] = search({{"txtTarga", QStringLiteral("ab")}}, 0);
        QCOMPARE(token, QStringLiteral("registro"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(counted, QStringLiteral("Il presente riepilogo contiene 2 schede"));
        // The first line is the Ducato, the file's second record, so picking row 0 loads record 2
        // into the card.
        QCOMPARE(lines.at(0), QStringLiteral("Fiat Ducato                   Targa: XY777AB       Entrata: 04/05/2024  Ora: 09:00  "
                                             "Uscita:             Ora:        Conduttore: Verdi"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        QCOMPARE(field(card, "txtConduttore")->text(), QStringLiteral("Verdi"));
        // The partial "05/2024" matches the exits 03/05/2024 and 06/05/2024; the Ducato has no
        // exit date and is left out.
        QCOMPARE(search({{"txtDataUsc", QStringLiteral("05/2024")}}).first.size(), 2);
        // No criteria return every record.
        QCOMPARE(search({}).first.size(), 3);
        QCOMPARE(search({{"txtVeicolo", QStringLiteral("daily ")}}).first.size(), 0);   // the trailing blank counts

        // The visit sheet: both copies on one page, from what the card shows.
        click(child(card, "cmdPrimo"));
        type(card, "txtMerce", QStringLiteral("Non ancora salvata"));
        h.script.print.file = h.file(QStringLiteral("visita.pdf"));
        QStringList memos;
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Stampa documento"));
            // buildSheet names every memo of the sheet. Each field appears twice, as _A and _B,
            // one set per copy, plus a single txtCalce.
            memos = static_cast<SheetDialog *>(d)->buildSheet().memoNames();
            click(child(d, "btnStampa"));
            QVERIFY(!d->isVisible());
        };
        click(child(card, "cmdStampa"));
        for (const char *stem : {"txtDataEnt", "txtOraEnt", "txtOperatoreEnt", "txtVeicolo", "txtTarga", "txtConduttore", "txtPersone",
                                 "txtMerce", "txtFoglio", "txtTessere", "txtLuogo", "txtTelCel", "txtNote", "txtDataUsc", "txtOraUsc",
                                 "txtOperatoreUsc"})
            for (const char *suffix : {"_A", "_B"})
                QVERIFY2(memos.contains(QLatin1String(stem) + QLatin1String(suffix)), stem);
        QVERIFY(memos.contains(QStringLiteral("txtCalce")));
        const QString pdf = pdfText(h.script.print.file);
        QCOMPARE(pdf.count(QLatin1Char('\f')), 1);   // one page
        for (const char *text : {"COPIA PER CONDUTTORE", "COPIA PER AZIENDA", "Consegna & ritiro", "Non ancora salvata",
                                 "Stampa eseguita in data 10/06/2024 alle ore 12:00"})
            QVERIFY2(pdf.contains(QString::fromUtf8(text)), qPrintable(pdf));
        // The heading and the unsaved goods appear once per copy, and the conductor's copy comes
        // before the company's.
        QCOMPARE(pdf.count(QStringLiteral("SCHEDA RIEPILOGATIVA INGRESSO E USCITA VEICOLO")), 2);
        QCOMPARE(pdf.count(QStringLiteral("Non ancora salvata")), 2);
        QVERIFY(pdf.indexOf(QStringLiteral("COPIA PER CONDUTTORE")) < pdf.indexOf(QStringLiteral("COPIA PER AZIENDA")));
        // Annulla prints nothing.
        const int prints = h.script.print.dialogs;
        h.script.onModal = [](QDialog *d) { click(child(d, "btnAnnulla")); };
        click(child(card, "cmdStampa"));
        QCOMPARE(h.script.print.dialogs, prints);

        // Export: the sixteen fields of every visit, read back by a spreadsheet program.
        h.script.answers = {true, false};
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Esporta archivio ingressi e uscite veicoli in Excel"));
            click(child(d, "cmdEsporta"));
        };
        click(child(card, "cmdExcel"));
        // A header row plus three visits, with columns in field order. Column 3 is the vehicle, 11
        // is Cellulare, 12 holds the notes with their ampersand intact and 14 the third visit's
        // exit time.
        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, h.file(QStringLiteral("Ingressi_e_Uscite_Veicoli.xls")));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).size(), 16);
        QCOMPARE(rows.at(0).at(3), QStringLiteral("Marca e modello veicoli"));
        QCOMPARE(rows.at(0).at(11), QStringLiteral("Cellulare"));
        QCOMPARE(rows.at(1).at(0), QStringLiteral("03/05/2024"));
        QCOMPARE(rows.at(1).at(12), QStringLiteral("Consegna & ritiro"));
        QCOMPARE(rows.at(3).at(14), QStringLiteral("11:15"));
    }
};

QTEST_MAIN(RegistroTest)
#include "RegistroTest.moc"
