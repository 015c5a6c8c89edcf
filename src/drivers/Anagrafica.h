/*
 * Declares the driver card: a CardForm with a province combo box, holiday and trips tick boxes, a
 * static field table, and e-mail and tax code handlers.
 */
#pragma once

#include "kit/CardForm.h"

class QCheckBox;
class QComboBox;

// The driver card "Anagrafica Conduttori".
class TfrmAnagrafica : public CardForm
{
    Q_OBJECT
public:
    explicit TfrmAnagrafica(QWidget *parent = nullptr);

    QComboBox *txtProv;
    QCheckBox *chkFerie;
    QCheckBox *chkTrasferte;

    static const QVector<FieldRow> &fieldTable();
    static QString helpTitle() { return QStringLiteral("App Anagrafica Conduttori"); }

    void btnEmailClick();
    void btnCodFiscClick();

protected:
    void clearExtra() override;
};
