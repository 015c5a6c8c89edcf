/*
 * Builds four modal dialogs on one shared base, checking a tax code, a VAT number, a credit card
 * number or an IBAN. Each subclass passes a Setup to the base constructor and supplies check,
 * which turns an IdentifierChecks verdict into a message kind, a text and a closes flag. Each
 * subclass's static open makes the dialog and calls run, which puts the trimmed text in the field
 * and shows the dialog modally; Controlla then calls check. openTaxCodeCheck picks the VAT or tax
 * code dialog from the text.
 */
#include "drivers/CheckDialogs.h"

#include "core/FormRules.h"
#include "drivers/IdentifierChecks.h"
#include "kit/FormKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

using namespace IdentifierChecks;
using Kind = Platform::MessageKind;

namespace {

// Each Setup gives the window name, the caption, the prompt, the field's object name, its capacity
// in characters and its FieldRow key rules.
const CheckDialog::Setup kCodFisc = {
    "TfrmCodFisc", " Controllo codice fiscale",
    "Immettere il codice fiscale e premere il pulsante di controllo.",
    "txtCodFisc", 16, FieldRow::UpperCase};
const CheckDialog::Setup kPartitaIva = {
    "TfrmPartitaIva", " Controllo partita IVA",
    "Immettere il numero di partita IVA e premere il pulsante di controllo.",
    "txtPartitaIva", 11, FieldRow::DigitKeys};
// The capacities equal the widths of the same fields in DriverRecord::layout: 16, 11, 30 and 27.
const CheckDialog::Setup kCarta = {
    "TfrmCarta", " Controllo carta di credito",
    "Immettere il numero di carta di credito e premere il pulsante di controllo.",
    "txtNumero", 30, FieldRow::DigitKeys | FieldRow::UpperCase};
const CheckDialog::Setup kIban = {
    "TfrmIban", " Controllo IBAN",
    "Immettere l'IBAN e premere il pulsante di controllo.",
    "txtIban", 27, FieldRow::UpperCase};

QString message(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

CheckDialog::CheckDialog(const Setup &setup, QWidget *parent)
    : SmallWindow(QLatin1String(setup.name), QString::fromUtf8(setup.caption), QSize(480, 176), parent, CloseButton::Yes)
{
    lblTitolo = addText(this, QString::fromUtf8(setup.title), QRect(20, 14, 440, 36));
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QLatin1String(setup.field));
    m_field->setGeometry(24, 66, 432, 28);
    m_field->setFont(FormKit::verdana(14));
    m_field->setAccessibleName(lblTitolo->text());
    btnControlla = addButton(this, QStringLiteral("btnControlla"), QStringLiteral("Controlla"), QRect(228, 124, 110, 32));
    btnChiudi = addButton(this, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(346, 124, 110, 32));
    // The row names the field by the object name set above, makes btnControlla the control that
    // follows it, and applies the Setup's capacity and key rules.
    installFields(this, {{.control = setup.field, .next = "btnControlla", .rules = setup.rules, .capacity = setup.capacity}},
                  FieldStyle::HighlightFrame);
    setTabOrder(m_field, btnControlla);
    setTabOrder(btnControlla, btnChiudi);
    connect(btnControlla, &QPushButton::clicked, this, &CheckDialog::btnControllaClick);
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

void CheckDialog::run(CheckDialog *dialog, const QString &text)
{
    const QString trimmed = FormRules::trimmed(text);
    // The caller's text goes in whole, beyond the capacity if need be: a
    // text cut to the capacity could pass where the whole one fails.
    dialog->m_field->setMaxLength(std::max(dialog->m_field->maxLength(), int(trimmed.size())));
    // setText must follow setMaxLength, because QLineEdit cuts a longer text: a 20-character text
    // in a 16-character field would lose 4 characters, while here the limit first grows to 20.
    dialog->m_field->setText(trimmed);
    Platform::runModal(dialog);
}

void CheckDialog::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    // Only non-spontaneous shows, those sent by the application rather than by the window system,
    // move focus to the field.
    if (!e->spontaneous())
        m_field->setFocus();
}

void CheckDialog::btnControllaClick()
{
    const Verdict v = check(m_field->text());
    Platform::notice(this, v.kind, v.text);
    // A final verdict accepts the dialog after the message; otherwise the field gets focus back so
    // the text can be corrected.
    if (v.closes)
        accept();
    else
        m_field->setFocus();
}

TfrmCodFisc::TfrmCodFisc(QWidget *parent)
    : CheckDialog(kCodFisc, parent)
{
}

void TfrmCodFisc::open(QWidget *caller, const QString &text)
{
    TfrmCodFisc dialog(caller);
    run(&dialog, text);
}

CheckDialog::Verdict TfrmCodFisc::check(const QString &code) const
{
    // Only a wrong length keeps the dialog open; a valid code and a wrong code are both final.
    switch (checkTaxCode(code)) {
    case TaxCodeVerdict::WrongLength: return {Kind::Warning, message(CheckText::taxCodeLength), false};
    case TaxCodeVerdict::Valid: return {Kind::Information, message(CheckText::taxCodeValid), true};
    case TaxCodeVerdict::Wrong: break;
    }
    return {Kind::Warning, message(CheckText::taxCodeWrong), true};
}

TfrmPartitaIva::TfrmPartitaIva(QWidget *parent)
    : CheckDialog(kPartitaIva, parent)
{
}

void TfrmPartitaIva::open(QWidget *caller, const QString &text)
{
    TfrmPartitaIva dialog(caller);
    run(&dialog, text);
}

CheckDialog::Verdict TfrmPartitaIva::check(const QString &number) const
{
    const VatResult r = checkVat(number);
    switch (r.verdict) {
    case VatResult::WrongLength: return {Kind::Warning, message(CheckText::vatLength), false};
    case VatResult::Valid: return {Kind::Information, CheckText::vatValid(r.office), true};
    case VatResult::Wrong: break;
    }
    return {Kind::Warning, message(CheckText::vatWrong), true};
}

TfrmCarta::TfrmCarta(QWidget *parent)
    : CheckDialog(kCarta, parent)
{
}

void TfrmCarta::open(QWidget *caller, const QString &text)
{
    TfrmCarta dialog(caller);
    run(&dialog, text);
}

CheckDialog::Verdict TfrmCarta::check(const QString &number) const
{
    const CardResult r = checkCard(number);
    switch (r.verdict) {
    // Here an empty number, not a wrong length, keeps the dialog open; the valid message repeats
    // the trimmed number together with r.brand.
    case CardResult::Empty: return {Kind::Warning, message(CheckText::cardEmpty), false};
    case CardResult::Valid:
        return {Kind::Information, CheckText::cardValid(FormRules::trimmed(number), r.brand), true};
    case CardResult::Wrong: break;
    }
    return {Kind::Warning, message(CheckText::cardWrong), true};
}

TfrmIban::TfrmIban(QWidget *parent)
    : CheckDialog(kIban, parent)
{
}

void TfrmIban::open(QWidget *caller, const QString &text)
{
    TfrmIban dialog(caller);
    run(&dialog, text);
}

CheckDialog::Verdict TfrmIban::check(const QString &iban) const
{
    switch (checkIban(iban)) {
    case IbanVerdict::WrongLength: return {Kind::Warning, message(CheckText::ibanLength), false};
    case IbanVerdict::Valid: return {Kind::Information, message(CheckText::ibanValid), true};
    case IbanVerdict::Wrong: break;
    }
    return {Kind::Warning, message(CheckText::ibanWrong), true};
}

void openTaxCodeCheck(QWidget *caller, const QString &text)
{
    const QString trimmed = FormRules::trimmed(text);
    // Example: ' 12345 ' trims to digits only and opens the VAT dialog, which then reports its
    // wrong length; 'AB12' or a blank text opens the tax code dialog.
    if (!trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), FormRules::isDigitChar))
        TfrmPartitaIva::open(caller, trimmed);
    else
        TfrmCodFisc::open(caller, trimmed);
}
