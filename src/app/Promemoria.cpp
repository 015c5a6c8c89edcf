#include "app/Promemoria.h"

#include "agenda/Reminders.h"
#include "app/Copie.h"
#include "core/Clock.h"

#include <QTextStream>

int reminderCommand()
{
    QTextStream out(stdout), err(stderr);
    recoverFromShell(out);
    const Reminders::Outcome o = Reminders::run(Clock::now());
    QTextStream &to = o.ok ? out : err;
    for (const QString &line : o.lines)
        to << QStringLiteral("Promemoria: %1.").arg(line) << Qt::endl;
    return o.ok ? 0 : 1;
}
