// Pointer events go through the window system layer, as a real mouse's do
// (enter and leave included), to the window they are aimed at.
#define QTEST_QPA_MOUSE_HANDLING

#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "fleet/Autoparco.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"
#include "drivers/CheckDialogs.h"
#include "drivers/IdentifierChecks.h"
#include "kit/Background.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/Zoom.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <sys/stat.h>

// The form kit as a user meets it: real pointer moves, real key presses.
class KitTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before every test slot, so each form the tests build uses the same formats.
    void initTestCase() { FormKit::applyFormats(); }

    void hintsFollowThePointerAcrossAButton()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        QCOMPARE(card->panInfo->text(), QStringLiteral("Pronto per registrare una nuova scheda..."));
        QWidget *salva = child(card, "cmdSalva");
        QWidget *trova = child(card, "cmdTrova");

        // Over the button, and moving on it: the hint stays.
        QTest::mouseMove(card, QPoint(4, 4));
        // The move to the card's corner gives the window system layer a starting point, so this
        // move produces a real enter event on Salva.
        QTest::mouseMove(salva, QPoint(salva->width() / 2, salva->height() / 2));
        QCOMPARE(card->panInfo->text(), QStringLiteral("Salva la scheda in archivio."));
        // Two small moves inside the button must neither clear the hint nor replace it.
        QTest::mouseMove(salva, QPoint(salva->width() / 2 + 3, salva->height() / 2 + 2));
        QTest::mouseMove(salva, QPoint(salva->width() / 2 + 5, salva->height() / 2 - 1));
        QCOMPARE(card->panInfo->text(), QStringLiteral("Salva la scheda in archivio."));
        // From one button straight to another.
        QTest::mouseMove(trova, QPoint(trova->width() / 2, trova->height() / 2));
        // A second move inside Trova makes sure its hint has replaced Salva's, with no empty text
        // in between left standing.
        QTest::mouseMove(trova, QPoint(trova->width() / 2 + 2, trova->height() / 2));
        QVERIFY(!card->panInfo->text().isEmpty());
        QVERIFY(card->panInfo->text() != QStringLiteral("Salva la scheda in archivio."));
        // The background clears it.
        QTest::mouseMove(card, QPoint(4, 4));
        // Near the panel's bottom-left corner, away from every control, the hint must become
        // empty.
        QTest::mouseMove(card->panel(), QPoint(2, card->panel()->height() - 3));
        QVERIFY2(card->panInfo->text().isEmpty(), qPrintable(card->panInfo->text()));

        // The export window follows the same rule.
        h.script.onModal = [&](QDialog *d) {
            GuiHarness::activate(d);
            auto *info = child<QLabel>(d, "panInfo");
            QWidget *esporta = child(d, "cmdEsporta");
            QTest::mouseMove(d, QPoint(3, 3));
            QTest::mouseMove(esporta, QPoint(esporta->width() / 2, esporta->height() / 2));
            QTest::mouseMove(esporta, QPoint(esporta->width() / 2 + 4, esporta->height() / 2 + 1));
            QCOMPARE(info->text(), QStringLiteral("Esporta l'archivio in formato Microsoft Excel."));
            QTest::mouseMove(d, QPoint(3, 3));
            QVERIFY(info->text().isEmpty());
        };
        // Clicking Esporta opens the modal dialog that the callback above drives.
        click(child(card, "cmdEsporta"));
    }

    void enterPressesTheFocusedButtonOnly()
    {
        GuiHarness h;
        ArchiveFile f;
        // Three vehicles that differ only in type are written straight into the archive file, each
        // record one layout size long.
        f.openOrCreate(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout().size());
        for (const char *tipo : {"Autovettura", "Furgone", "Autocarro"}) {
            Record r(VehicleRecord::layout());
            r.setText("txtTipo", QString::fromLatin1(tipo));
            f.append(r.bytes());
        }
        f.close();
        TfrmTrovaAutomezzi search;
        search.lblMemory->setText(QStringLiteral("autoparco"));
        GuiHarness::activate(&search);

        // Enter in a criterion only moves on; Enter on Cerca searches.
        auto *tipo = child<QLineEdit>(search.panAvvio, "txtTipo");
        tipo->setFocus();
        // Return in a criterion field must not start the search: the start panel is still the one
        // shown.
        QTest::keyClick(tipo, Qt::Key_Return);
        QVERIFY(search.panAvvio->isVisible());
        QWidget *cerca = child(&search, "btnCerca");
        cerca->setFocus();
        QTest::keyClick(cerca, Qt::Key_Return);
        QVERIFY(search.panContainer->isVisible());
        // The search with empty criteria other than type lists all three records.
        QCOMPARE(search.lstRecords->lines().size(), 3);

        // Enter in txtTrova gives the focus to Trova; the next Enter presses it.
        QTest::keyClicks(search.txtTrova, QStringLiteral("furg"));
        QTest::keyClick(search.txtTrova, Qt::Key_Return);
        QWidget *btnTrova = child(&search, "btnTrova");
        // Return in txtTrova only hands the focus on; no row is selected yet.
        QCOMPARE(QApplication::focusWidget(), btnTrova);
        QCOMPARE(search.lstRecords->selectedRow(), -1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(search.lstRecords->selectedRow(), 2);   // sorted: Autocarro, Autovettura, Furgone
        search.txtTrova->setText(QStringLiteral("auto"));
        btnTrova->setFocus();
        // Keypad Enter works like Return, and each press finds the next match of "auto": Autocarro
        // at row 0, then Autovettura at row 1.
        QTest::keyClick(btnTrova, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(search.lstRecords->selectedRow(), 0);
        QTest::keyClick(btnTrova, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(search.lstRecords->selectedRow(), 1);

        // No button is a default: Enter in a field presses nothing.
        for (QPushButton *b : search.findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        int pressed = 0;
        // Counts every press of Trova, so the Return below can be shown to press nothing.
        connect(qobject_cast<QPushButton *>(btnTrova), &QPushButton::clicked, this, [&] { ++pressed; });
        QTest::keyClick(search.txtTrova, Qt::Key_Return);
        QCOMPARE(pressed, 0);
        QVERIFY(search.isVisible());
    }

    // The vehicle card shown on 9 January 2024, and its road-tax date.
    static QLineEdit *bolloOn9January(QWidget *card)
    {
        // A fixed clock makes the calendar open on 9 January 2024, which the expected days in the
        // tests rely on: Right gives the 10th, the day before is Monday the 8th.
        Clock::setFixed(QDateTime(QDate(2024, 1, 9), QTime(10, 0)));
        GuiHarness::activate(card);
        return child<QLineEdit>(card, "txtScadBollo");
    }

    // The key that opens the picker and the keys after it make the date of
    // its entry line; Enter imports it when it is a date, else says why.
    void aDateTypedIntoThePickerIsImported()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        auto *bollo = bolloOn9January(card);
        const QString before = QStringLiteral("01/01/2020");
        const QString incomplete = QStringLiteral("Data incompleta: digitare gg/mm/aaaa.");
        // Worked cases: eight digits get their slashes (20122026 shows 20/12/2026), a one-digit
        // day or month is padded (5/3/2026 becomes 05/03/2026), and a digit past a full date is
        // dropped (20/12/20277 keeps 20/12/2027). A two-digit year or an impossible day keeps the
        // calendar on 9 January 2024.
        const struct {
            QString keys;        // the first opens the picker; Enter follows
            const char *shown;   // in the entry line
            QDate calendar;      // the day the calendar shows then
            const char *stored;  // null: the picker stays open and says why
            QString why;
        } cases[] = {
            {QStringLiteral("20/12/2026"), "20/12/2026", QDate(2026, 12, 20), "20/12/2026", {}},
            {QStringLiteral("20122026"), "20/12/2026", QDate(2026, 12, 20), "20/12/2026", {}},
            {QStringLiteral("5/3/2026"), "05/03/2026", QDate(2026, 3, 5), "05/03/2026", {}},
            {QStringLiteral("20/12/26"), "20/12/26", QDate(2024, 1, 9), nullptr, incomplete},
            {QStringLiteral("31/02/2026"), "31/02/2026", QDate(2024, 1, 9), nullptr, QStringLiteral("La data 31/02/2026 non esiste.")},
            {QStringLiteral("2a"), "2", QDate(2024, 1, 9), nullptr, incomplete},
            {QStringLiteral("20/12/20277"), "20/12/2027", QDate(2027, 12, 20), "20/12/2027", {}},
        };
        // Each case restores the old date first, so a refused entry is seen to leave the field
        // unchanged.
        for (const auto &c : cases) {
            bollo->setText(before);
            QString shown, why;
            QDate calendar;
            bool open = false;
            h.script.onModal = [&](QDialog *d) {
                GuiHarness::activate(d);
                auto *picker = qobject_cast<TfrmCalendario *>(d);
                // The first key already went to the field and opened the picker, so only the
                // remaining keys are typed into whatever the picker focuses.
                QTest::keyClicks(QApplication::focusWidget(), c.keys.mid(1));
                shown = picker->txtData->text();
                calendar = picker->calAppuntamenti->selectedDate();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                // A picker still visible after Return means the entry was refused; its notice is
                // read, and Annulla closes it so the field keeps its old date.
                open = d->isVisible();
                why = open ? picker->lblAvviso->text() : QString();
                if (open)
                    click(child(d, "btnAnnulla"));
            };
            bollo->setFocus();
            // The first key of the case opens the picker; the callback runs while it is modal,
            // before keyClick returns.
            QTest::keyClick(bollo, c.keys.at(0).toLatin1());
            QCOMPARE(shown, QString::fromLatin1(c.shown));
            QCOMPARE(calendar, c.calendar);
            QCOMPARE(open, !c.stored);
            QCOMPARE(why, c.why);
            QCOMPARE(bollo->text(), c.stored ? QString::fromLatin1(c.stored) : before);
        }

        // The arrows still move the day, and the entry line follows it.
        h.script.onModal = [&](QDialog *d) {
            GuiHarness::activate(d);
            // Right moves the calendar one day on from the 9th, and the entry line must follow it
            // to 10/01/2024.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCOMPARE(qobject_cast<TfrmCalendario *>(d)->txtData->text(), QStringLiteral("10/01/2024"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        QTest::keyClick(bollo, Qt::Key_2);
        QCOMPARE(bollo->text(), QStringLiteral("10/01/2024"));

        // A double click on a day imports it too.
        h.script.onModal = [&](QDialog *d) {
            GuiHarness::activate(d);
            auto *picker = qobject_cast<TfrmCalendario *>(d);
            auto *view = picker->calAppuntamenti->findChild<QAbstractItemView *>();
            QVERIFY(view);
            const QModelIndex today = view->currentIndex();   // Tuesday 9; Monday is the day before it
            const QRect monday = view->visualRect(today.siblingAtColumn(today.column() - 1));
            // A single click first selects Monday; the double click then imports it, giving
            // 08/01/2024.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, monday.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, monday.center());
        };
        QTest::keyClick(bollo, Qt::Key_2);
        QCOMPARE(bollo->text(), QStringLiteral("08/01/2024"));

        // Keys that type nothing open no picker, and Shift+Tab leaves the
        // field backwards.
        bool asked = false;
        h.script.onModal = [&](QDialog *) { asked = true; };
        GuiHarness::activate(card);
        bollo->setFocus();
        // None of these keys types a character, so none may open the picker or take the focus
        // away.
        for (Qt::Key k : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_Left, Qt::Key_Down, Qt::Key_Home,
                          Qt::Key_F5, Qt::Key_CapsLock})
            QTest::keyClick(bollo, k);
        QVERIFY(!asked);
        QVERIFY(bollo->hasFocus());
        // Shift+Tab must leave the field without opening the picker and without changing the
        // stored date.
        QTest::keyClick(bollo, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!asked);
        QVERIFY(!bollo->hasFocus());
        QCOMPARE(bollo->text(), QStringLiteral("08/01/2024"));
    }

    // Keys typed faster than the picker appears still go to the window
    // that had the keyboard: none is lost, and the line they make edits as
    // any line does.
    void keysTypedBeforeThePickerShowsAreKeptInOrder()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        auto *bollo = bolloOn9January(card);
        // Keys go to the card's native window, as the window system sends them while the picker is
        // still appearing, not to the picker itself.
        QWindow *behind = card->windowHandle();
        // What the window system hands the card: the window whose keyboard it was.
        auto typeBehind = [behind](const QString &keys) {
            for (QChar c : keys)
                QTest::keyClick(behind, c == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key(c.toLatin1()), {});
        };
        QStringList shown, notices;
        h.script.onModal = [&](QDialog *d) {
            auto *picker = qobject_cast<TfrmCalendario *>(d);
            // Typed at the card's window, these keys must still reach the picker: after the
            // opening 1 they make 13122026, shown as 13/12/2026.
            typeBehind(QStringLiteral("3122026"));
            shown << picker->txtData->text();
            typeBehind(QStringLiteral("\r"));
        };
        bollo->setFocus();
        // The 1 opens the picker and is also the first digit of its date.
        QTest::keyClick(behind, Qt::Key_1);
        QCOMPARE(shown, QStringList{QStringLiteral("13/12/2026")});
        QCOMPARE(bollo->text(), QStringLiteral("13/12/2026"));
        // The picker gone, the keys are the card's again.
        QVERIFY(bollo->hasFocus());

        // A short year is refused; Ctrl+A selects the line, and what is typed
        // then replaces it.
        h.script.onModal = [&](QDialog *d) {
            GuiHarness::activate(d);
            auto *picker = qobject_cast<TfrmCalendario *>(d);
            // With the 2 that opened the picker, these keys make 20/12/26, whose two-digit year is
            // refused.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0/12/26"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            notices << picker->lblAvviso->text();
            // Ctrl+A selects the whole line, so the keys typed next replace it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(picker->txtData->selectedText(), QStringLiteral("20/12/26"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("31/02/2026"));
            shown << picker->txtData->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            notices << picker->lblAvviso->text();
            // Home, then Delete and a digit: the day mended in place.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            // Home and Delete remove the 3 of 31/02/2026, and the typed 2 takes its place, giving
            // 21/02/2026.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
            shown << picker->txtData->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        bollo->setFocus();
        QTest::keyClick(bollo, Qt::Key_2);
        QCOMPARE(notices, (QStringList{QStringLiteral("Data incompleta: digitare gg/mm/aaaa."),
                                       QStringLiteral("La data 31/02/2026 non esiste.")}));
        // The first entry in shown comes from the first part of the test, so only the two added
        // here are compared.
        QCOMPARE(shown.mid(1), (QStringList{QStringLiteral("31/02/2026"), QStringLiteral("21/02/2026")}));
        QCOMPARE(bollo->text(), QStringLiteral("21/02/2026"));
    }

    void pastedOrDroppedTextKeepsTheFieldRules()
    {
        QWidget form;
        const char *names[] = {"txtTarga", "txtKm", "txtImporto", "txtNome"};
        for (const char *n : names) {
            auto *e = new QLineEdit(&form);
            e->setObjectName(QLatin1String(n));
        }
        // Each field names the one that Return moves to, and the last points back to the first, so
        // the chain closes.
        installFields(&form,
                      {{.control = "txtTarga", .next = "txtKm", .rules = FieldRow::PlateKeys | FieldRow::UpperCase | FieldRow::PasteWhole, .capacity = 12},
                       {.control = "txtKm", .next = "txtImporto", .rules = FieldRow::DigitKeys | FieldRow::WholeKm, .capacity = 10},
                       {.control = "txtImporto", .next = "txtNome", .rules = FieldRow::AmountKeys | FieldRow::TwoDecimals, .capacity = 20},
                       {.control = "txtNome", .next = "txtTarga", .rules = FieldRow::UpperCase, .capacity = 30}},
                      FieldStyle::HighlightFrame);
        GuiHarness::activate(&form);
        auto *targa = child<QLineEdit>(&form, "txtTarga");
        auto *km = child<QLineEdit>(&form, "txtKm");
        auto *importo = child<QLineEdit>(&form, "txtImporto");
        auto *nome = child<QLineEdit>(&form, "txtNome");
        QClipboard *clipboard = QGuiApplication::clipboard();

        // Worked: pasting " ab 1\n" after "xy" in the plate field drops the outer space and the
        // line break and upper-cases it all, giving "XYAB 1". A paste with any character the plate
        // keys refuse leaves only the earlier text, upper-cased. Number fields keep pasted text
        // exactly, since their rules apply on leaving.
        const struct {
            QLineEdit *field;
            const char *before;
            QString pasted;
            const char *after;
        } cases[] = {
            // A code with characters its keys refuse is refused whole ...
            {targa, "xy", QStringLiteral("AB<&>/\u00e9 1"), "XY"},
            {targa, "", QStringLiteral("e\u0301Z"), ""},   // decomposed é is still é
            {targa, "xy", QStringLiteral(" ab 1\n"), "XYAB 1"},
            // ... a number goes in as it is, for its rule on leaving.
            {km, "12", QStringLiteral("1e5 7.3"), "121e5 7.3"},
            {importo, "", QStringLiteral("12,5\u20ac x-1"), "12,5\u20ac x-1"},
            {nome, "", QStringLiteral(" <a&b> e\u0301 "), "<A&B> \u00e9"},
        };
        for (const auto &c : cases) {
            c.field->setText(QString::fromUtf8(c.before));
            c.field->setFocus();
            // The cursor goes to the end, so the paste lands after the existing text.
            c.field->end(false);
            clipboard->setText(c.pasted);
            QTest::keyClick(c.field, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(c.field->text(), QString::fromUtf8(c.after));
            c.field->setText(QString::fromUtf8(c.before));
            c.field->end(false);
            // Shift+Insert is a second paste path and must give the same result from the same
            // starting text.
            QTest::keyClick(c.field, Qt::Key_Insert, Qt::ShiftModifier);
            QCOMPARE(c.field->text(), QString::fromUtf8(c.after));
        }

        // Dropped text: the same way.
        km->clear();
        QMimeData mime;
        mime.setText(QStringLiteral("4a5b6"));
        // The three events follow a real drag's order, each carrying the same text.
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(km, &enter);
        QDragMoveEvent move(QPoint(4, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(km, &move);
        QDropEvent drop(QPointF(4, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(km, &drop);
        // Dropped letters and digits stay in the km field as they are, like pasted text, and the
        // drop must be accepted.
        QCOMPARE(km->text(), QStringLiteral("4a5b6"));
        QVERIFY(drop.isAccepted());

        // The capacity still holds for pasted text: a number longer than the
        // field is refused whole rather than cut into another number.
        km->clear();
        km->setFocus();
        // Fifteen digits exceed txtKm's capacity of 10, so the paste is refused whole; exactly ten
        // digits fit.
        clipboard->setText(QStringLiteral("123456789012345"));
        QTest::keyClick(km, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(km->text(), QString());
        clipboard->setText(QStringLiteral("1234567890"));
        QTest::keyClick(km, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(km->text(), QStringLiteral("1234567890"));
    }

    // A number pasted into a card, or committed by an input method, keeps
    // every character; leaving the field applies the field's own rule.
    void pastedNumbersMeetTheirCardsRules()
    {
        GuiHarness h;
        enum How { Paste, Commit };
        // Worked: "1200,7" is held as pasted and becomes 1201 on leaving; "12a,34" leaves txtCosto
        // as 0,00, while txtKmPartenza keeps it unchanged on leaving.
        const struct {
            const char *form;
            const char *field;
            How how;
            QString text;
            const char *held;   // after the paste
            const char *left;   // after Enter has left the field
        } cases[] = {
            {"TfrmChilometrico", "txtKmRil", Paste, QStringLiteral("1200,7"), "1200,7", "1201"},
            {"TfrmChilometrico", "txtKmRil", Paste, QStringLiteral(" 1200\r\n"), "1200", "1200"},
            {"TfrmChilometrico", "txtKmRil", Commit, QStringLiteral("1200,7"), "1200,7", "1201"},
            {"TfrmChilometrico", "txtCosto", Paste, QStringLiteral("12a,34"), "12a,34", "0,00"},
            // Longer than the field: cut, it would be another number; refused whole.
            {"TfrmChilometrico", "txtCosto", Paste, QStringLiteral("Carburante abc,12"), "", "0,00"},
            {"TfrmServizi", "txtKmPartenza", Paste, QStringLiteral("1234567890123456"), "", "0"},
            {"TfrmChilometrico", "txtTarga", Commit, QStringLiteral("ab e\u0301"), "AB \u00e9", "AB \u00e9"},
            {"TfrmServizi", "txtLitri01", Paste, QStringLiteral("12,5"), "12,5", "12,5"},
            {"TfrmServizi", "txtKmPartenza", Paste, QStringLiteral("12a,34"), "12a,34", "12a,34"},
            // Nothing reads the travellers as a number: refused whole.
            {"TfrmServizi", "txtTotViaggiatori", Paste, QStringLiteral("3 persone"), "", "0"},
            {"TfrmServizi", "txtTotViaggiatori", Commit, QStringLiteral("3a"), "", "0"},
            {"TfrmAnagrafica", "txtPartitaIva", Paste, QStringLiteral("0123A456058"), "0123A456058", ""},
            {"TfrmAnagrafica", "txtCarta", Paste, QStringLiteral("4111 1111 1111 1111"), "4111 1111 1111 1111", "4111 1111 1111 1111"},
            {"TfrmAutoparco", "txtTarga", Paste, QStringLiteral("AB<12"), "", ""},
        };
        for (const auto &c : cases) {
            QWidget *card = h.form(c.form);
            GuiHarness::activate(card);
            auto *edit = child<QLineEdit>(card, c.field);
            edit->setFocus();
            edit->clear();
            if (c.how == Paste) {
                QGuiApplication::clipboard()->setText(c.text);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            } else {
                // The composing event shows only the first character as preedit text; the next
                // event then commits the whole string, as an input method does.
                QInputMethodEvent composing(c.text.left(1), {});
                QApplication::sendEvent(edit, &composing);
                QInputMethodEvent commit;
                commit.setCommitString(c.text);
                QApplication::sendEvent(edit, &commit);
            }
            QVERIFY2(edit->text() == QString::fromUtf8(c.held), qPrintable(c.text + QStringLiteral(" gave ") + edit->text()));
            // Return moves the focus on, which runs the field's leaving rule; the field must no
            // longer have focus afterwards.
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(!edit->hasFocus());
            QVERIFY2(edit->text() == QString::fromUtf8(c.left), qPrintable(c.text + QStringLiteral(" left ") + edit->text()));
            // Hiding the card lets the next case's card become the active window.
            card->hide();
        }

        // The VAT check judges a pasted number as it is: eleven characters,
        // one not a digit, is a wrong number.
        bool ran = false;
        // Runs while the VAT dialog opened below is modal; the Controlla click produces the
        // message the script records.
        h.script.onModal = [&](QDialog *d) {
            GuiHarness::activate(d);
            auto *number = child<QLineEdit>(d, "txtPartitaIva");
            QGuiApplication::clipboard()->setText(QStringLiteral("0123A456058"));
            QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(number->text(), QStringLiteral("0123A456058"));
            click(child(d, "btnControlla"));
            ran = true;
        };
        // Opens the VAT dialog with no parent and an empty number; the callback above runs before
        // this returns.
        TfrmPartitaIva::open(nullptr, QString());
        QVERIFY(ran);
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CheckText::vatWrong));
    }

    void decomposedAccentsAreStoredAsOneByte()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        for (const char *f : {"txtTipo", "txtMarca", "txtModello", "txtTarga"})
            child<QLineEdit>(card, f)->setText(QStringLiteral("X"));
        auto *note = child<QLineEdit>(card, "txtNote");
        note->setFocus();
        // The pasted note holds "a" and "e" each followed by a combining accent; the saved record
        // must hold each pair as a single byte.
        QGuiApplication::clipboard()->setText(QStringLiteral("Citta\u0300 e\u0301"));
        QTest::keyClick(note, Qt::Key_V, Qt::ControlModifier);
        click(child(card, "cmdSalva"));
        const QByteArray record = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        // The file holds exactly one record, one layout size long.
        QCOMPARE(record.size(), VehicleRecord::layout().size());
        QCOMPARE(record.mid(1653, 8), QByteArray("\x07" "Citt\xe0 \xe9", 8));
    }

    void aPipeNamedLikeThePhotoIsNotWaitedFor()
    {
        GuiHarness h;
        ArchiveFile f;
        f.openOrCreate(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout().size());
        Record r(VehicleRecord::layout());
        r.setText("txtTipo", QStringLiteral("Furgone"));
        f.append(r.bytes());
        f.close();
        QDir().mkpath(h.file(QStringLiteral("Autoparco")));
        // A FIFO sits where the first vehicle's photo would be; opening it for reading would block
        // until a writer appears, and none ever does here.
        QCOMPARE(::mkfifo(QFile::encodeName(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))).constData(), 0644), 0);
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        QElapsedTimer t;
        t.start();
        click(child(card, "cmdUltimo"));
        // Cards are counted from 1, so the last and only card is position 1.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        click(child(card, "cmdSalva"));
        // Browsing and saving must finish within two seconds, so nothing waited on the pipe, and
        // the pipe must not have been replaced by a regular file.
        QVERIFY(t.elapsed() < 2000);
        QVERIFY(!QFileInfo(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))).isFile());
    }

    void numberFieldsFilterKeysAndNormaliseOnLeaving()
    {
        QWidget form;
        auto *km = new QLineEdit(&form);
        km->setObjectName(QStringLiteral("txtKm"));
        auto *amount = new QLineEdit(&form);
        amount->setObjectName(QStringLiteral("txtImporto"));
        auto *euro = new QLineEdit(&form);
        euro->setObjectName(QStringLiteral("txtEuro"));
        auto *name = new QLineEdit(&form);
        name->setObjectName(QStringLiteral("txtNome"));
        installFields(&form,
                      {{.control = "txtKm", .next = "txtImporto", .rules = FieldRow::DigitKeys | FieldRow::WholeKm, .capacity = 10},
                       {.control = "txtImporto", .next = "txtEuro", .rules = FieldRow::AmountKeys | FieldRow::FourDecimals, .capacity = 20},
                       {.control = "txtEuro", .next = "txtNome", .rules = FieldRow::AmountKeys | FieldRow::TwoDecimals, .capacity = 20},
                       {.control = "txtNome", .next = "txtKm", .rules = FieldRow::UpperCase, .capacity = 30}},
                      FieldStyle::HighlightFrame);
        GuiHarness::activate(&form);
        // installFields adds this frame, shown only while txtNome has focus: hidden at first,
        // visible once Return in txtEuro moves the focus on, hidden after Return leaves txtNome.
        QFrame *frame = form.findChild<QFrame *>(QStringLiteral("effNome"));
        QVERIFY(frame && !frame->isVisible());
        km->setFocus();
        // Only digit keys pass the filter, so "12a,5.7" becomes 1257; Backspace then leaves 125.
        QTest::keyClicks(km, QStringLiteral("12a,5.7"));
        QCOMPARE(km->text(), QStringLiteral("1257"));
        QTest::keyClick(km, Qt::Key_Backspace);
        QTest::keyClick(km, Qt::Key_Return);
        QCOMPARE(km->text(), QStringLiteral("125"));
        QCOMPARE(QApplication::focusWidget(), amount);
        // The amount keys let digits and the comma through but drop the x; on leaving, four
        // decimals round 3,14159 to 3,1416, and two decimals give 3,14.
        QTest::keyClicks(amount, QStringLiteral("3,14159x"));
        QCOMPARE(amount->text(), QStringLiteral("3,14159"));
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(amount->text(), QStringLiteral("3,1416"));
        // No setFocus is needed: Return in txtImporto already moved the focus here.
        QTest::keyClicks(euro, QStringLiteral("3,14159"));
        QTest::keyClick(euro, Qt::Key_Return);
        QCOMPARE(euro->text(), QStringLiteral("3,14"));
        QVERIFY(frame->isVisible());
        // Spaces are dropped and letters upper-cased while typing, before any leaving rule runs.
        QTest::keyClicks(name, QStringLiteral(" ab12cd "));
        QCOMPARE(name->text(), QStringLiteral("AB12CD"));
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!frame->isVisible());
        km->clear();
        name->setFocus();
        // An emptied km field becomes 0 once the focus leaves it.
        QCOMPARE(km->text(), QStringLiteral("0"));
    }

    void zoomWindowShowsThePictureAndClosesOnClick()
    {
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(Qt::blue);
        TfrmZoom zoom;
        zoom.imgFoto->setImage(img);
        zoom.show();
        QVERIFY(zoom.isVisible());
        QCOMPARE(zoom.windowTitle(), QStringLiteral(" Fai clic sulla foto per chiudere questa finestra"));
        const QSize screen = zoom.screen()->size();
        // The picture area is the screen size less 60 pixels in width and 90 in height.
        QCOMPARE(zoom.imgFoto->size(), QSize(screen.width() - 60, screen.height() - 90));
        // One click on the picture must close the window.
        QTest::mouseClick(zoom.imgFoto, Qt::LeftButton);
        QVERIFY(!zoom.isVisible());
    }

    // Work in the background: the window keeps answering, a click on it
    // meanwhile starts nothing, the progress window tells how far it is
    // and its "Annulla" stops the work; what the work throws comes back.
    void backgroundWorkShowsProgressHoldsClicksAndCancels()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Stampa"), &window);
        int pressed = 0;
        QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        GuiHarness::activate(&window);

        QString shown;
        bool clickedDuring = false;
        // This click lands while the work is already running, and pressed staying 0 shows it was
        // held back.
        QTimer::singleShot(50, [&] {   // before the progress window shows
            QTest::mouseClick(button, Qt::LeftButton);
            clickedDuring = true;
        });
        // Returns true only once the progress window is visible with a label; it records the label
        // and clicks the window's cancel button.
        const auto stopWhenShown = [&] {
            auto *box = window.findChild<QProgressDialog *>(QStringLiteral("dlgAvanzamento"));
            if (!box || !box->isVisible() || box->labelText().isEmpty())
                return false;
            shown = box->labelText();
            auto *cancel = box->findChild<QPushButton *>();
            QTest::mouseClick(cancel, Qt::LeftButton);
            return true;
        };
        QTimer poll;
        // Polls every 20 ms, but only after the early click has happened, so the cancel cannot
        // come before it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clickedDuring && stopWhenShown())
                poll.stop();
        });
        poll.start(20);
        qint64 reached = 0;
        // The label callback formats done and total; the work loop runs until progress returns
        // false, which is how cancelling reaches it, and run then returns false.
        const bool finished = Background::run(
            &window, [](qint64 done, qint64 total) { return QStringLiteral("Fatto %1 di %2").arg(done).arg(total); },
            [&reached](const Background::Progress &progress) {
                // Until it is cancelled.
                for (qint64 i = 0; progress(i % 1000000, 1000000); ++i)
                    reached = i;
            },
            400);
        QVERIFY(!finished);
        QVERIFY(clickedDuring);
        QCOMPARE(pressed, 0);
        QVERIFY2(shown.startsWith(QStringLiteral("Fatto ")) && shown.endsWith(QStringLiteral(" di 1000000")), qPrintable(shown));
        QVERIFY(reached > 0);
        // After run returns, the progress window no longer exists as a child.
        QVERIFY(!window.findChild<QProgressDialog *>());
        // The window answers again; work that ends is told so, and an error comes back.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        // Work that ends on its own makes run return true, and an exception thrown by the work
        // comes back out of run.
        QVERIFY(Background::run(&window, [](qint64, qint64) { return QString(); }, [](const Background::Progress &) {}));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 Background::run(&window, [](qint64, qint64) { return QString(); },
                                                 [](const Background::Progress &) { throw std::runtime_error("failed"); }));
    }
};

QTEST_MAIN(KitTest)
#include "KitTest.moc"
