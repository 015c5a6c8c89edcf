// The reminders end to end: a real mail server on this machine, the real
// SMTP client, the journal in the archive folder, and the real program's
// `--promemoria` run twice at once.
#include "agenda/Reminders.h"
#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "fleet/VehicleRecord.h"

#include "MailServer.h"
#include "ReminderVehicles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("Segreta!42");

// Each test gets its own archive folder, two vehicles and a clock fixed at 15/06/2024 07:00. With
// that clock, SCADUTO's inspection of 10/06 is five days overdue and AVVISO's of 18/06 is three
// days ahead, so every first run has two deadlines to tell each recipient.
class ReminderMailTest : public ::testing::Test
{
protected:
    ReminderMailTest()
    {
        // The folder is set before any vehicle is appended, so that appendVehicle writes into this
        // test's archive and not into another folder.
        qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8());
        vehicle("SCADUTO", "10/06/2024");
        vehicle("AVVISO", "18/06/2024");
        // From here on, Clock::now() in the tests returns this instant; the daily test passes its
        // own times to run instead.
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(7, 0)));
    }
    ~ReminderMailTest() override
    {
        // Both are undone because the tests share one process, and the next fixture must start
        // from the real clock and no folder.
        Clock::reset();
        qunsetenv("QUINDORA_ARCHIVE_DIR");
    }

    static void vehicle(const char *plate, const char *revisione) { appendVehicle(plate, revisione); }

    // Writes a complete settings file every time, with StartTls to the local server and two
    // recipients, so a run sends one message per recipient. The default of no certificate check
    // lets the test server's own certificate pass, and the default password is the one authServer
    // accepts. Fields it doesn't set, such as the hour, fall back to their defaults.
    void configure(int port, bool verify = false, const QString &password = kPassword)
    {
        Reminders::Settings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = port;
        s.security = Reminders::Security::StartTls;
        s.user = QStringLiteral("flotta");
        s.password = password;
        s.sender = QStringLiteral("flotta@ufficio.prova");
        s.recipients = {QStringLiteral("anna@ufficio.prova"), QStringLiteral("bruno@ufficio.prova")};
        s.verifyCertificate = verify;
        Reminders::saveSettings(s);
    }

    // These options make the server demand TLS and accept only the user "flotta" with kPassword,
    // the same account configure writes.
    static QStringList authServer() { return {QStringLiteral("--tls"), QStringLiteral("--auth"), QStringLiteral("flotta:") + kPassword}; }

    // An empty result covers both a journal file that doesn't exist and one with nothing in it;
    // the failure tests accept either.
    QByteArray journal() const
    {
        QFile f(Reminders::Journal::path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every file of the archive folder but the settings, and `outputs`,
    // are free of the password.
    void expectPasswordOnlyInTheSettings(const QStringList &outputs) const
    {
        // Hidden files and subfolders are searched too, so a password left in a dot file or a
        // nested file is also found.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The settings file is the one place the password may be.
            if (path == Reminders::settingsPath())
                continue;
            QFile f(path);
            // An ASSERT inside this helper ends only the helper, not the test that called it.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_FALSE(f.readAll().contains(kPassword.toUtf8())) << path.toStdString();
        }
        for (const QString &o : outputs)
            EXPECT_FALSE(o.contains(kPassword)) << o.toStdString();
    }

    QTemporaryDir dir;
};

// What a mail program and a calendar find in a received message.
QStringList readBack(const QByteArray &eml)
{
    // The message is written to a file for a Python script to read. The script prints four lines:
    // the X-Rcpt header, the subject, the number of VEVENTs in the first attachment, and the
    // fourth line of the plain body.
    QTemporaryDir d;
    QFile f(d.filePath(QStringLiteral("m.eml")));
    f.open(QIODevice::WriteOnly);
    f.write(eml);
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, email, email.policy, icalendar
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
ics = [a for a in m.iter_attachments()][0].get_content()
events = icalendar.Calendar.from_ical(ics).walk('VEVENT')
print(m['X-Rcpt']); print(m['Subject']); print(len(events))
print(m.get_body(('plain',)).get_content().splitlines()[3])
)"), f.fileName()});
    // If the script fails or runs past 30 s, its output is short, and the comparisons in the test
    // fail instead of this call.
    p.waitForFinished(30000);
    // SkipEmptyParts drops the empty piece after the last newline, so a full read gives exactly
    // four entries.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(ReminderMailTest, EachRecipientIsToldOnceOfEachChange)
{
    MailServer server(authServer());
    ASSERT_GT(server.port(), 0);
    configure(server.port());

    // The journal is empty, so both deadlines go to both recipients. `messages` counts sent
    // messages, one per recipient, which gives 2.
    Reminders::Outcome o = Reminders::run(Clock::now());
    ASSERT_TRUE(o.ok) << o.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(o.messages, 2);
    // The files come back sorted by name, and the test expects that order to be the sending order,
    // anna first.
    QList<QByteArray> got = server.messages();
    ASSERT_EQ(got.size(), 2);
    // The fourth plain line is the overdue SCADUTO entry: 10/06 is five days before 15/06, hence
    // -5.
    EXPECT_EQ(readBack(got[0]), (QStringList{QStringLiteral("anna@ufficio.prova"), QStringLiteral("Quindora: 2 scadenze da ricordare"),
                                             QStringLiteral("2"),
                                             QStringLiteral("- 10/06/2024 - -5 SCADUTA - Veicolo - Fiat Ducato (SCADUTO) - Revisione")}));
    EXPECT_EQ(readBack(got[1]).value(0), QStringLiteral("bruno@ufficio.prova"));

    // Nothing changed: nothing sent.
    o = Reminders::run(Clock::now());
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.messages, 0);
    EXPECT_EQ(o.lines, QStringList{QStringLiteral("nessuna scadenza nuova da ricordare")});
    EXPECT_EQ(server.messages().size(), 2);

    // The deadline in its notice is overdue four days later: that alone, once.
    Clock::setFixed(QDateTime(QDate(2024, 6, 19), QTime(7, 0)));
    o = Reminders::run(Clock::now());
    EXPECT_EQ(o.messages, 2);
    got = server.messages();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(readBack(got[2]).value(1), QStringLiteral("Quindora: 1 scadenza da ricordare"));
    // A third run at the same time finds both changes already in the journal.
    EXPECT_EQ(Reminders::run(Clock::now()).messages, 0);
    expectPasswordOnlyInTheSettings(o.lines);
}

TEST_F(ReminderMailTest, AFailedSendSaysWhyAndIsSentOnceLater)
{
    MailServer server(authServer());
    ASSERT_GT(server.port(), 0);
    // Each case makes the send fail for its own reason. The line for the first recipient must
    // begin with that reason, in the program's words.
    struct Case {
        const char *name;
        bool verify;
        QString password;
        const char *reason;
    } cases[] = {
        {"certificate of its own, checked", true, kPassword, "il certificato del server non \u00e8 valido"},
        {"wrong password", false, QStringLiteral("sbagliata"), "il server non ha accettato l'utente o la password"},
    };
    for (const Case &c : cases) {
        configure(server.port(), c.verify, c.password);
        const Reminders::Outcome o = Reminders::run(Clock::now());
        EXPECT_FALSE(o.ok) << c.name;
        // Two lines are expected, the first for anna.
        ASSERT_EQ(o.lines.size(), 2) << c.name;
        EXPECT_TRUE(o.lines[0].startsWith(QStringLiteral("non inviato a anna@ufficio.prova: ") + QString::fromUtf8(c.reason)))
            << o.lines[0].toStdString();
        // A failed send records nothing, and an empty journal is what lets the next run send the
        // same changes.
        EXPECT_TRUE(journal().isEmpty()) << c.name;
        expectPasswordOnlyInTheSettings(o.lines);
    }
    // Across both cases, nothing reached the server.
    EXPECT_TRUE(server.messages().isEmpty());
    // Put right: sent at the next run, and once.
    configure(server.port());
    EXPECT_EQ(Reminders::run(Clock::now()).messages, 2);
    EXPECT_EQ(Reminders::run(Clock::now()).messages, 0);
    EXPECT_EQ(server.messages().size(), 2);
}

TEST_F(ReminderMailTest, AServerThatRefusesOrNeverAnswersIsNamed)
{
    {
        // The server rejects at the recipient. Security and user are removed below because
        // configure always writes StartTls and a login, which this server doesn't offer.
        MailServer refusing({QStringLiteral("--refuse")});
        configure(refusing.port());
        Reminders::Settings s = Reminders::loadSettings();
        s.security = Reminders::Security::None;
        s.user.clear();
        Reminders::saveSettings(s);
        const Reminders::Outcome o = Reminders::run(Clock::now());
        EXPECT_FALSE(o.ok);
        // The server's own reply is quoted in the reason, between « and ».
        EXPECT_EQ(o.lines.value(0), QStringLiteral("non inviato a anna@ufficio.prova: il server ha rifiutato l'invio: "
                                                   "\u00ab550 5.7.1 Destinatario non ammesso\u00bb"));
    }
    // This server takes the connection but never answers.
    MailServer silent({QStringLiteral("--hang")});
    configure(silent.port());
    // The sender gets the account by value, so it can lower the timeout to 2 s before calling the
    // real Smtp::send; the test then waits seconds instead of the default.
    const Reminders::Outcome o = Reminders::run(Clock::now(), [](Smtp::Account a, const QString &from, const QString &to, const QByteArray &m) {
        a.timeoutSeconds = 2;
        return Smtp::send(a, from, {to}, m);
    });
    EXPECT_FALSE(o.ok);
    // The reason names the host written in the settings.
    EXPECT_EQ(o.lines.value(0), QStringLiteral("non inviato a anna@ufficio.prova: il server \u00ab127.0.0.1\u00bb non ha risposto in tempo"));
    // A timeout also leaves the journal empty, so the deadline is still due at the next run.
    EXPECT_TRUE(journal().isEmpty());
}

// Two programs at once, the timer's and a user's: each change goes out once.
TEST_F(ReminderMailTest, TwoRunsStartedTogetherSendOnce)
{
    MailServer server(authServer());
    ASSERT_GT(server.port(), 0);
    configure(server.port());
    Clock::reset();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both programs get the same folder, so they share the settings, the vehicles and the journal.
    env.insert(QStringLiteral("QUINDORA_ARCHIVE_DIR"), dir.path());
    // The program runs without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess one, two;
    // Both processes are started before either is waited for, so their runs overlap.
    for (QProcess *p : {&one, &two}) {
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QUINDORA_PROGRAM), {QStringLiteral("--promemoria")});
    }
    QStringList outputs;
    for (QProcess *p : {&one, &two}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        // Standard output and standard error are joined, since the lines looked for may be on
        // either.
        outputs << QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
    }
    // Two messages in all: one run sent to both recipients, and the other found nothing new,
    // whichever order they ran in.
    EXPECT_EQ(server.messages().size(), 2);
    const QString both = outputs.join(QLatin1Char('\n'));
    EXPECT_TRUE(both.contains(QStringLiteral("Promemoria: inviato a anna@ufficio.prova: ")));
    EXPECT_TRUE(both.contains(QStringLiteral("Promemoria: nessuna scadenza nuova da ricordare.")));
    expectPasswordOnlyInTheSettings(outputs);
}

// The timer's run: nothing before the hour, once a day from it on, and a
// day whose send failed is tried again at the next run.
TEST_F(ReminderMailTest, TheDailyRunSendsOnceADayFromItsHour)
{
    // Passes no sender, so the real SMTP client is used, and When::Daily, which applies the hour
    // and the once-a-day rule.
    const auto daily = [](const QDateTime &when) { return Reminders::run(when, {}, Reminders::When::Daily); };
    MailServer refusing({QStringLiteral("--refuse")});
    configure(refusing.port());
    Reminders::Settings s = Reminders::loadSettings();
    s.hour = 8;
    s.security = Reminders::Security::None;
    s.user.clear();
    Reminders::saveSettings(s);
    // At 07:59 it is before the hour of 8, so nothing is tried, and that counts as success.
    Reminders::Outcome o = daily(QDateTime(QDate(2024, 6, 15), QTime(7, 59)));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.lines, QStringList{QStringLiteral("non ancora l'ora dell'invio (ore 8)")});
    // The hour is reached, but the refusal leaves the day not done.
    EXPECT_FALSE(daily(QDateTime(QDate(2024, 6, 15), QTime(8, 0))).ok);   // refused: tried again later

    MailServer server(authServer());
    // configure writes fresh settings, which would put the hour back to its default, so the hour
    // is set again just below.
    configure(server.port());
    s = Reminders::loadSettings();
    s.hour = 8;
    Reminders::saveSettings(s);
    // Later the same day, the run tries again and sends to both recipients.
    o = daily(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.messages, 2);
    // Later the same day, even with something new: tomorrow.
    vehicle("NUOVO", "16/06/2024");
    // NUOVO, due on 16/06, is new, but a day already sent waits for the next day.
    o = daily(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    EXPECT_EQ(o.lines, QStringList{QStringLiteral("promemoria di oggi gi\u00e0 inviati")});
    // The next day, past the hour, the run goes out again.
    o = daily(QDateTime(QDate(2024, 6, 16), QTime(8, 30)));
    EXPECT_EQ(o.messages, 2);
    EXPECT_EQ(server.messages().size(), 4);
    // Not set up: the timer's run is no error, a run asked for by hand is.
    QFile::remove(Reminders::settingsPath());
    // With no settings file, a Daily run succeeds with nothing to do, while a run asked for
    // directly fails.
    EXPECT_TRUE(daily(QDateTime(QDate(2024, 6, 17), QTime(9, 0))).ok);
    EXPECT_FALSE(Reminders::run(QDateTime(QDate(2024, 6, 17), QTime(9, 0))).ok);
}
