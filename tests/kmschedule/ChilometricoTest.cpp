/*
 * Drives the kilometre maintenance card end to end in the scripted GUI harness. Archive files are
 * seeded with appendRecords, and each slot checks what the card shows, which message it gives and
 * what bytes it writes to Scadenzario_Chilometrico.pro. The stored helper reads one field of one
 * record straight from that file through KmRecord's layout, so the assertions pin down the file
 * format as well as the screen. The clock is fixed in each slot and reset in cleanup, so dates on
 * the card, in the records and on the printouts are predictable. Each slot builds its own harness,
 * so files and modal scripts do not carry over between slots.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/FormRules.h"
#include "drivers/DriverRecord.h"
#include "fleet/VehicleRecord.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "kit/SearchDialog.h"
#include "kmschedule/Chilometrico.h"
#include "kmschedule/KmRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "MakeRecord.h"

using Kind = Platform::MessageKind;

namespace {

// A stored field of record `position` (from 1).
QByteArray stored(const GuiHarness &h, int position, const char *name)
{
    // Records lie back to back at the layout's size, so record n starts at (n-1) times the size,
    // and the field sits at its offset within the record.
    const RecordLayout &l = KmRecord::layout();
    const int i = l.indexOf(QLatin1String(name));
    const QByteArray file = h.readFile(QStringLiteral("Scadenzario_Chilometrico.pro"));
    // One byte more than the capacity, for the length byte that leads each stored value.
    const QByteArray field = file.mid((position - 1) * l.size() + l.offset(i), l.capacity(i) + 1);
    // Keeps the length byte and as many bytes as it announces, dropping the padding; the byte is
    // read as unsigned so lengths above 127 stay positive. A field holding VALIDA comes back as a
    // 0x06 byte followed by those six letters.
    return field.left(1 + static_cast<unsigned char>(field.at(0)));
}

} // namespace

class ChilometricoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FormKit::applyFormats(); }
    // Resets the clock after each slot, so one slot's fixed time cannot reach the next.
    void cleanup() { Clock::reset(); }

    void jobFromTheHubThroughItsLists()
    {
        GuiHarness h;
        // Under the fixed clock, today reads 03/05/2024 on the new card.
        Clock::setFixed(QDateTime(QDate(2024, 5, 3), QTime(9, 15)));
        // One vehicle and one driver on file, so the first row of each import picker is the record
        // expected below.
        appendRecords(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                      {{{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtColore", "Bianco"}, {"txtAlimentazione", "Gasolio"},
                {"txtTarga", "AB123CD"}}});
        appendRecords(h.file(DriverRecord::fileName()), DriverRecord::layout(), {
               {{"txtConducente", "Rossi Mario"}, {"txtCodFisc", "RSSMRA80A01H501U"}, {"txtRecapito", "333 1234567"}}});
        QWidget *hub = h.login();
        click(child(hub, "imgChilometrico"));
        auto *card = h.form<TfrmChilometrico>("TfrmChilometrico");
        QVERIFY(card->isVisible());
        GuiHarness::activate(card);
        QCOMPARE(card->windowTitle(), QStringLiteral(" Quindora 5.0 - Scadenzario Chilometrico"));
        // A new card: zeros, today, valid, not done, the focus on the first field.
        for (const char *zero : {"txtKmRil", "txtOgni", "txtProssima", "txtKmAttuali"})
            QCOMPARE(field(card, zero)->text(), QStringLiteral("0"));
        QCOMPARE(field(card, "txtCosto")->text(), QStringLiteral("0,00"));
        QCOMPARE(field(card, "txtDataRil")->text(), QStringLiteral("03/05/2024"));
        QCOMPARE(field(card, "txtDataAtt")->text(), QStringLiteral("03/05/2024"));
        QCOMPARE(card->txtStato->text(), QStringLiteral("VALIDA"));
        QCOMPARE(QApplication::focusWidget(), field(card, "txtVeicolo"));

        // The picker opened from cmdImporta must carry the same chilometrico token that the driver
        // picker shows in its lblMemory label.
        QCOMPARE(pickFirstVehicle(h, child(card, "cmdImporta")), QStringLiteral("chilometrico"));
        QString token;
        // The driver picker records its token, searches without a filter and double-clicks the
        // first row to import it.
        h.script.onModal = [&](QDialog *d) {
            token = child<QLabel>(d, "lblMemory")->text();
            click(child(d, "btnCerca"));
            doubleClickRow(child<LinesList>(d, "lstRecords"), 0);
        };
        click(child(card, "impConduttore"));
        // Cleared so the dialogs opened later are not handled by this script.
        h.script.onModal = {};
        QCOMPARE(token, QStringLiteral("chilometrico"));
        // The vehicle record fills the first six fields and the driver record the last three.
        const std::pair<const char *, const char *> imported[] = {
            {"txtVeicolo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtColore", "Bianco"},
            {"txtAlimentazione", "Gasolio"}, {"txtTarga", "AB123CD"}, {"txtConducente", "Rossi Mario"},
            {"txtCodFisc", "RSSMRA80A01H501U"}, {"txtRecapito", "333 1234567"},
        };
        for (const auto &[name, value] : imported)
            QCOMPARE(field(card, name)->text(), QString::fromUtf8(value));

        type(card, "txtManutenzione", QStringLiteral("Tagliando"));
        type(card, "txtCosto", QStringLiteral("5"));
        type(card, "txtKmRil", QStringLiteral("120000"));
        type(card, "txtOgni", QStringLiteral("15000"));
        // Calcola adds the interval to the initial reading: 120000 + 15000 = 135000.
        click(child(card, "btnCalcola"));
        QCOMPARE(field(card, "txtProssima")->text(), QStringLiteral("135000"));
        // The current reading equals the due one exactly, and the saved state stays VALIDA with an
        // empty overdue list, so reaching the due reading is not yet overdue.
        type(card, "txtKmAttuali", QStringLiteral("135000"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        // Saving rewrites the cost with two decimals and a comma, so 5 becomes 5,00 on the card
        // and in the file.
        QCOMPARE(field(card, "txtCosto")->text(), QStringLiteral("5,00"));
        QCOMPARE(h.readFile(QStringLiteral("Scadenzario_Chilometrico.pro")).size(), 1193);
        // Each stored value starts with its length byte: 7 for the letters of Furgone, 16 for the
        // tax code, 10 for the date.
        QCOMPARE(stored(h, 1, "txtVeicolo"), QByteArray("\x07" "Furgone"));
        QCOMPARE(stored(h, 1, "txtTarga"), QByteArray("\x07" "AB123CD"));
        QCOMPARE(stored(h, 1, "txtCodFisc"), QByteArray("\x10RSSMRA80A01H501U"));
        QCOMPARE(stored(h, 1, "txtCosto"), QByteArray("\x04" "5,00"));
        QCOMPARE(stored(h, 1, "txtKmRil"), QByteArray("\x06" "120000"));
        QCOMPARE(stored(h, 1, "txtDataRil"), QByteArray("\x0a" "03/05/2024"));
        QCOMPARE(stored(h, 1, "txtOgni"), QByteArray("\x05" "15000"));
        QCOMPARE(stored(h, 1, "txtProssima"), QByteArray("\x06" "135000"));
        QCOMPARE(stored(h, 1, "txtStato"), QByteArray("\x06VALIDA"));
        QCOMPARE(stored(h, 1, "chkEffettuata"), QByteArray("\x02No"));
        // Raw bytes across the state and the flag: the padding after VALIDA is a zero byte, and
        // the flag's length byte follows it at once.
        QCOMPARE(h.readFile(QStringLiteral("Scadenzario_Chilometrico.pro")).mid(931, 10), QByteArray("\x06VALIDA\0\x02No", 10));
        // Not overdue yet, so only the to-do list holds the job; the list line is padded to fixed
        // column widths.
        QVERIFY(listLinesOf(h, child(card, "cmdScadute")).isEmpty());
        QCOMPARE(listLinesOf(h, child(card, "cmdDaEffettuare")),
                 QStringList{QStringLiteral("Iveco Daily                     Targa: AB123CD       Tagliando                               "
                                            "  Km iniziali: 120000        Scadenza a km: 135000")});

        // One km past the due reading: overdue, and opened from that list.
        type(card, "txtKmAttuali", QStringLiteral("135001"));
        // 135001 is past 135000, so this save turns the stored state into SCADUTA.
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
        QCOMPARE(stored(h, 1, "txtStato"), QByteArray("\x07SCADUTA"));
        // A blank card first, so the double-click in the overdue list must load record 1 back onto
        // it.
        click(child(card, "cmdNuovo"));
        // The handler checks the list's title and opens its only row; the call returns the lines
        // the list held.
        QCOMPARE(listLinesOf(h, child(card, "cmdScadute"), [](QDialog *d) {
                     QCOMPARE(d->windowTitle(), QStringLiteral(" Riepilogo manutenzioni scadute"));
                     doubleClickRow(child<LinesList>(d, "lstRecords"), 0);
                 }).size(),
                 1);
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(card->txtStato->text(), QStringLiteral("SCADUTA"));

        // Done: out of the overdue and to-do lists, into the done list; the
        // stored state stays as it was.
        card->chkEffettuata->setChecked(true);
        // The intervention date is filled before saving, so the finished job carries one.
        click(child(card, "impDataInt"));
        click(child(card, "cmdSalva"));
        // A ticked box stores a different two-byte value in place of No.
        QCOMPARE(stored(h, 1, "chkEffettuata"), QByteArray("\x02S\xec"));
        QCOMPARE(stored(h, 1, "txtStato"), QByteArray("\x07SCADUTA"));
        QVERIFY(listLinesOf(h, child(card, "cmdScadute")).isEmpty());
        QVERIFY(listLinesOf(h, child(card, "cmdDaEffettuare")).isEmpty());
        // The done list shows the date and the current reading in place of the initial and due
        // readings, with its own padding.
        QCOMPARE(listLinesOf(h, child(card, "cmdEffettuate")),
                 QStringList{QStringLiteral("Iveco Daily                       Targa: AB123CD       Tagliando                        "
                                            "              Data: 03/05/2024  Km attuali: 135001")});

        // The tick box sits between the current date and the notes in the tab order.
        field(card, "txtDataAtt")->setFocus();
        // Tab from the current date must land on the tick box, and from the box on the notes.
        QTest::keyClick(field(card, "txtDataAtt"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card->chkEffettuata);
        QTest::keyClick(card->chkEffettuata, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtNote"));

        // Duplica: the next job of the kind, from today, with the interval.
        click(child(card, "cmdDuplica"));
        QCOMPARE(h.script.lastText(), QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                                                     "Al termine premere Salva per inserire la scheda in archivio."));
        // The position is cleared, so the card is no longer tied to record 1.
        QCOMPARE(card->lblPosizione->text(), QString());
        QCOMPARE(field(card, "txtOgni")->text(), QStringLiteral("15000"));
        // With the initial reading back at 0, the due reading is 0 + 15000.
        QCOMPARE(field(card, "txtProssima")->text(), QStringLiteral("15000"));
        QCOMPARE(field(card, "txtKmRil")->text(), QStringLiteral("0"));
        QCOMPARE(field(card, "txtDataInt")->text(), QString());
        QCOMPARE(card->txtStato->text(), QStringLiteral("VALIDA"));
        QVERIFY(!card->chkEffettuata->isChecked());
        QCOMPARE(field(card, "txtManutenzione")->text(), QStringLiteral("Tagliando"));
        // The focus waits on the initial reading, the first value the new job needs.
        QCOMPARE(QApplication::focusWidget(), field(card, "txtKmRil"));
    }

    void unreadableReadingStopsTheSave()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 5, 3), QTime(9, 15)));
        // The current reading has letter O's where zeros belong, so it cannot be parsed as a
        // number.
        appendRecords(h.file(QStringLiteral("Scadenzario_Chilometrico.pro")), KmRecord::layout(), {
               {{"txtVeicolo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"}, {"txtManutenzione", "Gomme"},
                {"txtKmRil", "1000"}, {"txtDataRil", "01/01/2024"}, {"txtOgni", "500"}, {"txtProssima", "1500"}, {"txtKmAttuali", "14OO"},
                {"txtStato", "VALIDA"}, {"chkEffettuata", "No"}}});
        // The file's bytes before any save, for the comparisons that follow.
        const QByteArray before = h.readFile(QStringLiteral("Scadenzario_Chilometrico.pro"));
        QWidget *hub = h.login();
        // btnChilometrico on the hub opens the same card as imgChilometrico in the other slots.
        click(child(hub, "btnChilometrico"));
        auto *card = h.form<TfrmChilometrico>("TfrmChilometrico");
        GuiHarness::activate(card);
        click(child(card, "cmdPrimo"));
        QCOMPARE(field(card, "txtKmAttuali")->text(), QStringLiteral("14OO"));
        click(child(card, "cmdSalva"));
        // A warning that names the value and the field; the focus goes to the field, no value on
        // the card is changed and nothing is written.
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: il valore \"14OO\" di Km attuali non \u00e8 un numero valido."));
        QCOMPARE(QApplication::focusWidget(), field(card, "txtKmAttuali"));
        QCOMPARE(field(card, "txtKmAttuali")->text(), QStringLiteral("14OO"));
        QCOMPARE(field(card, "txtKmRil")->text(), QStringLiteral("1000"));
        QCOMPARE(h.readFile(QStringLiteral("Scadenzario_Chilometrico.pro")), before);

        // Controlla alone may reset, since it stores nothing.
        click(child(card, "btnControlla"));
        // Controlla reports the bad values and puts both the current and the due reading back to
        // 0, which Salva above must not do.
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: valori non validi.\r\n\r\n"
                                                     "Inserire correttamente il numero dei chilometri prima di premere il pulsante Calcola."));
        QCOMPARE(field(card, "txtKmAttuali")->text(), QStringLiteral("0"));
        QCOMPARE(field(card, "txtProssima")->text(), QStringLiteral("0"));

        // The required fields and the initial date, in order.
        const struct {
            const char *control;
            const char *value;
            const char *message;
        } required[] = {
            {"txtVeicolo", "", "Attenzione: per salvare la scheda \u00e8 necessario indicare il tipo di veicolo."},
            {"txtMarca", " ", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca del veicolo."},
            {"txtModello", "", "Attenzione: per salvare la scheda \u00e8 necessario indicare il modello del veicolo."},
            {"txtTarga", "", "Attenzione: per salvare la scheda \u00e8 necessario indicare il numero di targa del veicolo."},
            {"txtManutenzione", "", "Attenzione: per salvare la scheda \u00e8 necessario indicare il tipo di manutenzione da effettuare."},
            {"txtDataRil", "", "Attenzione: per salvare la scheda \u00e8 necessario indicare la data di rilevamento iniziale dei chilometri percorsi."},
            {"txtDataRil", "31/02/2024", "Attenzione: la data indicata non esiste.\n\r\n\r"
                                         "Per poter salvare la scheda \u00e8 necessario indicare una data valida nel formato gg/mm/anno."},
        };
        // A blank card, then every required text field filled, so that only the field under test
        // can fail.
        click(child(card, "cmdNuovo"));
        for (const char *filled : {"txtVeicolo", "txtMarca", "txtModello", "txtTarga", "txtManutenzione"})
            field(card, filled)->setText(QStringLiteral("x"));
        // Going backwards, 31/02/2024 first gives the invalid-date message, then an empty date
        // gives the missing-date one. Next, an empty maintenance type must win over the
        // still-empty date, and so on up to the vehicle type, which proves each check runs before
        // every later one.
        for (auto it = std::rbegin(required); it != std::rend(required); ++it) {
            // Each case empties one more field, from the last check back to the first.
            field(card, it->control)->setText(QString::fromUtf8(it->value));
            click(child(card, "cmdSalva"));
            QCOMPARE(h.script.lastText(), QString::fromUtf8(it->message));
            // The focus goes to the field whose check failed.
            QCOMPARE(QApplication::focusWidget(), field(card, it->control));
        }
        // None of the refused saves wrote anything.
        QCOMPARE(h.readFile(QStringLiteral("Scadenzario_Chilometrico.pro")), before);
    }

    void printsOneJobPerCopyAndExports()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 5, 3), QTime(9, 15)));
        // The notes hold an ampersand, which must come through the printout, the export and the
        // search unchanged.
        appendRecords(h.file(QStringLiteral("Scadenzario_Chilometrico.pro")), KmRecord::layout(), {
               {{"txtVeicolo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"}, {"txtManutenzione", "Gomme"},
                {"txtCosto", "80,00"}, {"txtKmRil", "1000"}, {"txtDataRil", "01/01/2024"}, {"txtOgni", "500"}, {"txtProssima", "1500"},
                {"txtKmAttuali", "1400"}, {"txtDataAtt", "02/05/2024"}, {"txtStato", "VALIDA"}, {"chkEffettuata", "No"},
                {"txtNote", "Note & altro"}}});
        QWidget *hub = h.login();
        click(child(hub, "imgChilometrico"));
        auto *card = h.form<TfrmChilometrico>("TfrmChilometrico");
        GuiHarness::activate(card);
        // The last record, which is also the only one.
        click(child(card, "cmdUltimo"));

        // No, then Cancel on the copies: nothing printed.
        h.script.answers = {false};
        click(child(card, "cmdStampa"));
        h.script.inputAnswers = {std::nullopt};
        click(child(card, "cmdStampa"));
        // Neither attempt reached the print dialog.
        QCOMPARE(h.script.print.dialogs, 0);

        // With a file set, the jobs are written there, and later jobs get -2 and -3 added to the
        // name.
        h.script.print.file = h.file(QStringLiteral("scheda.pdf"));
        h.script.inputAnswers = {QStringLiteral("3")};
        click(child(card, "cmdStampa"));
        QCOMPARE(h.script.inputBoxes.last().caption, QStringLiteral("Numero copie da stampare"));
        QCOMPARE(h.script.inputBoxes.last().prompt, QStringLiteral("Copie:"));
        QCOMPARE(h.script.inputBoxes.last().preset, QStringLiteral("1"));
        // Three copies come out as three separate jobs, each checked for one page and the same
        // content, with no fourth file.
        QCOMPARE(h.script.print.copiesAsked.last(), 3);
        QCOMPARE(h.script.print.jobs, 3);
        for (const char *job : {"scheda.pdf", "scheda-2.pdf", "scheda-3.pdf"}) {
            const QString pdf = pdfText(h.file(QLatin1String(job)));
            QCOMPARE(pdf.count(QLatin1Char('\f')), 1);   // one page
            for (const char *text : {"SCHEDA SCADENZA CHILOMETRICA", "Marca e modello:", "Iveco Daily", "Costo intervento:", "\u20ac 80,00",
                                     "Km e data iniziali:", "Ogni 500 km", "A km 1500", "Manutenzione effettuata:",
                                     "Stampa eseguita in data 03/05/2024 alle ore 09:15"})
                QVERIFY2(pdf.contains(QString::fromUtf8(text)), qPrintable(job + QStringLiteral(": ") + pdf));
            // Initial km and date on one line, separated by two or more spaces.
            QVERIFY(pdf.contains(QRegularExpression(QStringLiteral("1000 {2,}01/01/2024"))));
        }
        QVERIFY(!QFile::exists(h.file(QStringLiteral("scheda-4.pdf"))));

        // Export: 23 columns, the notes before the flag.
        h.script.answers = {true, false};
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral(" Esporta scadenzario chilometrico in Excel"));
            click(child(d, "cmdEsporta"));
        };
        click(child(card, "cmdEsporta"));
        // The exported .xls is read back after conversion by a spreadsheet program: a header row
        // and one data row.
        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, h.file(QStringLiteral("Scadenzario_Chilometrico.xls")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).size(), 23);
        // Column 16 carries the interval, and the last two columns put the notes before the done
        // flag.
        QCOMPARE(rows.at(0).at(16), QStringLiteral("Manutenzione ogni km"));
        QCOMPARE(rows.at(0).mid(21), (QStringList{QStringLiteral("Note"), QStringLiteral("Manutenzione effettuata")}));
        // The data row ends with the state, the notes with the ampersand intact, and the flag.
        QCOMPARE(rows.at(1).mid(20), (QStringList{QStringLiteral("VALIDA"), QStringLiteral("Note & altro"), QStringLiteral("No")}));

        // Search: any state, and the hand-off only with its token.
        QString counted;
        // A lowercase fragment of the plate must still find AB123CD, and the dialog's token must
        // be the card's own.
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<SearchDialog *>(d);
            QCOMPARE(s->lblMemory->text(), QStringLiteral("chilometrico"));
            type(s, "txtTarga", QStringLiteral("ab1"));
            click(child(s, "btnCerca"));
            counted = s->lblTrovate->text();
            doubleClickRow(s->lstRecords, 0);
        };
        // A blank card first, so the search's double-click must load record 1 back onto it.
        click(child(card, "cmdNuovo"));
        click(child(card, "cmdTrova"));
        // The dialog's count line reports the single match.
        QCOMPARE(counted, QStringLiteral("Il presente elenco contiene 1 schede"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(field(card, "txtNote")->text(), QStringLiteral("Note & altro"));
    }
};

QTEST_MAIN(ChilometricoTest)
#include "ChilometricoTest.moc"
