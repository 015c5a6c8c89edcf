#pragma once

#include "kit/CardForm.h"

class QLineEdit;

// "Ingressi e Uscite Veicoli": the year of the register, or the statistics.
class TfrmMenuRegistro : public ModuleWindow
{
    Q_OBJECT
public:
    explicit TfrmMenuRegistro(QWidget *parent = nullptr);

    QLineEdit *txtAnnoFatture;
    QLabel *lblMemory;

    void btnApriFattureClick();

protected:
    void showEvent(QShowEvent *) override;
    // Shows the form lblMemory names instead of the menu.
    void closeEvent(QCloseEvent *) override;
};

// The visit card of one year's gate register.
class TfrmRegistro : public CardForm
{
    Q_OBJECT
public:
    explicit TfrmRegistro(QWidget *parent = nullptr);

    // The year file the card, its lists, search and export work on.
    QLabel *lblFile;

    static const QVector<FieldRow> &fieldTable();
    static QString helpTitle() { return QStringLiteral("App Ingressi e Uscite Veicoli"); }
    // Binds the card to a year's register.
    void openYear(const QString &year);

protected:
    void clearExtra() override;
    bool checkAfterRequired() override;

private:
    void stamp(const char *name, bool date);
};
