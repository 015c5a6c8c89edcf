#pragma once

#include "kit/CardForm.h"

class QCheckBox;
class QLineEdit;
class QPrinter;

// "Scadenzario Chilometrico": maintenance jobs due at an odometer reading.
class TfrmChilometrico : public CardForm
{
    Q_OBJECT
public:
    explicit TfrmChilometrico(QWidget *parent = nullptr);

    QLabel *txtStato;
    QCheckBox *chkEffettuata;

    static const QVector<FieldRow> &fieldTable();
    static QString helpTitle() { return QStringLiteral("App Scadenzario Chilometrico"); }

    // The due reading and the state, with the warning and the reset of the
    // fields when a value does not read; false then.
    bool btnCalcolaClick();
    bool btnControllaClick();
    void cmdStampaClick();
    // The card drawn on one page, as printed.
    void printCard(QPrinter &printer) const;

protected:
    void clearExtra() override;
    void duplicateExtra() override;
    bool checkAfterRequired() override;

private:
};
