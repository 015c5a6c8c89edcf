/*
 * Edits the settings of the e-mail reminders and sends a test message with them. The constructor
 * loads the saved settings into the fields through show(); typed() reads the fields back, checking
 * them one by one, and both Salva and the test start from it, so nothing is saved or sent when a
 * field is refused. Salva writes the file and shows what was saved again; the test sends the typed
 * settings, saved or not, from a background thread and reports the server's answer in lblEsito.
 */
#include "agenda/TfrmPromemoria.h"

#include "agenda/Reminders.h"
#include "core/Clock.h"
#include "core/FormRules.h"
#include "kit/FieldTable.h"
#include "kit/FormKit.h"
#include "kit/Platform.h"
#include "kit/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include <thread>

namespace {

constexpr QSize kSize(560, 500);

// The label goes 20 pixels above the field and is at least 190 pixels wide: a field 70 wide gets a
// 190-wide label, one 300 wide a 340-wide label.
QLineEdit *field(QWidget *parent, const char *name, const QString &label, const QRect &r)
{
    addLabel(parent, label, QRect(r.x(), r.y() - 20, std::max(r.width() + 40, 190), 18));
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(r);
    e->setStyleSheet(fieldStyleSheet());
    return e;
}

// The order is the combo box's index: 0 none, 1 STARTTLS, 2 SSL/TLS, matching indexOf and typed().
const QStringList &securityItems()
{
    static const QStringList items{QStringLiteral("Nessuna"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")};
    return items;
}

int indexOf(Reminders::Security s)
{
    // Any value other than None and Ssl is shown as STARTTLS.
    return s == Reminders::Security::None ? 0 : s == Reminders::Security::Ssl ? 2 : 1;
}

} // namespace

TfrmPromemoria::TfrmPromemoria(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmPromemoria"), QStringLiteral(" Promemoria via e-mail"), kSize, parent)
{
    addPicture(this, QStringLiteral("imgPromemoria"), QStringLiteral("tile_imminenti"), QRect(20, 14, 44, 44));
    addLabel(this, QStringLiteral("Promemoria via e-mail"), QRect(76, 14, 400, 26), 18, true);
    addLabel(this, QStringLiteral("Ogni giorno, all'ora indicata, le scadenze nuove a chi le deve conoscere."), QRect(76, 40, 470, 20));

    txtServer = field(this, "txtServer", QStringLiteral("Server di posta:"), QRect(20, 94, 300, 26));
    txtPorta = field(this, "txtPorta", QStringLiteral("Porta:"), QRect(332, 94, 70, 26));
    // Placed by hand with the same 20-pixel offset that field() gives the other labels.
    addLabel(this, QStringLiteral("Sicurezza:"), QRect(414, 74, 120, 18));
    cmbSicurezza = new QComboBox(this);
    cmbSicurezza->setObjectName(QStringLiteral("cmbSicurezza"));
    cmbSicurezza->setGeometry(414, 94, 126, 26);
    cmbSicurezza->addItems(securityItems());
    txtUtente = field(this, "txtUtente", QStringLiteral("Utente:"), QRect(20, 150, 250, 26));
    txtPassword = field(this, "txtPassword", QStringLiteral("Password:"), QRect(282, 150, 258, 26));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtMittente = field(this, "txtMittente", QStringLiteral("Mittente:"), QRect(20, 206, 520, 26));
    txtDestinatari = field(this, "txtDestinatari", QStringLiteral("Destinatari (separati da virgole):"), QRect(20, 262, 520, 26));
    txtGiorni = field(this, "txtGiorni", QStringLiteral("Scadenze entro (giorni):"), QRect(20, 318, 90, 26));
    txtOra = field(this, "txtOra", QStringLiteral("Ora dell'invio (0-23):"), QRect(220, 318, 90, 26));
    chkCertificato = new QCheckBox(QStringLiteral("Verifica il certificato del server"), this);
    chkCertificato->setObjectName(QStringLiteral("chkCertificato"));
    chkCertificato->setGeometry(20, 352, 520, 24);
    chkRiepilogo = new QCheckBox(QStringLiteral("Il luned\u00ec un riepilogo, anche senza scadenze nuove"), this);
    chkRiepilogo->setObjectName(QStringLiteral("chkRiepilogo"));
    chkRiepilogo->setGeometry(20, 378, 520, 24);
    // Shows every refusal, load or save failure and test result.
    lblEsito = addLabel(this, QString(), QRect(20, 408, 520, 34));
    lblEsito->setObjectName(QStringLiteral("lblEsito"));
    lblEsito->setWordWrap(true);

    const int y = kSize.height() - 52;
    btnProva = addButton(this, QStringLiteral("btnProva"), QStringLiteral("Invia una prova"), QRect(20, y, 150, 34));
    btnSalva = addButton(this, QStringLiteral("btnSalva"), QStringLiteral("Salva"), QRect(300, y, 110, 34));
    auto *chiudi = addButton(this, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(430, y, 110, 34));
    connect(btnProva, &QPushButton::clicked, this, &TfrmPromemoria::btnProvaClick);
    connect(btnSalva, &QPushButton::clicked, this, &TfrmPromemoria::btnSalvaClick);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);

    try {
        show(Reminders::loadSettings());
    } catch (const std::exception &) {
        show(Reminders::Settings());
        lblEsito->setText(QStringLiteral("Impossibile leggere %1.").arg(QFileInfo(Reminders::settingsPath()).fileName()));
    }
}

void TfrmPromemoria::show(const Reminders::Settings &s)
{
    txtServer->setText(s.server);
    txtPorta->setText(QString::number(s.port));
    cmbSicurezza->setCurrentIndex(indexOf(s.security));
    txtUtente->setText(s.user);
    // A password once typed is never shown again: an empty field keeps it.
    m_storedPassword = s.password;
    txtPassword->clear();
    txtPassword->setPlaceholderText(s.password.isEmpty() ? QString() : QStringLiteral("(invariata)"));
    txtMittente->setText(s.sender);
    // Joined with ", ", a form parseRecipients reads back.
    txtDestinatari->setText(s.recipients.join(QStringLiteral(", ")));
    txtGiorni->setText(QString::number(s.days));
    txtOra->setText(QString::number(s.hour));
    chkCertificato->setChecked(s.verifyCertificate);
    chkRiepilogo->setChecked(s.weekly);
}

bool TfrmPromemoria::typed(Reminders::Settings *s)
{
    // Puts the reason in lblEsito and the focus on the field at fault; the settings may be left
    // partly filled.
    const auto refuse = [this](QWidget *field, const QString &why) {
        lblEsito->setText(why);
        field->setFocus();
        return false;
    };
    s->server = FormRules::trimmed(txtServer->text());
    // A server name with a space or a slash is refused.
    if (s->server.isEmpty() || s->server.contains(QLatin1Char(' ')) || s->server.contains(QLatin1Char('/')))
        return refuse(txtServer, QStringLiteral("Indicare il nome del server di posta (per esempio smtp.azienda.it)."));
    bool ok = false;
    s->port = FormRules::trimmed(txtPorta->text()).toInt(&ok);
    if (!ok || s->port < 1 || s->port > 65535)
        return refuse(txtPorta, QStringLiteral("La porta \u00e8 un numero da 1 a 65535."));
    s->security = cmbSicurezza->currentIndex() == 0 ? Reminders::Security::None
        : cmbSicurezza->currentIndex() == 2         ? Reminders::Security::Ssl
                                                    : Reminders::Security::StartTls;
    s->user = FormRules::trimmed(txtUtente->text());
    // An empty field keeps the password held since the last show().
    s->password = txtPassword->text().isEmpty() ? m_storedPassword : txtPassword->text();
    QStringList sender;
    if (!Reminders::parseRecipients(txtMittente->text(), &sender) || sender.size() != 1)
        return refuse(txtMittente, QStringLiteral("Indicare un solo indirizzo e-mail come mittente."));
    s->sender = sender.first();
    if (!Reminders::parseRecipients(txtDestinatari->text(), &s->recipients) || s->recipients.isEmpty())
        return refuse(txtDestinatari, QStringLiteral("Indicare uno o pi\u00f9 indirizzi e-mail validi, separati da virgole."));
    // The same upper limit of days as the agenda's own field.
    s->days = FormRules::trimmed(txtGiorni->text()).toInt(&ok);
    if (!ok || s->days < 0 || s->days > Agenda::kMaxDays)
        return refuse(txtGiorni, QStringLiteral("I giorni sono un numero da 0 a %1.").arg(Agenda::kMaxDays));
    s->hour = FormRules::trimmed(txtOra->text()).toInt(&ok);
    if (!ok || s->hour < 0 || s->hour > 23)
        return refuse(txtOra, QStringLiteral("L'ora \u00e8 un numero da 0 a 23."));
    s->verifyCertificate = chkCertificato->isChecked();
    s->weekly = chkRiepilogo->isChecked();
    return true;
}

void TfrmPromemoria::btnSalvaClick()
{
    Reminders::Settings s;
    if (!typed(&s))
        return;
    try {
        Reminders::saveSettings(s);
    } catch (const std::exception &) {
        lblEsito->setText(QStringLiteral("Impossibile salvare %1.").arg(QFileInfo(Reminders::settingsPath()).fileName()));
        return;
    }
    // Shown again so the password field empties and m_storedPassword and the placeholder follow
    // the password just saved.
    show(s);
    lblEsito->setText(QStringLiteral("Impostazioni salvate."));
}

void TfrmPromemoria::btnProvaClick()
{
    // The test uses the typed settings, so they can be tried before saving.
    Reminders::Settings s;
    if (!typed(&s))
        return;
    // Disabled while it sends, the button loses the keyboard; it gets it back.
    const bool hadFocus = btnProva->hasFocus();
    // Disabled so that only one test is in flight at a time; it is enabled again when the answer
    // arrives.
    btnProva->setEnabled(false);
    lblEsito->setText(QStringLiteral("Invio del messaggio di prova in corso..."));
    const QDateTime now = Clock::now();
    // The date is written in UTC with the C locale, so day and month names are English
    // abbreviations whatever the user's locale.
    const QByteArray message = QStringLiteral("From: %1\r\nTo: %2\r\nSubject: Quindora: messaggio di prova\r\nDate: %3 +0000\r\n"
                                              "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                                              "Messaggio di prova dei promemoria delle scadenze.\r\n")
                                   .arg(s.sender, s.recipients.join(QStringLiteral(", ")),
                                        QLocale::c().toString(now.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")))
                                   .toUtf8();
    // The server may take its time: the window goes on answering meanwhile.
    const QPointer<TfrmPromemoria> self(this);
    // The thread takes copies of the account, addresses and message and never touches the widgets;
    // it is detached, so closing the window does not wait for it.
    std::thread([self, hadFocus, account = Reminders::accountOf(s), sender = s.sender, to = s.recipients, message] {
        const Smtp::Result r = Smtp::send(account, sender, to, message);
        // Posted to the application object, so the widgets are updated on its thread.
        QMetaObject::invokeMethod(qApp, [self, r, hadFocus] {
            // Window closed meanwhile: the result is dropped.
            if (!self)
                return;
            self->btnProva->setEnabled(true);
            if (hadFocus)
                self->btnProva->setFocus();
            // The server's reply on success, the failure's reason otherwise.
            self->lblEsito->setText(r.ok ? QStringLiteral("Messaggio di prova inviato. Il server ha risposto: \u00ab%1\u00bb.").arg(r.reply)
                                         : QStringLiteral("Invio non riuscito: %1.").arg(r.reason));
        });
    }).detach();
}
