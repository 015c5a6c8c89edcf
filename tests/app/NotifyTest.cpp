// `quindora --notifica` with a real notification daemon (dunst) on a private
// session bus and its own X display.
#include "core/ArchiveFile.h"
#include "core/Dates.h"
#include "fleet/VehicleRecord.h"

#include "MakeRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// Xvfb, a session bus and dunst, for one test.
class Desktop
{
public:
    // Starts Xvfb on a free display, then a session bus, then dunst, which reaches both through
    // m_env. Each wait polls every 20 ms for at most 250 rounds, about 5 s, and gives up silently,
    // so a slow start shows up later as a failed count check.
    Desktop()
    {
        // For pid 1234 the search starts at 200 + 34 = 234 and takes the first number with no X
        // lock file; if none below 600 is free, the display stays empty.
        for (int n = 200 + getpid() % 300; n < 600 && m_display.isEmpty(); ++n)
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                m_display = QStringLiteral(":%1").arg(n);
        m_x.start(QStringLiteral("Xvfb"), {m_display, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // --print-address=1 writes the bus address to standard output, so the first line read is
        // the address that every later child must use.
        m_bus.waitForReadyRead(10000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_display);
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        // The socket is named by the display number without its colon: ":234" gives X234.
        for (int i = 0; i < 250 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + m_display.mid(1)); ++i)
            QThread::msleep(20);
        m_dunst.setProcessEnvironment(m_env);
        m_dunst.setStandardErrorFile(QProcess::nullDevice());
        m_dunst.start(QStringLiteral("dunst"), {});
        // ctl gives an empty string until dunstctl succeeds, so a non-empty answer means dunst is
        // on the bus.
        for (int i = 0; i < 250 && ctl({QStringLiteral("count"), QStringLiteral("displayed")}).isEmpty(); ++i)
            QThread::msleep(20);
    }
    // dunst goes first, before the bus and the display it uses; each kill is waited for.
    ~Desktop()
    {
        for (QProcess *p : {&m_dunst, &m_bus, &m_x}) {
            p->kill();
            p->waitForFinished();
        }
    }
    const QProcessEnvironment &environment() const { return m_env; }
    // Output is returned trimmed only on exit code 0; any failure or a 10 s timeout gives an empty
    // string, which callers read as not ready.
    QString ctl(const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral("dunstctl"), args);
        p.waitForFinished(10000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
    }

private:
    QString m_display, m_address;
    QProcessEnvironment m_env;
    QProcess m_x, m_bus, m_dunst;
};

// Appends one vehicle whose revision falls `days` from today. The path follows
// QUINDORA_ARCHIVE_DIR, so that must be set first, and each call adds a further record.
void vehicleDueIn(int days)
{
    ArchiveFile f;
    f.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
    const QByteArray date = FormRules::formatDate(QDate::currentDate().addDays(days)).toLatin1();
    f.append(makeRecord(VehicleRecord::layout(), {{"txtMarca", "Fiat"}, {"txtModello", "Ducato"}, {"txtTarga", "AB123CD"},
                                                  {"txtScadRevisione", date.constData()}})
                 .bytes());
    f.close();
}

// A running copy of the program started with `argument` on the archive
// folder `folder`: its process number, or 0.
qint64 programStartedWith(const QString &argument, const QString &folder)
{
    const QString program = QFileInfo(QStringLiteral(QUINDORA_PROGRAM)).canonicalFilePath();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 n = pid.toLongLong(&number);
        if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid)), environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
            continue;
        // Both /proc files are NUL-separated, so whole entries are matched; the exact folder
        // setting keeps a copy running on another archive from counting.
        if (cmdline.readAll().split('\0').contains(argument.toUtf8())
            && environ.readAll().split('\0').contains("QUINDORA_ARCHIVE_DIR=" + folder.toUtf8()))
            return n;
    }
    return 0;
}

} // namespace

TEST(NotifyCommand, ShowsTheCountOnlyWhenSomethingIsDue)
{
    QTemporaryDir dir;
    qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8());
    Desktop desktop;
    ASSERT_EQ(desktop.ctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("0"));
    QProcessEnvironment env = desktop.environment();
    env.insert(QStringLiteral("QUINDORA_ARCHIVE_DIR"), dir.path());
    QProcess notify;
    notify.setProcessEnvironment(env);

    // Nothing due (one vehicle in a month): no notification.
    vehicleDueIn(30);
    // The only vehicle is 30 days away, outside the 7-day window, so the command exits on its own
    // and the daemon neither shows nor keeps anything.
    notify.start(QStringLiteral(QUINDORA_PROGRAM), {QStringLiteral("--notifica")});
    ASSERT_TRUE(notify.waitForFinished(30000));
    EXPECT_EQ(notify.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(notify.readAllStandardOutput()).trimmed(), QStringLiteral("Notifica: nessuna scadenza entro 7 giorni."));
    EXPECT_EQ(desktop.ctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("0"));
    EXPECT_EQ(desktop.ctl({QStringLiteral("count"), QStringLiteral("history")}), QStringLiteral("0"));

    // Two overdue and one due in three days, beside the far one: three.
    vehicleDueIn(-4);
    vehicleDueIn(-1);
    vehicleDueIn(3);
    notify.start(QStringLiteral(QUINDORA_PROGRAM), {QStringLiteral("--notifica")});
    // The command stays running while its notification is up; this waits up to 500 × 20 ms = 10 s
    // for it to appear.
    for (int i = 0; i < 500 && desktop.ctl({QStringLiteral("count"), QStringLiteral("displayed")}) != QLatin1String("1"); ++i)
        QThread::msleep(20);
    EXPECT_EQ(desktop.ctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"));
    // Closed by the user: the command ends, and the daemon kept what it showed.
    desktop.ctl({QStringLiteral("close-all")});
    ASSERT_TRUE(notify.waitForFinished(30000));
    EXPECT_EQ(notify.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(notify.readAllStandardOutput()).trimmed(), QStringLiteral("Notifica: 3 scadenze entro 7 giorni."));
    const QString history = desktop.ctl({QStringLiteral("history")});
    EXPECT_TRUE(history.contains(QStringLiteral("\"3 scadenze entro 7 giorni\""))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("\"Quindora 5.0\""))) << history.toStdString();

    // Its action, as the user clicks it: the program starts on the agenda.
    notify.start(QStringLiteral(QUINDORA_PROGRAM), {QStringLiteral("--notifica")});
    for (int i = 0; i < 500 && desktop.ctl({QStringLiteral("count"), QStringLiteral("displayed")}) != QLatin1String("1"); ++i)
        QThread::msleep(20);
    ASSERT_EQ(desktop.ctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"));
    // Invokes the first action as a click would; the command then ends and starts another copy of
    // the program with --agenda.
    desktop.ctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(notify.waitForFinished(30000));
    EXPECT_EQ(notify.exitCode(), 0);
    qint64 started = 0;
    // That copy is not a child of the test, so it is looked for in /proc. Nothing owns it, so it
    // is killed below, or it would outlive the test.
    for (int i = 0; i < 500 && started == 0; ++i) {
        started = programStartedWith(QStringLiteral("--agenda"), dir.path());
        if (started == 0)
            QThread::msleep(20);
    }
    EXPECT_GT(started, 0);
    if (started > 0)
        ::kill(pid_t(started), SIGKILL);
    qunsetenv("QUINDORA_ARCHIVE_DIR");
}
