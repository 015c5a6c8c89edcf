/*
 * Command-line desktop notification of due items, plus a flag that opens the agenda after login.
 * notifyCommand asks the agenda for today's due-soon text and sends it over the session D-Bus to
 * the freedesktop notification service. It then stays in the event loop until the user acts on or
 * closes that notification, or eight hours pass.
 */
#include "app/Notifica.h"

#include "agenda/TfrmAgenda.h"
#include "core/Clock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Waits for the user's answer to one notification: its action opens the
// program on the agenda; closed, the command ends.
class Answer : public QObject
{
    Q_OBJECT
public:
    explicit Answer(uint id) : m_id(id) {}

public slots:
    void actionInvoked(uint id, const QString &action)
    {
        // The service broadcasts these signals for every notification on the desktop, so only the
        // one this run created counts.
        if (id != m_id)
            return;
        // "default" is the action key passed to Notify; any other action only ends the wait.
        if (action == QLatin1String("default"))
            QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--agenda")});
        QCoreApplication::quit();
    }
    void notificationClosed(uint id, uint)
    {
        if (id == m_id)
            QCoreApplication::quit();
    }

private:
    uint m_id;
};

// Set by openAgendaAfterLogin; the login form reads it and clears it, so it applies to one login
// only.
bool g_agendaAfterLogin = false;

} // namespace

int notifyCommand()
{
    QTextStream out(stdout), err(stderr);
    const QString text = TfrmAgenda::dueSoonText(Clock::today());
    if (text.isEmpty()) {
        out << QStringLiteral("Notifica: nessuna scadenza entro 7 giorni.") << Qt::endl;
        return 0;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        err << QStringLiteral("Notifica non mostrata: nessuna sessione del desktop.") << Qt::endl;
        return 1;
    }
    QDBusInterface notifications(kService, kPath, kService, bus);
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral(QUINDORA_APP_ID)},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // Notify's arguments: replaces-id 0 asks for a new notification, the action list holds
    // key-label pairs, and a timeout of -1 leaves the display time to the server.
    const QDBusReply<uint> id = notifications.call(
        QStringLiteral("Notify"), QStringLiteral("Quindora 5.0"), uint(0), QStringLiteral(QUINDORA_APP_ID), text,
        QStringLiteral("Le scadenze sono nell'agenda di Quindora."),
        QStringList{QStringLiteral("default"), QStringLiteral("Apri l'agenda")},
        hints, int(-1));
    if (!id.isValid()) {
        err << QStringLiteral("Notifica non mostrata: %1.").arg(id.error().message()) << Qt::endl;
        return 1;
    }
    out << QStringLiteral("Notifica: %1.").arg(text) << Qt::endl;
    // Lives on the stack for the whole of exec(), so the slots connected below stay valid until
    // the loop ends.
    Answer answer(id.value());
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), &answer, SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), &answer, SLOT(notificationClosed(uint, uint)));
    // A notification nobody answers is left to the desktop after a while.
    QTimer::singleShot(std::chrono::hours(8), QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    return 0;
}

void openAgendaAfterLogin(bool open)
{
    g_agendaAfterLogin = open;
}

bool agendaAfterLogin()
{
    return g_agendaAfterLogin;
}

#include "Notifica.moc"
