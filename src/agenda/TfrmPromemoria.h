#pragma once

#include "kit/SmallWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Reminders {
struct Settings;
}

// "Promemoria via e-mail": the mail server, the recipients, the days and
// the hour of the daily reminder, kept in Promemoria.ini; "Invia una prova"
// sends a message now and shows the server's answer.
class TfrmPromemoria : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmPromemoria(QWidget *parent = nullptr);

    QLineEdit *txtServer, *txtPorta, *txtUtente, *txtPassword, *txtMittente, *txtDestinatari, *txtGiorni, *txtOra;
    QComboBox *cmbSicurezza;
    QCheckBox *chkCertificato, *chkRiepilogo;
    QPushButton *btnProva, *btnSalva;
    QLabel *lblEsito;

    void btnSalvaClick();
    void btnProvaClick();

private:
    // The settings as typed; false, with the reason shown, when a field is wrong.
    bool typed(Reminders::Settings *settings);
    void show(const Reminders::Settings &settings);
    QString m_storedPassword;
};
