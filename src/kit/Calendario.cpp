#include "kit/Calendario.h"

#include "core/Clock.h"
#include "kit/FormKit.h"
#include "core/FormRules.h"
#include "kit/Platform.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmCalendario::TfrmCalendario(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    FormKit::applyFormats();
    setObjectName(QStringLiteral("TfrmCalendario"));
    setWindowTitle(QStringLiteral(" Importazione data"));
    setFixedSize(253, 294);
    setFont(FormKit::verdana());

    auto *prompt = new QLabel(QStringLiteral("Importare una data:"), this);
    prompt->setGeometry(8, 8, 134, 22);
    // The typed date, an ordinary line edit; typed keys reach it from
    // anywhere in the picker, and the arrows move the calendar's day from
    // it as from the calendar.
    txtData = new QLineEdit(this);
    txtData->setObjectName(QStringLiteral("txtData"));
    txtData->setGeometry(144, 6, 101, 26);
    txtData->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    txtData->setAlignment(Qt::AlignCenter);
    txtData->setMaxLength(10);
    txtData->setAccessibleName(QStringLiteral("Importare una data:"));
    prompt->setBuddy(txtData);
    txtData->setStyleSheet(fieldStyleSheet(Qt::white, false, "0 2px"));
    calAppuntamenti = new QCalendarWidget(this);
    calAppuntamenti->setObjectName(QStringLiteral("calAppuntamenti"));
    calAppuntamenti->setGeometry(8, 36, 237, 192);
    calAppuntamenti->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calAppuntamenti->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calAppuntamenti->setSelectedDate(Clock::today());
    // Typed digits go to txtData, never straight to the calendar.
    calAppuntamenti->setDateEditEnabled(false);
    lblAvviso = new QLabel(this);
    lblAvviso->setObjectName(QStringLiteral("lblAvviso"));
    lblAvviso->setGeometry(8, 229, 237, 20);
    lblAvviso->setFont(FormKit::tahoma(11));
    lblAvviso->setStyleSheet(QStringLiteral("color: #B00000;"));

    QPushButton *importa = addButton(this, QStringLiteral("btnImportaData"), QStringLiteral("Importa"), QRect(20, 254, 100, 30));
    QPushButton *annulla = addButton(this, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), QRect(133, 254, 100, 30));
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    for (QWidget *w : findChildren<QWidget *>()) {
        const bool yearBox = qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QAbstractSpinBox *>(w->parentWidget());
        if (w->focusPolicy() != Qt::NoFocus && !yearBox)
            w->installEventFilter(this);
    }
    // The calendar has the focus at first, so that the arrows move the day
    // and the typed keys go on at the end of the line.
    setTabOrder(txtData, calAppuntamenti);
    calAppuntamenti->setFocus();
    // Edited in place (a selection replaced, a character taken away): the
    // calendar and the notice follow what it now holds.
    connect(txtData, &QLineEdit::textEdited, this, [this](const QString &text) { showTyped(text); });
    connect(importa, &QPushButton::clicked, this, &TfrmCalendario::btnImportaDataClick);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(calAppuntamenti, &QCalendarWidget::activated, this, &TfrmCalendario::btnImportaDataClick);
    // A day picked with the arrows or the mouse is the date from then on.
    connect(calAppuntamenti, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_typing)
            return;
        txtData->setText(FormRules::formatDate(calAppuntamenti->selectedDate()));
        lblAvviso->clear();
    });
}

namespace {

QString whyNot(const QString &typed)
{
    if (typed.size() < 10)
        return QStringLiteral("Data incompleta: digitare gg/mm/aaaa.");
    return QStringLiteral("La data %1 non esiste.").arg(typed);
}

} // namespace

void TfrmCalendario::setTyped(const QString &text)
{
    txtData->setText(text);
    showTyped(text);
}

void TfrmCalendario::showTyped(const QString &text)
{
    m_typing = true;
    const QDate date = FormRules::parseDate(text);
    if (date.isValid())
        calAppuntamenti->setSelectedDate(date);
    lblAvviso->setText(text.size() == 10 && !date.isValid() ? whyNot(text) : QString());
    m_typing = false;
}

void TfrmCalendario::typeChar(QChar c)
{
    QString text = txtData->text();
    const qsizetype slashes = text.count(QLatin1Char('/'));
    const qsizetype group = text.size() - (text.lastIndexOf(QLatin1Char('/')) + 1);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && text.size() < 10) {
        if (slashes < 2 && group == 2)
            text += QLatin1Char('/');
        setTyped(text + c);
    } else if ((c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-')) && slashes < 2 && group > 0) {
        // "5/" stands for "05/".
        if (group == 1)
            text.insert(text.size() - 1, QLatin1Char('0'));
        setTyped(text + QLatin1Char('/'));
    } else {
        lblAvviso->setText(text.size() >= 10 ? QStringLiteral("Data completa: premere Invio per importarla.")
                                             : QStringLiteral("Digitare la data in cifre: gg/mm/aaaa."));
    }
}

bool TfrmCalendario::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const int k = key->key();
    if (watched == txtData) {
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            btnImportaDataClick();
            return true;
        }
        // The arrows move the day, as in the calendar.
        if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp
            || k == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(calAppuntamenti->focusProxy() ? calAppuntamenti->focusProxy() : calAppuntamenti, key);
            return true;
        }
        // Typing at the end of the line adds the slashes; anywhere else,
        // or over a selection, the line edits as any other.
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (txtData->hasSelectedText() || txtData->cursorPosition() != txtData->text().size())
            return false;
        for (QChar c : text)
            typeChar(c);
        return true;
    }
    // Elsewhere in the picker: what edits the date goes to its line.
    const QString text = key->text();
    const bool editing = k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Home || k == Qt::Key_End
        || key->matches(QKeySequence::SelectAll);
    const bool typing = !text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // The space bar still presses a button.
    if (!editing && (!typing || (text == QLatin1String(" ") && qobject_cast<QAbstractButton *>(watched))))
        return false;
    txtData->setFocus();
    QCoreApplication::sendEvent(txtData, key);
    return true;
}

void TfrmCalendario::btnImportaDataClick()
{
    // What is typed is imported when it is a date; nothing typed: the day
    // of the calendar.
    const QString typed = txtData->text();
    const QDate chosen = typed.isEmpty() ? calAppuntamenti->selectedDate() : FormRules::parseDate(typed);
    if (!chosen.isValid()) {
        lblAvviso->setText(whyNot(typed));
        return;
    }
    const QString date = FormRules::formatDate(chosen);
    // The field is the one whose table row carries the token.
    if (QLineEdit *field = dateTarget(lblMemory->text())) {
        field->setText(date);
        accept();
    }
}

void TfrmCalendario::pick(QWidget *caller, const QString &token, const QString &typed)
{
    TfrmCalendario picker(caller);
    picker.lblMemory->setText(token);
    for (QChar c : typed)
        if (c.isPrint())
            picker.typeChar(c);
    Platform::runModalTakingKeys(&picker, picker.txtData);
}
