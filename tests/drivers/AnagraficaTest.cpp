/*
 * Exercises the drivers' card TfrmAnagrafica through the GUI harness. It covers the required
 * fields and their order, the input rules of single fields, and the bytes saved to Conducenti.pro.
 * It also covers the holiday, service and transfer lists, importing a vehicle, the check dialogs,
 * the mail link, search and pick into this card or the km card, export to a spreadsheet file, and
 * printing. Modal windows are handled by h.script.onModal, and messages, answers and opened files
 * are scripted or recorded there, so each test asserts after the click returns. Existing records
 * are written straight into the archive with appendRecords or ArchiveFile.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "MakeRecord.h"
#include "drivers/Anagrafica.h"
#include "drivers/CheckDialogs.h"
#include "drivers/DriverDialogs.h"
#include "drivers/DriverRecord.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"
#include "kit/ExportWindow.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using Kind = Platform::MessageKind;

namespace {

// Name, make, model and plate: the fields a driver card needs to be saved.
void typeRequired(QWidget *card, const QString &name)
{
    type(card, "txtConducente", name);
    type(card, "txtMarca", QStringLiteral("Fiat"));
    type(card, "txtModello", QStringLiteral("Ducato"));
    // Typed in lower case; the card shows and stores it in upper case.
    type(card, "txtTarga", QStringLiteral("ab123cd"));
}

} // namespace

class AnagraficaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FormKit::applyFormats(); }

    void cardFromTheHubSavesWithTheRequiredFieldsOnly()
    {
        GuiHarness h;
        QWidget *hub = h.login();
        QVERIFY(child(hub, "imgConduttori")->isEnabled());
        click(child(hub, "imgConduttori"));
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        QVERIFY(card->isVisible() && !hub->isVisible());
        // The caption starts with a blank.
        QCOMPARE(card->windowTitle(), QStringLiteral(" Quindora 5.0 - Anagrafica Conduttori"));
        QCOMPARE(card->panInfo->text(), QStringLiteral("Pronto per archiviare una nuova scheda..."));
        GuiHarness::activate(card);
        // Activating the card gives the name field the focus.
        QCOMPARE(QApplication::focusWidget(), field(card, "txtConducente"));

        // The required fields, in order, each taking the focus.
        const char *order[][2] = {
            {"txtConducente", "Attenzione: per salvare la scheda \u00e8 necessario indicare il nome del conducente."},
            {"txtMarca", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca del veicolo abbinato al conducente."},
            {"txtModello", "Attenzione: per salvare la scheda \u00e8 necessario indicare il modello del veicolo abbinato al conducente."},
            {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo abbinato al conducente."},
        };
        // Each save stops at the first empty required field, warns, and focuses that field. Typing
        // x there lets the next save reach the next check.
        for (const auto &[control, message] : order) {
            click(child(card, "cmdSalva"));
            QCOMPARE(h.script.lastText(), QString::fromUtf8(message));
            QCOMPARE(h.script.messages.last().kind, Kind::Warning);
            QCOMPARE(QApplication::focusWidget(), field(card, control));
            type(card, control, QStringLiteral("x"));
        }
        // Overwrites the placeholder x values.
        typeRequired(card, QStringLiteral("Rossi Mario"));
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("AB123CD"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        const QByteArray file = h.readFile(QStringLiteral("Conducenti.pro"));
        // One record is 3206 bytes. Text is stored after a length byte: 11 for "Rossi Mario" at
        // offset 0, and 7 for the plate at 1161.
        QCOMPARE(file.size(), 3206);
        QCOMPARE(file.mid(0, 12), QByteArray("\x0bRossi Mario"));
        QCOMPARE(file.mid(1161, 8), QByteArray("\x07" "AB123CD"));
        // The flags at 1694 and 1697 hold No when unchecked; the next test shows that 1694 is
        // chkFerie.
        QCOMPARE(file.mid(1694, 3), QByteArray("\x02No"));
        QCOMPARE(file.mid(1697, 3), QByteArray("\x02No"));

        card->close();
        // Closing the card brings the hub back.
        QVERIFY(hub->isVisible());
    }

    void fieldRulesOfTheCard()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        type(card, "txtCodFisc", QStringLiteral(" rssmra80a01h501u"));
        // The leading blank is trimmed and the text is upper-cased.
        QCOMPARE(field(card, "txtCodFisc")->text(), QStringLiteral("RSSMRA80A01H501U"));
        type(card, "txtPartitaIva", QStringLiteral("12ab345"));
        // Letters are dropped from the VAT number as they are typed.
        QCOMPARE(field(card, "txtPartitaIva")->text(), QStringLiteral("12345"));
        type(card, "txtCarta", QStringLiteral("4111-1111"));
        // The card number keeps digits only.
        QCOMPARE(field(card, "txtCarta")->text(), QStringLiteral("41111111"));
        type(card, "txtIban", QStringLiteral("it60 x054 "));
        QCOMPARE(field(card, "txtIban")->text(), QStringLiteral("IT60X054"));   // trimmed at every change

        // A VAT number set with a letter in it is emptied when left.
        field(card, "txtPartitaIva")->setFocus();
        // setText skips the typing filter; the check runs when the field loses the focus.
        field(card, "txtPartitaIva")->setText(QStringLiteral("1234567890A"));
        field(card, "txtIban")->setFocus();
        QVERIFY(field(card, "txtPartitaIva")->text().isEmpty());

        // Enter from the town reaches the province drop-down, then the pay.
        field(card, "txtCitta")->setFocus();
        QTest::keyClick(field(card, "txtCitta"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(card->txtProv));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("rm"));
        QCOMPARE(card->txtProv->currentText(), QStringLiteral("RM"));
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("effProv"))->isVisible());
        // With a province chosen, Enter moves on to the pay field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtCompensi"));
        // The province list holds 112 entries.
        QCOMPARE(card->txtProv->count(), 112);

        // The last field leads back to the first.
        field(card, "txtNote")->setFocus();
        // Enter on the last field wraps to the first.
        QTest::keyClick(field(card, "txtNote"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtConducente"));

        // Nuovo empties everything, the province and the boxes included.
        card->chkFerie->setChecked(true);
        // cmdNuovo also resets the combo to no selection and unchecks the boxes.
        click(child(card, "cmdNuovo"));
        QVERIFY(card->txtProv->currentText().isEmpty());
        QCOMPARE(card->txtProv->currentIndex(), -1);
        QVERIFY(!card->chkFerie->isChecked());
        QVERIFY(field(card, "txtCodFisc")->text().isEmpty());
    }

    void holidayFlagMovesTheDriverBetweenLists()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        typeRequired(card, QStringLiteral("Verdi Anna"));
        type(card, "txtRecapito", QStringLiteral("333 1234567"));
        type(card, "txtProgramma", QStringLiteral("Agosto"));
        card->chkFerie->setChecked(true);
        click(child(card, "cmdSalva"));
        // The holiday flag at offset 1694 now holds the checked value.
        QCOMPARE(h.readFile(QStringLiteral("Conducenti.pro")).mid(1694, 3), QByteArray("\x02S\xec"));

        QStringList lines;
        QString caption;
        const auto capture = [&](QDialog *d) {
            caption = d->windowTitle();
            lines = child<LinesList>(d, "lstRecords")->lines();
        };
        h.script.onModal = capture;
        click(child(card, "cmdFerie"));
        QCOMPARE(caption, QStringLiteral(" Riepilogo conduttori in ferie"));
        // Fixed-width columns: name, phone, make and model, plate, then the holiday plan.
        QCOMPARE(lines, QStringList{QStringLiteral("Verdi Anna                  Tel. 333 1234567     Fiat Ducato                 Targa: AB123CD       Agosto")});
        click(child(card, "cmdServizio"));
        QCOMPARE(caption, QStringLiteral(" Riepilogo conduttori in servizio"));
        // A driver on holiday appears in neither the service list nor the transfer list.
        QVERIFY(lines.isEmpty());
        click(child(card, "cmdTrasferte"));
        QVERIFY(lines.isEmpty());

        card->chkFerie->setChecked(false);
        card->chkTrasferte->setChecked(true);
        click(child(card, "cmdSalva"));
        // The card already has position 1, so this save updates the record instead of adding one.
        QCOMPARE(h.script.lastText(), QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
        click(child(card, "cmdFerie"));
        QVERIFY(lines.isEmpty());
        click(child(card, "cmdServizio"));
        // Off holiday, the driver is in service and available for transfers.
        QCOMPARE(lines.size(), 1);
        click(child(card, "cmdTrasferte"));
        QCOMPARE(caption, QStringLiteral(" Riepilogo conduttori disponibili per trasferte"));
        QCOMPARE(lines.size(), 1);
        // Transfer lines end with the note label instead of the holiday plan.
        QVERIFY(lines.first().endsWith(QStringLiteral("Targa: AB123CD       Note: ")));

        // A double click brings the driver back on a fresh card.
        click(child(card, "cmdNuovo"));
        // A double click loads the record at position 1 into the card and closes the list.
        h.script.onModal = [&](QDialog *d) {
            auto *list = child<LinesList>(d, "lstRecords");
            doubleClickRow(list, 0);
            QVERIFY(!d->isVisible());
        };
        click(child(card, "cmdServizio"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(field(card, "txtConducente")->text(), QStringLiteral("Verdi Anna"));
        QVERIFY(card->chkTrasferte->isChecked() && !card->chkFerie->isChecked());
    }

    void vehicleIsImportedIntoTheCard()
    {
        GuiHarness h;
        ArchiveFile f;
        // The file's record size comes from the vehicle layout, as the importer expects.
        f.openOrCreate(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout().size());
        Record v(VehicleRecord::layout());
        for (const auto &[name, value] : {std::pair{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"},
                                          {"txtColore", "Bianco"}, {"txtAlimentazione", "Gasolio"}, {"txtTarga", "AB123CD"},
                                          {"txtTelAutista", "0612345"}, {"txtNote", "non copiata"}})
            v.setText(name, QString::fromUtf8(value));
        f.append(v.bytes());
        f.close();
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        // The name is typed first to show that the import clears it, and the note to show that the
        // import keeps it.
        type(card, "txtConducente", QStringLiteral("sostituito"));
        type(card, "txtNote", QStringLiteral("resta"));
        QCOMPARE(pickFirstVehicle(h, child(card, "cmdImporta")), QStringLiteral("anagrafica"));
        // The vehicle's type goes into txtVeicolo and its driver phone into txtRecapito. The name
        // is emptied, the card's note stays, and the vehicle's note is not copied.
        const std::pair<const char *, const char *> expected[] = {
            {"txtVeicolo", "Furgone"},       {"txtMarca", "Iveco"},   {"txtModello", "Daily"},     {"txtColore", "Bianco"},
            {"txtAlimentazione", "Gasolio"}, {"txtTarga", "AB123CD"}, {"txtConducente", ""},       {"txtRecapito", "0612345"},
            {"txtNote", "resta"},
        };
        for (const auto &[name, value] : expected)
            QCOMPARE(field(card, name)->text(), QString::fromUtf8(value));
        // The card stays new: no position until it is saved.
        QVERIFY(card->lblPosizione->text().isEmpty());
    }

    void checksOpenFromTheirButtonsAndLeaveTheCardAlone()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        QStringList opened;
        QString received;
        // Each check dialog receives the card field's text and runs its check once.
        h.script.onModal = [&](QDialog *d) {
            opened << d->objectName();
            received = static_cast<CheckDialog *>(d)->field()->text();
            click(child(d, "btnControlla"));
        };
        const struct {
            const char *button;
            const char *cardField;
            const char *text;
            const char *dialog;
        } cases[] = {
            {"btnCodFisc", "txtCodFisc", "RSSMRA80A01H501U", "TfrmCodFisc"},
            {"btnCodFisc", "txtCodFisc", "00743110157", "TfrmPartitaIva"},
            {"btnCodFisc", "txtCodFisc", "", "TfrmCodFisc"},
            {"btnPartitaIva", "txtPartitaIva", "00743110157", "TfrmPartitaIva"},
            {"btnCarta", "txtCarta", "4111111111111111", "TfrmCarta"},
            {"btnIban", "txtIban", "IT60X0542811101000000123456", "TfrmIban"},
        };
        for (const auto &c : cases) {
            field(card, c.cardField)->setText(QString::fromLatin1(c.text));
            opened.clear();
            h.script.messages.clear();
            click(child(card, c.button));
            // Exactly one dialog per button.
            QCOMPARE(opened, QStringList{QLatin1String(c.dialog)});
            QCOMPARE(received, QString::fromLatin1(c.text));
            // One message, from the check's result.
            QCOMPARE(h.script.messages.size(), 1);
            // The check leaves the card field as it was.
            QCOMPARE(field(card, c.cardField)->text(), QString::fromLatin1(c.text));
        }
    }

    void emailAddressIsOneRecipientAndNothingElse()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        // Characters that would start a query or add headers are percent-encoded into the address,
        // so the link has one recipient and no query.
        type(card, "txtEmail", QStringLiteral("a@b.it?cc=x@y.it&body=ciao&attach=/etc/passwd"));
        click(child(card, "btnEmail"));
        const QUrl sent = h.script.files.opened.last();
        QCOMPARE(sent.scheme(), QStringLiteral("mailto"));
        QVERIFY(!sent.hasQuery());
        QCOMPARE(sent.toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:a@b.it%3Fcc%3Dx@y.it%26body%3Dciao%26attach%3D%2Fetc%2Fpasswd"));
        type(card, "txtEmail", QStringLiteral("mario.rossi@esempio.it"));
        click(child(card, "btnEmail"));
        QCOMPARE(h.script.files.opened.last().toString(), QStringLiteral("mailto:mario.rossi@esempio.it"));
        field(card, "txtEmail")->clear();
        click(child(card, "btnEmail"));
        // An empty field still opens a bare mailto.
        QCOMPARE(h.script.files.opened.last().toString(), QStringLiteral("mailto:"));
    }

    void searchFillsTheCardOrOnlyThreeFieldsOfAnotherCard()
    {
        GuiHarness h;
        appendRecords(h.file(QStringLiteral("Conducenti.pro")), DriverRecord::layout(),
                   {{{"txtConducente", "Rossi Mario"}, {"txtCitta", "Roma"}, {"txtCodFisc", "RSSMRA80A01H501U"}, {"txtRecapito", "06 1"},
                     {"chkFerie", "S\u00ec"}},
                    {{"txtConducente", "Rossini Luca"}, {"txtCitta", "Milano"}},
                    {{"txtConducente", "Bianchi Ugo"}, {"txtCitta", "Roma"}}});
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        QStringList lines;
        QString count;
        // "ROSS" matches Rossi and Rossini regardless of case, but not Bianchi.
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<TfrmTrovaAnagrafica *>(d);
            QCOMPARE(s->lblMemory->text(), QStringLiteral("anagrafica"));
            field(s, "txtConducente")->setText(QStringLiteral("ROSS"));
            click(child(s, "btnCerca"));
            QCOMPARE(s->lstRecords->lines().size(), 2);
            click(child(s, "btnAnnulla"));
        };
        click(child(card, "cmdTrova"));
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<TfrmTrovaAnagrafica *>(d);
            // Adding the town roma narrows the result to Rossi Mario.
            field(s, "txtConducente")->setText(QStringLiteral("ross"));
            field(s, "txtCitta")->setText(QStringLiteral("roma"));
            click(child(s, "btnCerca"));
            lines = s->lstRecords->lines();
            count = s->lblTrovate->text();
            // The double click loads the match into this card at position 1.
            doubleClickRow(s->lstRecords, 0);
        };
        click(child(card, "cmdTrova"));
        QCOMPARE(count, QStringLiteral("Il presente elenco contiene 1 schede"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(field(card, "txtCodFisc")->text(), QStringLiteral("RSSMRA80A01H501U"));
        QVERIFY(card->chkFerie->isChecked());

        // For the km card: three fields only.
        QWidget &km = *h.form("TfrmChilometrico");
        // Pre-filled so the test can see which fields the pick overwrites.
        for (const char *name : {"txtConducente", "txtCodFisc", "txtRecapito", "txtTarga"})
            field(&km, name)->setText(QStringLiteral("prima"));
        click(child(card, "cmdNuovo"));
        // Built directly, with lblMemory set to chilometrico, so the pick goes to the km card.
        TfrmTrovaAnagrafica picker;
        picker.lblMemory->setText(QStringLiteral("chilometrico"));
        picker.show();
        field(&picker, "txtConducente")->setText(QStringLiteral("Bianchi"));
        click(child(&picker, "btnCerca"));
        doubleClickRow(picker.lstRecords, 0);
        QCOMPARE(field(&km, "txtConducente")->text(), QStringLiteral("Bianchi Ugo"));
        // Bianchi has no tax code, so that field is overwritten with empty. The plate is not
        // written and keeps its earlier text, shown in upper case.
        QVERIFY(field(&km, "txtCodFisc")->text().isEmpty());
        QCOMPARE(field(&km, "txtTarga")->text(), QStringLiteral("PRIMA"));
        // A pick meant for the km card leaves the drivers' card empty.
        QVERIFY(field(card, "txtConducente")->text().isEmpty());
        QVERIFY(card->lblPosizione->text().isEmpty());
    }

    void exportAndPrintSheet()
    {
        GuiHarness h;
        appendRecords(h.file(QStringLiteral("Conducenti.pro")), DriverRecord::layout(),
                   {{{"txtConducente", "Rossi Mario"}, {"txtCap", "00184"}, {"txtCitta", "Roma"}, {"txtProv", "RM"},
                     {"txtMarca", "Fiat"}, {"txtModello", "Ducato"}, {"txtNote", "a & b <c>"}, {"chkFerie", "S\u00ec"},
                     {"chkTrasferte", "No"}}});
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        // The two scripted answers to the questions the export asks.
        h.script.answers = {true, false};
        QString caption, gridTitle;
        int gridWidth = 0;
        h.script.onModal = [&](QDialog *d) {
            caption = d->windowTitle();
            auto *w = qobject_cast<ExportWindow *>(d);
            // Column 4 as shown in the export window's grid.
            gridTitle = w->grid->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString();
            gridWidth = w->grdRecords->columnWidth(4);
            click(child(d, "cmdEsporta"));
        };
        click(child(card, "cmdEsporta"));
        QCOMPARE(caption, QStringLiteral(" Esporta archivio conduttori in Excel"));
        // The grid keeps its own title and width where the file's differ.
        QCOMPARE(gridTitle, QStringLiteral("Via / Piazza e numero civico"));
        QCOMPARE(gridWidth, 200);
        const QString xls = h.file(QStringLiteral("Conducenti.xls"));
        QVERIFY(QFileInfo::exists(xls));
        const QByteArray file = h.readFile(QStringLiteral("Conducenti.xls"));
        QVERIFY(file.contains("<x:Name>Anagrafica Conduttori</x:Name>"));
        // The file uses its own title and width 300 for the same column.
        QVERIFY(file.contains("width=300>Via e numero civico</td>"));

        // The export as read back by a spreadsheet program: a header row and one record of 25
        // cells.
        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, xls);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).size(), 25);
        QCOMPARE(rows.at(0).mid(0, 5), (QStringList{QStringLiteral("Cognome e nome"), QStringLiteral("Patenti di guida"),
                                                     QStringLiteral("Recapito preferenziale"), QStringLiteral("Via e numero civico"),
                                                     QStringLiteral("Citt\u00e0")}));
        QCOMPARE(rows.at(0).mid(22), (QStringList{QStringLiteral("Note"), QStringLiteral("In ferie"), QStringLiteral("Trasferte")}));
        const QStringList cells = rows.at(1);
        QCOMPARE(cells.size(), 25);
        // Postcode, town and province share one cell.
        QCOMPARE(cells.at(4), QStringLiteral("00184 Roma RM"));
        QCOMPARE(cells.at(17), QStringLiteral("Fiat Ducato"));
        // & and angle brackets come back as typed.
        QCOMPARE(cells.at(22), QStringLiteral("a & b <c>"));
        QCOMPARE(cells.at(23), QStringLiteral("S\u00ec"));

        // A link planted under the export's name is refused, not written through.
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("vittima.txt"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("intatto");
        }
        QVERIFY(QFile::remove(xls));
        // Replaces the export file with a link to a file outside the archive folder.
        QVERIFY(QFile::link(victim, xls));
        h.script.answers = {true, false};
        h.script.onModal = [&](QDialog *d) { click(child(d, "cmdEsporta")); };
        click(child(card, "cmdEsporta"));
        // The export is refused with the usual export error.
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\r"
                                                     "Accertarsi che il file di Excel non sia gi\u00e0 aperto."));
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The linked file is untouched and the link is still in place.
        QCOMPARE(f.readAll(), QByteArray("intatto"));
        QVERIFY(QFileInfo(xls).isSymLink());

        // The sheet prints the card as shown.
        click(child(card, "cmdUltimo"));
        // Typed after loading the last card and not saved; the sheet prints what is on screen.
        type(card, "txtCarta", QStringLiteral("4111111111111111"));
        type(card, "txtScadeCarta", QStringLiteral("12/28"));
        h.script.print.file = h.file(QStringLiteral("conducente.pdf"));
        QString cardMemo, cityMemo;
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Stampa documento"));
            // buildSheet joins the card number with its expiry, and the town with its province.
            Report::Sheet sheet = static_cast<SheetDialog *>(d)->buildSheet();
            cardMemo = sheet.memo(QStringLiteral("txtCarta"))->text;
            cityMemo = sheet.memo(QStringLiteral("txtCitta"))->text;
            click(child(d, "btnStampa"));
        };
        click(child(card, "cmdStampa"));
        // One print dialog, handled by the script, which writes the PDF to print.file.
        QCOMPARE(h.script.print.dialogs, 1);
        QCOMPARE(cardMemo, QStringLiteral("4111111111111111  Scadenza: 12/28"));
        QCOMPARE(cityMemo, QStringLiteral("Roma RM"));
        const QString pdf = pdfText(h.script.print.file);
        // The PDF's text must contain the title, the typed values and the print-date line.
        for (const char *text : {"SCHEDA ANAGRAFICA CONDUTTORE", "Rossi Mario", "Roma RM", "4111111111111111", "Scadenza: 12/28",
                                 "CITT\u00c0:", "Stampa eseguita in data"})
            QVERIFY2(pdf.contains(QString::fromUtf8(text)), qPrintable(pdf));
    }
};

QTEST_MAIN(AnagraficaTest)
#include "AnagraficaTest.moc"
