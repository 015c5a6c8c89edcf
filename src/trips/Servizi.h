#pragma once

#include "kit/CardForm.h"

class QCheckBox;

// The trip card "Registro Viaggi".
class TfrmServizi : public CardForm
{
    Q_OBJECT
public:
    explicit TfrmServizi(QWidget *parent = nullptr);

    QCheckBox *chkInCorso;

    static const QVector<FieldRow> &fieldTable();
    static QString helpTitle() { return QStringLiteral("App Registro Viaggi"); }

    // The two computations; false (after the warning) when a value cannot
    // be read, and then nothing is changed.
    bool btnCalcolaRifClick();
    bool btnCalcolaKmClick();

protected:
    void clearExtra() override;
    void duplicateExtra() override;
    bool checkBeforeSave() override;

private:
};
