/*
 * Declares the login form, the password-change form and the UTF-8 message texts they show. Their
 * fields and cmdOKClick are public, and the change form's hideEvent uses the login's txtPassword
 * and lblMemory directly.
 */
#pragma once

#include "kit/SmallWindow.h"

class QLineEdit;
class QPushButton;

// Login: the first window; a correct password shows the hub.
class TfrmPassword : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget *parent = nullptr);

    QLineEdit *txtPassword;
    QPushButton *cmdOK;
    QLabel *lblMemory;

    void cmdOKClick();

protected:
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;
    // Empty, so Escape cannot dismiss the login; only Esci, or closing the window, which quits the
    // program, leaves it.
    void reject() override {}

private:
    void updateOK();
};

// Change of the access password.
class TfrmCambiaPassword : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmCambiaPassword(QWidget *parent = nullptr);

    QLineEdit *txtPasswordOld;
    QLineEdit *txtPasswordNew;
    QLineEdit *txtConferma;
    QPushButton *cmdOK;
    QLabel *lblMemory;

    void cmdOKClick();

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void updateOK();
};

// Texts of the password forms.
namespace PasswordText {
// Plain UTF-8 literals; the forms turn them into QString with fromUtf8 when they show them.
inline const char *const kWrong = "Attenzione: password errata.";
inline const char *const kWrongOld = "Attenzione: vecchia password errata.";
inline const char *const kNotConfirmed =
    "Attenzione: la nuova password non \u00e8 stata confermata correttamente. E' necessario reinserire entrambi i valori.";
inline const char *const kChanged = "Modifica della password completata con successo.";
inline const char *const kReadFailure =
    "Attenzione: si \u00e8 verificato un errore durante la procedura di lettura della password. Si consiglia di reinstallare il software.";
inline const char *const kChangeFailure =
    "Attenzione: si \u00e8 verificato un errore durante la procedura di modifica della password. Si consiglia di reinstallare il software.";
}
