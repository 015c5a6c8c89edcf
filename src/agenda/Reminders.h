#pragma once

#include "agenda/Agenda.h"
#include "core/Smtp.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Deadlines sent to people by e-mail: the settings an administrator may
// also write by hand, the journal of what was sent, and the message.
namespace Reminders {

using Security = Smtp::Security;

struct Settings {
    QString server;
    int port = 587;
    Security security = Security::StartTls;
    QString user;
    QString password;
    QString sender;
    QStringList recipients;
    int days = 30;                  // deadlines up to today + days
    int hour = 7;                   // the daily run's hour
    bool verifyCertificate = true;  // off only for an office server with its own certificate
    bool weekly = false;            // on Mondays, the list even when nothing changed

    bool isComplete() const { return !server.isEmpty() && !sender.isEmpty() && !recipients.isEmpty(); }
};

// "Promemoria.ini" in the archive folder, section [Posta].
QString settingsPath();
Settings parseSettings(const QByteArray &ini);
// `ini` with the settings' keys set; its other lines kept.
QByteArray withSettings(const QByteArray &ini, const Settings &settings);
// Read from the archive folder; the defaults when there is no file.
// Throws FileError when the file cannot be read.
Settings loadSettings();
// Written readable and writable by the owner and the group only.
void saveSettings(const Settings &settings);

// "a@b.it, c@d.it; e@f.it" to its addresses; false when one of them is not
// an address.
bool parseRecipients(const QString &text, QStringList *addresses);

// What a deadline has become that is worth a message.
enum class State { Notice, Overdue };
QString stateText(State state);

struct Change {
    Agenda::Entry entry;
    State state;
};

// What was sent: one line per deadline, state, date and recipient, kept in
// the archive folder ("Promemoria_inviati.txt").
class Journal
{
public:
    static QString path();
    // Throws FileError when the journal exists but cannot be read.
    static Journal load();
    bool sent(const Change &change, const QString &recipient) const;
    // The weekly summary of the week of `monday`.
    bool summarySent(const QDate &monday, const QString &recipient) const;
    void recordSummary(const QDate &monday, const QString &recipient, const QDateTime &when);
    // Lines for what was just sent, appended to the journal file and kept
    // durable; throws FileError.
    void record(const QVector<Change> &changes, const QString &recipient, const QDateTime &when);

private:
    friend QVector<Change> changesFor(const Agenda::Entries &, const Journal &, const QString &);
    // Its first four fields: deadline, state, date, recipient.
    static QByteArray key(const Change &change, const QByteArray &recipient);
    void append(const QByteArray &lines);
    QSet<QByteArray> m_sent;
};

// The deadlines in `entries` that entered their notice or became overdue
// and were not yet sent to `recipient`.
QVector<Change> changesFor(const Agenda::Entries &entries, const Journal &journal, const QString &recipient);

// At most this many deadlines are named in each list of a message, so that
// a mail server takes it; the changes beyond are told at the next run.
constexpr qsizetype kMaxListed = 1000;

// The message for one recipient: what changed (`changesLeft` more to be told
// at the next run), then everything overdue or due within the days, in date
// order, the first kMaxListed named and the rest counted; plain text and
// HTML, the deadlines' calendar attached. RFC 5322, with `messageId` and
// `when` in its headers.
QByteArray message(const Settings &settings, const QString &recipient, const QVector<Change> &changes, qsizetype changesLeft,
                   const Agenda::Entries &entries, const QByteArray &calendar, const QDateTime &when,
                   const QByteArray &messageId);
// The calendar of what a message names: its changes, and the first
// kMaxListed of `entries`.
QByteArray calendarFor(const QVector<Change> &changes, const Agenda::Entries &entries, const QDateTime &when);
// Its subject line, as people see it: with no changes, the weekly summary's.
QString subjectOf(const QVector<Change> &changes);

Smtp::Account accountOf(const Settings &settings);

// One reminder run: under the folder's reminder lock, each recipient gets
// one message with what changed since it was last told, if anything did,
// and the journal keeps what was sent. A send that fails is tried again at
// the next run. `send` is the mail server (a test gives its own).
// `Daily`: the run of the timer or of the program's start, which sends once
// a day, at the first run from the settings' hour on; a day whose sends
// failed is tried again at the next run. Not set up is then no error.
enum class When { Now, Daily };
struct Outcome {
    bool ok = true;          // false: not configured, the folder not usable, or a send failed
    int messages = 0;        // messages sent
    QStringList lines;       // what was done, a line each, in words
};
using Sender = std::function<Smtp::Result(const Smtp::Account &, const QString &from, const QString &to, const QByteArray &message)>;
Outcome run(const QDateTime &now, const Sender &send = {}, When when = When::Now);

} // namespace Reminders
