// The import of a spreadsheet through its real window, from the vehicle
// card, the driver card and the costs dialog.
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Backup.h"
#include "core/RecordLayout.h"
#include "core/SheetRead.h"
#include "drivers/Anagrafica.h"
#include "drivers/DriverRecord.h"
#include "fleet/AllegaExcel.h"
#include "fleet/Autoparco.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleRecord.h"
#include "kit/ExportWindow.h"
#include "kit/FormKit.h"
#include "kit/ImportWindow.h"
#include "kit/ListWindows.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using Kind = Platform::MessageKind;

namespace {

// Writes the bytes and replaces any earlier content. When the open fails, QVERIFY records the
// failure and returns from this void helper, not from the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a missing file shows up as a mismatch in
// the comparison that uses it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of the preview's cell under the column titled `title`.
QString previewCell(ImportWindow *w, int row, const QString &title)
{
    // Looks the column up by its header title on each call, so the checks do not depend on where a
    // column sits in the preview. When no header matches, the returned text names the missing
    // title, and that text appears in the failing QCOMPARE.
    QAbstractItemModel *m = w->grdAnteprima->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title)
            return m->index(row, c).data().toString();
    return QStringLiteral("<no column %1>").arg(title);
}

// Reads records from index 1 up to recordCount, so the list is in file order and element 0 is
// record 1. The file is opened with the record size the caller passes and is closed before the
// list is returned.
QList<QByteArray> records(const QString &path, int size)
{
    QList<QByteArray> out;
    ArchiveFile f;
    f.openOrCreate(path, size);
    for (qint64 i = 1; i <= f.recordCount(); ++i)
        out << f.readAt(i);
    f.close();
    return out;
}

// Builds a record through the vehicle layout with only type, make, model and plate set. These are
// the four fields the card asks for before it saves. Returns the raw bytes, ready for
// ArchiveFile::append.
QByteArray vehicle(const QString &type, const QString &make, const QString &model, const QString &plate)
{
    Record r(VehicleRecord::layout());
    r.setText("txtTipo", type);
    r.setText("txtMarca", make);
    r.setText("txtModello", model);
    r.setText("txtTarga", plate);
    return r.bytes();
}

} // namespace

// Each slot builds its own GuiHarness. Dialogs opened by a click are handled inside
// h.script.onModal, and the assertions after the click read what that lambda stored in captured
// variables.
class ImportWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first slot, so the formats are in place for every form the slots open.
    void initTestCase() { FormKit::applyFormats(); }

    // A CSV with a refused row, a duplicate and a column the user matches
    // by hand, checked, imported, and the first new vehicle on the card.
    void vehiclesAreCheckedShownAndImportedFromTheCard()
    {
        GuiHarness h;
        {
            // One vehicle with plate AB123CD is stored before the import, so the CSV row with
            // plate "AB 123 CD" is found as a duplicate. The expected summary shows that the plate
            // match does not depend on the spaces.
            ArchiveFile f;
            f.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
            f.append(vehicle(QStringLiteral("Autovettura"), QStringLiteral("Fiat"), QStringLiteral("Panda"), QStringLiteral("AB123CD")));
            f.close();
        }
        const QString csv = h.file(QStringLiteral("flotta.csv"));
        // There are five data rows after the title line. Row 1 is accepted: its lowercase plate is
        // written in capitals and its quoted "12.500" is kept. Row 2 repeats the stored plate. Row
        // 3 has a 16-character plate for a 12-character field. Row 4 has a distance that is not a
        // number and a 30 February date. Row 5 gives 2027-01-15, which is shown as 15/01/2027.
        // That makes 2 to import (rows 1 and 5), 2 refused (rows 3 and 4) and 1 duplicate.
        writeFile(csv, "Tipo veicolo;Marca;Modello;Targa;Km percorsi;Scad. bollo;Codice interno\r\n"
                       "Furgone;Iveco;Daily;ef 456 gh;\"12.500\";31/12/2026;F-01\r\n"
                       "Autovettura;Fiat;Panda;AB 123 CD;;;F-02\r\n"
                       "Autocarro;Volvo;FH;TROPPO LUNGA 123;;;F-03\r\n"
                       "Autocarro;Man;TGX;GH789IJ;tanti;30/02/2027;F-04\r\n"
                       "Furgone;Renault;Master;KL012MN;;2027-01-15;F-05\r\n");
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // The file dialog that btnApri opens is answered with this path.
        h.script.files.answers = {csv};
        // Set only at the end of the lambda. A failed QVERIFY inside the lambda returns from it
        // early, so the check after the click shows whether every step ran.
        bool checked = false;
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<ImportWindow *>(d);
            QVERIFY(w);
            QCOMPARE(w->objectName(), QStringLiteral("TfrmImportaAutoparco"));
            GuiHarness::activate(w);
            // Importa stays disabled until a file has been read.
            QVERIFY(!w->btnImporta->isEnabled());
            // Enter on the button opens the file, as a click does.
            w->btnApri->setFocus();
            QTest::keyClick(w->btnApri, Qt::Key_Return);
            // The label joins the file name with its detected format and encoding. The separator
            // combo must have picked the semicolon from the title line.
            QCOMPARE(w->lblFile->text(), QStringLiteral("flotta.csv (CSV, UTF-8)"));
            QCOMPARE(w->cboSeparatore->currentData().toString(), QStringLiteral(";"));
            QCOMPARE(w->lblRiepilogo->text(), QStringLiteral("5 righe: 2 da importare, 2 rifiutate, 1 doppione (saltati)."));
            QCOMPARE(w->grdAnteprima->model()->rowCount(), 5);
            QCOMPARE(previewCell(w, 0, QStringLiteral("Targa")), QStringLiteral("EF 456 GH"));
            QCOMPARE(previewCell(w, 1, QStringLiteral("Esito")), QStringLiteral("Doppione, saltata"));
            QCOMPARE(previewCell(w, 1, QStringLiteral("Motivo")), QString::fromUtf8("\u00abTarga\u00bb \u00e8 gi\u00e0 in archivio."));
            QCOMPARE(previewCell(w, 2, QStringLiteral("Riga")), QStringLiteral("4"));
            QCOMPARE(previewCell(w, 2, QStringLiteral("Motivo")),
                     QString::fromUtf8("\u00abTarga\u00bb ha 16 caratteri, il campo ne contiene al massimo 12."));
            QCOMPARE(previewCell(w, 3, QStringLiteral("Motivo")),
                     QString::fromUtf8("\u00abChilometri percorsi\u00bb non \u00e8 un numero: \u00abtanti\u00bb. "
                                       "\u00abScad. bollo\u00bb non \u00e8 una data valida: \u00ab30/02/2027\u00bb."));
            QCOMPARE(previewCell(w, 4, QStringLiteral("Scad. bollo")), QStringLiteral("15/01/2027"));

            // Going through the fields with the arrow keys takes a field
            // from another column only while it stands on it.
            w->lstColonne->setCurrentRow(0);
            // With column 0 selected, each Down changes that column's field. After three steps it
            // stands on Modello, which column 2 loses while column 0 holds it. Three Ups bring
            // column 0 back to its own field, column 2 regains Modello, and the summary is the
            // same as before.
            w->cboCampo->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(w->cboCampo, Qt::Key_Down);
            QCOMPARE(w->lstColonne->item(0)->text(), QString::fromUtf8("Tipo veicolo  \u2192  Modello"));
            QCOMPARE(w->lstColonne->item(1)->text(), QString::fromUtf8("Marca  \u2192  Marca"));
            QCOMPARE(w->lstColonne->item(2)->text(), QString::fromUtf8("Modello  \u2192  (non importata)"));
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(w->cboCampo, Qt::Key_Up);
            QCOMPARE(w->lstColonne->item(0)->text(), QString::fromUtf8("Tipo veicolo  \u2192  Tipo veicolo"));
            QCOMPARE(w->lstColonne->item(2)->text(), QString::fromUtf8("Modello  \u2192  Modello"));
            QCOMPARE(w->lblRiepilogo->text(), QStringLiteral("5 righe: 2 da importare, 2 rifiutate, 1 doppione (saltati)."));

            // The last column fills nothing until the user says it goes to the notes.
            QCOMPARE(w->lstColonne->count(), 7);
            // The seventh title matches no field, so its column starts unmapped.
            QCOMPARE(w->lstColonne->item(6)->text(), QString::fromUtf8("Codice interno  \u2192  (non importata)"));
            w->lstColonne->setFocus();
            w->lstColonne->setCurrentRow(6);
            QCOMPARE(w->cboCampo->currentText(), QStringLiteral("(non importare)"));
            // Choosing Note maps the column selected in the list, row 6. The preview then gains a
            // Note column filled from that column.
            w->cboCampo->setCurrentIndex(w->cboCampo->findText(QStringLiteral("Note")));
            QCOMPARE(w->lstColonne->item(6)->text(), QString::fromUtf8("Codice interno  \u2192  Note"));
            QCOMPARE(previewCell(w, 0, QStringLiteral("Note")), QStringLiteral("F-01"));

            // Duplicates can be added on purpose; by default they are not.
            click(w->chkDoppioni);
            // With the box ticked, the duplicate row counts among those to import (2 + 1 = 3), and
            // the summary says aggiunti instead of saltati.
            QCOMPARE(w->lblRiepilogo->text(), QStringLiteral("5 righe: 3 da importare, 2 rifiutate, 1 doppione (aggiunti)."));
            // Unticked again before Importa, so only rows 1 and 5 are added below.
            click(w->chkDoppioni);

            // Every control a screen reader reaches has a name.
            for (QWidget *c : w->findChildren<QWidget *>())
                if (c->isVisibleTo(w) && c->focusPolicy() & Qt::TabFocus) {
                    // Every visible child that Tab can reach must expose a non-empty accessible
                    // name. The object name printed with a failure tells which control lacks one.
                    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
                    QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(c->objectName()));
                }
            checked = true;
            click(w->btnImporta);
        };
        click(child(card, "cmdImportaFoglio"));
        QVERIFY(checked);
        // Two messages are expected: the confirmation asked before writing, then the final report.
        QCOMPARE(h.script.messages.size(), 2);
        QCOMPARE(h.script.messages.first().text,
                 QStringLiteral("Si vogliono aggiungere 2 schede all'archivio?\r\n\r\n"
                                "Prima dell'importazione viene fatta una copia di sicurezza della cartella degli archivi."));
        QCOMPARE(h.script.messages.last().kind, Kind::Information);
        QCOMPARE(h.script.lastText(), QStringLiteral("Importazione completata: 2 schede aggiunte all'archivio.\r\n\r\n"
                                                     "Righe saltate: 3 (rifiutate 2, doppioni 1)."));

        const QList<QByteArray> stored = records(VehicleRecord::path(), VehicleRecord::layout().size());
        // The stored vehicle plus the two imported ones, appended in CSV order. So stored[1] comes
        // from row 1 and stored[2] from row 5.
        QCOMPARE(stored.size(), 3);
        const Record first(VehicleRecord::layout(), stored[1]);
        QCOMPARE(first.text("txtTarga"), QStringLiteral("EF 456 GH"));
        // The distance keeps the text read from the cell, dot included.
        QCOMPARE(first.text("txtChilometri"), QStringLiteral("12.500"));
        QCOMPARE(first.text("txtNote"), QStringLiteral("F-01"));
        QCOMPARE(Record(VehicleRecord::layout(), stored[2]).text("txtTarga"), QStringLiteral("KL012MN"));
        // The card shows the first vehicle added.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        QCOMPARE(field(card, "txtMarca")->text(), QStringLiteral("Iveco"));
        // A copy of safety was made first, and holds the archive as it was.
        const QList<Backup::Copy> copies = Backup::copies(Backup::folder());
        // The backup is taken before anything is written. Its contents line shows the vehicle
        // archive with the single record it held before the import.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(Backup::contentsLine(Backup::contents(copies[0].path)), QStringLiteral("Automezzi 1"));

        // The same file again adds nothing.
        h.script.messages.clear();
        // The same CSV is now read against an archive that also holds rows 1 and 5.
        h.script.files.answers = {csv};
        QString summary;
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<ImportWindow *>(d);
            click(w->btnApri);
            summary = w->lblRiepilogo->text();
            QVERIFY(!w->btnImporta->isEnabled());
            click(w->btnChiudi);
        };
        click(child(card, "cmdImportaFoglio"));
        // Rows 1, 2 and 5 are now all duplicates, and rows 3 and 4 are still refused. Nothing is
        // left to import, Importa stays disabled, and the window is closed with btnChiudi.
        QCOMPARE(summary, QStringLiteral("5 righe: 0 da importare, 2 rifiutate, 3 doppioni (saltati)."));
        // Still the three records from the first import.
        QCOMPARE(records(VehicleRecord::path(), VehicleRecord::layout().size()).size(), 3);
    }

    // The whole import with the keyboard alone, keys given to the window
    // as the window system gives them: Tab in reading order, Enter as a click.
    void anImportIsDoneByKeysAlone()
    {
        GuiHarness h;
        const QString csv = h.file(QStringLiteral("flotta.csv"));
        // One data row, with a fifth column that has no matching field.
        writeFile(csv, "Tipo veicolo;Marca;Modello;Targa;Codice interno\r\n"
                       "Furgone;Iveco;Daily;AB123CD;F-01\r\n");
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        h.script.files.answers = {csv};
        QStringList order;
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<ImportWindow *>(d);
            QVERIFY(w);
            GuiHarness::activate(w);
            QVERIFY(tabTo(w, "btnApri"));
            press(w, Qt::Key_Return);
            // A single row is reported in words rather than with a count.
            QCOMPARE(w->lblRiepilogo->text(), QStringLiteral("Una riga: 1 da importare."));
            // One round of Tab from the file's button, the disabled sheet
            // list passed over.
            for (int i = 0; i < 9; ++i) {
                press(w, Qt::Key_Tab);
                // The names are collected here and compared only after the dialog has closed,
                // outside the lambda.
                order << QApplication::focusWidget()->objectName();
            }
            QVERIFY(tabTo(w, "lstColonne"));
            // End on the list selects its last entry, the Codice interno column. End on the combo
            // picks the combo's last entry, which the check below expects to be Note.
            press(w, Qt::Key_End);
            QVERIFY(tabTo(w, "cboCampo"));
            press(w, Qt::Key_End);
            QCOMPARE(w->lstColonne->item(4)->text(), QString::fromUtf8("Codice interno  \u2192  Note"));
            QVERIFY(tabTo(w, "btnImporta"));
            press(w, Qt::Key_Return);
        };
        QVERIFY(tabTo(card, "cmdImportaFoglio"));
        press(card, Qt::Key_Return);
        // Nine presses go once round the window and land back on btnApri.
        QCOMPARE(order, QStringList({QStringLiteral("btnModello"), QStringLiteral("cboSeparatore"), QStringLiteral("lstColonne"),
                                     QStringLiteral("cboCampo"), QStringLiteral("grdAnteprima"), QStringLiteral("chkDoppioni"),
                                     QStringLiteral("btnImporta"), QStringLiteral("btnChiudi"), QStringLiteral("btnApri")}));
        // A single added card is also reported in words.
        QCOMPARE(h.script.lastText(), QStringLiteral("Importazione completata: una scheda aggiunta all'archivio."));
        // The card shows the new vehicle, with the unmatched column stored as its note.
        QCOMPARE(field(card, "txtNote")->text(), QStringLiteral("F-01"));
    }

    // Export, import into an empty archive, export again: the same file.
    void anExportImportedBackExportsTheSame()
    {
        GuiHarness h;
        {
            ArchiveFile f;
            f.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
            // The first vehicle also fills optional fields, including a note with an accented
            // letter, an ampersand, double quotes and angle brackets. The round trip therefore
            // carries more than plain words.
            Record r(VehicleRecord::layout(), vehicle(QStringLiteral("Autocarro"), QStringLiteral("Iveco"), QStringLiteral("Daily 35"),
                                                      QStringLiteral("AB123CD")));
            r.setText("txtChilometri", QStringLiteral("125.000"));
            r.setText("txtAmbiente", QStringLiteral("Euro 6"));
            r.setText("txtScadBollo", QStringLiteral("31/01/2027"));
            r.setText("txtNote", QString::fromUtf8("Citt\u00e0 & \"officina\" <nord>"));
            r.setText("txtAnno", QStringLiteral("2019"));
            f.append(r.bytes());
            f.append(vehicle(QStringLiteral("Autovettura"), QStringLiteral("Fiat"), QStringLiteral("Panda"), QStringLiteral("EF456GH")));
            f.close();
        }
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // One handler serves both windows and tells them apart by type. The export window only
        // presses its export button; the import window opens the queued file and imports it.
        h.script.onModal = [&](QDialog *d) {
            if (auto *e = qobject_cast<ExportWindow *>(d))
                click(child(e, "cmdEsporta"));
            else if (auto *w = qobject_cast<ImportWindow *>(d)) {
                click(w->btnApri);
                click(w->btnImporta);
            }
        };
        // The export writes this file in the harness folder, and its bytes are read after the
        // click.
        const QString xls = h.file(QStringLiteral("Parco_Automezzi.xls"));
        click(child(card, "cmdEsporta"));
        const QByteArray before = fileBytes(xls);
        QVERIFY(before.contains("Euro 6"));
        // The export is copied aside because the second export below writes to the same path.
        const QString kept = h.file(QStringLiteral("esportato.xls"));
        QVERIFY(QFile::copy(xls, kept));
        // Removing the archive makes the import start from an empty archive, so the two records
        // come only from the sheet.
        QVERIFY(QFile::remove(VehicleRecord::path()));
        h.script.files.answers = {kept};
        click(child(card, "cmdImportaFoglio"));
        QCOMPARE(records(VehicleRecord::path(), VehicleRecord::layout().size()).size(), 2);
        click(child(card, "cmdEsporta"));
        // The second export must match the first byte for byte.
        QCOMPARE(fileBytes(xls), before);
    }

    // The template comes out with the card's titles and reads back as them;
    // a driver whose tax code fails its check is imported and flagged, into
    // a folder with nothing in it yet (no copy of safety to make).
    void driversFromTheTemplateAreFlaggedNotRefused()
    {
        GuiHarness h;
        // The removal must succeed, so the harness folder starts with this file in it.
        QVERIFY(QFile::remove(h.file(QStringLiteral("unins000.dll"))));
        auto *card = h.form<TfrmAnagrafica>("TfrmAnagrafica");
        GuiHarness::activate(card);
        const QString model = h.file(QStringLiteral("modello.xlsx"));
        const QString csv = h.file(QStringLiteral("conducenti.csv"));
        writeFile(csv, "Cognome e nome,Marca,Modello,Targa,Codice fiscale,In ferie\n"
                       "Rossi Mario,Fiat,Punto,ab123cd,RSSMRA80A01H501X,X\n");
        // The answers are used in order: the first goes to the dialog where the template is saved,
        // the second to the dialog where the CSV is opened.
        h.script.files.answers = {model, csv};
        QString flagged;
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<ImportWindow *>(d);
            QVERIFY(w);
            click(w->btnModello);
            click(w->btnApri);
            // This file's title line uses commas, and the window is expected to detect them.
            QCOMPARE(w->cboSeparatore->currentData().toString(), QStringLiteral(","));
            flagged = previewCell(w, 0, QStringLiteral("Motivo"));
            // A failed tax-code check marks the row for checking but keeps it among the rows
            // imported.
            QCOMPARE(previewCell(w, 0, QStringLiteral("Esito")), QStringLiteral("Da importare, da verificare"));
            click(w->btnImporta);
        };
        click(child(card, "cmdImportaFoglio"));
        QCOMPARE(flagged, QStringLiteral("Il codice fiscale non supera il controllo."));
        const SheetRead::Book book = SheetRead::readFile(model);
        QCOMPARE(book.sheets.value(0).name, QStringLiteral("Conducenti"));
        const QStringList titles = book.sheets.value(0).rows.value(0);
        // The template's first sheet has one title for each field of the driver import target.
        QCOMPARE(titles.size(), DriverRecord::importTarget().fields.size());
        QCOMPARE(titles.first(), QStringLiteral("Cognome e nome"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        // The lowercase plate from the file is stored in capitals.
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("AB123CD"));
        const QList<QByteArray> stored = records(DriverRecord::path(), DriverRecord::layout().size());
        QCOMPARE(stored.size(), 1);
        // The X under "In ferie" becomes Sì. chkTrasferte has no column in the file and is stored
        // as No.
        QCOMPARE(Record(DriverRecord::layout(), stored[0]).text("chkFerie"), QString::fromUtf8("S\u00ec"));
        QCOMPARE(Record(DriverRecord::layout(), stored[0]).text("chkTrasferte"), QStringLiteral("No"));
        // No backup is made, and the only message is the final report.
        QVERIFY(Backup::copies(Backup::folder()).isEmpty());
        QCOMPARE(h.script.lastText(), QStringLiteral("Importazione completata: una scheda aggiunta all'archivio."));
    }

    // Costs go into the cost archive of the vehicle shown, and the list
    // shows them with their total at once.
    void costsAreImportedForTheVehicleShown()
    {
        GuiHarness h;
        {
            ArchiveFile f;
            f.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
            f.append(vehicle(QStringLiteral("Autovettura"), QStringLiteral("Fiat"), QStringLiteral("Panda"), QStringLiteral("AB123CD")));
            f.append(vehicle(QStringLiteral("Furgone"), QStringLiteral("Iveco"), QStringLiteral("Daily"), QStringLiteral("EF456GH")));
            f.close();
        }
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // Shows the second vehicle, whose position selects the cost archive the import writes
        // into.
        QVERIFY(card->showAt(2));
        const QString csv = h.file(QStringLiteral("costi.csv"));
        // The first amount holds byte 0x80, which is not valid UTF-8, a thousands dot and a single
        // decimal. The second date is written year first. The checks below expect 1234,50 and a
        // total of 1246,50.
        writeFile(csv, "Data;Causale;Pagatore;Beneficiario;Importo\n"
                       "01/02/2025;Bollo;Ditta;ACI;\"\x80 1.234,5\"\n"
                       "2025-03-10;Lavaggio;Ditta;Autolavaggio;12\n");
        h.script.files.answers = {csv};
        QStringList lines;
        QString total;
        h.script.onModal = [&](QDialog *d) {
            // Costi opens this list dialog first. Its btnImporta opens the import window inside
            // it, so this lambda runs again for that window before the click returns. The lines
            // and total read afterwards therefore already include the imported costs.
            if (auto *c = qobject_cast<TfrmAllegaExcel *>(d)) {
                click(child(c, "btnImporta"));
                lines = c->lstRecords->lines();
                total = c->lblTotale->text();
            } else if (auto *w = qobject_cast<ImportWindow *>(d)) {
                QCOMPARE(w->objectName(), QStringLiteral("TfrmImportaCosti"));
                click(w->btnApri);
                // The label names Windows-1252 as the encoding detected for this file.
                QCOMPARE(w->lblFile->text(), QStringLiteral("costi.csv (CSV, Windows-1252)"));
                click(w->btnImporta);
            }
        };
        click(child(card, "btnCosti"));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(QString::fromUtf8("Costo: \u20ac 1234,50")), qPrintable(lines[0]));
        QCOMPARE(total, QString::fromUtf8("\u20ac 1246,50"));
        // Both costs land in vehicle 2's archive, and vehicle 1 gets no cost file at all.
        QCOMPARE(records(CostRecord::path(2), CostRecord::layout().size()).size(), 2);
        QVERIFY(!QFileInfo::exists(CostRecord::path(1)));
    }
};

QTEST_MAIN(ImportWindowTest)
#include "ImportWindowTest.moc"
