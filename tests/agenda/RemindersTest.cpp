/*
 * Reminders is tested here without a network: the settings text and file modes, which deadlines
 * count as changes against each recipient's journal, how the message reads in Python's mail
 * parser, how a large backlog is cut up, and the weekly summary. The runs send through
 * acceptingInto, a sender that keeps the message bytes and reports success. That still exercises
 * the journal and counting logic of run, but leaves out SMTP. The fixture points
 * QUINDORA_ARCHIVE_DIR at a fresh folder before anything is written, so the vehicles, settings and
 * journal of one test never reach another.
 */
#include "agenda/Reminders.h"
#include "core/ArchiveFile.h"
#include "core/Backup.h"
#include "fleet/VehicleRecord.h"

#include "ReminderVehicles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class RemindersTest : public ::testing::Test
{
protected:
    RemindersTest() { qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8()); }
    ~RemindersTest() override { qunsetenv("QUINDORA_ARCHIVE_DIR"); }

    static void vehicle(const char *plate, const char *revisione) { appendVehicle(plate, revisione); }
    // Collects the agenda as it looks on `today`, so the same vehicles can be judged on different
    // dates.
    static Agenda::Entries entriesOn(const QDate &today) { return Agenda::collect({today, 30, 1000}).entries; }
    // A mail server that takes every message, kept in `sent`.
    static Reminders::Sender acceptingInto(QByteArrayList &sent)
    {
        // The list is captured by reference, so it must outlive the sender. Account, sender and
        // recipient are ignored, and each message counts as sent, so run records it in the
        // journal.
        return [&sent](const Smtp::Account &, const QString &, const QString &, const QByteArray &m) {
            sent << m;
            Smtp::Result r;
            r.ok = true;
            return r;
        };
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(RemindersTest, SettingsReadAsWrittenByHandAndKeepOtherLines)
{
    // The text is built by hand: a comment line, a password containing both ; and =, recipients
    // separated by both ; and , with one repeated, a day count out of range, and a second section
    // that must survive a rewrite.
    const QByteArray byHand = "; scritto a mano\n[Posta]\nServer = smtp.ufficio.it\nSicurezza = ssl\nUtente = flotta\n"
                              "Password = p@ss;=word\nMittente = flotta@ufficio.it\n"
                              "Destinatari = a@ufficio.it; B@Ufficio.it, a@ufficio.it\nGiorni = 400000\nOra = 6\n"
                              "CertificatoVerificato = 0\n[Altro]\nChiave = 1\n";
    const Reminders::Settings s = Reminders::parseSettings(byHand);
    EXPECT_EQ(s.server, QStringLiteral("smtp.ufficio.it"));
    EXPECT_EQ(s.security, Reminders::Security::Ssl);
    // There is no port line, so the port comes from the security, 465 for Ssl.
    EXPECT_EQ(s.port, 465);   // the port of its security when none is written
    // The value is kept whole: neither the ; nor the second = cuts it.
    EXPECT_EQ(s.password, QStringLiteral("p@ss;=word"));
    EXPECT_EQ(s.recipients, (QStringList{QStringLiteral("a@ufficio.it"), QStringLiteral("B@Ufficio.it")}));
    // 400000 is out of range, so the default of 30 is used.
    EXPECT_EQ(s.days, 30);   // out of range: the default
    EXPECT_EQ(s.hour, 6);
    EXPECT_FALSE(s.verifyCertificate);

    Reminders::Settings changed = s;
    changed.port = 2525;
    changed.security = Reminders::Security::StartTls;
    // The settings are written into the existing text, so the byHand lines the settings don't own
    // stay in place.
    const QByteArray written = Reminders::withSettings(byHand, changed);
    EXPECT_TRUE(written.contains("; scritto a mano"));
    // Either spacing around = is accepted for the untouched line.
    EXPECT_TRUE(written.contains("[Altro]\nChiave = 1") || written.contains("[Altro]\nChiave=1"));
    const Reminders::Settings back = Reminders::parseSettings(written);
    EXPECT_EQ(back.port, 2525);
    EXPECT_EQ(back.security, Reminders::Security::StartTls);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.recipients, s.recipients);

    QStringList addresses;
    // One invalid item makes the whole result false, yet the valid addresses are still returned.
    EXPECT_FALSE(Reminders::parseRecipients(QStringLiteral("a@b.it, non un indirizzo"), &addresses));
    EXPECT_EQ(addresses, QStringList{QStringLiteral("a@b.it")});
}

TEST_F(RemindersTest, SettingsFileIsKeptFromOthersAndOutOfTheCopies)
{
    // Under umask 022 a new file would lose group write, yet 0660 is expected, so saveSettings
    // must set the mode itself rather than leave it to the umask. The old umask is restored at
    // once so other tests are unaffected.
    const mode_t old = ::umask(022);
    Reminders::Settings s;
    s.server = QStringLiteral("smtp.ufficio.it");
    s.password = QStringLiteral("segreta");
    Reminders::saveSettings(s);
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(Reminders::settingsPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(Reminders::loadSettings().password, QStringLiteral("segreta"));
    // A file an administrator left readable by all loses that on the next save.
    ::chmod(QFile::encodeName(Reminders::settingsPath()).constData(), 0644);
    Reminders::saveSettings(s);
    ASSERT_EQ(::stat(QFile::encodeName(Reminders::settingsPath()).constData(), &st), 0);
    // From 0644, others lose their read; the group keeps read but doesn't gain the write a new
    // file gets.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Neither file counts as data for Backup, so copies leave out the password and the list of
    // what was sent.
    EXPECT_FALSE(Backup::isDataName(QStringLiteral("Promemoria.ini")));
    EXPECT_FALSE(Backup::isDataName(QStringLiteral("Promemoria_inviati.txt")));
}

TEST_F(RemindersTest, EachChangeOfStateIsSentOnceToEachRecipient)
{
    vehicle("SCADUTO", "10/06/2024");
    vehicle("AVVISO", "18/06/2024");    // within the seven days' notice of vehicles
    vehicle("LONTANO", "10/07/2024");   // listed, nothing to remind yet
    const QString a = QStringLiteral("a@ufficio.it"), b = QStringLiteral("b@ufficio.it");
    // In a fresh folder the journal holds nothing, so every deadline due is a change.
    Reminders::Journal journal = Reminders::Journal::load();
    // On 15/06, SCADUTO is overdue and AVVISO is in its notice; the overdue change comes first.
    const QVector<Reminders::Change> first = Reminders::changesFor(entriesOn(QDate(2024, 6, 15)), journal, a);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].state, Reminders::State::Overdue);
    EXPECT_EQ(first[1].state, Reminders::State::Notice);
    // record writes to the file; the reload below proves it.
    journal.record(first, a, QDateTime(QDate(2024, 6, 15), QTime(7, 0)));

    // Read again from the file, as the next run does: nothing new for a, all for b.
    journal = Reminders::Journal::load();
    EXPECT_TRUE(Reminders::changesFor(entriesOn(QDate(2024, 6, 15)), journal, a).isEmpty());
    // On 16/06 nothing has changed for a, and the recipient is matched regardless of case.
    EXPECT_TRUE(Reminders::changesFor(entriesOn(QDate(2024, 6, 16)), journal, a.toUpper()).isEmpty());
    EXPECT_EQ(Reminders::changesFor(entriesOn(QDate(2024, 6, 15)), journal, b).size(), 2);
    // The deadline in its notice becomes overdue; the far one enters its notice.
    const QVector<Reminders::Change> later = Reminders::changesFor(entriesOn(QDate(2024, 7, 5)), journal, a);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].entry.vehicle, QStringLiteral("Fiat Ducato (AVVISO)"));
    EXPECT_EQ(later[0].state, Reminders::State::Overdue);
    EXPECT_EQ(later[1].state, Reminders::State::Notice);
}

// The message as a mail program reads it: Python's own parser.
TEST_F(RemindersTest, MessageReadsBackInAMailParser)
{
    // A non-ASCII letter tests the encoding of headers and body, and <&> tests the escaping of the
    // HTML part.
    vehicle("\u00c8SCADUTO", "10/06/2024");
    vehicle("AVVISO<&>", "18/06/2024");
    const Agenda::Entries entries = entriesOn(QDate(2024, 6, 15));
    const QVector<Reminders::Change> changes = Reminders::changesFor(entries, Reminders::Journal::load(), QStringLiteral("a@b.it"));
    Reminders::Settings s;
    s.sender = QStringLiteral("flotta@ufficio.it");
    // The calendar is built separately and handed to message, which attaches it.
    const QByteArray ics = Agenda::toICalendar(entries, QDateTime(QDate(2024, 6, 15), QTime(7, 0), Qt::UTC), QStringLiteral("abc")).text;
    const QByteArray m = Reminders::message(s, QStringLiteral("a@b.it"), changes, 0, entries, ics,
                                            QDateTime(QDate(2024, 6, 15), QTime(7, 0), Qt::UTC), "1.2@quindora");
    QTemporaryDir out;
    QFile f(out.filePath(QStringLiteral("m.eml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(m);
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, email, email.policy
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
assert all(len(p.get_boundary()) <= 70 for p in m.walk() if p.is_multipart()), [p.get_boundary() for p in m.walk()]
print(m['Subject']); print(m['To']); print(m['Date'])
plain = m.get_body(('plain',)).get_content(); html = m.get_body(('html',)).get_content()
att = [a for a in m.iter_attachments()]
print(len(att), att[0].get_filename(), att[0].get_content_type())
print('ICS' if att[0].get_content().startswith('BEGIN:VCALENDAR') else 'NOICS')
print(plain.splitlines()[3])
print('ESCAPED' if 'AVVISO&lt;&amp;&gt;' in html else 'RAW')
)"), f.fileName()});
    ASSERT_TRUE(p.waitForFinished(30000));
    // A non-zero exit also catches the script's assert on boundary length, whose failure text goes
    // to standard error.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Quindora: 2 scadenze da ricordare"));
    EXPECT_EQ(lines[1], QStringLiteral("a@b.it"));
    // The Date header is in mail format, taken from the UTC time passed in.
    EXPECT_EQ(lines[2], QStringLiteral("Sat, 15 Jun 2024 07:00:00 +0000"));
    EXPECT_EQ(lines[3], QStringLiteral("1 Scadenze.ics text/calendar"));
    EXPECT_EQ(lines[4], QStringLiteral("ICS"));
    // The fourth plain line is the overdue entry, with the non-ASCII plate intact.
    EXPECT_EQ(lines[5], QStringLiteral("- 10/06/2024 - -5 SCADUTA - Veicolo - Fiat Ducato (\u00c8SCADUTO) - Revisione"));
    EXPECT_EQ(lines[6], QStringLiteral("ESCAPED"));
}

// A fleet's first run can find thousands of deadlines at once: the message
// names a bounded number, and those left are told at the next run, once.
TEST_F(RemindersTest, ABacklogIsToldInBoundedMessagesAndNothingTwice)
{
    QList<QByteArray> all;
    // kMaxListed + 3 vehicles share one overdue date and differ by plate, so the first run has
    // three more changes than a message may list.
    for (int i = 0; i < Reminders::kMaxListed + 3; ++i)
        all << makeRecord(VehicleRecord::layout(), {{"txtMarca", "Fiat"}, {"txtModello", "Ducato"},
                                                    {"txtTarga", QByteArray("AA") + QByteArray::number(i)},
                                                    {"txtScadRevisione", "10/06/2024"}})
                   .bytes();
    // All the records are written in one append, not opened and closed once per vehicle.
    appendBytes(VehicleRecord::path(), VehicleRecord::layout(), all);
    Reminders::Settings s;
    s.server = QStringLiteral("127.0.0.1");
    s.sender = QStringLiteral("flotta@ufficio.it");
    s.recipients = {QStringLiteral("a@ufficio.it")};
    Reminders::saveSettings(s);
    QByteArrayList sent;
    const Reminders::Sender accept = acceptingInto(sent);
    const QDateTime when(QDate(2024, 6, 15), QTime(7, 0));
    // The first run lists kMaxListed changes; the expected "1.000" shows that this is 1000,
    // written with the Italian thousands separator. The next run sends the three left over, and
    // the third has nothing.
    EXPECT_EQ(Reminders::run(when, accept).lines, QStringList{QStringLiteral("inviato a a@ufficio.it: 1.000 scadenze")});
    EXPECT_EQ(Reminders::run(when, accept).lines, QStringList{QStringLiteral("inviato a a@ufficio.it: 3 scadenze")});
    EXPECT_EQ(Reminders::run(when, accept).messages, 0);
    ASSERT_EQ(sent.size(), 2);
    // 4 << 20 bytes is 4 MiB, a ceiling on the first message's size.
    EXPECT_LT(sent[0].size(), 4 << 20);

    QTemporaryDir out;
    QFile m(out.filePath(QStringLiteral("m.eml")));
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write(sent[0]);
    m.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, email, email.policy
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
plain = m.get_body(('plain',)).get_content().splitlines()
print(sum(1 for l in plain if l.startswith('- ')), sum(1 for l in plain if l.startswith('10/06/2024')))
print([l for l in plain if l.startswith('Altre')][0]); print([l for l in plain if l.startswith('E altre')][0])
ics = next(m.iter_attachments()).get_content()
print(ics.count('BEGIN:VEVENT'))
)"), m.fileName()});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // 1000 change lines and 1000 agenda lines, a note that 3 more reminders follow and a note that
    // 3 more deadlines are in the agenda, 1000 events in the calendar, and an empty last piece
    // from the final newline, since this split keeps empty parts.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("1000 1000"), QStringLiteral("Altre 3 scadenze da ricordare seguiranno nel prossimo promemoria."),
                           QStringLiteral("E altre 3 scadenze, nell'agenda del programma."), QStringLiteral("1000"), QString()}));
}

// The weekly summary: on Monday the list goes out even with nothing new,
// once; a Monday's message with changes stands for it; other days, nothing.
TEST_F(RemindersTest, AWeeklySummaryGoesOutOnMondayOnce)
{
    vehicle("LONTANO", "30/07/2024");   // listed within the days, not yet in its notice
    Reminders::Settings s;
    s.server = QStringLiteral("127.0.0.1");
    s.sender = QStringLiteral("flotta@ufficio.it");
    s.recipients = {QStringLiteral("a@ufficio.it")};
    // With 60 days, LONTANO's 30/07 is listed from 01/07, though it is still outside its notice.
    s.days = 60;
    s.weekly = true;
    Reminders::saveSettings(s);
    EXPECT_TRUE(Reminders::loadSettings().weekly);
    QByteArrayList sent;
    const Reminders::Sender accept = acceptingInto(sent);
    // 01/07/2024 is a Monday. tuesday.addDays(-7) is the Tuesday 25/06, which has no change and
    // isn't a Monday, so nothing is sent.
    const QDateTime monday(QDate(2024, 7, 1), QTime(7, 0)), tuesday(QDate(2024, 7, 2), QTime(7, 0));
    EXPECT_EQ(Reminders::run(tuesday.addDays(-7), accept).messages, 0);
    // On Monday there is no change, yet the weekly summary goes out.
    EXPECT_EQ(Reminders::run(monday, accept).lines, QStringList{QStringLiteral("inviato a a@ufficio.it: il riepilogo settimanale")});
    // An hour later on the same Monday, the summary is not sent again.
    EXPECT_EQ(Reminders::run(monday.addSecs(3600), accept).messages, 0);
    EXPECT_EQ(Reminders::run(tuesday, accept).messages, 0);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains("Subject: Quindora: riepilogo settimanale delle scadenze\r\n"));
    const QByteArray head = "text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // The plain part is found by its headers, and its base64 body runs up to the next boundary
    // line.
    const qsizetype from = sent[0].indexOf(head) + head.size();
    const QString plain = QString::fromUtf8(QByteArray::fromBase64(sent[0].mid(from, sent[0].indexOf("\r\n--", from) - from)));
    EXPECT_TRUE(plain.contains(QStringLiteral("Nessuna scadenza nuova da ricordare da oggi.\r\n"))) << plain.toStdString();
    // 01/07 to 30/07 is 29 days.
    EXPECT_TRUE(plain.contains(QStringLiteral("30/07/2024 - 29 - Veicolo - Fiat Ducato (LONTANO) - Revisione"))) << plain.toStdString();

    // The next Monday, the deadline is in its notice: one message, with it.
    vehicle("VICINO", "10/07/2024");
    EXPECT_EQ(Reminders::run(monday.addDays(7), accept).lines, QStringList{QStringLiteral("inviato a a@ufficio.it: 1 scadenza")});
    EXPECT_EQ(Reminders::run(monday.addDays(7).addSecs(60), accept).messages, 0);
    s.weekly = false;
    Reminders::saveSettings(s);
    // With weekly off, on 15/07 VICINO is five days past its date: one change, one message.
    EXPECT_EQ(Reminders::run(monday.addDays(14), accept).messages, 1);   // VICINO overdue
    // On 22/07, LONTANO (30/07) is eight days ahead, still outside its notice, and with no summary
    // nothing goes out.
    EXPECT_EQ(Reminders::run(monday.addDays(21), accept).messages, 0);
}
