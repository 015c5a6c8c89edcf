// Pointer events go through the window system layer, as a real mouse's do.
#define QTEST_QPA_MOUSE_HANDLING

#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "drivers/DriverDialogs.h"
#include "fleet/Autoparco.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"
#include "kit/CardForm.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

void addVehicle(GuiHarness &h, const QString &type)
{
    ArchiveFile f;
    f.openOrCreate(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout().size());
    Record r(VehicleRecord::layout());
    r.setText("txtTipo", type);
    f.append(r.bytes());
    f.close();
}

// Presses Tab in `window` until `target` has the focus; false if it never does.
bool tabTo(QWidget *window, QWidget *target)
{
    // The loop stops after 120 presses, so a focus chain that never reaches target ends here and
    // does not hang. When nothing has the focus, the key goes to the window itself, which starts
    // the chain.
    for (int i = 0; i < 120 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// Counts the positions where the two images differ. Only the overlap of their sizes is read, so
// images of unequal size compare without going out of range. A pixel differs when its QRgb values
// differ, alpha included.
int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// What a user sees of the windows: their frames, the keyboard focus, the
// lists' double click and the small details of the cards.
class LookTest : public QObject
{
    Q_OBJECT

private slots:
    // Formats are applied once, before any form is built; aDarkDesktopLeavesEveryFieldReadable
    // applies them again after it changes the palette.
    void initTestCase() { FormKit::applyFormats(); }

    // Each opener shows a modal dialog. The hook checks the dialog's title-bar hints, then
    // minimises it and expects it back on screen while the card stays unminimised.
    void fixedDialogsCannotBeMinimisedOrMaximised()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // closeButton is the expected state of the close hint: true only for the export and print
        // dialogs.
        const struct {
            const char *opener;   // a button, or a date field that opens the picker
            bool closeButton;
        } cases[] = {
            {"cmdTrova", false}, {"cmdGuida", false}, {"cmdFile", false}, {"txtScadBollo", false},
            {"cmdEsporta", true}, {"cmdStampa", true},
        };
        for (const auto &c : cases) {
            bool seen = false;
            // The hook runs while the dialog is modal, so the checks happen inside it. A failing
            // QVERIFY there only returns from the lambda, which is why seen is checked again once
            // the opener returns.
            h.script.onModal = [&](QDialog *d) {
                seen = true;
                const Qt::WindowFlags f = d->windowFlags();
                QVERIFY2(!(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)), c.opener);
                QCOMPARE(f.testFlag(Qt::WindowCloseButtonHint), c.closeButton);
                // Minimised all the same (by the window manager): it comes back.
                d->setWindowState(Qt::WindowMinimized);
                QTRY_VERIFY2(!d->isMinimized() && d->isVisible(), c.opener);
                QVERIFY(!card->isMinimized());
            };
            QWidget *opener = child(card, c.opener);
            // A date field opens its picker on a key press, not a click, so it gets the focus and
            // a typed A.
            if (qobject_cast<QLineEdit *>(opener)) {
                opener->setFocus();
                QTest::keyClick(opener, Qt::Key_A);
            } else {
                click(opener);
            }
            // Fails if the opener returned without showing any modal dialog.
            QVERIFY2(seen, c.opener);
        }
    }

    void aDoubleClickBelowTheLastLineClosesTheList()
    {
        GuiHarness h;
        addVehicle(h, QStringLiteral("Furgone"));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // A search's results (one line, none selected) and an empty list.
        const struct {
            const char *name;
            // open fills the dialog's list before the double click: the search clicks btnCerca to
            // list the one vehicle, and TfrmFerie needs nothing, so its list stays empty.
            std::function<void(QDialog *)> open;
        } cases[] = {
            {"TfrmTrovaAutomezzi", [](QDialog *d) { click(child(d, "btnCerca")); }},
            {"TfrmFerie", [](QDialog *) {}},
        };
        for (const auto &c : cases) {
            bool stillOpen = true;
            h.script.onModal = [&](QDialog *d) {
                c.open(d);
                auto *list = child<LinesList>(d, "lstRecords");
                QVERIFY(list->selectedRow() < 0);
                // The point is 6 pixels above the viewport's bottom, meant to fall below any row
                // when there is one line or none. For example, a viewport 200 pixels high is hit
                // at y 194.
                const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 6);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
                // Read inside the hook, right after the double click, so it records whether that
                // click alone closed the dialog.
                stillOpen = d->isVisible();
            };
            // The search dialog is reached through the card's cmdTrova. TfrmFerie is built here
            // with the card as parent and run through Platform::runModal, and the hook must run
            // for it just the same.
            if (QLatin1String(c.name) == QLatin1String("TfrmTrovaAutomezzi")) {
                click(child(card, "cmdTrova"));
            } else {
                TfrmFerie list(card);
                Platform::runModal(&list);
            }
            QVERIFY2(!stillOpen, c.name);
            // A double click on no row must not leave a position on the card's lblPosizione.
            QVERIFY(card->lblPosizione->text().isEmpty());
        }
    }

    void theButtonWithTheFocusIsMarked()
    {
        GuiHarness h;
        QWidget *hub = h.login();
        QVERIFY(hub->isVisible());
        // Window, button; the print dialog is reached from the card.
        const struct {
            const char *window;
            const char *button;
        } cases[] = {
            {"TfrmAvvio", "btnFlotta"},       {"TfrmAutoparco", "cmdSalva"},    {"TfrmAutoparco", "btnCaricaFoto"},
            {"TfrmAutoparco", "btnCosti"},    {"TfrmMenuScadenze", "btnBollo"}, {"TfrmStampaAutomezzo", "btnStampa"},
        };
        // Tabs to the button, grabs it while focused, tabs away and grabs it again. The two images
        // must differ in more pixels than width plus height. For a 75 by 25 button that means over
        // 100, about half of the 196 that a one-pixel frame all round would change.
        auto check = [](QWidget *window, const char *name) {
            QWidget *button = child(window, name);
            QVERIFY2(tabTo(window, button), name);
            const QImage focused = button->grab().toImage();
            QTest::keyClick(button, Qt::Key_Tab);
            QVERIFY(!button->hasFocus());
            const QImage rest = button->grab().toImage();
            // At least a frame round the button changes.
            QVERIFY2(differingPixels(focused, rest) > button->width() + button->height(), name);
        };
        for (const auto &c : cases) {
            // The print dialog is modal, so its check runs from the hook while cmdStampa's click
            // is still inside it. The hook is cleared afterwards so that no later modal runs this
            // check.
            if (QLatin1String(c.window) == QLatin1String("TfrmStampaAutomezzo")) {
                QWidget *card = h.form("TfrmAutoparco");
                GuiHarness::activate(card);
                h.script.onModal = [&](QDialog *d) {
                    GuiHarness::activate(d);
                    check(d, c.button);
                };
                click(child(card, "cmdStampa"));
                h.script.onModal = {};
                continue;
            }
            QWidget *window = h.form(c.window);
            GuiHarness::activate(window);
            check(window, c.button);
        }
    }

    void tabGoesThroughTheFieldsThenTheToolbar()
    {
        GuiHarness h;
        for (const char *name : {"TfrmAutoparco", "TfrmServizi", "TfrmAnagrafica", "TfrmChilometrico"}) {
            auto *card = h.form<CardForm>(name);
            GuiHarness::activate(card);
            // After activation the focus must rest on a line edit; that field both starts and
            // closes the cycle.
            QWidget *first = QApplication::focusWidget();
            QVERIFY2(qobject_cast<QLineEdit *>(first), name);
            QList<QWidget *> stops{first};
            // At most 200 presses are made; a chain that never comes back to first fails the check
            // below.
            for (int i = 0; i < 200; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (QApplication::focusWidget() == first)
                    break;
                stops << QApplication::focusWidget();
            }
            QVERIFY2(QApplication::focusWidget() == first, name);
            // The cycle read from the first field that follows the toolbar.
            const auto isField = [](QWidget *w) {
                return qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w);
            };
            // A toolbar stop is a PictureButton whose top edge lies above y 20 in its parent. The
            // same 20-pixel bound is reused in the left-to-right check.
            const auto isTool = [](QWidget *w) { return qobject_cast<PictureButton *>(w) && w->y() < 20; };
            // esci ends as the index of the last toolbar stop in the order the stops were met.
            int esci = -1;
            for (int i = 0; i < stops.size(); ++i)
                if (isTool(stops[i]))
                    esci = i;
            QVERIFY2(esci >= 0, name);
            // Walks forward from the last tool, wrapping by the modulo, to the first field; the
            // walk ends because first is a line edit in the list. The list is then rotated to
            // start there. For example, with 30 stops, the last tool at 28 and a field at 29, the
            // cycle is read from 29.
            int start = esci;
            while (!isField(stops[start % stops.size()]))
                ++start;
            std::rotate(stops.begin(), stops.begin() + start % stops.size(), stops.end());
            int toolbarStart = -1, toolbarEnd = -1, lastField = -1;
            for (int i = 0; i < stops.size(); ++i) {
                QWidget *w = stops[i];
                // Nothing the user cannot see takes the focus.
                QVERIFY2(w->isVisible() && w->width() > 4 && w->height() > 4, qPrintable(QLatin1String(name) + w->objectName()));
                if (isField(w))
                    lastField = i;
                if (isTool(w)) {
                    if (toolbarStart < 0)
                        toolbarStart = i;
                    toolbarEnd = i;
                }
            }
            // The fields, then the toolbar from left to right.
            QCOMPARE(toolbarStart, lastField + 1);
            // Each stop up to the last tool must lie right of the one before it and within the top
            // 20 pixels, so nothing but tools can come between the first and the last tool.
            for (int i = toolbarStart + 1; i <= toolbarEnd; ++i)
                QVERIFY2(stops[i]->x() > stops[i - 1]->x() && stops[i]->y() < 20, qPrintable(stops[i]->objectName()));
            QCOMPARE(stops[toolbarStart]->objectName(), QStringLiteral("cmdPrimo"));
        }
        // Tab reads as the eye does: the vehicle card's left column, then its
        // right; the trip card's vehicle, then the button that imports it.
        for (const auto &[form, from, to] : {std::tuple{"TfrmAutoparco", "txtScadBollo", "txtTipo"},
                                             {"TfrmAutoparco", "txtProprietario", "txtNote"},
                                             {"TfrmAutoparco", "btnCosti", "btnAnalisiCosti"},
                                             {"TfrmAutoparco", "btnAnalisiCosti", "txtAutista"},
                                             {"TfrmServizi", "txtVeicolo", "impVeicolo"}}) {
            auto *card = h.form<CardForm>(form);
            GuiHarness::activate(card);
            child(card, from)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(to));
        }
        // From the notes of the vehicle card, Salva is six presses away.
        auto *card = h.form<CardForm>("TfrmAutoparco");
        GuiHarness::activate(card);
        child(card, "txtNote")->setFocus();
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdSalva"));
    }

    // Salva leaves the keyboard where it was; nothing unseen takes it. The
    // worked-out totals of a trip are read by Tab, never changed.
    void theFocusStaysWhereTheUserLeftIt()
    {
        GuiHarness h;
        auto *card = h.form<CardForm>("TfrmAutoparco");
        GuiHarness::activate(card);
        type(card, "txtTipo", QStringLiteral("Furgone"));
        type(card, "txtTarga", QStringLiteral("AB123CD"));
        type(card, "txtModello", QStringLiteral("Ducato"));
        type(card, "txtMarca", QStringLiteral("Fiat"));
        auto *polizza = child<QLineEdit>(card, "txtPolizza");
        polizza->setFocus();
        QTest::keyClicks(polizza, QStringLiteral("812,5"));
        // This is a real press through the window system layer, so a button that takes the focus
        // on a click would take it here. The focus must still be on polizza afterwards.
        QTest::mouseClick(child(card, "cmdSalva"), Qt::LeftButton);
        // Exactly one message, an information one, means Salva raised no warning or question
        // before saving.
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.first().kind, Platform::MessageKind::Information);   // saved
        QCOMPARE(QApplication::focusWidget(), polizza);
        // Every widget that can take the focus must be wider than 4 pixels, the same size bound
        // the Tab test uses for what the user can see.
        for (QWidget *w : card->findChildren<QWidget *>())
            QVERIFY2(w->focusPolicy() == Qt::NoFocus || w->width() > 4, qPrintable(w->objectName()));

        auto *trip = h.form<CardForm>("TfrmServizi");
        GuiHarness::activate(trip);
        // Each total must be reachable by Tab, yet typing into it must be refused because it is
        // read-only.
        for (const char *name : {"txtLitriTot", "txtImportoTot", "txtKmPercorsi"}) {
            auto *total = child<QLineEdit>(trip, name);
            QVERIFY2(tabTo(trip, total), name);
            QVERIFY(total->isReadOnly());
        }
    }

    void moduleCaptionsFollowOnePattern()
    {
        GuiHarness h;
        for (const char *name : {"TfrmAutoparco", "TfrmAnagrafica", "TfrmServizi", "TfrmChilometrico", "TfrmMenuScadenze",
                                 "TfrmMenuRegistro", "TfrmScadenzario", "TfrmMenuRiepCosti"})
            QVERIFY2(h.form(name)->windowTitle().startsWith(QStringLiteral(" Quindora 5.0 - ")), name);
        QCOMPARE(h.form("TfrmAutoparco")->windowTitle(), QStringLiteral(" Quindora 5.0 - Parco Automezzi"));
    }

    void aCardShownAgainShowsItsReadyText()
    {
        GuiHarness h;
        QWidget *hub = h.login();
        for (const char *name : {"TfrmAutoparco", "TfrmServizi", "TfrmAnagrafica"}) {
            auto *card = h.form<CardForm>(name);
            Forms::showInstead(card, hub);
            GuiHarness::activate(card);
            // The text shown on activation is kept, to compare it with the text shown after the
            // card comes back.
            const QString ready = card->panInfo->text();
            QVERIFY(ready.startsWith(QStringLiteral("Pronto per ")));
            QWidget *salva = child(card, "cmdSalva");
            // Hovering over Salva must replace the ready text with a different, non-empty one.
            QTest::mouseMove(salva, QPoint(salva->width() / 2, salva->height() / 2));
            QVERIFY(!card->panInfo->text().isEmpty() && card->panInfo->text() != ready);
            click(child(card, "cmdEsci"));
            // Waits until the hub is shown again after cmdEsci.
            QTRY_VERIFY(hub->isVisible());
            Forms::showInstead(card, hub);
            // Shown again, the card must have reset panInfo to the ready text rather than keep the
            // hover text.
            QCOMPARE(card->panInfo->text(), ready);
        }
    }

    // A dark desktop: the cards keep their light fields, and the text in
    // them stays dark enough to read, in the alice-blue, white and yellow
    // (focused) fields alike.
    void aDarkDesktopLeavesEveryFieldReadable()
    {
        const QPalette before = QApplication::palette();
        // The two-colour constructor derives the other roles from a dark button and window colour.
        // The text roles are then set to white and Base to near black, as a dark desktop hands
        // them over.
        QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2B, 0x2B, 0x2B));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::ButtonText, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        QApplication::setPalette(dark);   // what the desktop hands the program
        FormKit::applyFormats();          // as its start does
        GuiHarness h;
        QWidget *card = h.form("TfrmAutoparco");
        GuiHarness::activate(card);
        // Relative luminance as WCAG defines it: each sRGB channel is linearised and then
        // weighted. White gives 1 and black 0; a channel of 0x80 linearises to about 0.216.
        auto luminance = [](QColor c) {
            auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        for (const char *name : {"txtTarga", "txtAutista", "txtMarca"}) {
            auto *field = child<QLineEdit>(card, name);
            // A row of W's is meant to cover the left half with glyph pixels for the scan below,
            // while the right edge keeps the field's background.
            field->setText(QStringLiteral("WWWWWWWW"));
            if (QLatin1String(name) == QLatin1String("txtMarca"))
                field->setFocus();
            QApplication::processEvents();
            const QImage shot = field->grab().toImage();
            // The background is sampled 6 pixels in from the right edge at mid height, past the
            // text.
            const QColor back = shot.pixelColor(shot.width() - 6, shot.height() / 2);
            double darkest = 1;
            // The darkest pixel is searched in the left half, 4 pixels in from the left and 3 from
            // the top and bottom, to stay off the frame.
            for (int x = 4; x < shot.width() / 2; ++x)
                for (int y = 3; y < shot.height() - 3; ++y)
                    darkest = std::min(darkest, luminance(shot.pixelColor(x, y)));
            // WCAG contrast ratio, with 4.5 as the floor for normal text. On a white background (1
            // + 0.05 = 1.05), the darkest text must stay at or below 1.05 / 4.5 − 0.05 ≈ 0.183
            // luminance.
            const double ratio = (luminance(back) + 0.05) / (darkest + 0.05);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3").arg(QLatin1String(name)).arg(ratio).arg(back.name())));
            field->clear();
        }
        // Puts back the palette the run started with, for the tests that follow.
        QApplication::setPalette(before);
    }

    // A screen reader finds a name on every field of every card: the text
    // of the label the eye reads beside it.
    void everyCardFieldIsNamedByItsLabel()
    {
        GuiHarness h;
        QStringList unnamed;
        QHash<QString, QString> names;
        for (const char *name : {"TfrmAutoparco", "TfrmAnagrafica", "TfrmServizi", "TfrmRegistro", "TfrmScadenzario", "TfrmChilometrico"}) {
            QWidget *form = h.form(name);
            QVERIFY2(form, name);
            GuiHarness::activate(form);
            for (QWidget *w : form->findChildren<QWidget *>()) {
                const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w);
                // Skips non-fields, fields that cannot take the focus, fields hidden in the form,
                // and the line edit inside a combo box, so that only the combo box itself is
                // counted.
                if (!field || w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(form) || qobject_cast<QComboBox *>(w->parentWidget()))
                    continue;
                // The name comes from Qt's accessibility layer; a field with no interface counts
                // as unnamed.
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                const QString n = a ? a->text(QAccessible::Name).trimmed() : QString();
                if (n.isEmpty())
                    unnamed << QStringLiteral("%1.%2").arg(QLatin1String(name), w->objectName());
                // Every field examined is recorded, including those with empty names, for the
                // exact comparisons below.
                names.insert(QStringLiteral("%1.%2").arg(QLatin1String(name), w->objectName()), n);
            }
            form->hide();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        const struct {
            const char *field;
            const char *name;
        } cases[] = {
            {"TfrmAutoparco.txtTarga", "Targa"},
            {"TfrmAutoparco.txtScadBollo", "Scad. bollo"},
            {"TfrmServizi.txtDataPartenza", "Data partenza"},
            {"TfrmServizi.txtKmPartenza", "Km alla partenza"},
            {"TfrmServizi.txtDataRif01", "Data del rifornimento 1"},
            {"TfrmServizi.txtStazione05", "Stazione del rifornimento 5"},
        };
        // value() gives an empty string for a field that was never recorded, so such a field fails
        // the comparison.
        for (const auto &c : cases)
            QCOMPARE(names.value(QLatin1String(c.field)), QString::fromUtf8(c.name));

    }

    void theTripImportButtonIsTheRedArrow()
    {
        GuiHarness h;
        QWidget *card = h.form("TfrmServizi");
        GuiHarness::activate(card);
        QWidget *imp = child(card, "impVeicolo");
        const QImage shot = imp->grab().toImage();
        // The picture's colour at its left edge, beside the arrow.
        const QColor c = shot.pixelColor(shot.width() / 2 - 6, shot.height() / 2 + 6);
        QVERIFY2(c.red() > c.blue() + 60, qPrintable(c.name()));
    }

    void theSlideshowShowsTheBlankPictureAtItsOwnSize()
    {
        GuiHarness h;
        QWidget *card = h.form("TfrmAutoparco");
        GuiHarness::activate(card);
        bool seen = false;
        h.script.onModal = [&](QDialog *d) {
            seen = true;
            auto *foto = child<PictureBox>(d, "imgFoto");
            // Waits, within QTRY's timeout, until the picture box is shown and wider than 400
            // pixels before grabbing it.
            QTRY_VERIFY(foto->isVisible() && foto->width() > 400);
            // Both images are converted to RGB32, so a difference in format alone cannot fail the
            // comparison.
            const QImage blank = TfrmAutoparco::blankPicture().convertToFormat(QImage::Format_RGB32);
            const QImage shot = foto->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Centres the blank picture's rectangle in the grab; a 640 by 480 grab and a 200 by
            // 150 picture give an origin of (220, 165). An exact match means the picture is drawn
            // unscaled.
            const QRect centre(QPoint((shot.width() - blank.width()) / 2, (shot.height() - blank.height()) / 2), blank.size());
            QCOMPARE(shot.copy(centre), blank);
        };
        click(child(card, "cmdSlideshow"));
        QVERIFY(seen);
    }

    void theDeadlineButtonsKeepTheirCaptionOffThePicture()
    {
        GuiHarness h;
        QWidget *menu = h.form("TfrmMenuScadenze");
        GuiHarness::activate(menu);
        for (const char *name : {"btnRevisione", "btnBollo"}) {
            const QImage shot = child(menu, name)->grab().toImage();
            // Along the middle row: the red badge of the clock, then the
            // white caption; between them at least 8 pixels of the button.
            const int y = shot.height() / 2;
            int badgeEnd = -1, textStart = -1;
            // Only the left third is scanned; badgeEnd becomes the last strongly red pixel on the
            // middle row, or stays −1 if there is none.
            for (int x = 4; x < shot.width() / 3; ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
                    badgeEnd = x;
            }
            // From just after the badge, finds the first near-white pixel; the loop does not run
            // when no badge was found.
            for (int x = badgeEnd + 1; badgeEnd >= 0 && x < shot.width() && textStart < 0; ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 235 && c.green() > 235 && c.blue() > 235)
                    textStart = x;
            }
            QVERIFY2(badgeEnd > 0 && textStart > 0, name);
            // The caption must start at least 8 pixels after the badge ends.
            QVERIFY2(textStart - badgeEnd >= 8, qPrintable(QString::number(textStart - badgeEnd)));
        }
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot in order.
QTEST_MAIN(LookTest)
#include "LookTest.moc"
