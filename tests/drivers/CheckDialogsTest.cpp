/*
 * Drives the four identifier-check dialogs through the GUI harness, as a user would. Each case
 * sets the harness's onModal callback, which receives the opened dialog, and then calls the
 * dialog's open function with the caller's text. Inside the callback the test types, presses Enter
 * or clicks, and compares the single message recorded in the harness script. Every case builds a
 * fresh GuiHarness, so recorded messages never carry over. A local flag set at the end of the
 * callback shows afterwards that the dialog really opened and every check in it passed.
 */
#include "GuiHarness.h"

#include "drivers/CheckDialogs.h"
#include "drivers/IdentifierChecks.h"
#include "kit/FormKit.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Kind = Platform::MessageKind;
using OpenFn = void (*)(QWidget *, const QString &);

namespace {

// Turns the UTF-8 CheckText constants into QString so they compare with the recorded message text;
// fromUtf8 keeps accented letters intact.
QString msg(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// The four check dialogs as a user meets them: typed keys, Enter to reach
// Controlla, Enter or a click to press it.
class CheckDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test slot, so every dialog built later already sees these formats.
    void initTestCase() { FormKit::applyFormats(); }

    void typedAndChecked()
    {
        // Each row holds the opener, the expected dialog and field object names, and the caller's
        // text. It then gives the keys typed, the text the field must show after filtering,
        // upper-casing and the length cap, and the expected message kind and text. Last come
        // whether the dialog stays open and whether Controlla is clicked instead of pressed with
        // Enter.
        const struct {
            OpenFn open;
            const char *dialog;
            const char *field;
            const char *given;
            QString typed;
            const char *shown;
            Kind kind;
            QString message;
            bool staysOpen;
            bool click;
        } cases[] = {
            {TfrmCodFisc::open, "TfrmCodFisc", "txtCodFisc", "", QStringLiteral("rssmra85t10a562"), "RSSMRA85T10A562",
             Kind::Warning, msg(CheckText::taxCodeLength), true, false},
            // The caller's text is selected when the dialog shows: typing replaces it.
            {TfrmCodFisc::open, "TfrmCodFisc", "txtCodFisc", "RSSMRA85T10A562T", QStringLiteral("rssmra85t10a562s"), "RSSMRA85T10A562S",
             Kind::Information, msg(CheckText::taxCodeValid), false, false},
            {TfrmCodFisc::open, "TfrmCodFisc", "txtCodFisc", "", QStringLiteral("rssmra85t10a562t"), "RSSMRA85T10A562T",
             Kind::Warning, msg(CheckText::taxCodeWrong), false, true},
            // The seventeenth character cannot be typed.
            {TfrmCodFisc::open, "TfrmCodFisc", "txtCodFisc", "", QStringLiteral("rssmra85t10a562sx"), "RSSMRA85T10A562S",
             Kind::Information, msg(CheckText::taxCodeValid), false, false},
            {TfrmPartitaIva::open, "TfrmPartitaIva", "txtPartitaIva", "", QStringLiteral("0048496058"), "0048496058",
             Kind::Warning, msg(CheckText::vatLength), true, false},
            // Letters and punctuation are refused; a twelfth digit too.
            {TfrmPartitaIva::open, "TfrmPartitaIva", "txtPartitaIva", "", QStringLiteral("00ab4849-6058.8"), "00484960588",
             Kind::Information, CheckText::vatValid(QStringLiteral("Roma 1")), false, false},
            {TfrmPartitaIva::open, "TfrmPartitaIva", "txtPartitaIva", "", QStringLiteral("123456712059"), "12345671205",
             Kind::Information, CheckText::vatValid(QStringLiteral("Bologna 2")), false, true},
            {TfrmPartitaIva::open, "TfrmPartitaIva", "txtPartitaIva", "", QStringLiteral("00484960580"), "00484960580",
             Kind::Warning, msg(CheckText::vatWrong), false, false},
            {TfrmCarta::open, "TfrmCarta", "txtNumero", "", QString(), "",
             Kind::Warning, msg(CheckText::cardEmpty), true, false},
            {TfrmCarta::open, "TfrmCarta", "txtNumero", "", QStringLiteral("4111 1111x1111-1111"), "4111111111111111",
             Kind::Information, CheckText::cardValid(QStringLiteral("4111111111111111"), QStringLiteral("Visa")), false, false},
            {TfrmCarta::open, "TfrmCarta", "txtNumero", "", QStringLiteral("32000000000002"), "32000000000002",
             Kind::Warning, msg(CheckText::cardWrong), false, true},
            {TfrmIban::open, "TfrmIban", "txtIban", "", QStringLiteral("it60x054281110100000012345"), "IT60X054281110100000012345",
             Kind::Warning, msg(CheckText::ibanLength), true, false},
            {TfrmIban::open, "TfrmIban", "txtIban", "", QStringLiteral("it60x0542811101000000123456"), "IT60X0542811101000000123456",
             Kind::Information, msg(CheckText::ibanValid), false, false},
            {TfrmIban::open, "TfrmIban", "txtIban", "", QStringLiteral(" IT60-0542811101000000123456"), "IT60-0542811101000000123456",
             Kind::Warning, msg(CheckText::ibanWrong), false, true},
        };
        for (const auto &c : cases) {
            GuiHarness h;
            bool ran = false;
            // QVERIFY and QCOMPARE return only from this lambda, so a failed check leaves ran
            // false and the QVERIFY2 after open reports the typed text.
            h.script.onModal = [&](QDialog *d) {
                GuiHarness::activate(d);
                QCOMPARE(d->objectName(), QLatin1String(c.dialog));
                auto *field = child<QLineEdit>(d, c.field);
                auto *controlla = child<QPushButton>(d, "btnControlla");
                QVERIFY(field && controlla);
                QCOMPARE(QApplication::focusWidget(), field);
                // The frame name comes from the field name: skipping its first three characters
                // turns "txtCodFisc" into "effCodFisc" and "txtNumero" into "effNumero".
                auto *frame = child<QFrame>(d, (QByteArray("eff") + (c.field + 3)).constData());
                QVERIFY(frame && frame->isVisible());

                // Keys pass one by one through the field's own handling, so filtering and the cap
                // apply. For example, "rssmra85t10a562sx" ends up as "RSSMRA85T10A562S".
                QTest::keyClicks(field, c.typed);
                QCOMPARE(field->text(), QString::fromLatin1(c.shown));
                // Enter in the field only reaches the button.
                QTest::keyClick(field, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), controlla);
                // Moving focus must not run the check: no message may exist before the button is
                // pressed.
                QVERIFY(h.script.messages.isEmpty());
                if (c.click)
                    QTest::mouseClick(controlla, Qt::LeftButton);
                else
                    QTest::keyClick(controlla, Qt::Key_Return);

                // One press gives exactly one message, whether by click or by Enter.
                QCOMPARE(h.script.messages.size(), 1);
                QCOMPARE(h.script.messages[0].kind, c.kind);
                QCOMPARE(h.script.messages[0].text, c.message);
                // In these rows only the length and empty warnings keep the dialog open with focus
                // back in the field. The Wrong verdicts close it as Accepted, like the Valid ones.
                QCOMPARE(d->isVisible(), c.staysOpen);
                if (c.staysOpen)
                    QCOMPARE(QApplication::focusWidget(), field);
                else
                    QCOMPARE(d->result(), int(QDialog::Accepted));
                ran = true;
            };
            // No parent widget; the given text becomes the field's starting content.
            c.open(nullptr, QString::fromLatin1(c.given));
            QVERIFY2(ran, qPrintable(c.typed));
        }
    }

    // What a caller hands over is shown whole, trimmed, and judged as it is.
    void callerTextAndTheTaxCodeButton()
    {
        // Rows give the opener, the caller's text, the dialog and field it must reach, what the
        // field shows, and the message expected after a click.
        const struct {
            OpenFn open;
            const char *given;
            const char *dialog;
            const char *field;
            const char *shown;
            QString message;
        } cases[] = {
            {openTaxCodeCheck, " 00484960588 ", "TfrmPartitaIva", "txtPartitaIva", "00484960588",
             CheckText::vatValid(QStringLiteral("Roma 1"))},
            {openTaxCodeCheck, "0048496058", "TfrmPartitaIva", "txtPartitaIva", "0048496058", msg(CheckText::vatLength)},
            // More digits than the field takes: cut to eleven it would pass.
            {openTaxCodeCheck, "004849605881", "TfrmPartitaIva", "txtPartitaIva", "004849605881", msg(CheckText::vatLength)},
            {openTaxCodeCheck, "rssmra85t10a562s", "TfrmCodFisc", "txtCodFisc", "RSSMRA85T10A562S", msg(CheckText::taxCodeValid)},
            {openTaxCodeCheck, "RSSMRA85T10A562SX", "TfrmCodFisc", "txtCodFisc", "RSSMRA85T10A562SX", msg(CheckText::taxCodeLength)},
            {openTaxCodeCheck, "", "TfrmCodFisc", "txtCodFisc", "", msg(CheckText::taxCodeLength)},
            {openTaxCodeCheck, "123 456", "TfrmCodFisc", "txtCodFisc", "123 456", msg(CheckText::taxCodeLength)},
            // The VAT field filters keys only.
            {TfrmPartitaIva::open, "IT004849605", "TfrmPartitaIva", "txtPartitaIva", "IT004849605", msg(CheckText::vatWrong)},
            {TfrmCarta::open, " 4111 1111 1111 1111", "TfrmCarta", "txtNumero", "4111 1111 1111 1111",
             CheckText::cardValid(QStringLiteral("4111 1111 1111 1111"), QStringLiteral("Visa"))},
            {TfrmIban::open, "IT60 X054 2811 1010 0000 0123 456", "TfrmIban", "txtIban", "IT60 X054 2811 1010 0000 0123 456",
             msg(CheckText::ibanLength)},
        };
        for (const auto &c : cases) {
            GuiHarness h;
            bool ran = false;
            h.script.onModal = [&](QDialog *d) {
                GuiHarness::activate(d);
                QCOMPARE(d->objectName(), QLatin1String(c.dialog));
                auto *field = child<QLineEdit>(d, c.field);
                QVERIFY(field);
                // Caller text bypasses the key filter and the length cap. "004849605881" keeps
                // twelve digits and gets the length warning, and "IT004849605" keeps its letters.
                QCOMPARE(field->text(), QString::fromLatin1(c.shown));
                QCOMPARE(QApplication::focusWidget(), field);
                QTest::mouseClick(child(d, "btnControlla"), Qt::LeftButton);
                QCOMPARE(h.script.lastText(), c.message);
                ran = true;
            };
            c.open(nullptr, QString::fromLatin1(c.given));
            QVERIFY2(ran, c.given);
            // Checked after open returns, so nothing further was reported once the callback
            // finished.
            QCOMPARE(h.script.messages.size(), 1);
        }
    }

    void chiudiClosesWithoutAVerdict()
    {
        for (OpenFn open : {TfrmCodFisc::open, TfrmPartitaIva::open, TfrmCarta::open, TfrmIban::open}) {
            GuiHarness h;
            bool closed = false;
            h.script.onModal = [&](QDialog *d) {
                GuiHarness::activate(d);
                QWidget *chiudi = child(d, "btnChiudi");
                // Focus starts in the field; two Tabs pass Controlla and land on Chiudi.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), chiudi);
                QTest::keyClick(chiudi, Qt::Key_Return);
                // Visibility and result are read inside the callback, while the dialog object is
                // still reachable.
                closed = !d->isVisible() && d->result() == QDialog::Rejected;
            };
            // The same caller text goes to all four dialogs; Chiudi must report nothing whatever
            // it holds.
            open(nullptr, QStringLiteral("4111111111111111"));
            QVERIFY(closed);
            QVERIFY(h.script.messages.isEmpty());
        }
    }
};

QTEST_MAIN(CheckDialogsTest)
#include "CheckDialogsTest.moc"
