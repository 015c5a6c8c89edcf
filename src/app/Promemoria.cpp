#include "app/Promemoria.h"

#include "agenda/Reminders.h"
#include "app/Copie.h"
#include "core/Clock.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

int reminderCommand(bool daily)
{
    QTextStream out(stdout), err(stderr);
    recoverFromShell(out);
    const Reminders::Outcome o = Reminders::run(Clock::now(), {}, daily ? Reminders::When::Daily : Reminders::When::Now);
    QTextStream &to = o.ok ? out : err;
    for (const QString &line : o.lines)
        to << QStringLiteral("Promemoria: %1.").arg(line) << Qt::endl;
    return o.ok ? 0 : 1;
}

void startDailyReminders()
{
    auto *thread = QThread::create([now = Clock::now()] {
        const Reminders::Outcome o = Reminders::run(now, [](Smtp::Account a, const QString &from, const QString &to, const QByteArray &m) {
            // A user closing the program does not wait long for a slow server.
            a.timeoutSeconds = 20;
            return Smtp::send(a, from, {to}, m);
        }, Reminders::When::Daily);
        if (o.messages > 0 || !o.ok) {
            QTextStream err(stderr);
            for (const QString &line : o.lines)
                err << QStringLiteral("Promemoria: %1.").arg(line) << Qt::endl;
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Leaving the program: a run still sending is given a moment, then left
    // to the process's end (what it did not send goes at the next run).
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] {
        if (!thread->wait(2000))
            thread->setParent(nullptr);
    });
    thread->start(QThread::LowPriority);
}
