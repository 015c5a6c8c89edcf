/*
 * Drives the trip register form end to end through GuiHarness, which opens forms, answers modal
 * dialogs through `h.script.onModal`, records messages and reads archive files. The tests cover
 * creating, saving, listing, duplicating, validating, searching, printing and exporting trips.
 * Each check happens through the visible widgets, and the saved bytes are compared at the offsets
 * that TripRecordTest pins down. `Clock::setFixed` must be called before the form opens so that
 * the default date and time are predictable. A test that needs a vehicle writes it into the
 * vehicle archive first.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/TripRecord.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "trips/Servizi.h"
#include "trips/TripDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

using Kind = Platform::MessageKind;

namespace {

// Appends one vehicle record to the archive at `path`, so the vehicle search opened from the trip
// form has exactly one row to pick.
void addVehicle(const QString &path)
{
    ArchiveFile f;
    f.openOrCreate(path, VehicleRecord::layout().size());
    Record v(VehicleRecord::layout());
    v.setText("txtMarca", QStringLiteral("Iveco"));
    v.setText("txtModello", QStringLiteral("Daily"));
    v.setText("txtTarga", QStringLiteral("AB123CD"));
    f.append(v.bytes());
    f.close();
}

} // namespace

class ServiziTest : public QObject
{
    Q_OBJECT

private slots:
    // Sets the shared field formats once, before any form is built.
    void initTestCase() { FormKit::applyFormats(); }

    void newTripFromTheHubIsSavedWithItsTotals()
    {
        GuiHarness h;
        // The seconds are dropped on the form: 07:45:10 is shown as "07:45".
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(7, 45, 10)));
        addVehicle(h.file(QStringLiteral("Parco_Automezzi.pro")));
        QWidget *hub = h.login();
        // After login the hub enables the trips icon; clicking it shows the register form.
        QVERIFY(child(hub, "imgViaggi")->isEnabled());
        click(child(hub, "imgViaggi"));
        auto *card = h.form<TfrmServizi>("TfrmServizi");
        QVERIFY(card->isVisible());
        GuiHarness::activate(card);
        QCOMPARE(card->windowTitle(), QStringLiteral(" Quindora 5.0 - Registro Viaggi"));
        // A new trip: today, now, zeros, the focus on the return date.
        QCOMPARE(field(card, "txtDataPartenza")->text(), QStringLiteral("05/03/2024"));
        // The loop below checks the numeric fields that a new record starts at "0", and then the
        // amount fields that start at "0,00".
        QCOMPARE(field(card, "txtOraPartenza")->text(), QStringLiteral("07:45"));
        for (const char *zero : {"txtTotViaggiatori", "txtLitri03", "txtLitriTot", "txtKmPartenza", "txtKmPercorsi"})
            QCOMPARE(field(card, zero)->text(), QStringLiteral("0"));
        for (const char *amount : {"txtImporto01", "txtImporto05", "txtImportoTot"})
            QCOMPARE(field(card, amount)->text(), QStringLiteral("0,00"));
        QCOMPARE(QApplication::focusWidget(), field(card, "txtDataRientro"));

        // The vehicle from the vehicle search: make and model, plate.
        QCOMPARE(pickFirstVehicle(h, child(card, "impVeicolo")), QStringLiteral("servizi"));
        QCOMPARE(field(card, "txtVeicolo")->text(), QStringLiteral("Iveco Daily"));
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("AB123CD"));

        // Dates only from the picker; Enter too opens it here.
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(qobject_cast<TfrmCalendario *>(d)->lblMemory->text(), QStringLiteral("datarif01"));
            click(child(d, "btnImportaData"));
        };
        field(card, "txtDataRif01")->setFocus();
        // Pressing Enter in a date field opens the picker rather than moving on.
        QTest::keyClick(field(card, "txtDataRif01"), Qt::Key_Return);
        QCOMPARE(field(card, "txtDataRif01")->text(), QStringLiteral("05/03/2024"));

        type(card, "txtLuogo", QStringLiteral("Roma"));
        type(card, "txtLitri01", QStringLiteral("30"));
        // Enter in a litres field moves the focus to the amount of the same refuelling.
        QTest::keyClick(field(card, "txtLitri01"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtImporto01"));
        QTest::keyClicks(field(card, "txtImporto01"), QStringLiteral("30"));
        type(card, "txtLitri02", QStringLiteral("25"));
        type(card, "txtImporto02", QStringLiteral("25,5"));
        type(card, "txtKmPartenza", QStringLiteral("12000"));
        QTest::keyClick(field(card, "txtKmPartenza"), Qt::Key_Return);
        QTest::keyClicks(field(card, "txtKmRientro"), QStringLiteral("12350"));
        // Enter in the return odometer moves the focus to `btnCalcolaKm`, which computes 12350 -
        // 12000 = 350.
        QTest::keyClick(field(card, "txtKmRientro"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child(card, "btnCalcolaKm"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(field(card, "txtKmPercorsi")->text(), QStringLiteral("350"));
        card->chkInCorso->setChecked(true);
        click(child(card, "cmdSalva"));
        // Saving fills the totals: 30 + 25,5 gives 55,50.
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        QCOMPARE(field(card, "txtImportoTot")->text(), QStringLiteral("55,50"));

        const QByteArray file = h.readFile(QStringLiteral("Registro_Viaggi.pro"));
        // One record of 3378 bytes, the full TripRecord layout size. Each text is stored as a
        // length byte followed by its characters, so "\x0a" is the length 10 of "05/03/2024".
        QCOMPARE(file.size(), 3378);
        QCOMPARE(file.mid(0, 11), QByteArray("\x0a" "05/03/2024"));
        QCOMPARE(file.mid(657, 12), QByteArray("\x0bIveco Daily"));
        QCOMPARE(file.mid(1349, 11), QByteArray("\x0a" "05/03/2024"));
        // Refuelling blocks are 90 bytes apart (1349, 1439, …). Here the litres of block 1 sit at
        // 1417 and its amount at 1423, and the amount of block 2 is at 1513.
        QCOMPARE(file.mid(1417, 3), QByteArray("\x02" "30"));
        QCOMPARE(file.mid(1423, 6), QByteArray("\x05" "30,00"));
        QCOMPARE(file.mid(1513, 6), QByteArray("\x05" "25,50"));
        // Refuelling 3 was never typed in, yet it is written as "0" and "0,00".
        QCOMPARE(file.mid(1597, 2), QByteArray("\x01" "0"));
        QCOMPARE(file.mid(1603, 5), QByteArray("\x04" "0,00"));
        // The litres total is 30 + 25 = 55, the amount total 55,50, and the distance 350.
        QCOMPARE(file.mid(1799, 3), QByteArray("\x02" "55"));
        QCOMPARE(file.mid(1805, 6), QByteArray("\x05" "55,50"));
        QCOMPARE(file.mid(1853, 4), QByteArray("\x03" "350"));
        // The ticked in-progress box is stored as the two-character "Sì", one byte per character.
        QCOMPARE(file.mid(1869, 3), QByteArray("\x02S\xec"));

        // In progress: listed, and opened again from the list.
        click(child(card, "cmdNuovo"));
        // Filled by the modal handler, so it can be checked after the list dialog closes.
        QStringList lines;
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Riepilogo viaggi in corso"));
            auto *list = child<LinesList>(d, "lstRecords");
            lines = list->lines();
            doubleClickRow(list, 0);
        };
        // Only in-progress trips are listed. Double-clicking row 0 loads that record back into the
        // form.
        click(child(card, "cmdInCorso"));
        QCOMPARE(lines.size(), 1);
        // The empty return date still takes up its column, as padding before the destination.
        QVERIFY(lines.first().startsWith(QStringLiteral("Dal: 05/03/2024  Al:             Roma")));
        // `lblPosizione` shows the loaded record's position in the archive, here the first.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QVERIFY(card->chkInCorso->isChecked());
        QCOMPARE(field(card, "txtLitri02")->text(), QStringLiteral("25"));

        // Duplica: a new trip from now, the rest kept.
        Clock::setFixed(QDateTime(QDate(2024, 3, 9), QTime(18, 5)));
        // Duplicating resets the departure to the new fixed time and clears the position, so the
        // next save adds a new record. The other fields are kept.
        click(child(card, "cmdDuplica"));
        QVERIFY(card->lblPosizione->text().isEmpty());
        QCOMPARE(field(card, "txtDataPartenza")->text(), QStringLiteral("09/03/2024"));
        QCOMPARE(field(card, "txtOraPartenza")->text(), QStringLiteral("18:05"));
        QCOMPARE(field(card, "txtLuogo")->text(), QStringLiteral("Roma"));
        QCOMPARE(QApplication::focusWidget(), field(card, "txtDataRientro"));
    }

    // Checks that the save stops at the first missing required field, or at the first value that
    // does not parse as a number. The warning names the field and puts the focus on it.
    void requiredFieldsAndUnreadableValuesStopTheSave()
    {
        GuiHarness h;
        auto *card = h.form<TfrmServizi>("TfrmServizi");
        GuiHarness::activate(card);
        field(card, "txtDataPartenza")->setFocus();
        // Clears the prefilled departure date so that the first required check fails.
        QTest::keyClick(field(card, "txtDataPartenza"), Qt::Key_Backspace);
        const char *order[][2] = {
            {"txtDataPartenza", "Attenzione: per salvare la scheda \u00e8 necessario indicare la data di partenza."},
            {"txtVeicolo", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca e il modello di veicolo."},
            {"txtLuogo", "Attenzione: per salvare la scheda \u00e8 necessario indicare il luogo di destinazione."},
            {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo."},
        };
        // The required fields are checked in this order. Filling each one with any non-empty text
        // lets the next save reach the following check.
        for (const auto &[control, message] : order) {
            click(child(card, "cmdSalva"));
            QCOMPARE(h.script.lastText(), QString::fromUtf8(message));
            QCOMPARE(QApplication::focusWidget(), field(card, control));
            field(card, control)->setText(QStringLiteral("01/01/2024"));
        }

        // A value that is no number (a record written elsewhere) is named;
        // nothing is zeroed and nothing is written.
        field(card, "txtTarga")->setText(QStringLiteral("AB"));
        field(card, "txtLitri01")->setText(QStringLiteral("40"));
        field(card, "txtImporto01")->setText(QStringLiteral("60,00"));
        field(card, "txtImporto02")->setText(QStringLiteral("1,2,3"));
        // Clearing the messages lets the count below prove that a single warning came up and no
        // success message followed.
        h.script.messages.clear();
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: il valore \"1,2,3\" di Importo del rifornimento 2 non \u00e8 un numero valido."));
        // The focus lands on the field holding the bad value, and the rows already typed keep
        // their text.
        QCOMPARE(QApplication::focusWidget(), field(card, "txtImporto02"));
        QCOMPARE(field(card, "txtLitri01")->text(), QStringLiteral("40"));
        QCOMPARE(field(card, "txtImporto01")->text(), QStringLiteral("60,00"));
        // A refused save writes nothing at all, so the archive stays empty.
        QVERIFY(h.readFile(QStringLiteral("Registro_Viaggi.pro")).isEmpty());

        field(card, "txtImporto02")->setText(QStringLiteral("0,00"));
        // A dot is not accepted, even as a thousands separator.
        field(card, "txtKmRientro")->setText(QStringLiteral("1.200"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: il valore \"1.200\" di Km al rientro non \u00e8 un numero valido."));
        field(card, "txtKmRientro")->setText(QStringLiteral("200"));
        field(card, "txtKmPartenza")->setText(QStringLiteral("500"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        // 200 - 500 is kept as -300 rather than refused or clamped.
        QCOMPARE(field(card, "txtKmPercorsi")->text(), QStringLiteral("-300"));
        // The unticked in-progress box is stored as "No".
        QCOMPARE(h.readFile(QStringLiteral("Registro_Viaggi.pro")).mid(1869, 3), QByteArray("\x02No"));
    }

    // Checks that a value too long for its stored field stops the save with one warning naming
    // that field, instead of being cut short.
    void totalsThatDoNotFitTheirFieldsAreRefusedNotCut()
    {
        GuiHarness h;
        auto *card = h.form<TfrmServizi>("TfrmServizi");
        GuiHarness::activate(card);
        const struct {
            const char *litres[2];
            const char *amounts[2];
            // The caption of the field that should be named in the warning.
            const char *named;
        } cases[] = {
            {{"0", "0"}, {"999999999999999", "15"}, "Importo del rifornimento 1"},
            {{"0", "0"}, {"999999999999,99", "15"}, "Importo totale"},
            {{"90000", "20000"}, {"0,00", "0,00"}, "Tot. litri"},
        };
        for (const auto &c : cases) {
            // Fills the required fields before each case, so only the size check can stop the
            // save.
            for (const char *name : {"txtDataPartenza", "txtVeicolo", "txtLuogo", "txtTarga"})
                field(card, name)->setText(QStringLiteral("01/01/2024"));
            for (int r = 0; r < 2; ++r) {
                type(card, r ? "txtLitri02" : "txtLitri01", QString::fromUtf8(c.litres[r]));
                type(card, r ? "txtImporto02" : "txtImporto01", QString::fromUtf8(c.amounts[r]));
            }
            h.script.messages.clear();
            click(child(card, "cmdSalva"));
            QCOMPARE(h.script.messages.size(), 1);
            QCOMPARE(h.script.messages.last().kind, Kind::Warning);
            QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: il valore del campo \"%1\" \u00e8 troppo grande per essere salvato in archivio.\n\r\n\r"
                                                         "Correggere il valore e premere di nuovo Salva.").arg(QString::fromUtf8(c.named)));
            QVERIFY(h.readFile(QStringLiteral("Registro_Viaggi.pro")).isEmpty());
        }
        // A total is shown whole, not cut to its field.
        type(card, "txtLitri01", QStringLiteral("0"));
        type(card, "txtLitri02", QStringLiteral("0"));
        type(card, "txtImporto01", QStringLiteral("999999999999,99"));
        type(card, "txtImporto02", QStringLiteral("15"));
        click(child(card, "btnCalcolaRif"));
        // The on-screen total keeps all 16 characters; only saving refuses it.
        QCOMPARE(field(card, "txtImportoTot")->text(), QStringLiteral("1000000000014,99"));
    }

    // Checks searching, printing and exporting against three records written straight into the
    // archive. Those records have only the first refuelling filled and are all marked in progress.
    void searchExportAndSheet()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(7, 45, 10)));
        {
            ArchiveFile f;
            f.openOrCreate(h.file(QStringLiteral("Registro_Viaggi.pro")), TripRecord::layout().size());
            // Dates in two years, and destinations and plates chosen so that the searches below
            // match different subsets.
            for (const auto &[date, place, plate] : {std::tuple{"01/03/2024", "Roma Termini", "XAB12"}, {"02/05/2023", "Milano", "AB999"},
                                                     {"03/04/2024", "Napoli", "ZZ111"}}) {
                Record r(TripRecord::layout());
                r.setText("txtDataPartenza", QString::fromLatin1(date));
                r.setText("txtLuogo", QString::fromLatin1(place));
                r.setText("txtTarga", QString::fromLatin1(plate));
                r.setText("txtLitri01", QStringLiteral("40"));
                r.setText("txtImporto01", QStringLiteral("60,00"));
                r.setText("chkInCorso", QStringLiteral("S\u00ec"));
                f.append(r.bytes());
            }
            f.close();
        }
        auto *card = h.form<TfrmServizi>("TfrmServizi");
        GuiHarness::activate(card);
        QStringList lines;
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<TfrmTrovaServizi *>(d);
            // The date filter matches part of the text: "/2024" finds 01/03/2024 and 03/04/2024
            // but not 02/05/2023.
            field(s, "txtDataPartenza")->setText(QStringLiteral("/2024"));
            click(child(s, "btnCerca"));
            QCOMPARE(s->lstRecords->lines().size(), 2);
            click(child(s, "btnChiudi"));
        };
        click(child(card, "cmdTrova"));
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<TfrmTrovaServizi *>(d);
            // The destination and plate filters ignore case and must both match. Only "Roma
            // Termini" with "XAB12" passes, since "AB999" belongs to Milano.
            field(s, "txtLuogo")->setText(QStringLiteral("roma"));
            field(s, "txtTarga")->setText(QStringLiteral("ab"));
            click(child(s, "btnCerca"));
            lines = s->lstRecords->lines();
            doubleClickRow(s->lstRecords, 0);
        };
        click(child(card, "cmdTrova"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("XAB12"));

        // The sheet: captions beside values, the refuelling rows composed.
        QString row1, row2;
        // The sheet is printed to this PDF file, whose text is read back below.
        h.script.print.file = h.file(QStringLiteral("viaggio.pdf"));
        h.script.onModal = [&](QDialog *d) {
            // The sheet is built from the loaded record. Each refuelling line is composed from
            // captions and values.
            Report::Sheet sheet = static_cast<SheetDialog *>(d)->buildSheet();
            row1 = sheet.memo(QStringLiteral("txtRifornimento01"))->text;
            row2 = sheet.memo(QStringLiteral("txtRifornimento02"))->text;
            click(child(d, "btnStampa"));
        };
        click(child(card, "cmdStampa"));
        QCOMPARE(row1, QStringLiteral("Data:    Ora:    Stazione:    Litri: 40   Importo: \u20ac 60,00"));
        // An empty refuelling still prints its captions, followed by blank values.
        QCOMPARE(row2, QStringLiteral("Data:    Ora:    Stazione:    Litri:    Importo: \u20ac "));
        const QString pdf = pdfText(h.script.print.file);
        for (const char *text : {"SCHEDA RIEPILOGATIVA VIAGGIO", "Rifornimento 1:", "Roma Termini", "Km percorsi:", "Stampa eseguita in data 05/03/2024"})
            QVERIFY2(pdf.contains(QString::fromUtf8(text)), qPrintable(pdf));

        // Export: 20 columns, read back by a spreadsheet program.
        h.script.answers = {true, false};
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Esporta registro viaggi in Excel"));
            click(child(d, "cmdEsporta"));
        };
        click(child(card, "cmdEsporta"));
        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, h.file(QStringLiteral("Viaggi.xls")));
        // One header row plus the three records. Each record has 20 columns, the last being the
        // in-progress flag.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).mid(0, 3), (QStringList{QStringLiteral("Data partenza"), QStringLiteral("Ora partenza"), QStringLiteral("Data rientro")}));
        for (int r = 1; r < 4; ++r) {
            QCOMPARE(rows.at(r).size(), 20);
            QCOMPARE(rows.at(r).last(), QStringLiteral("S\u00ec"));
        }
    }
};

QTEST_MAIN(ServiziTest)
#include "ServiziTest.moc"
