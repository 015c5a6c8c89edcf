/*
 * Drives the fuel and kilometre summary through its windows: the criteria form TfrmMenuRiepCosti,
 * opened from the hub's btnConsumi tile, and the modal list TfrmRiepCosti that btnVisualizza
 * opens. Trips are written straight into the register file in the harness folder, and the form is
 * filled by real key presses and mouse picks. Each modal list is inspected in h.script.onModal,
 * which runs while the dialog is open and copies its labels into a Shown snapshot. Messages and
 * print requests are caught by h.script, so tests check each message's text and kind, the print
 * dialogs opened and the printed file. Clock::setFixed pins the default year and the print time.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/TripRecord.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "kit/SmallWindow.h"
#include "summaries/MenuRiepCosti.h"
#include "summaries/RiepCosti.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using Kind = Platform::MessageKind;

namespace {

using Fields = std::initializer_list<std::pair<const char *, const char *>>;

void addTrips(const QString &path, std::initializer_list<Fields> trips)
{
    ArchiveFile f;
    f.openOrCreate(path, TripRecord::layout().size());
    for (const Fields &fields : trips) {
        Record r(TripRecord::layout());
        for (const auto &[name, value] : fields)
            r.setText(name, QString::fromUtf8(value));
        f.append(r.bytes());
    }
    f.close();
}

// Three trips of AB123CD in March 2024 and one of another vehicle; one more
// of AB123CD departs on 1 April.
void addMarchTrips(const GuiHarness &h)
{
    // Totals used below: AB123CD in March has 10 + 20 litres, 100 + 200 km and 10,5 + 20,25 cost.
    // ZZ999ZZ adds 0,1, 5 and 0,2, and the 1 April trip adds 99, 999 and 99,99.
    addTrips(h.file(TripRecord::fileName()),
             {{{"txtDataPartenza", "01/03/2024"}, {"txtDataRientro", "02/03/2024"}, {"txtLuogo", "Milano"}, {"txtVeicolo", "Fiat Ducato"},
               {"txtTarga", "AB123CD"}, {"txtLitriTot", "10"}, {"txtKmPercorsi", "100"}, {"txtImportoTot", "10,5"}},
              {{"txtDataPartenza", "31/03/2024"}, {"txtDataRientro", "03/04/2024"}, {"txtLuogo", "Roma Termini"},
               {"txtVeicolo", "Fiat Ducato"}, {"txtTarga", "AB123CD"}, {"txtLitriTot", "20"}, {"txtKmPercorsi", "200"},
               {"txtImportoTot", "20,25"}},
              {{"txtDataPartenza", "15/03/2024"}, {"txtDataRientro", "15/03/2024"}, {"txtLuogo", "Milano"}, {"txtVeicolo", "Iveco Daily"},
               {"txtTarga", "ZZ999ZZ"}, {"txtLitriTot", "0,1"}, {"txtKmPercorsi", "5"}, {"txtImportoTot", "0,2"}},
              {{"txtDataPartenza", "01/04/2024"}, {"txtDataRientro", "01/04/2024"}, {"txtLuogo", "Milano"}, {"txtVeicolo", "Fiat Ducato"},
               {"txtTarga", "AB123CD"}, {"txtLitriTot", "99"}, {"txtKmPercorsi", "999"}, {"txtImportoTot", "99,99"}}});
}

QLabel *label(QObject *w, const char *name)
{
    // Finds a label under w by object name; null when none has that name.
    return w->findChild<QLabel *>(QLatin1String(name));
}

// The criteria form, opened from its hub tile.
TfrmMenuRiepCosti *openFromHub(GuiHarness &h)
{
    QWidget *hub = h.login();
    // login can give null, and callers then QVERIFY the null form that comes back.
    if (!hub)
        return nullptr;
    click(child(hub, "btnConsumi"));
    auto *form = h.form<TfrmMenuRiepCosti>("TfrmMenuRiepCosti");
    if (form)
        GuiHarness::activate(form);
    return form;
}

void retype(QLineEdit *field, const QString &text)
{
    // Clears with Backspace presses rather than setText, so the field's own key handling runs as
    // it would for a user. The loop stops once the text is empty, whatever its length.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    while (!field->text().isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Picks an item with the mouse from the drop-down's open list.
void pick(QComboBox *combo, const QString &item)
{
    // Activation events still on their way would close the list at once.
    QVERIFY(QTest::qWaitForWindowActive(combo->window()));
    QCoreApplication::processEvents();
    combo->setFocus();
    // The list is opened and clicked as a user would do it, so only an item present in the popup
    // can be chosen; a missing item stops the test with its name.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const int row = combo->findText(item);
    QVERIFY2(row >= 0, qPrintable(item));
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    // Waiting for the popup to hide makes sure the click was taken before the next step.
    QTRY_VERIFY(!view->window()->isVisible());
}

void pickInterval(TfrmMenuRiepCosti *f, const char *startDay, const char *startMonth, const char *endDay, const char *endMonth)
{
    // Start day, start month, end day and end month are picked in that order; the year stays as
    // the form shows it.
    pick(f->txtGiornoInizio, QString::fromLatin1(startDay));
    pick(f->txtMeseInizio, QString::fromLatin1(startMonth));
    pick(f->txtGiornoFine, QString::fromLatin1(endDay));
    pick(f->txtMeseFine, QString::fromLatin1(endMonth));
}

// What the summary list showed while it was open.
struct Shown {
    // Plain copies of the list's texts, taken inside onModal, so they can still be read after the
    // dialog is gone.
    QStringList lines;
    QString plate, interval, litres, km, cost, count, notice;
    bool noticeShown = false;
    bool searchFocused = false;
};

Shown read(TfrmRiepCosti *list)
{
    Shown s;
    s.lines = list->lstRecords->lines();
    s.plate = list->titTipologia->text();
    s.interval = list->lblIntervallo->text();
    s.litres = list->lblLitriTot->text();
    s.km = list->lblKmPercorsi->text();
    s.cost = list->lblTotCosti->text();
    s.count = list->lblConta->text();
    s.notice = list->lblEsclusi->text();
    // Visibility relative to the list itself, so the answer does not depend on whether the dialog
    // is on screen at that moment.
    s.noticeShown = list->lblEsclusi->isVisibleTo(list);
    s.searchFocused = list->focusWidget() == list->txtTrova;
    return s;
}

} // namespace

class RiepCostiTest : public QObject
{
    Q_OBJECT

private slots:
    // Formats are applied once for the whole run, before any form is created.
    void initTestCase() { FormKit::applyFormats(); }

    void criteriaFormFromTheHub()
    {
        GuiHarness h;
        // With the clock fixed on 15/06/2024, the year field and both year labels start at 2024.
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
        QWidget *hub = h.login();
        QVERIFY(child(hub, "btnConsumi")->isEnabled());
        click(child(hub, "btnConsumi"));
        auto *f = h.form<TfrmMenuRiepCosti>("TfrmMenuRiepCosti");
        QVERIFY(f->isVisible() && !hub->isVisible());
        QCOMPARE(f->windowTitle(), QStringLiteral(" Quindora 5.0 - Riepilogo consumi carburante e chilometri percorsi"));
        GuiHarness::activate(f);
        QCOMPARE(QApplication::focusWidget(), f->txtCliente);
        QCOMPARE(f->txtAnno->text(), QStringLiteral("2024"));
        QCOMPARE(f->lblAnnoInizio->text(), QStringLiteral("2024"));
        QCOMPARE(f->lblAnnoFine->text(), QStringLiteral("2024"));
        QVERIFY(!f->lblAttendere->isVisible());

        // Plate upper-cased and trimmed as typed; the destination as typed.
        QTest::keyClicks(f->txtCliente, QStringLiteral(" ab12 "));
        QCOMPARE(f->txtCliente->text(), QStringLiteral("AB12"));
        f->txtTarga->setFocus();
        QTest::keyClicks(f->txtTarga, QStringLiteral(" via Roma "));
        QCOMPARE(f->txtTarga->text(), QStringLiteral(" via Roma "));

        // The year: digits only, Left and Right move, other keys do nothing;
        // the labels follow every key.
        retype(f->txtAnno, QStringLiteral("2a0.2 3"));
        // From "2a0.2 3" only the digits 2, 0, 2 and 3 are kept.
        QCOMPARE(f->txtAnno->text(), QStringLiteral("2023"));
        QCOMPARE(f->lblAnnoInizio->text(), QStringLiteral("2023"));
        QCOMPARE(f->lblAnnoFine->text(), QStringLiteral("2023"));
        // Home is one of the ignored keys, so the cursor stays at the end, position 4. Two Left
        // presses bring it to 2, and Delete then removes the "2" after it, leaving "203".
        QTest::keyClick(f->txtAnno, Qt::Key_Home);
        QCOMPARE(f->txtAnno->cursorPosition(), 4);
        QTest::keyClick(f->txtAnno, Qt::Key_Left);
        QTest::keyClick(f->txtAnno, Qt::Key_Left);
        QCOMPARE(f->txtAnno->cursorPosition(), 2);
        QTest::keyClick(f->txtAnno, Qt::Key_Delete);
        QCOMPARE(f->txtAnno->text(), QStringLiteral("203"));
        QCOMPARE(f->lblAnnoFine->text(), QStringLiteral("203"));
        // Right moves past the "3", so the typed 9 lands at the end: "2039". The length limit of 4
        // then turns the "1" away.
        QTest::keyClick(f->txtAnno, Qt::Key_Right);
        QTest::keyClicks(f->txtAnno, QStringLiteral("9"));
        QCOMPARE(f->txtAnno->text(), QStringLiteral("2039"));
        QCOMPARE(f->txtAnno->maxLength(), 4);
        QTest::keyClicks(f->txtAnno, QStringLiteral("1"));
        QCOMPARE(f->txtAnno->text(), QStringLiteral("2039"));

        // Enter walks the fields in their order, ending on the button.
        f->txtAnno->setFocus();
        const QList<QWidget *> order = {f->txtCliente, f->txtTarga, f->txtGiornoInizio, f->txtMeseInizio,
                                        f->txtGiornoFine, f->txtMeseFine, f->btnVisualizza};
        // Each Return moves the focus to the next widget, from the year to btnVisualizza. No
        // message is raised on the way, though the drop-downs are still empty.
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(h.script.messages.isEmpty());

        // Showing the form again starts afresh.
        pick(f->txtMeseInizio, QStringLiteral("Marzo"));
        click(f->btnEsci);
        QVERIFY(hub->isVisible() && !f->isVisible());
        click(child(hub, "btnConsumi"));
        QVERIFY(f->isVisible());
        QVERIFY(f->txtCliente->text().isEmpty() && f->txtTarga->text().isEmpty());
        QVERIFY(f->txtMeseInizio->currentText().isEmpty());
        QCOMPARE(f->txtMeseInizio->currentIndex(), -1);
        QCOMPARE(f->txtAnno->text(), QStringLiteral("2024"));
        QCOMPARE(f->lblAnnoInizio->text(), QStringLiteral("2024"));
    }

    void dropDownsTakeOnlyTheirItems()
    {
        GuiHarness h;
        TfrmMenuRiepCosti *f = openFromHub(h);
        QVERIFY(f);
        QComboBox *day = f->txtGiornoInizio;
        QComboBox *month = f->txtMeseFine;
        // Days are listed as two digits from 01 and months by Italian name, with "Settembre" at
        // index 8.
        QCOMPARE(day->count(), 31);
        QCOMPARE(day->itemText(0), QStringLiteral("01"));
        QCOMPARE(month->count(), 12);
        QCOMPARE(month->itemText(8), QStringLiteral("Settembre"));

        // Typed keys, Up and Down change nothing.
        day->setFocus();
        QTest::keyClicks(day, QStringLiteral("12"));
        QVERIFY(day->currentText().isEmpty());
        QTest::keyClick(day, Qt::Key_Down);
        QTest::keyClick(day, Qt::Key_PageDown);
        QVERIFY(day->currentText().isEmpty());
        // Only a mouse pick sets a value; the typing, Up and Ctrl+V that follow leave "12" in
        // place.
        pick(day, QStringLiteral("12"));
        QCOMPARE(day->currentText(), QStringLiteral("12"));
        QTest::keyClicks(day, QStringLiteral("3a"));
        QTest::keyClick(day, Qt::Key_Up);
        QCOMPARE(day->currentText(), QStringLiteral("12"));
        QTest::keyClick(day, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(day->currentText(), QStringLiteral("12"));
        // Left and Right act.
        QCOMPARE(day->lineEdit()->cursorPosition(), 2);
        QTest::keyClick(day, Qt::Key_Left);
        QCOMPARE(day->lineEdit()->cursorPosition(), 1);
        QTest::keyClick(day, Qt::Key_Right);
        QCOMPARE(day->lineEdit()->cursorPosition(), 2);

        // Taking the focus resets the picked item, not the text.
        QCOMPARE(day->currentIndex(), 11);
        f->txtTarga->setFocus();
        day->setFocus();
        QCOMPARE(day->currentIndex(), -1);
        QCOMPARE(day->currentText(), QStringLiteral("12"));

        // Backspace or Delete empties the value, and the list asks for one.
        QTest::keyClick(day, Qt::Key_Backspace);
        QVERIFY(day->currentText().isEmpty());
        // The check finds the start day empty and sends the focus back to it.
        click(f->btnVisualizza);
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: indicare il giorno di inizio intervallo selezionandolo dall'elenco a cascata."));
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        QCOMPARE(QApplication::focusWidget(), day);
        pick(month, QStringLiteral("Aprile"));
        // Delete empties the month as Backspace emptied the day.
        QTest::keyClick(month, Qt::Key_Delete);
        QVERIFY(month->currentText().isEmpty());

        // Leaving with a text that is not an item empties it; a listed one stays.
        const struct {
            QComboBox *list;
            const char *text;
            const char *kept;
        } leaving[] = {
            {day, "32", ""},      {day, "1", ""},          {day, "07", "07"},
            {month, "Marzio", ""}, {month, " marzo ", " marzo "}, {month, "DICEMBRE", "DICEMBRE"},
        };
        // Setting the text and then moving the focus away runs the check on leaving. "32", "1" and
        // "Marzio" are not items and are emptied. " marzo " and "DICEMBRE" stay unchanged,
        // although they differ from the item in case or spaces.
        for (const auto &c : leaving) {
            c.list->setFocus();
            c.list->setEditText(QString::fromLatin1(c.text));
            f->txtTarga->setFocus();
            QCOMPARE(c.list->currentText(), QString::fromLatin1(c.kept));
        }
    }

    void criteriaAreCheckedInOrder()
    {
        GuiHarness h;
        TfrmMenuRiepCosti *f = openFromHub(h);
        QVERIFY(f);
        int modals = 0;
        // Counts the list dialogs opened; each failing check must open none.
        h.script.onModal = [&](QDialog *) { ++modals; };
        // Press and release are separate so the wait notice can be read between them; the click
        // happens on release.
        const auto press = [&] {
            // The notice shows from the moment the button is pressed.
            QTest::mousePress(f->btnVisualizza, Qt::LeftButton);
            const bool shownWhilePressed = f->lblAttendere->isVisible();
            QTest::mouseRelease(f->btnVisualizza, Qt::LeftButton);
            return shownWhilePressed;
        };

        // Two digits fail the first check, before any drop-down is looked at. Focus goes back to
        // the year and the notice is hidden again.
        retype(f->txtAnno, QStringLiteral("24"));
        QVERIFY(press());
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: indicare l'anno solare utilizzando quattro cifre."));
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        QCOMPARE(QApplication::focusWidget(), f->txtAnno);
        QVERIFY(!f->lblAttendere->isVisible());
        retype(f->txtAnno, QStringLiteral("2024"));

        // The drop-downs are checked in form order. Each round fills the one just reported, so the
        // next press reports the next one.
        const std::pair<QComboBox *, const char *> missing[] = {
            {f->txtGiornoInizio, "Attenzione: indicare il giorno di inizio intervallo selezionandolo dall'elenco a cascata."},
            {f->txtMeseInizio, "Attenzione: indicare il mese di inizio intervallo selezionandolo dall'elenco a cascata."},
            {f->txtGiornoFine, "Attenzione: indicare il giorno di fine intervallo selezionandolo dall'elenco a cascata."},
            {f->txtMeseFine, "Attenzione: indicare il mese di fine intervallo selezionandolo dall'elenco a cascata."},
        };
        // Values chosen so that both ends are impossible dates, 31/02/2024 and 31/04/2024, for the
        // checks that follow.
        const char *values[] = {"31", "Febbraio", "31", "Aprile"};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(press());
            QCOMPARE(h.script.lastText(), QString::fromUtf8(missing[i].second));
            QCOMPARE(h.script.messages.last().kind, Kind::Warning);
            QCOMPARE(QApplication::focusWidget(), missing[i].first);
            QVERIFY(!f->lblAttendere->isVisible());
            pick(missing[i].first, QString::fromLatin1(values[i]));
        }

        // Date messages are of the plain kind and end with this blank-line tail, while the
        // drop-down messages are warnings.
        const QString valid = QStringLiteral("\n\r\n\rPer poter visualizzare il riepilogo \u00e8 necessario indicare una data valida.");
        QVERIFY(press());
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: la data 31/02/2024 di inizio intervallo non esiste.") + valid);
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QCOMPARE(QApplication::focusWidget(), f->txtGiornoInizio);
        // lblDataInizio shows the composed date even when that date does not exist.
        QCOMPARE(f->lblDataInizio->text(), QStringLiteral("31/02/2024"));
        QVERIFY(!f->lblAttendere->isVisible());

        // With the valid start 29/02/2024 the end date is checked next.
        pick(f->txtGiornoInizio, QStringLiteral("29"));
        QVERIFY(press());
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: la data 31/04/2024 di fine intervallo non esiste.") + valid);
        QCOMPARE(QApplication::focusWidget(), f->txtGiornoFine);
        QCOMPARE(f->lblDataInizio->text(), QStringLiteral("29/02/2024"));

        // The year of the labels: 2023 has no 29 February.
        retype(f->txtAnno, QStringLiteral("2023"));
        QVERIFY(press());
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: la data 29/02/2023 di inizio intervallo non esiste.") + valid);
        retype(f->txtAnno, QStringLiteral("2024"));

        pick(f->txtGiornoInizio, QStringLiteral("10"));
        pick(f->txtMeseInizio, QStringLiteral("Marzo"));
        pick(f->txtGiornoFine, QStringLiteral("01"));
        pick(f->txtMeseFine, QStringLiteral("Marzo"));
        // A start of 10/03 after an end of 01/03 fails the order check, and still no list has
        // opened.
        QVERIFY(press());
        QCOMPARE(h.script.lastText(),
                 QStringLiteral("Attenzione: la data di fine intervallo (01/03/2024) non pu\u00f2 essere anteriore a quella di inizio "
                                "intervallo (10/03/2024).\n\r\n\rPer poter visualizzare il riepilogo \u00e8 necessario indicare un "
                                "intervallo di tempo valido."));
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QVERIFY(!f->lblAttendere->isVisible());
        QCOMPARE(modals, 0);

        // Equal ends are an interval of one day.
        pick(f->txtGiornoInizio, QStringLiteral("01"));
        const qsizetype before = h.script.messages.size();
        // The first accepted press opens the list once and adds no message; the notice is hidden
        // again once the press is handled.
        QVERIFY(press());
        QCOMPARE(modals, 1);
        QCOMPARE(h.script.messages.size(), before);
        QVERIFY(!f->lblAttendere->isVisible());
    }

    void summaryForOnePlateAndForAll()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
        addMarchTrips(h);
        ArchiveFile vehicles;
        // A vehicle record so that the vehicle search can offer AB123CD.
        vehicles.openOrCreate(h.file(VehicleRecord::fileName()), VehicleRecord::layout().size());
        Record v(VehicleRecord::layout());
        v.setText("txtMarca", u"Fiat");
        v.setText("txtModello", u"Ducato");
        v.setText("txtTarga", u"AB123CD");
        vehicles.append(v.bytes());
        vehicles.close();
        TfrmMenuRiepCosti *f = openFromHub(h);
        QVERIFY(f);

        // The plate comes from the vehicle search.
        QCOMPARE(pickFirstVehicle(h, child(f, "impCliente")), QStringLiteral("riepcosti"));
        QCOMPARE(f->txtCliente->text(), QStringLiteral("AB123CD"));
        GuiHarness::activate(f);

        // March 2024 for AB123CD leaves out the 15/03 trip of ZZ999ZZ and the 1 April trip, so two
        // lines remain.
        pickInterval(f, "01", "Marzo", "31", "Marzo");
        Shown one;
        // The wait notice is still shown while the list is open; the list is read and then closed
        // from inside the handler.
        h.script.onModal = [&](QDialog *d) {
            auto *list = qobject_cast<TfrmRiepCosti *>(d);
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), QStringLiteral(" Quindora 5.0 - Riepilogo consumi carburante e chilometri percorsi"));
            QVERIFY(f->lblAttendere->isVisible());
            one = read(list);
            click(child(list, "btnEsci"));
        };
        click(f->btnVisualizza);
        // Columns are padded to their widths and the cost is shown as stored ("10,5"), unlike the
        // totals.
        QCOMPARE(one.lines,
                 (QStringList{QStringLiteral("Dal: 01/03/2024  Al: 02/03/2024  Milano                     Fiat Ducato                "
                                             "Targa: AB123CD     Litri: 10     Km: 100         Costo: \u20ac 10,5"),
                              QStringLiteral("Dal: 31/03/2024  Al: 03/04/2024  Roma Termini               Fiat Ducato                "
                                             "Targa: AB123CD     Litri: 20     Km: 200         Costo: \u20ac 20,25")}));
        QCOMPARE(one.plate, QStringLiteral("AB123CD"));
        QCOMPARE(one.interval, QStringLiteral("Dal   01/03/2024   al   31/03/2024"));
        QCOMPARE(one.litres, QStringLiteral("30"));
        QCOMPARE(one.km, QStringLiteral("300"));
        QCOMPARE(one.cost, QStringLiteral("30,75"));
        // lblConta shows how many text criteria are in use, here the plate alone.
        QCOMPARE(one.count, QStringLiteral("1"));
        QVERIFY(!one.noticeShown);
        // The search field has the focus when the list opens.
        QVERIFY(one.searchFocused);
        QVERIFY(!f->lblAttendere->isVisible());

        // All trips: no text criteria; the destination criterion alone.
        retype(f->txtCliente, QString());
        Shown all;
        h.script.onModal = [&](QDialog *d) { all = read(qobject_cast<TfrmRiepCosti *>(d)); };
        click(f->btnVisualizza);
        // With both texts empty, all three March trips come in: 10 + 20 + 0,1 = 30,1 litres, 100 +
        // 200 + 5 = 305 km and 10,5 + 20,25 + 0,2 = 30,95 cost. The plate title shows "- - -".
        QCOMPARE(all.lines.size(), 3);
        QCOMPARE(all.plate, QStringLiteral("- - -"));
        QCOMPARE(all.count, QStringLiteral("0"));
        QCOMPARE(all.litres, QStringLiteral("30,1"));
        QCOMPARE(all.km, QStringLiteral("305"));
        QCOMPARE(all.cost, QStringLiteral("30,95"));

        f->txtTarga->setFocus();
        QTest::keyClicks(f->txtTarga, QStringLiteral("milano"));
        Shown milano;
        h.script.onModal = [&](QDialog *d) { milano = read(qobject_cast<TfrmRiepCosti *>(d)); };
        click(f->btnVisualizza);
        // Destination "milano" alone matches 01/03 and 15/03: the cost is 10,5 + 0,2 = 10,70, the
        // count is 1, and still no plate is shown.
        QCOMPARE(milano.lines.size(), 2);
        QCOMPARE(milano.plate, QStringLiteral("- - -"));
        QCOMPARE(milano.count, QStringLiteral("1"));
        QCOMPARE(milano.cost, QStringLiteral("10,70"));

        // Nothing in the interval: the totals at zero.
        retype(f->txtTarga, QString());
        // 2 to 30 April misses the 1 April trip, so the list is empty and the totals are zeros,
        // the cost with its two decimals.
        pickInterval(f, "02", "Aprile", "30", "Aprile");
        Shown none;
        h.script.onModal = [&](QDialog *d) { none = read(qobject_cast<TfrmRiepCosti *>(d)); };
        click(f->btnVisualizza);
        QVERIFY(none.lines.isEmpty());
        QCOMPARE(none.litres, QStringLiteral("0"));
        QCOMPARE(none.km, QStringLiteral("0"));
        QCOMPARE(none.cost, QStringLiteral("0,00"));
    }

    void searchPrintAndHelpOfTheList()
    {
        GuiHarness h;
        addMarchTrips(h);
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 30, 5)));
        TfrmMenuRiepCosti *f = openFromHub(h);
        QVERIFY(f);
        pickInterval(f, "01", "Gennaio", "31", "Dicembre");
        // The print goes to this file, whose text is read back below.
        h.script.print.file = h.file(QStringLiteral("riepilogo.pdf"));

        int selected[3] = {-1, -1, -1};
        QString helpTitle, helpText;
        int opening = 0;
        // Runs for every modal. The help window is recognised first and returns at once, so only
        // list openings advance opening. The first opening searches twice, prints and asks for
        // help; later openings record one search only.
        h.script.onModal = [&](QDialog *d) {
            if (auto *guida = qobject_cast<TfrmGuida *>(d)) {
                helpTitle = guida->lblTitolo->text();
                helpText = guida->txtGuida->toPlainText();
                return;
            }
            auto *list = qobject_cast<TfrmRiepCosti *>(d);
            QVERIFY(list);
            QTest::keyClicks(list->txtTrova, QStringLiteral("milano"));
            click(child(list, "btnTrova"));
            selected[opening] = list->lstRecords->selectedRow();
            // opening goes 0, 1, 2 during the first list and 2 to 3 during the second, so
            // selected[2] belongs to the second list.
            if (opening++ > 0)
                return;
            click(child(list, "btnTrova"));
            selected[1] = list->lstRecords->selectedRow();
            ++opening;

            // Print: No stops, Yes prints the lines and the totals.
            h.script.answers = {false};
            click(child(list, "btnStampa"));
            QCOMPARE(h.script.lastText(), QStringLiteral("Si vuole stampare il presente riepilogo?"));
            QCOMPARE(h.script.messages.last().kind, Kind::Confirmation);
            QCOMPARE(h.script.print.dialogs, 0);
            click(child(list, "btnStampa"));
            QCOMPARE(h.script.print.dialogs, 1);

            // Help opens one more modal, caught at the top of this handler.
            click(child(list, "imgGuida"));
        };
        click(f->btnVisualizza);
        // Lines sorted: "Dal: 01/03", "Dal: 01/04", "Dal: 15/03", "Dal: 31/03".
        QCOMPARE(selected[0], 0);
        QCOMPARE(selected[1], 1);

        // The PDF's text keeps the words, not the runs of spaces between them.
        const QString pdf = pdfText(h.script.print.file).simplified();
        // The totals cover all four trips of 2024: 10 + 20 + 0,1 + 99 = 129,1 litres, 100 + 200 +
        // 5 + 999 = 1304 km and 10,5 + 20,25 + 0,2 + 99,99 = 130,94. The print time carries the
        // seconds of the fixed clock.
        for (const char *text : {"Riepilogo consumi carburante e km percorsi", "Targa veicolo:  - - -", "Roma Termini", "ZZ999ZZ",
                                 "- - - - - - - - - - - - - - - -", "INTERVALLO SELEZIONATO:            Dal   01/01/2024   al   31/12/2024",
                                 "TOTALE LITRI CARBURANTE:           129,1", "KM PERCORSI:                       1304",
                                 "TOTALE COSTI CARBURANTE:           \u20ac 130,94", "Stampa eseguita in data 15/06/2024 alle ore 10:30:05"})
            QVERIFY2(pdf.contains(QString::fromUtf8(text).simplified()), text);

        QCOMPARE(helpTitle, QStringLiteral("App Riepilogo consumi carburante e chilometri percorsi"));
        // Seven paragraphs, separated by blank lines.
        QCOMPARE(helpText.split(QStringLiteral("\n\n")).size(), 7);
        QVERIFY(helpText.contains(QStringLiteral("Visualizza riepilogo")));

        // The searched text is remembered after the list closes: the same
        // text searched again goes on from the first line to the next match.
        click(f->btnVisualizza);
        QCOMPARE(opening, 3);
        QCOMPARE(selected[2], 1);

        // An empty list is not printed.
        pickInterval(f, "01", "Gennaio", "31", "Gennaio");
        h.script.onModal = [&](QDialog *d) { click(child(d, "btnStampa")); };
        click(f->btnVisualizza);
        QCOMPARE(h.script.lastText(), QStringLiteral("Operazione di stampa non applicabile: il riepilogo non contiene nessuna voce."));
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        // The earlier print is still the only dialog; the refused print adds none.
        QCOMPARE(h.script.print.dialogs, 1);
    }

    void unreadableTripsAndArchive()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
        addMarchTrips(h);
        // An extra March trip of AB123CD whose cost "5,5,5" cannot be read; its other fields stay
        // as the layout leaves them.
        addTrips(h.file(TripRecord::fileName()),
                 {{{"txtDataPartenza", "20/03/2024"}, {"txtTarga", "AB123CD"}, {"txtLitriTot", "5"}, {"txtKmPercorsi", "50"},
                   {"txtImportoTot", "5,5,5"}}});
        TfrmMenuRiepCosti *f = openFromHub(h);
        QVERIFY(f);
        pickInterval(f, "01", "Marzo", "31", "Marzo");
        Shown s;
        h.script.onModal = [&](QDialog *d) { s = read(qobject_cast<TfrmRiepCosti *>(d)); };
        click(f->btnVisualizza);
        // With no criteria, all three readable March trips are listed; the unreadable one is left
        // out and counted.
        QCOMPARE(s.lines.size(), 3);
        QVERIFY(s.noticeShown);
        QCOMPARE(s.notice, QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."));
        // Each total carries the count of excluded trips in parentheses.
        QCOMPARE(s.litres, QStringLiteral("30,1 (esclusa 1 scheda non leggibile)"));
        QCOMPARE(s.km, QStringLiteral("305 (esclusa 1 scheda non leggibile)"));
        QCOMPARE(s.cost, QStringLiteral("30,95 (esclusa 1 scheda non leggibile)"));

        // A register that cannot be opened: the message, and no list.
        QVERIFY(QFile::remove(h.file(TripRecord::fileName())));
        QVERIFY(QDir().mkdir(h.file(TripRecord::fileName())));
        int modals = 0;
        h.script.onModal = [&](QDialog *) { ++modals; };
        click(f->btnVisualizza);
        // No list opens, the message is of the plain kind, and the wait notice is hidden again.
        QCOMPARE(modals, 0);
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: il file di archivio non risulta accessibile."));
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QVERIFY(!f->lblAttendere->isVisible());
    }
};

// Provides main, which creates the application object that the widgets need and runs every slot.
QTEST_MAIN(RiepCostiTest)
#include "RiepCostiTest.moc"
