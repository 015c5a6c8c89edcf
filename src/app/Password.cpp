/*
 * Login and password-change windows. The login form enables OK only for non-blank input and checks
 * the typed text against PasswordStore's stored value. On a match it swaps itself for the hub and
 * starts the day's copy, the reminders and possibly the agenda. The change form asks for the old
 * password and the new one twice, and writes the new hash only after both checks pass. Whenever it
 * is hidden, it hands control back to a cleared login form. Both forms read keys through
 * KeyWatcher, which turns Enter into a form-specific action.
 */
#include "app/Password.h"
#include "app/Notifica.h"
#include "app/Promemoria.h"
#include "agenda/TfrmAgenda.h"

#include "app/Avvio.h"
#include "kit/FormKit.h"
#include "core/FormRules.h"
#include "kit/Forms.h"
#include "core/PasswordStore.h"
#include "kit/Platform.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Every password field gets the same masked echo, font, white style and a highlight frame named by
// `frame`; the callers pass a distinct name for each field.
QLineEdit *addPasswordField(QWidget *parent, const QString &name, const QString &frame, const QRect &r)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setFont(FormKit::verdana(14));
    field->setGeometry(r);
    field->setStyleSheet(fieldStyleSheet(Qt::white, false, "2px 4px"));
    addHighlightFrame(field, frame);
    return field;
}

// A hidden label that holds the stored password value only while a check runs; the forms clear it
// afterwards and whenever they are shown.
QLabel *addHiddenMemory(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lblMemory"));
    l->hide();
    return l;
}

bool isEnter(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent *>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// Calls `onEnter` for Enter in a field, and `onKey` after every key.
class KeyWatcher : public QObject
{
public:
    KeyWatcher(QObject *parent, std::function<bool(QObject *)> onEnter, std::function<void()> onKey)
        : QObject(parent), m_onEnter(std::move(onEnter)), m_onKey(std::move(onKey))
    {
    }

protected:
    // Enter's result comes from onEnter, and returning true stops the key from reaching the field
    // or the dialog. Every other event passes through, and each key release also refreshes the OK
    // button.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (isEnter(e))
            return m_onEnter(watched);
        if (e->type() == QEvent::KeyRelease)
            m_onKey();
        return false;
    }

private:
    std::function<bool(QObject *)> m_onEnter;
    std::function<void()> m_onKey;
};

} // namespace

TfrmPassword::TfrmPassword(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmPassword"), QStringLiteral(" Quindora 5.0 - Autenticazione"), QSize(388, 405), parent)
{
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(124, 20, 140, 140);
    logo->setPixmap(FormKit::picture(QStringLiteral("logo"), QSize(140, 140)));
    addLabel(this, QStringLiteral("Quindora 5.0"), QRect(20, 166, 348, 32), 22, true)->setAlignment(Qt::AlignCenter);
    addLabel(this, QStringLiteral("Immetti la password e premi OK."), QRect(20, 214, 348, 22))->setAlignment(Qt::AlignCenter);
    txtPassword = addPasswordField(this, QStringLiteral("txtPassword"), QStringLiteral("effPassword"), QRect(64, 246, 260, 32));
    txtPassword->setAccessibleName(QStringLiteral("Password"));
    cmdOK = addButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), QRect(64, 300, 124, 34));
    cmdOK->setEnabled(false);
    auto *esci = addButton(this, QStringLiteral("cmdEsci"), QStringLiteral("Esci"), QRect(200, 300, 124, 34));
    auto *cambia = addButton(this, QStringLiteral("btnCambiaPassword"), QStringLiteral("Cambia password"), QRect(64, 348, 260, 34));
    lblMemory = addHiddenMemory(this);

    connect(txtPassword, &QLineEdit::textChanged, this, &TfrmPassword::updateOK);
    // Enter with blank text is swallowed and does nothing, matching the disabled OK button;
    // otherwise it acts as a click.
    txtPassword->installEventFilter(new KeyWatcher(
        this,
        [this](QObject *) {
            if (!FormRules::trimmed(txtPassword->text()).isEmpty())
                cmdOKClick();
            return true;
        },
        [this] { updateOK(); }));
    connect(cmdOK, &QPushButton::clicked, this, &TfrmPassword::cmdOKClick);
    // Leaving from the login quits the whole program.
    connect(esci, &QPushButton::clicked, this, [] { Platform::quitProgram(); });
    connect(cambia, &QPushButton::clicked, this, [this] {
        // The change form opens only if Forms has it registered; the login hides, and comes back
        // through that form's hideEvent.
        if (QWidget *change = Forms::find(QStringLiteral("TfrmCambiaPassword"))) {
            change->show();
            hide();
        }
    });
}

void TfrmPassword::updateOK()
{
    // Blank or whitespace-only text keeps OK disabled, by the same trimmed rule the Enter handler
    // uses.
    cmdOK->setEnabled(!FormRules::trimmed(txtPassword->text()).isEmpty());
}

void TfrmPassword::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    txtPassword->setFocus();
}

void TfrmPassword::closeEvent(QCloseEvent *e)
{
    e->accept();
    Platform::quitProgram();
}

void TfrmPassword::cmdOKClick()
{
    bool ok = false;
    try {
        // Any exception while reading or comparing shows the read failure and leaves the form as
        // it is, with the typed text kept.
        const QString stored = PasswordStore::readStored(PasswordStore::defaultPath());
        // The stored value sits in the hidden label only until the comparison is done; both paths
        // clear it.
        lblMemory->setText(stored);
        ok = PasswordStore::matches(stored, txtPassword->text());
    } catch (const std::exception &) {
        lblMemory->clear();
        Platform::plain(this, QString::fromUtf8(PasswordText::kReadFailure));
        return;
    }
    lblMemory->clear();
    if (ok) {
        if (QWidget *hub = Forms::find(QStringLiteral("TfrmAvvio"))) {
            // The hub replaces the login before the day's copy and the reminders are started.
            Forms::showInstead(hub, this);
            if (auto *avvio = qobject_cast<TfrmAvvio *>(hub))
                avvio->startDailyCopy();
            startDailyReminders();
            if (agendaAfterLogin()) {
                // Once: a later login is an ordinary one.
                openAgendaAfterLogin(false);
                // A zero-delay timer runs the modal agenda after this click handler has returned,
                // on top of the hub already shown; with hub as the context, the call is dropped if
                // hub is destroyed first.
                QTimer::singleShot(0, hub, [hub] {
                    TfrmAgenda agenda(hub);
                    agenda.showWithin(7);
                    Platform::runModal(&agenda);
                });
            }
        }
        return;
    }
    // A wrong password clears the field and puts the focus back for another try.
    Platform::plain(this, QString::fromUtf8(PasswordText::kWrong));
    txtPassword->clear();
    txtPassword->setFocus();
}

TfrmCambiaPassword::TfrmCambiaPassword(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmCambiaPassword"), QStringLiteral(" Cambia password"), QSize(411, 418), parent)
{
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(20, 20, 64, 64);
    logo->setPixmap(FormKit::picture(QStringLiteral("chiave"), QSize(64, 64)));
    addLabel(this, QStringLiteral("Cambia la password di accesso"), QRect(96, 36, 300, 30), 16, true);
    addLabel(this, QStringLiteral("Vecchia password:"), QRect(48, 104, 300, 20));
    txtPasswordOld = addPasswordField(this, QStringLiteral("txtPasswordOld"), QStringLiteral("effPasswordOld"), QRect(48, 128, 315, 32));
    addLabel(this, QStringLiteral("Nuova password:"), QRect(48, 176, 300, 20));
    txtPasswordNew = addPasswordField(this, QStringLiteral("txtPasswordNew"), QStringLiteral("effPasswordNew"), QRect(48, 200, 315, 32));
    addLabel(this, QStringLiteral("Conferma nuova password:"), QRect(48, 248, 300, 20));
    txtConferma = addPasswordField(this, QStringLiteral("txtConferma"), QStringLiteral("effConferma"), QRect(48, 272, 315, 32));
    cmdOK = addButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), QRect(48, 350, 150, 34));
    cmdOK->setEnabled(false);
    auto *chiudi = addButton(this, QStringLiteral("cmdEsci"), QStringLiteral("Chiudi"), QRect(213, 350, 150, 34));
    lblMemory = addHiddenMemory(this);

    auto *watcher = new KeyWatcher(
        this,
        [this](QObject *field) {
            // Enter moves from Old to New to Conferma, and from Conferma back to Old; it never
            // submits the form.
            QLineEdit *next = field == txtPasswordOld ? txtPasswordNew : field == txtPasswordNew ? txtConferma : txtPasswordOld;
            next->setFocus();
            return true;
        },
        [this] { updateOK(); });
    for (QLineEdit *f : {txtPasswordOld, txtPasswordNew, txtConferma}) {
        f->installEventFilter(watcher);
        connect(f, &QLineEdit::textChanged, this, &TfrmCambiaPassword::updateOK);
    }
    connect(cmdOK, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdOKClick);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmCambiaPassword::updateOK()
{
    // OK needs all three fields non-blank; whether they match is checked only on the click.
    cmdOK->setEnabled(!FormRules::trimmed(txtPasswordOld->text()).isEmpty()
                      && !FormRules::trimmed(txtPasswordNew->text()).isEmpty()
                      && !FormRules::trimmed(txtConferma->text()).isEmpty());
}

void TfrmCambiaPassword::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    // Each showing starts empty, so nothing typed on an earlier visit survives.
    txtPasswordOld->clear();
    txtPasswordNew->clear();
    txtConferma->clear();
    lblMemory->clear();
    txtPasswordOld->setFocus();
}

void TfrmCambiaPassword::hideEvent(QHideEvent *e)
{
    SmallWindow::hideEvent(e);
    // Hiding this form, by Chiudi or after a successful change, brings back the login form, if
    // registered, cleared and focused.
    if (auto *login = Forms::get<TfrmPassword>(QStringLiteral("TfrmPassword"))) {
        login->txtPassword->clear();
        login->lblMemory->clear();
        login->show();
        login->txtPassword->setFocus();
    }
}

void TfrmCambiaPassword::cmdOKClick()
{
    const QString path = PasswordStore::defaultPath();
    try {
        const QString stored = PasswordStore::readStored(path);
        // The old password is checked before the confirmation, and a wrong one clears only the old
        // field.
        if (!PasswordStore::matches(stored, txtPasswordOld->text())) {
            Platform::plain(this, QString::fromUtf8(PasswordText::kWrongOld));
            txtPasswordOld->clear();
            txtPasswordOld->setFocus();
            return;
        }
        // The two entries are compared with both sides trimmed, while the hash below takes the new
        // field's text as typed.
        if (FormRules::trimmed(txtPasswordNew->text()) != FormRules::trimmed(txtConferma->text())) {
            Platform::plain(this, QString::fromUtf8(PasswordText::kNotConfirmed));
            txtPasswordNew->clear();
            txtConferma->clear();
            txtPasswordNew->setFocus();
            return;
        }
        // Written only after both checks pass; a read or write exception shows the change failure
        // and keeps the form open.
        PasswordStore::writeStored(path, PasswordStore::hash(txtPasswordNew->text()));
    } catch (const std::exception &) {
        Platform::plain(this, QString::fromUtf8(PasswordText::kChangeFailure));
        return;
    }
    Platform::plain(this, QString::fromUtf8(PasswordText::kChanged));
    // Closing hides the form, so hideEvent returns the user to the login, where the new password
    // now applies.
    close();
}
