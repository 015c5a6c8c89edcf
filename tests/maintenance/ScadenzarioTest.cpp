/*
 * Drives the deadline module TfrmScadenzario through its widgets as a user would, inside a
 * GuiHarness that supplies a temporary archive folder and a script. The script records messages,
 * played sounds and prints, and receives each modal dialog as it opens. Each test fixes the time
 * with Clock::setFixed, seeds year files such as 2025.sca with raw AppointmentRecord bytes, and
 * opens the module from the hub onto its start face or a year's card. It then checks what the
 * widgets show and the bytes written back. The start face flags imminent deadlines from this
 * year's and next year's files. The card edits, duplicates, saves and lists appointments, and
 * dialogs show grids that are exported to .xls files and read back.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "drivers/DriverRecord.h"
#include "fleet/VehicleRecord.h"
#include "kit/ExportWindow.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "kit/SearchDialog.h"
#include "kit/SmallWindow.h"
#include "maintenance/AppointmentRecord.h"
#include "maintenance/Scadenzario.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "MakeRecord.h"

using Kind = Platform::MessageKind;

namespace {

// "Sì" as a QString, the text a ticked state shows in grid cells and export rows. The byte tables
// below hold it in Latin-1 as "S\xec".
const QString kYes = QStringLiteral("S\u00ec");

// An appointment as the card writes it: the parts of the date and time and
// their composed texts, both states "No"; `more` sets or overrides fields.
QByteArray appointment(const char *date, const char *time, const char *notice, Fields more = {})
{
    // A bare Record is used rather than makeRecord, so every field the card writes is set here
    // from the two texts.
    Record r(AppointmentRecord::layout());
    const QString d = QString::fromLatin1(date), t = QString::fromLatin1(time);
    r.setText("txtGiorno", d.left(2));
    // The month name comes from characters 3 and 4 of "dd/mm/yyyy". "10/03/2025" gives 3, which is
    // index 2 of monthNames. value() yields an empty name for a number out of range.
    r.setText("txtMese", AppointmentRecord::monthNames().value(d.mid(3, 2).toInt() - 1));
    r.setText("lblAnno", d.right(4));
    r.setText("lblData", d);
    // "hh:mm" is split into its first and last two characters, and the whole text is also stored
    // in lblOra, as the card stores the composed time.
    r.setText("txtOreApp", t.left(2));
    r.setText("txtMinutiApp", t.right(2));
    r.setText("lblOra", t);
    r.setText("txtAvviso", QString::fromLatin1(notice));
    r.setText("chkDaConfermare", QStringLiteral("No"));
    r.setText("chkEffettuata", QStringLiteral("No"));
    // Fields in `more` are written last, so they can replace those above, for example with a
    // lower-case month or a damaged lblData.
    for (const auto &[name, value] : more)
        r.setText(name, QString::fromUtf8(value));
    return r.bytes();
}

// Six appointments of 2025 (the last one misfiled from 2024), in this file order.
void writeDeadlines(const GuiHarness &h)
{
    // Later tests rely on this content on 07/03/2025. The first record (10/03, 5 days' notice,
    // imminent from 05/03) and the third (07/03, 3 days, done) are imminent. The second (0 days)
    // is not yet. The fifth's notice "x1" cannot be read, and the sixth is dated 2024 though
    // stored in 2025.sca. The first, third and fourth share plate AB123CD.
    appendBytes(h.file(QStringLiteral("2025.sca")), AppointmentRecord::layout(),
                 {appointment("10/03/2025", "14:30", "5",
                              {{"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"}, {"txtManutenzione", "Tagliando"},
                               {"txtConducente", "Rossi Mario"}, {"txtCosto", "120,00"}}),
                  appointment("10/03/2025", "09:00", "0",
                              {{"txtMese", "marzo"}, {"txtMarca", "Fiat"}, {"txtModello", "Ducato"}, {"txtTarga", "XY777ZZ"},
                               {"txtManutenzione", "Gomme"}}),
                  appointment("07/03/2025", "08:15", "3",
                              {{"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"}, {"txtManutenzione", "Revisione"},
                               {"chkEffettuata", "S\u00ec"}}),
                  appointment("15/04/2025", "10:00", "30",
                              {{"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"}, {"txtManutenzione", "Freni"}}),
                  appointment("10/05/2025", "11:00", "x1", {{"txtMarca", "Opel"}, {"txtTarga", "QQ111QQ"}, {"txtManutenzione", "Olio"}}),
                  appointment("20/03/2024", "16:45", "2", {{"txtMarca", "Fiat"}, {"txtTarga", "ZZ000ZZ"}, {"txtManutenzione", "Vecchia"}})});
}

void copySound(const GuiHarness &h)
{
    // The copy goes into the harness folder as Avviso.mp3, the path the sound checks compare the
    // played file against.
    QVERIFY(QFile::copy(QStringLiteral(QUINDORA_SHIPPED_DIR "/Avviso.mp3"), h.file(QStringLiteral("Avviso.mp3"))));
}

// The calendar from the hub tile, on its start face.
TfrmScadenzario *openModule(GuiHarness &h)
{
    QWidget *hub = h.form("TfrmAvvio");
    // The hub is reached through login when it is not showing, so the helper works both on a fresh
    // harness and after a module was closed.
    if (!hub->isVisible())
        hub = h.login();
    click(child(hub, "imgScadenzario"));
    auto *f = h.form<TfrmScadenzario>("TfrmScadenzario");
    // Activation gives the module window focus, which the focus and keyboard checks rely on.
    GuiHarness::activate(f);
    return f;
}

TfrmScadenzario *openYear(GuiHarness &h, const QString &year)
{
    TfrmScadenzario *f = openModule(h);
    // The year is typed and opened with Apri, which leaves the card for that year's file.
    type(f, "txtAnno", year);
    click(child(f, "btnApri"));
    return f;
}

QComboBox *combo(QWidget *form, const char *name)
{
    return child<QComboBox>(form, name);
}

// Opens the drop-down's list with the mouse on its arrow, walks down the
// open list to the item with the arrow keys and takes it with Enter.
void pick(QComboBox *box, const QString &item)
{
    // The window must be active and pending events handled before the click, or the popup may not
    // open or take keys.
    QVERIFY(QTest::qWaitForWindowActive(box->window()));
    QCoreApplication::processEvents();
    const int row = box->findText(item);
    QVERIFY2(row >= 0, qPrintable(item));
    // The click lands 8 pixels inside the right edge, on the drop-down arrow rather than the
    // editable text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
    QAbstractItemView *view = box->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // Pressing Home first makes the number of Down presses equal the row, even when the list opens
    // on another item. The highlighted text is checked before Enter.
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().data().toString(), item);
    QTest::keyClick(view, Qt::Key_Return);
    // The popup closes asynchronously, so the check retries until it is hidden before the chosen
    // text is compared.
    QTRY_VERIFY(!view->window()->isVisible());
    QCOMPARE(box->currentText(), item);
}

// Clicks a check box on its box.
void tick(QCheckBox *box)
{
    QVERIFY(box);
    // The click goes 8 pixels from the left edge, on the indicator rather than the label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// What a dialog opened by `button` shows: its caption and the lines of its
// list, or the header and cells of its grid.
struct Shown {
    QString caption;
    QStringList lines;
    // The first entry is the header, followed by one entry per row.
    QList<QStringList> grid;
    QString excluded;   // the notice under the grid, when shown
    QList<int> editable;   // grid columns that can be typed over
};

Shown openDialog(GuiHarness &h, QWidget *button, const std::function<void(QDialog *)> &then = {})
{
    Shown shown;
    // The harness hands each modal dialog to this hook while it is open, so everything is read
    // inside the hook.
    h.script.onModal = [&](QDialog *d) {
        shown.caption = d->windowTitle();
        // A dialog may hold a list, a grid or neither. Parts that are not found stay empty in
        // Shown.
        if (auto *list = child<LinesList>(d, "lstRecords"))
            shown.lines = list->lines();
        if (auto *view = child<QTableView>(d, "grdRecords")) {
            const QAbstractItemModel *m = view->model();
            QStringList header;
            for (int c = 0; c < m->columnCount(); ++c)
                header << m->headerData(c, Qt::Horizontal).toString();
            shown.grid << header;
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < m->columnCount(); ++c)
                    row << m->index(r, c).data().toString();
                shown.grid << row;
            }
            // Editability is read from the first row's flags, so an empty grid reports no editable
            // columns.
            for (int c = 0; c < m->columnCount() && m->rowCount() > 0; ++c)
                if (m->flags(m->index(0, c)) & Qt::ItemIsEditable)
                    shown.editable << c;
            auto *notice = child<QLabel>(d, "lblEsclusi");
            // A hidden notice leaves excluded empty, which the tests read as no record left out.
            if (notice->isVisible())
                shown.excluded = notice->text();
        }
        // `then` runs after everything is captured, so an export or double click it makes does not
        // change what is returned.
        if (then)
            then(d);
    };
    click(button);
    // The hook is cleared so that a later dialog is not handed to a lambda whose captured `shown`
    // has gone out of scope.
    h.script.onModal = {};
    return shown;
}

// The notice under the banners of the start face.
QLabel *startNotice(TfrmScadenzario *f)
{
    // The search is limited to panAvvio because the grid dialogs have a label of the same name.
    return child<QLabel>(f->panAvvio, "lblEsclusi");
}

// Column `c` of the rows of a grid (header left out).
QStringList column(const QList<QStringList> &grid, int c)
{
    QStringList out;
    // Row 0 is the header. value() gives an empty cell for a row shorter than c.
    for (int r = 1; r < grid.size(); ++r)
        out << grid.at(r).value(c);
    return out;
}

} // namespace

class ScadenzarioTest : public QObject
{
    Q_OBJECT

private slots:
    // The formats are applied once, before any form is made.
    void initTestCase() { FormKit::applyFormats(); }
    // Each test fixes the clock, and resetting it here stops a fixed date from reaching the next
    // test.
    void cleanup() { Clock::reset(); }

    void startFaceSignalsImminentDeadlines()
    {
        // With 5 days' notice, 10/03/2025 is imminent from 05/03 through 10/03, so 07/03 and 05/03
        // count and 04/03 and 11/03 do not. 02/01/2027 with 7 days starts on 26/12/2026, so 28/12
        // counts and 25/12 does not.
        const struct {
            const char *tag;
            QDate today;
            const char *file;   // null: no appointment at all
            const char *date;
            const char *notice;
            bool imminent;
            bool soundFile = true;
        } cases[] = {
            {"in the notice days, carried out", QDate(2025, 3, 7), "2025.sca", "10/03/2025", "5", true},
            {"on the notice day", QDate(2025, 3, 5), "2025.sca", "10/03/2025", "5", true},
            {"before the notice days", QDate(2025, 3, 4), "2025.sca", "10/03/2025", "5", false},
            {"past the deadline", QDate(2025, 3, 11), "2025.sca", "10/03/2025", "5", false},
            {"next January, seen on 28 December", QDate(2026, 12, 28), "2027.sca", "02/01/2027", "7", true},
            {"next January, too early", QDate(2026, 12, 25), "2027.sca", "02/01/2027", "7", false},
            {"no archive yet", QDate(2025, 3, 7), nullptr, nullptr, nullptr, false},
            {"no sound file", QDate(2025, 3, 10), "2025.sca", "10/03/2025", "0", true, false},
        };
        for (const auto &c : cases) {
            GuiHarness h;
            // The fixed date is "today" both for the imminence check and for the year shown.
            Clock::setFixed(QDateTime(c.today, QTime(9, 0)));
            if (c.soundFile)
                copySound(h);
            if (c.file)
                appendBytes(h.file(QLatin1String(c.file)), AppointmentRecord::layout(),
                             {appointment(c.date, "10:00", c.notice, {{"chkEffettuata", "S\u00ec"}})});
            const QString thisYear = QString::number(c.today.year()) + QStringLiteral(".sca");
            const QString nextYear = QString::number(c.today.year() + 1) + QStringLiteral(".sca");
            // Whether next year's file existed is recorded before opening, so the check below can
            // tell whether the module created it.
            const bool nextExisted = QFile::exists(h.file(nextYear));

            TfrmScadenzario *f = openModule(h);
            QVERIFY2(f->panAvvio->isVisible(), c.tag);
            // The start face's title carries no year.
            QCOMPARE(f->windowTitle(), QStringLiteral(" Quindora 5.0 - Scadenzario Manutenzioni"));
            QCOMPARE(f->txtAnno->text(), QString::number(c.today.year()));
            QCOMPARE(QApplication::focusWidget(), f->txtAnno);
            QVERIFY2(f->imgPresenti->isVisible() == c.imminent, c.tag);
            QVERIFY2(f->imgAssenti->isVisible() == !c.imminent, c.tag);
            // btnOK is enabled only when there is something to list.
            QVERIFY2(f->btnOK->isEnabled() == c.imminent, c.tag);
            // A sound is played once, from the folder's Avviso.mp3, only when something is
            // imminent and the file exists. The last case is still flagged without a sound.
            QCOMPARE(h.script.sound.played, c.imminent && c.soundFile ? QStringList{h.file(QStringLiteral("Avviso.mp3"))} : QStringList{});
            // This year's file is made if missing; next year's never.
            QVERIFY2(QFile::exists(h.file(thisYear)), c.tag);
            QCOMPARE(QFile::exists(h.file(nextYear)), nextExisted);

            click(child(f, "imgEsci"));
            // Leaving through imgEsci stops the sound once, whether or not one was playing.
            QCOMPARE(h.script.sound.stops, 1);
            QVERIFY(!f->isVisible());
            QVERIFY(h.form("TfrmAvvio")->isVisible());
        }
    }

    void yearNeedsFourDigits()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(9, 0)));
        TfrmScadenzario *f = openModule(h);
        // The field itself caps input at four characters.
        QCOMPARE(f->txtAnno->maxLength(), 4);
        const QString warning = QStringLiteral("Attenzione: indicare l'anno solare utilizzando quattro cifre.");
        // Each refusal gives exactly one warning, stays on the start face and returns focus to the
        // year field.
        const auto refused = [&](const char *tag) {
            h.script.messages.clear();
            click(child(f, "btnApri"));
            QCOMPARE(h.script.messages.size(), 1);
            QCOMPARE(h.script.messages.first().kind, Kind::Warning);
            QCOMPARE(h.script.messages.first().text, warning);
            QVERIFY2(f->panAvvio->isVisible(), tag);
            QCOMPARE(QApplication::focusWidget(), f->txtAnno);
        };
        type(f, "txtAnno", QStringLiteral("12"));
        refused("two digits");
        // A pasted path arrives whole and is refused.
        f->txtAnno->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("../x"));
        QTest::keyClick(f->txtAnno, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f->txtAnno->text(), QStringLiteral("../x"));
        refused("pasted path");
        f->txtAnno->setText(QStringLiteral("../x"));
        refused("path");
        // The refused text creates no file outside the folder.
        QVERIFY(!QFile::exists(h.folder() + QStringLiteral("/../x.sca")));

        // Enter goes to Apri; the card of 2025 opens cleared.
        type(f, "txtAnno", QStringLiteral("2025"));
        // Enter moves the focus to Apri instead of opening the card.
        QTest::keyClick(f->txtAnno, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child(f, "btnApri"));
        click(child(f, "btnApri"));
        QVERIFY(!f->panAvvio->isVisible());
        QVERIFY(child(f, "panContainer")->isVisible());
        // Opening the card adds the year to the title and shows the file's full path in lblFile.
        QCOMPARE(f->windowTitle(), QStringLiteral(" Quindora 5.0 - Scadenzario Manutenzioni anno 2025"));
        QCOMPARE(f->lblAnno->text(), QStringLiteral("2025"));
        QCOMPARE(f->lblFile->text(), h.file(QStringLiteral("2025.sca")));
        QCOMPARE(combo(f, "txtGiorno")->currentText(), QString());
        QCOMPARE(combo(f, "txtMese")->currentText(), QString());
        // A new card has an empty day and month, but hours and minutes at "00" and cost at "0,00".
        // There is no position, and the focus starts on the day.
        QCOMPARE(combo(f, "txtOreApp")->currentText(), QStringLiteral("00"));
        QCOMPARE(combo(f, "txtMinutiApp")->currentText(), QStringLiteral("00"));
        QCOMPARE(field(f, "txtCosto")->text(), QStringLiteral("0,00"));
        QCOMPARE(field(f, "txtAvviso")->text(), QString());
        QVERIFY(f->lblPosizione->text().isEmpty());
        QCOMPARE(f->panInfo->text(), QStringLiteral("Pronto per archiviare una nuova scheda..."));
        QCOMPARE(QApplication::focusWidget(), combo(f, "txtGiorno"));

        // Closing the card: the hub; the next showing starts again on the start face.
        f->txtAnno->setText(QStringLiteral("1999"));
        click(child(f, "cmdEsci"));
        QVERIFY(h.form("TfrmAvvio")->isVisible());
        QVERIFY(!f->isVisible());
        // btnScadenzario brings back the same form object, reset to its start face.
        click(child(h.form("TfrmAvvio"), "btnScadenzario"));
        QVERIFY(f->isVisible());
        QVERIFY(f->panAvvio->isVisible());
        QVERIFY(!child(f, "panContainer")->isVisible());
        QCOMPARE(f->windowTitle(), QStringLiteral(" Quindora 5.0 - Scadenzario Manutenzioni"));
        QCOMPARE(f->txtAnno->text(), QStringLiteral("2025"));
    }

    void dropDownsTakeOnlyTheirItems()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(9, 0)));
        TfrmScadenzario *f = openYear(h, QStringLiteral("2025"));
        const struct {
            const char *name;
            int count;
            const char *first, *last;
        } lists[] = {{"txtGiorno", 31, "01", "31"}, {"txtMese", 12, "Gennaio", "Dicembre"}, {"txtOreApp", 24, "00", "23"}, {"txtMinutiApp", 60, "00", "59"}};
        for (const auto &l : lists) {
            QComboBox *c = combo(f, l.name);
            QCOMPARE(c->count(), l.count);
            QCOMPARE(c->itemText(0), QLatin1String(l.first));
            QCOMPARE(c->itemText(l.count - 1), QLatin1String(l.last));
        }

        // Typed keys, Up, Down and the paste keys change nothing.
        QComboBox *day = combo(f, "txtGiorno");
        QCOMPARE(QApplication::focusWidget(), day);
        // Letters, digits, Up, Down, PageDown, F4 and Ctrl+V all leave the empty day unchanged and
        // the popup closed. Only a mouse pick, as in pick(), fills it.
        QTest::keyClicks(day, QStringLiteral("12a "));
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_F4})
            QTest::keyClick(day, key);
        QGuiApplication::clipboard()->setText(QStringLiteral("31"));
        QTest::keyClick(day, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(day->currentText(), QString());
        QVERIFY(!day->view()->isVisible());

        pick(day, QStringLiteral("07"));
        // "07" is index 6 of the items 01 to 31.
        QCOMPARE(day->currentIndex(), 6);
        // Once the day is set, a typed digit neither replaces nor extends it, while Left and Right
        // still move the cursor inside "07".
        QTest::keyClicks(day, QStringLiteral("3"));
        QCOMPARE(day->currentText(), QStringLiteral("07"));
        QCOMPARE(day->lineEdit()->cursorPosition(), 2);
        QTest::keyClick(day, Qt::Key_Left);
        QCOMPARE(day->lineEdit()->cursorPosition(), 1);
        QTest::keyClick(day, Qt::Key_Right);
        QCOMPARE(day->lineEdit()->cursorPosition(), 2);

        // Enter walks day, month, hours, minutes, notice days.
        QTest::keyClick(day, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), combo(f, "txtMese"));
        pick(combo(f, "txtMese"), QStringLiteral("Settembre"));
        for (const char *next : {"txtOreApp", "txtMinutiApp"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), combo(f, next));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(f, "txtAvviso"));

        // Coming back resets the marked item, not the value.
        day->setFocus();
        QCOMPARE(day->currentIndex(), -1);
        QCOMPARE(day->currentText(), QStringLiteral("07"));
        QTest::keyClick(day, Qt::Key_Backspace);
        QCOMPARE(day->currentText(), QString());
        pick(day, QStringLiteral("28"));
        QTest::keyClick(day, Qt::Key_Delete);
        QCOMPARE(day->currentText(), QString());

        // A text that is no item is emptied on leaving; blanks around an item do not matter.
        const struct {
            const char *name;
            const char *text;
            const char *kept;
        } leaving[] = {{"txtGiorno", "32", ""}, {"txtMese", "Marz", ""}, {"txtMese", " Aprile ", " Aprile "}, {"txtOreApp", "24", ""},
                       {"txtMinutiApp", "7", ""}};
        // Focus goes into the combo, its text is set, then focus leaves to the notes, which runs
        // the check. "32", "24" and "Marz" are not items, and "7" is not the two-digit "07". "
        // Aprile " is kept with its blanks as written.
        for (const auto &l : leaving) {
            QComboBox *c = combo(f, l.name);
            c->setFocus();
            c->setEditText(QLatin1String(l.text));
            field(f, "txtNote")->setFocus();
            QCOMPARE(c->currentText(), QLatin1String(l.kept));
        }
    }

    void tabOrderAndMonthLetterCase()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        TfrmScadenzario *card = openYear(h, QStringLiteral("2025"));
        // The tick boxes sit between the fields beside them in the tab order.
        field(card, "txtContatto")->setFocus();
        // From txtContatto, Tab reaches chkDaConfermare, then txtNote, then chkEffettuata.
        const char *order[] = {"chkDaConfermare", "txtNote", "chkEffettuata"};
        for (const char *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
        }
        // A month must match an item with its capital letter.
        QComboBox *month = combo(card, "txtMese");
        // The card needs the capital letter: "gennaio" is emptied on leaving, although
        // AppointmentRecord::composeDate and inMonth accept either case.
        for (const auto &[text, kept] : {std::pair{"gennaio", false}, {"Gennaio", true}, {" Marzo ", true}}) {
            month->setFocus();
            month->setEditText(QString::fromUtf8(text));
            field(card, "txtNote")->setFocus();
            QCOMPARE(month->currentText().isEmpty(), !kept);
        }
    }

    void saveChecksRunInOrder()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
        TfrmScadenzario *f = openYear(h, QStringLiteral("2024"));
        const QList<std::pair<const char *, const char *>> valid = {
            {"txtGiorno", "10"},     {"txtMese", "Giugno"}, {"txtOreApp", "09"},     {"txtMinutiApp", "30"},         {"txtAvviso", "3"},
            {"txtVeicolo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "AB123CD"}, {"txtManutenzione", "Tagliando"}};
        // Sets the valid card, then the changes, with the focus in the notes.
        const auto fill = [&](Fields changes) {
            field(f, "txtNote")->setFocus();
            auto set = [&](const char *name, const char *text) {
                // combo() gives null for a line-edit name, which sends the text to setText
                // instead.
                if (QComboBox *c = combo(f, name))
                    c->setEditText(QString::fromUtf8(text));
                else
                    field(f, name)->setText(QString::fromUtf8(text));
            };
            for (const auto &[name, text] : valid)
                set(name, text);
            for (const auto &[name, text] : changes)
                set(name, text);
        };
        // This sequence joins the two parts of the date messages.
        const QString breaks = QStringLiteral("\n\r\n\r");
        const QString validDate = QStringLiteral("Per poter salvare la scheda \u00e8 necessario indicare una data valida.");
        const auto need = [](const char *what) {
            return QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare ") + QString::fromUtf8(what);
        };
        // Each case breaks the field under test and also the one checked after it, so only the
        // earlier check can be reported. The order of the cases is the order of the checks. A
        // one-digit day or hour passes the empty check and fails the two-digit one. A nonexistent
        // date gives a Plain message; the others give Warnings.
        const struct {
            Fields changes;
            Kind kind;
            QString message;
            const char *focus;
        } cases[] = {
            {{{"txtGiorno", " "}, {"txtMese", ""}}, Kind::Warning, need("il giorno della scadenza."), "txtGiorno"},
            {{{"txtGiorno", "7"}, {"txtMese", ""}}, Kind::Warning, need("il giorno della scadenza usando due cifre."), "txtGiorno"},
            {{{"txtMese", ""}, {"txtOreApp", ""}}, Kind::Warning, need("il mese della scadenza."), "txtMese"},
            {{{"txtOreApp", ""}, {"txtMinutiApp", ""}}, Kind::Warning, need("l'ora dell'appuntamento."), "txtOreApp"},
            {{{"txtOreApp", "9"}, {"txtMinutiApp", ""}}, Kind::Warning, need("i minuti dell'ora dell'appuntamento."), "txtMinutiApp"},
            {{{"txtOreApp", "9"}, {"txtMinutiApp", "5"}}, Kind::Warning, need("l'ora dell'appuntamento usando due cifre."), "txtOreApp"},
            {{{"txtMinutiApp", "5"}, {"txtAvviso", ""}}, Kind::Warning, need("i minuti dell'ora dell'appuntamento usando due cifre."),
             "txtMinutiApp"},
            {{{"txtAvviso", ""}, {"txtVeicolo", ""}}, Kind::Warning, need("i giorni di preavviso."), "txtAvviso"},
            {{{"txtVeicolo", " "}, {"txtMarca", ""}}, Kind::Warning, need("il tipo di veicolo."), "txtVeicolo"},
            {{{"txtMarca", ""}, {"txtModello", ""}}, Kind::Warning, need("la marca del veicolo."), "txtMarca"},
            {{{"txtModello", ""}, {"txtTarga", ""}}, Kind::Warning, need("il modello del veicolo."), "txtModello"},
            {{{"txtTarga", ""}, {"txtManutenzione", ""}}, Kind::Warning, need("il numero di targa del veicolo."), "txtTarga"},
            {{{"txtManutenzione", "  "}}, Kind::Warning, need("il tipo di manutenzione da effettuare."), "txtManutenzione"},
            {{{"txtMese", "Marz"}}, Kind::Warning,
             QStringLiteral("Attenzione: selezionare il mese dal menu a cascata.") + breaks + validDate, "txtMese"},
            {{{"txtGiorno", "31"}, {"txtMese", "Giugno"}}, Kind::Plain,
             QStringLiteral("Attenzione: la data 31/06/2024 non esiste.") + breaks + validDate, "txtGiorno"},
        };
        for (const auto &c : cases) {
            fill(c.changes);
            h.script.messages.clear();
            click(child(f, "cmdSalva"));
            QCOMPARE(h.script.messages.size(), 1);
            QCOMPARE(h.script.messages.first().kind, c.kind);
            QCOMPARE(h.script.messages.first().text, c.message);
            QCOMPARE(QApplication::focusWidget(), child(f, c.focus));
        }
        // No refused save wrote anything, and cmdUltimo confirms the archive is empty.
        QCOMPARE(h.readFile(QStringLiteral("2024.sca")).size(), 0);
        click(child(f, "cmdUltimo"));
        QCOMPARE(h.script.lastText(), QStringLiteral("L'archivio non contiene nessuna scheda."));

        // The 29th of February only in a leap year; the 31st never.
        const struct {
            const char *year;
            const char *day;
            bool saved;
        } february[] = {{"2024", "31", false}, {"2024", "29", true}, {"2023", "29", false}, {"2023", "28", true}};
        for (const auto &c : february) {
            const QString year = QLatin1String(c.year);
            // A different year needs the card reopened from the start face, because the year
            // belongs to the open file.
            if (f->lblAnno->text() != year) {
                click(child(f, "cmdEsci"));
                f = openYear(h, year);
            }
            click(child(f, "cmdNuovo"));
            // Starting from the valid card, the day and month are then chosen from the popups.
            fill({});
            pick(combo(f, "txtGiorno"), QLatin1String(c.day));
            pick(combo(f, "txtMese"), QStringLiteral("Febbraio"));
            const QByteArray before = h.readFile(year + QStringLiteral(".sca"));
            const QString date = QLatin1String(c.day) + QStringLiteral("/02/") + year;
            h.script.messages.clear();
            click(child(f, "cmdSalva"));
            QCOMPARE(h.script.messages.size(), 1);
            if (c.saved) {
                QCOMPARE(h.script.messages.first().text, QStringLiteral("La scheda corrente \u00e8 stata salvata in archivio."));
                // Bytes 19 to 29 of the first record hold lblData: a length byte 0x0a followed by
                // the ten characters, for example "29/02/2024".
                QCOMPARE(h.readFile(year + QStringLiteral(".sca")).mid(19, 11), QByteArray("\x0a") + date.toLatin1());
            } else {
                QCOMPARE(h.script.messages.first().kind, Kind::Plain);
                QCOMPARE(h.script.messages.first().text, QStringLiteral("Attenzione: la data ") + date + QStringLiteral(" non esiste.") + breaks + validDate);
                QCOMPARE(QApplication::focusWidget(), combo(f, "txtGiorno"));
                // A refused date leaves the file byte for byte as before and puts the focus on the
                // day.
                QCOMPARE(h.readFile(year + QStringLiteral(".sca")), before);
            }
        }
    }

    void appointmentIsSavedDuplicatedAndListedByState()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
        // One vehicle and one driver are seeded, so each import's search finds a single record.
        appendBytes(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout(),
                     {makeRecord(VehicleRecord::layout(), {{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"},
                                                           {"txtColore", "Bianco"}, {"txtAlimentazione", "Gasolio"}, {"txtTarga", "AB123CD"}})
                          .bytes()});
        appendBytes(h.file(QStringLiteral("Conducenti.pro")), DriverRecord::layout(),
                     {makeRecord(DriverRecord::layout(),
                                 {{"txtConducente", "Rossi Mario"}, {"txtCodFisc", "RSSMRA80A01H501U"}, {"txtRecapito", "333 1234567"}})
                          .bytes()});
        TfrmScadenzario *f = openYear(h, QStringLiteral("2025"));
        pick(combo(f, "txtGiorno"), QStringLiteral("07"));
        pick(combo(f, "txtMese"), QStringLiteral("Marzo"));
        pick(combo(f, "txtOreApp"), QStringLiteral("14"));
        pick(combo(f, "txtMinutiApp"), QStringLiteral("30"));
        // The notice field keeps only digits: "5a" becomes "5".
        type(f, "txtAvviso", QStringLiteral("5a"));
        QCOMPARE(field(f, "txtAvviso")->text(), QStringLiteral("5"));

        // The driver from the driver search, the vehicle from the vehicle search.
        QString token;
        // The driver search dialog is driven from the hook: search, then double-click the first
        // row to import it.
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->objectName(), QStringLiteral("TfrmTrovaAnagrafica"));
            auto *s = qobject_cast<SearchDialog *>(d);
            token = s->lblMemory->text();
            click(child(s, "btnCerca"));
            doubleClickRow(s->lstRecords, 0);
        };
        click(child(f, "impConduttore"));
        h.script.onModal = {};
        // Both imports hand their search dialog "scadenzario" in lblMemory. pickFirstVehicle
        // returns it for the vehicle search.
        QCOMPARE(token, QStringLiteral("scadenzario"));
        QCOMPARE(pickFirstVehicle(h, child(f, "cmdImporta")), QStringLiteral("scadenzario"));
        const std::pair<const char *, const char *> imported[] = {
            {"txtConducente", "Rossi Mario"}, {"txtCodFisc", "RSSMRA80A01H501U"}, {"txtRecapito", "333 1234567"}, {"txtVeicolo", "Furgone"},
            {"txtMarca", "Iveco"},            {"txtModello", "Daily"},            {"txtColore", "Bianco"},       {"txtAlimentazione", "Gasolio"},
            {"txtTarga", "AB123CD"}};
        for (const auto &[name, text] : imported)
            QCOMPARE(field(f, name)->text(), QLatin1String(text));

        GuiHarness::activate(f);
        type(f, "txtManutenzione", QStringLiteral("Tagliando"));
        tick(child<QCheckBox>(f, "chkDaConfermare"));
        QVERIFY(child<QCheckBox>(f, "chkDaConfermare")->isChecked());
        // Salva straight from the cost: the amount is finished first.
        type(f, "txtCosto", QStringLiteral("12"));
        click(child(f, "cmdSalva"));
        QCOMPARE(h.script.messages.last().kind, Kind::Information);
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata salvata in archivio."));
        // After a save, the position label shows the record's place in the file, counted from 1.
        QCOMPARE(f->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(field(f, "txtCosto")->text(), QStringLiteral("12,00"));

        QByteArray file = h.readFile(QStringLiteral("2025.sca"));
        QCOMPARE(file.size(), 1328);
        // Each field sits at its layout offset as a length byte followed by Latin-1 text. For
        // example, 0x0b comes before the eleven characters of "Rossi Mario". The ticked
        // chkDaConfermare gives "S\xec" at 1322, and chkEffettuata gives "No" at 1325.
        const std::pair<int, QByteArray> bytes[] = {
            {0, QByteArray("\x02" "07")},          {3, QByteArray("\x05Marzo")},        {14, QByteArray("\x04" "2025")},
            {19, QByteArray("\x0a" "07/03/2025")}, {30, QByteArray("\x02" "14")},       {33, QByteArray("\x02" "30")},
            {36, QByteArray("\x05" "14:30")},      {42, QByteArray("\x01" "5")},        {46, QByteArray("\x0bRossi Mario")},
            {97, QByteArray("\x10RSSMRA80A01H501U")}, {114, QByteArray("\x0b" "333 1234567")}, {165, QByteArray("\x07" "Furgone")},
            {216, QByteArray("\x05Iveco")},        {267, QByteArray("\x05" "Daily")},   {318, QByteArray("\x06" "Bianco")},
            {369, QByteArray("\x07" "Gasolio")},   {420, QByteArray("\x07" "AB123CD")}, {451, QByteArray("\x09Tagliando")},
            {1004, QByteArray("\x05" "12,00")},    {1322, QByteArray("\x02S\xec")},     {1325, QByteArray("\x02No")},
        };
        for (const auto &[offset, expected] : bytes)
            QCOMPARE(file.mid(offset, expected.size()), expected);

        // Duplica keeps all but the date and time, as a new card.
        click(child(f, "cmdDuplica"));
        QCOMPARE(h.script.lastText(), QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                                                     "Al termine premere Salva per inserire la scheda in archivio."));
        QVERIFY(f->lblPosizione->text().isEmpty());
        const std::pair<const char *, const char *> cleared[] = {{"txtGiorno", ""}, {"txtMese", ""}, {"txtOreApp", "00"}, {"txtMinutiApp", "00"}};
        for (const auto &[name, text] : cleared) {
            QCOMPARE(combo(f, name)->currentText(), QLatin1String(text));
            QCOMPARE(combo(f, name)->currentIndex(), -1);
        }
        for (const auto &[name, text] : imported)
            QCOMPARE(field(f, name)->text(), QLatin1String(text));
        QCOMPARE(field(f, "txtAvviso")->text(), QStringLiteral("5"));
        QCOMPARE(field(f, "txtCosto")->text(), QStringLiteral("12,00"));
        QVERIFY(child<QCheckBox>(f, "chkDaConfermare")->isChecked());
        QCOMPARE(f->lblAnno->text(), QStringLiteral("2025"));
        QCOMPARE(QApplication::focusWidget(), combo(f, "txtGiorno"));
        pick(combo(f, "txtGiorno"), QStringLiteral("10"));
        pick(combo(f, "txtMese"), QStringLiteral("Aprile"));
        pick(combo(f, "txtOreApp"), QStringLiteral("09"));
        // The copy's awaiting tick is cleared, so the two records differ in that flag.
        tick(child<QCheckBox>(f, "chkDaConfermare"));
        click(child(f, "cmdSalva"));
        QCOMPARE(f->lblPosizione->text(), QStringLiteral("2"));
        file = h.readFile(QStringLiteral("2025.sca"));
        // The copy is a second 1328-byte record; its date, time and flag sit at the same offsets
        // plus 1328.
        QCOMPARE(file.size(), 2 * 1328);
        QCOMPARE(file.mid(1328 + 19, 11), QByteArray("\x0a" "10/04/2025"));
        QCOMPARE(file.mid(1328 + 36, 6), QByteArray("\x05" "09:00"));
        QCOMPARE(file.mid(1328 + 1322, 3), QByteArray("\x02No"));

        // The three lists by state; a double click brings an appointment back.
        const QString march = QStringLiteral("Iveco Daily                   Targa: AB123CD       Data: 07/03/2025  Ora: 14:30  "
                                             "Rossi Mario                   Tel. 333 1234567     Tagliando");
        QString april = march;
        april.replace(QStringLiteral("07/03/2025  Ora: 14:30"), QStringLiteral("10/04/2025  Ora: 09:00"));
        Shown toDo = openDialog(h, child(f, "cmdDaEffettuare"));
        QCOMPARE(toDo.caption, QStringLiteral(" Riepilogo manutenzioni da effettuare"));
        QCOMPARE(toDo.lines, (QStringList{march, april}));
        Shown done = openDialog(h, child(f, "cmdEffettuate"));
        QCOMPARE(done.caption, QStringLiteral(" Riepilogo manutenzioni effettuate"));
        QVERIFY(done.lines.isEmpty());
        // The copy is not awaiting, so only March is listed here, and neither appointment is done.
        Shown awaiting = openDialog(h, child(f, "cmdDaConfermare"));
        QCOMPARE(awaiting.caption, QStringLiteral(" Riepilogo appuntamenti da confermare"));
        QCOMPARE(awaiting.lines, QStringList{march});

        // A double click on the first to-do row loads March's record, position 1, onto the card.
        openDialog(h, child(f, "cmdDaEffettuare"), [](QDialog *d) { doubleClickRow(child<LinesList>(d, "lstRecords"), 0); });
        QCOMPARE(f->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(combo(f, "txtGiorno")->currentText(), QStringLiteral("07"));
        QCOMPARE(combo(f, "txtMese")->currentText(), QStringLiteral("Marzo"));
        QCOMPARE(combo(f, "txtOreApp")->currentText(), QStringLiteral("14"));
        QVERIFY(child<QCheckBox>(f, "chkDaConfermare")->isChecked());
        QVERIFY(!child<QCheckBox>(f, "chkEffettuata")->isChecked());
        GuiHarness::activate(f);
        // Ticking done and saving rewrites record 1 in place: the file stays two records long and
        // byte 1325 becomes "S\xec".
        tick(child<QCheckBox>(f, "chkEffettuata"));
        click(child(f, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
        file = h.readFile(QStringLiteral("2025.sca"));
        QCOMPARE(file.size(), 2 * 1328);
        QCOMPARE(file.mid(1325, 3), QByteArray("\x02S\xec"));
        // March then moves from the to-do list to the done list and stays awaiting.
        QCOMPARE(openDialog(h, child(f, "cmdDaEffettuare")).lines, QStringList{april});
        QCOMPARE(openDialog(h, child(f, "cmdEffettuate")).lines, QStringList{march});
        QCOMPARE(openDialog(h, child(f, "cmdDaConfermare")).lines, QStringList{march});

        // A new card cannot be duplicated.
        click(child(f, "cmdNuovo"));
        h.script.messages.clear();
        click(child(f, "cmdDuplica"));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.first().kind, Kind::Warning);
        QCOMPARE(h.script.messages.first().text,
                 QStringLiteral("Attenzione: la duplicazione di una scheda pu\u00f2 avvenire soltanto dopo che questa \u00e8 stata inserita in archivio."));
        QCOMPARE(h.readFile(QStringLiteral("2025.sca")).size(), 2 * 1328);
    }

    void deadlineGridsAreChronologicalAndExported()
    {
        // The calendar shows the day the form was made.
        Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(10, 0)));
        GuiHarness h;
        writeDeadlines(h);
        TfrmScadenzario *f = openModule(h);
        // The unreadable notice days of one appointment do not hide the others.
        QVERIFY(f->imgPresenti->isVisible());
        QVERIFY(f->btnOK->isEnabled());

        const auto checkHeader = [](const QStringList &header) {
            QCOMPARE(header.size(), 21);
            QCOMPARE(header.first(), QStringLiteral("N."));
            QCOMPARE(header.at(1), QStringLiteral("Data scadenza"));
            QCOMPARE(header.at(19), QStringLiteral("Note"));
            QCOMPARE(header.last(), QStringLiteral("Codice univoco"));
        };
        // Today's imminent deadlines: the 7th (3 days' notice) and the 10th (5 days').
        Shown imminent = openDialog(h, f->btnOK);
        QCOMPARE(imminent.caption, QStringLiteral(" Scadenze imminenti"));
        checkHeader(imminent.grid.first());
        QCOMPARE(column(imminent.grid, 1), (QStringList{QStringLiteral("07/03/2025"), QStringLiteral("10/03/2025")}));
        QCOMPARE(column(imminent.grid, 0), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        // The unreadable record is reported in the grid's own notice.
        QCOMPARE(imminent.excluded, QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."));

        // The 10th, picked in the calendar with the arrow keys.
        QCalendarWidget *cal = f->calAppuntamenti;
        QCOMPARE(cal->selectedDate(), QDate(2025, 3, 7));
        auto *days = cal->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
        // Three Right presses move the selection from the 7th to the 10th.
        days->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(days, Qt::Key_Right);
        QCOMPARE(cal->selectedDate(), QDate(2025, 3, 10));
        Shown day = openDialog(h, child(f, "btnGiorno"));
        QCOMPARE(day.caption, QStringLiteral(" Scadenze del giorno"));
        checkHeader(day.grid.first());
        // Both 10/03 appointments appear, in time order. The last column holds their sort keys,
        // month first, for example "03100900".
        QCOMPARE(column(day.grid, 2), (QStringList{QStringLiteral("09:00"), QStringLiteral("14:30")}));
        QCOMPARE(column(day.grid, 0), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        QCOMPARE(column(day.grid, 20), (QStringList{QStringLiteral("03100900"), QStringLiteral("03101430")}));
        QVERIFY(day.excluded.isEmpty());

        // March of 2025, in any letter case, not March of another year.
        Shown month = openDialog(h, child(f, "btnMese"), [&](QDialog *d) {
            // Two scripted answers are queued before the export click.
            h.script.answers = {true, false};
            click(child(d, "cmdEsporta"));
        });
        QCOMPARE(month.caption, QStringLiteral(" Scadenze del mese"));
        // Only grid columns 14 to 18 and 20 can be typed over in this grid.
        QCOMPARE(month.editable, (QList<int>{14, 15, 16, 17, 18, 20}));
        QCOMPARE(column(month.grid, 20),
                 (QStringList{QStringLiteral("03070815"), QStringLiteral("03100900"), QStringLiteral("03101430")}));
        QCOMPARE(column(month.grid, 0), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
        // The first row is the done 07/03 record: column 17 holds its awaiting flag, "No", and
        // column 18 its done flag, "Sì".
        const QStringList first = month.grid.at(1);
        QCOMPARE(first.at(7), QStringLiteral("Iveco"));
        QCOMPARE(first.at(12), QStringLiteral("Revisione"));
        QCOMPARE(first.at(17), QStringLiteral("No"));
        QCOMPARE(first.at(18), kYes);
        // The exported file has the grid's header and rows without the "N." column. The cost keeps
        // its comma: "120,00" for 10/03 at 14:30.
        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, h.file(QStringLiteral("Scadenze_Mensili.xls")));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0), month.grid.at(0).mid(1));
        for (int r = 1; r < 4; ++r)
            QCOMPARE(rows.at(r), month.grid.at(r).mid(1));
        QCOMPARE(rows.at(3).at(14), QStringLiteral("120,00"));

        // The other two write their own files.
        const std::pair<const char *, const char *> others[] = {{"btnGiorno", "Scadenze_Giornaliere.xls"}, {"btnOK", "Scadenze_Imminenti.xls"}};
        for (const auto &[button, file] : others) {
            h.script.answers = {true, false};
            openDialog(h, child(f, button), [](QDialog *d) { click(child(d, "cmdEsporta")); });
            QVERIFY2(QFile::exists(h.file(QLatin1String(file))), file);
        }
    }

    // Paging with the calendar's arrows takes the selected day along, so the
    // day's and the month's lists are those of the month shown.
    void pagedCalendarListsTheMonthShown()
    {
        // Paging keeps the day when the target month has it, and otherwise takes that month's last
        // day: 31/01 forward gives 28/02, 31/05 back gives 30/04. Going back from January 2025
        // lands in December 2024, whose lists come from 2024.sca.
        const struct {
            QDate today;
            int pages;   // arrow clicks: forward when positive
            QDate selected;
            QStringList monthDates, dayTimes;
        } cases[] = {
            {QDate(2025, 1, 10), 2, QDate(2025, 3, 10),
             {QStringLiteral("07/03/2025"), QStringLiteral("10/03/2025"), QStringLiteral("10/03/2025")},
             {QStringLiteral("09:00"), QStringLiteral("14:30")}},
            {QDate(2025, 1, 31), 1, QDate(2025, 2, 28), {}, {}},   // a shorter month: its last day
            {QDate(2025, 5, 31), -1, QDate(2025, 4, 30), {QStringLiteral("15/04/2025")}, {}},
            {QDate(2025, 1, 10), -1, QDate(2024, 12, 10), {QStringLiteral("10/12/2024")}, {QStringLiteral("08:00")}},
        };
        for (const auto &c : cases) {
            Clock::setFixed(QDateTime(c.today, QTime(10, 0)));
            GuiHarness h;
            writeDeadlines(h);
            // A 2024 file is also seeded, with one appointment on 10/12/2024 at 08:00, for the
            // December case.
            appendBytes(h.file(QStringLiteral("2024.sca")), AppointmentRecord::layout(), {appointment("10/12/2024", "08:00", "1")});
            TfrmScadenzario *f = openModule(h);
            QCalendarWidget *cal = f->calAppuntamenti;
            // The arrows are found by the object names QCalendarWidget gives its navigation
            // buttons.
            QWidget *arrow = child(cal, c.pages > 0 ? "qt_calendar_nextmonth" : "qt_calendar_prevmonth");
            for (int i = 0; i < std::abs(c.pages); ++i)
                click(arrow);
            QCOMPARE(cal->monthShown(), c.selected.month());
            QCOMPARE(cal->selectedDate(), c.selected);
            // March lists both 10/03 records and 07/03. February lists nothing, April only 15/04,
            // and the 30th of April has no appointment.
            QCOMPARE(column(openDialog(h, child(f, "btnMese")).grid, 1), c.monthDates);
            QCOMPARE(column(openDialog(h, child(f, "btnGiorno")).grid, 2), c.dayTimes);
        }
    }

    void imminentListRunsIntoNextJanuary()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2026, 12, 28), QTime(10, 0)));
        // On 28/12/2026, 30/12 with 3 days (from 27/12) and 28/12 with 0 days are imminent. So is
        // 02/01/2027 with 7 days (from 26/12). 20/01/2027 with 7 days starts on 13/01 and is left
        // out.
        appendBytes(h.file(QStringLiteral("2026.sca")), AppointmentRecord::layout(),
                     {appointment("30/12/2026", "15:00", "3", {{"txtTarga", "AB123CD"}}),
                      appointment("28/12/2026", "08:00", "0", {{"txtTarga", "CC100DD"}})});
        appendBytes(h.file(QStringLiteral("2027.sca")), AppointmentRecord::layout(),
                     {appointment("02/01/2027", "09:00", "7", {{"txtTarga", "XY777ZZ"}}),
                      appointment("20/01/2027", "09:00", "7", {{"txtTarga", "ZZ000ZZ"}})});
        TfrmScadenzario *f = openModule(h);
        QVERIFY(f->btnOK->isEnabled());
        const Shown imminent = openDialog(h, f->btnOK);
        QCOMPARE(column(imminent.grid, 1),
                 (QStringList{QStringLiteral("28/12/2026"), QStringLiteral("30/12/2026"), QStringLiteral("02/01/2027")}));
        // N. follows the order found, 30/12 then 28/12 then 02/01, while the rows themselves are
        // sorted.
        QCOMPARE(column(imminent.grid, 0), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));
        // The sort key holds no year, so next year's rows follow this year's even though
        // "01020900" is the smaller text.
        QCOMPARE(column(imminent.grid, 20),
                 (QStringList{QStringLiteral("12280800"), QStringLiteral("12301500"), QStringLiteral("01020900")}));
    }

    void unreadableNextYearHidesNothingOfThisYear()
    {
        // Next year's file is there but cannot be read: marked read-only (the
        // program refuses it even to root) or a folder in its place.
        enum class Next { ReadOnly, Folder };
        const struct {
            const char *tag;
            Next next;
        } cases[] = {
            {"next year's file read-only", Next::ReadOnly},
            {"next year's file a folder", Next::Folder},
        };
        for (const auto &c : cases) {
            GuiHarness h;
            Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));
            copySound(h);
            // Four appointments due today, out of order in the file.
            appendBytes(h.file(QStringLiteral("2025.sca")), AppointmentRecord::layout(),
                         {appointment("15/06/2025", "16:00", "0", {{"txtTarga", "AA111AA"}}),
                          appointment("15/06/2025", "08:30", "2", {{"txtTarga", "BB222BB"}}),
                          appointment("15/06/2025", "11:15", "10", {{"txtTarga", "CC333CC"}}),
                          appointment("15/06/2025", "09:45", "1", {{"txtTarga", "DD444DD"}})});
            const QString next = h.file(QStringLiteral("2026.sca"));
            if (c.next == Next::ReadOnly) {
                appendBytes(next, AppointmentRecord::layout(), {appointment("10/01/2026", "10:00", "5")});
                QVERIFY(QFile::setPermissions(next, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            } else {
                QVERIFY(QDir().mkdir(next));
            }

            TfrmScadenzario *f = openModule(h);
            QVERIFY2(f->imgPresenti->isVisible(), c.tag);
            QVERIFY2(!f->imgAssenti->isVisible(), c.tag);
            QVERIFY2(f->btnOK->isEnabled(), c.tag);
            // The sound plays and no message box appears; the unreadable year is reported only by
            // the notice under the banners.
            QCOMPARE(h.script.sound.played, QStringList{h.file(QStringLiteral("Avviso.mp3"))});
            QVERIFY2(h.script.messages.isEmpty(), c.tag);
            QLabel *notice = startNotice(f);
            QVERIFY2(notice && notice->isVisible(), c.tag);
            QCOMPARE(notice->text(),
                     QStringLiteral("L'archivio dell'anno 2026 non \u00e8 leggibile: le sue scadenze sono state escluse dal riepilogo."));

            // The grid lists this year's four, in time order.
            const Shown imminent = openDialog(h, f->btnOK);
            // Column 11 holds the plates; in time order they read 08:30, 09:45, 11:15, 16:00.
            QCOMPARE(column(imminent.grid, 11),
                     (QStringList{QStringLiteral("BB222BB"), QStringLiteral("DD444DD"), QStringLiteral("CC333CC"), QStringLiteral("AA111AA")}));
            QCOMPARE(column(imminent.grid, 1), QStringList(4, QStringLiteral("15/06/2025")));

            // Next year's file is left as it was.
            const QFileInfo info(next);
            if (c.next == Next::ReadOnly) {
                // The read-only file keeps its single record and gets no write permission back;
                // the folder stays a folder.
                QVERIFY2(info.isFile() && info.size() == 1328, c.tag);
                QVERIFY(!(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));
            } else {
                QVERIFY2(info.isDir(), c.tag);
            }
        }
    }

    void damagedAppointmentsAreNamedUnderTheBanner()
    {
        // Today is 15/06/2025; damaged appointments cannot be told imminent
        // or not, so the start face says how many were left out.
        const struct {
            const char *tag;
            QList<QByteArray> thisYear;
            QList<QByteArray> nextYear;   // none: no file
            bool imminent;
            const char *notice;   // null: none shown
        } cases[] = {
            {"notice days damaged, due in two days", {appointment("17/06/2025", "10:00", "3x")}, {}, false,
             "1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."},
            {"date damaged", {appointment("17/06/2025", "10:00", "3", {{"lblData", "17/6/25"}})}, {}, false,
             "1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."},
            {"notice days empty", {appointment("17/06/2025", "10:00", "")}, {}, false,
             "1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."},
            {"two damaged beside one imminent",
             {appointment("17/06/2025", "10:00", "-2"), appointment("16/06/2025", "10:00", "1"), appointment("31/06/2025", "10:00", "30")},
             {}, true, "2 schede non leggibili sono state escluse dal riepilogo."},
            {"damaged in next year's file", {appointment("16/06/2025", "10:00", "1")}, {appointment("05/01/2026", "10:00", "?")}, true,
             "1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."},
            {"none damaged", {appointment("17/06/2025", "10:00", "1")}, {appointment("05/01/2026", "10:00", "3")}, false, nullptr},
        };
        for (const auto &c : cases) {
            GuiHarness h;
            Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));
            appendBytes(h.file(QStringLiteral("2025.sca")), AppointmentRecord::layout(), c.thisYear);
            if (!c.nextYear.isEmpty())
                appendBytes(h.file(QStringLiteral("2026.sca")), AppointmentRecord::layout(), c.nextYear);

            TfrmScadenzario *f = openModule(h);
            QVERIFY2(f->imgPresenti->isVisible() == c.imminent, c.tag);
            QVERIFY2(f->imgAssenti->isVisible() == !c.imminent, c.tag);
            QVERIFY2(f->btnOK->isEnabled() == c.imminent, c.tag);
            QLabel *notice = startNotice(f);
            QVERIFY2(notice, c.tag);
            // The notice is shown exactly when something was excluded.
            QVERIFY2(notice->isVisible() == (c.notice != nullptr), c.tag);
            if (c.notice)
                QCOMPARE(notice->text(), QString::fromUtf8(c.notice));
        }

        // Both at once, one line each; once mended, the next showing says nothing.
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));
        appendBytes(h.file(QStringLiteral("2025.sca")), AppointmentRecord::layout(), {appointment("17/06/2025", "10:00", "3x")});
        QVERIFY(QDir().mkdir(h.file(QStringLiteral("2026.sca"))));
        TfrmScadenzario *f = openModule(h);
        QVERIFY(f->imgAssenti->isVisible());
        QVERIFY(startNotice(f) && startNotice(f)->isVisible());
        QCOMPARE(startNotice(f)->text(),
                 QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo.\n"
                                "L'archivio dell'anno 2026 non \u00e8 leggibile: le sue scadenze sono state escluse dal riepilogo."));
        // After the folder is removed and this year's file is rewritten with readable notice days,
        // the next showing recomputes. 17/06 with 3 days is imminent from 14/06, and the notice is
        // hidden.
        click(child(f, "imgEsci"));
        QVERIFY(QDir().rmdir(h.file(QStringLiteral("2026.sca"))));
        QVERIFY(QFile::remove(h.file(QStringLiteral("2025.sca"))));
        appendBytes(h.file(QStringLiteral("2025.sca")), AppointmentRecord::layout(), {appointment("17/06/2025", "10:00", "3")});
        f = openModule(h);
        QVERIFY(f->imgPresenti->isVisible());
        QVERIFY(!startNotice(f)->isVisible());
    }

    void searchExportAndPrintFromTheCard()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(10, 0)));
        writeDeadlines(h);
        TfrmScadenzario *f = openYear(h, QStringLiteral("2025"));

        // March's appointments of one vehicle, the plate typed in lower case.
        QString token, counted;
        QStringList lines;
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<SearchDialog *>(d);
            QCOMPARE(s->windowTitle(), QStringLiteral(" Trova scadenze manutenzioni in archivio"));
            token = s->lblMemory->text();
            QCOMPARE(s->focusWidget(), field(s, "txtData"));
            // The date field takes a fragment, "/03/", and the plate matches whatever its case.
            // The same plate's 15/04 appointment and the other vehicle's 10/03 one drop out,
            // leaving two.
            type(s, "txtData", QStringLiteral("/03/"));
            type(s, "txtTarga", QStringLiteral("ab123cd"));
            click(child(s, "btnCerca"));
            lines = s->lstRecords->lines();
            counted = s->lblTrovate->text();
            doubleClickRow(s->lstRecords, 0);
        };
        click(child(f, "cmdTrova"));
        h.script.onModal = {};
        QCOMPARE(token, QStringLiteral("Scadenzario"));
        QCOMPARE(counted, QStringLiteral("Il presente elenco contiene 2 schede"));
        QCOMPARE(lines.size(), 2);
        // The results are in date order, 07/03 before 10/03, although the file holds them the
        // other way round.
        QVERIFY(lines.at(0).contains(QStringLiteral("Data: 07/03/2025  Ora: 08:15")));
        QVERIFY(lines.at(1).contains(QStringLiteral("Data: 10/03/2025  Ora: 14:30")));
        // The double click loads 07/03, the third record in the file.
        QCOMPARE(f->lblPosizione->text(), QStringLiteral("3"));
        QCOMPARE(field(f, "txtManutenzione")->text(), QStringLiteral("Revisione"));
        QVERIFY(child<QCheckBox>(f, "chkEffettuata")->isChecked());

        // The card's sheet, straight to the printer, as the card shows it.
        type(f, "txtNote", QStringLiteral("Non ancora salvata"));
        // The harness's printer writes to this PDF, whose extracted text is then searched.
        h.script.print.file = h.file(QStringLiteral("scheda.pdf"));
        click(child(f, "cmdStampa"));
        QCOMPARE(h.script.print.direct, 1);
        QCOMPARE(h.script.print.dialogs, 1);
        const QString pdf = pdfText(h.script.print.file);
        QCOMPARE(pdf.count(QLatin1Char('\f')), 1);
        for (const char *text : {"SCHEDA SCADENZA MANUTENZIONE", "Data scadenza:", "07 Marzo 2025", "Ora appuntamento:", "08:15",
                                 "Giorni preavviso:", "Revisione", "AB123CD", "Non ancora salvata", "Manutenzione effettuata:",
                                 "Stampa eseguita in data 07/03/2025 alle ore 10:00"})
            QVERIFY2(pdf.contains(QString::fromUtf8(text)), qPrintable(pdf));

        // The whole year in file order; the file without the "N." column.
        Shown archive = openDialog(h, child(f, "cmdEsporta"), [&](QDialog *d) {
            h.script.answers = {true, false};
            click(child(d, "cmdEsporta"));
        });
        // The archive grid holds all six records in file order, including the 2024 one stored in
        // this file. It has 20 columns, and every column but "N." is editable.
        QCOMPARE(archive.caption, QStringLiteral(" Esporta scadenzario manutenzioni in Excel"));
        QCOMPARE(archive.grid.size(), 7);
        QCOMPARE(archive.grid.first().size(), 20);
        QCOMPARE(archive.editable.size(), 19);   // every column but "N.", unlike the deadline grids
        QCOMPARE(column(archive.grid, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(column(archive.grid, 1), (QStringList{"10/03/2025", "10/03/2025", "07/03/2025", "15/04/2025", "10/05/2025", "20/03/2024"}));
        // The exported file drops "N.", leaving 19 columns. Row 3, the done 07/03 record, shows
        // "Sì" at export column 17.
        const QList<QStringList> rows = convertedBySpreadsheetProgram(h, h.file(QStringLiteral("Scadenzario_Manutenzioni.xls")));
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows.at(0).size(), 19);
        QCOMPARE(rows.at(0).first(), QStringLiteral("Data scadenza"));
        QCOMPARE(rows.at(0).at(16), QStringLiteral("Appuntamento da confermare"));
        QCOMPARE(rows.at(0).last(), QStringLiteral("Note"));
        for (int r = 1; r < 7; ++r)
            QCOMPARE(rows.at(r), archive.grid.at(r).mid(1));
        QCOMPARE(rows.at(3).at(17), kYes);
    }

    void helpWindowsHaveTheirTitles()
    {
        GuiHarness h;
        TfrmScadenzario *f = openYear(h, QStringLiteral("2025"));
        // The help window of `opener`, or of the window it opens.
        const auto help = [&](QWidget *opener) {
            std::pair<QString, QString> shown;
            h.script.onModal = [&](QDialog *d) {
                if (auto *guida = qobject_cast<TfrmGuida *>(d))
                    shown = {guida->lblTitolo->text(), guida->txtGuida->toPlainText()};
                else
                    click(child(d, "cmdGuida"));
            };
            click(opener);
            h.script.onModal = {};
            return shown;
        };
        const auto card = help(child(f, "cmdGuida"));
        QCOMPARE(card.first, QStringLiteral("App Scadenzario Manutenzioni"));
        QVERIFY(card.second.contains(QStringLiteral("Duplica")));
        const auto archive = help(child(f, "cmdEsporta"));
        QCOMPARE(archive.first, QStringLiteral("Esportazione scadenzario manutenzioni in Excel"));
        QVERIFY(!archive.second.isEmpty());
        // The start face's imgGuida and the month grid's help need the module reopened on its
        // start face.
        click(child(f, "cmdEsci"));
        f = openModule(h);
        QCOMPARE(help(child(f, "imgGuida")).first, QStringLiteral("App Scadenzario Manutenzioni"));
        const auto deadlines = help(child(f, "btnMese"));
        QCOMPARE(deadlines.first, QStringLiteral("Visualizzazione scadenze"));
        QVERIFY(deadlines.second.contains(QStringLiteral("cronologico")));
    }

    void shippedSoundDecodes()
    {
        QAudioDecoder decoder;
        // The test is skipped when Qt Multimedia has no decoding backend.
        if (!decoder.isSupported())
            QSKIP("Qt Multimedia has no audio decoding backend on this machine");
        qint64 decoded = 0;   // microseconds
        // Each decoded buffer adds its duration, which QAudioBuffer gives in microseconds.
        connect(&decoder, &QAudioDecoder::bufferReady, this, [&] { decoded += decoder.read().duration(); });
        QSignalSpy finished(&decoder, &QAudioDecoder::finished);
        QSignalSpy failed(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error));
        decoder.setSource(QUrl::fromLocalFile(QStringLiteral(QUINDORA_SHIPPED_DIR "/Avviso.mp3")));
        decoder.start();
        // Decoding is asynchronous; up to 30 seconds are allowed for either signal to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), 30000);
        // A backend that reports NotSupportedError skips the test instead of failing it.
        if (decoder.error() == QAudioDecoder::NotSupportedError)
            QSKIP(qPrintable(QStringLiteral("the audio decoder cannot be used: ") + decoder.errorString()));
        QVERIFY2(failed.isEmpty(), qPrintable(decoder.errorString()));
        // The whole sound must last between 1.2 and 1.4 seconds.
        QVERIFY2(decoded > 1200000 && decoded < 1400000, qPrintable(QString::number(decoded)));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include that follows is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ScadenzarioTest)
#include "ScadenzarioTest.moc"
