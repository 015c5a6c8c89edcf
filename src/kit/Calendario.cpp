#include "kit/Calendario.h"

#include "core/Clock.h"
#include "kit/FormKit.h"
#include "core/FormRules.h"
#include "kit/Forms.h"
#include "kit/Platform.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct TokenTarget {
    const char *token;
    const char *form;
    const char *field;
};

// Rows of modules not yet in the program find no form and change nothing.
constexpr TokenTarget kTargets[] = {
    {"autoparco_lettura", "TfrmAutoparco", "txtLettura"},
    {"autoparco_scadrevisione", "TfrmAutoparco", "txtScadRevisione"},
    {"autoparco_scadtagliando", "TfrmAutoparco", "txtScadTagliando"},
    {"autoparco_scadassicurazione", "TfrmAutoparco", "txtScadAssicurazione"},
    {"autoparco_scadbollo", "TfrmAutoparco", "txtScadBollo"},
    {"datapartenza", "TfrmServizi", "txtDataPartenza"},
    {"datarientro", "TfrmServizi", "txtDataRientro"},
    {"datarif01", "TfrmServizi", "txtDataRif01"},
    {"datarif02", "TfrmServizi", "txtDataRif02"},
    {"datarif03", "TfrmServizi", "txtDataRif03"},
    {"datarif04", "TfrmServizi", "txtDataRif04"},
    {"datarif05", "TfrmServizi", "txtDataRif05"},
    {"dataent", "TfrmRegistro", "txtDataEnt"},
    {"datausc", "TfrmRegistro", "txtDataUsc"},
    {"dataint", "TfrmChilometrico", "txtDataInt"},
    {"dataril", "TfrmChilometrico", "txtDataRil"},
    {"dataatt", "TfrmChilometrico", "txtDataAtt"},
};

} // namespace

TfrmCalendario::TfrmCalendario(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    FormKit::applyFormats();
    setObjectName(QStringLiteral("TfrmCalendario"));
    setWindowTitle(QStringLiteral(" Importazione data"));
    setFixedSize(253, 294);
    setFont(FormKit::verdana());

    auto *prompt = new QLabel(QStringLiteral("Importare una data:"), this);
    prompt->setGeometry(12, 8, 229, 20);
    calAppuntamenti = new QCalendarWidget(this);
    calAppuntamenti->setObjectName(QStringLiteral("calAppuntamenti"));
    calAppuntamenti->setGeometry(8, 32, 237, 208);
    calAppuntamenti->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calAppuntamenti->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calAppuntamenti->setSelectedDate(Clock::today());
    // Typed digits must not pick a date behind the user's back: the arrow
    // keys move the day, Enter or a double click imports it.
    calAppuntamenti->setDateEditEnabled(false);

    QPushButton *importa = addButton(this, QStringLiteral("btnImportaData"), QStringLiteral("Importa"), QRect(20, 252, 100, 30));
    QPushButton *annulla = addButton(this, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), QRect(133, 252, 100, 30));
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    connect(importa, &QPushButton::clicked, this, &TfrmCalendario::btnImportaDataClick);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(calAppuntamenti, &QCalendarWidget::activated, this, &TfrmCalendario::btnImportaDataClick);
}

void TfrmCalendario::btnImportaDataClick()
{
    const QString date = FormRules::formatDate(calAppuntamenti->selectedDate());
    for (const TokenTarget &t : kTargets) {
        if (lblMemory->text() != QLatin1String(t.token))
            continue;
        QWidget *form = Forms::find(QLatin1String(t.form));
        auto *field = form ? form->findChild<QLineEdit *>(QLatin1String(t.field)) : nullptr;
        if (!field)
            return;
        field->setText(date);
        accept();
        return;
    }
}

void TfrmCalendario::pick(QWidget *caller, const QString &token)
{
    TfrmCalendario picker(caller);
    picker.lblMemory->setText(token);
    Platform::runModal(&picker);
}
