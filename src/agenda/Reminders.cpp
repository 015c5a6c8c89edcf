/*
 * Sends e-mail reminders of fleet deadlines and keeps track of which ones were sent. The settings
 * live in one section of an ini file, read and written with the PasswordStore helpers. run() loads
 * them, takes a file lock, reads the journal of sent reminders and collects the agenda. For each
 * recipient it picks the deadlines overdue or within notice that the journal lacks, builds a MIME
 * message with plain, HTML and iCalendar parts, sends it and appends journal lines. A journal key
 * ties a deadline, its state, its date and a recipient together, and the lock file also keeps the
 * day of the last complete daily run.
 */
#include "agenda/Reminders.h"

#include "core/ArchiveFile.h"
#include "core/FormRules.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Reminders {

namespace {

const QByteArray kSection = "Posta";

// Gives the word parseSettings reads back. StartTls, and any value outside the switch, is written
// as starttls, the same word parseSettings falls back to.
QByteArray securityWord(Security s)
{
    switch (s) {
    case Security::None: return "nessuna";
    case Security::Ssl: return "ssl";
    case Security::StartTls: break;
    }
    return "starttls";
}

QString text(const QByteArray &ini, const char *key)
{
    // Values are trimmed, so spaces around a key's value never reach the settings.
    return QString::fromUtf8(PasswordStore::valueOf(ini, kSection, key)).trimmed();
}

// A value that is not a whole number, or lies outside low..high, gives the fallback. With low 1
// and high 65535, both 70000 and abc yield the fallback.
int number(const QByteArray &ini, const char *key, int fallback, int low, int high)
{
    bool ok = false;
    const int n = text(ini, key).toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

// Room for the whole settings file, never a runaway read.
constexpr qint64 kLargestSettings = 1 << 16;

QString htmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

// Base64 in lines of 76, as mail bodies are written.
QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray b = bytes.toBase64();
    QByteArray out;
    // Each 76-character line gains CR LF. For example, 100 base64 characters make lines of 76 and
    // 24 plus two CR LF pairs, 104 bytes, which is what the reserve computes (100 + 2 + 2). Empty
    // input gives empty output.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// A header value with letters beyond ASCII: an encoded word.
QByteArray headerText(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // A byte counts as plain only if it is printable ASCII. The bytes of a multibyte UTF-8 letter
    // fail this test whether char is signed or not, and so do control bytes; then the whole value
    // goes out as one base64 encoded word.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    return ascii ? utf8 : "=?utf-8?B?" + utf8.toBase64() + "?=";
}

QString lineOf(const Agenda::Entry &e)
{
    // Date, days and kind come first, then vehicle, what and driver, with an empty vehicle or
    // driver left out. The same line serves the list of changes and the plain table of all
    // entries.
    QStringList parts{FormRules::formatDate(e.date), Agenda::daysText(e), Agenda::kindText(e.kind)};
    if (!e.vehicle.isEmpty())
        parts << e.vehicle;
    parts << e.what;
    if (!e.driver.isEmpty())
        parts << e.driver;
    return parts.join(QStringLiteral(" - "));
}

} // namespace

QString settingsPath()
{
    return archivePath(QStringLiteral("Promemoria.ini"));
}

Settings parseSettings(const QByteArray &ini)
{
    Settings s;
    s.server = text(ini, "Server");
    const QString security = text(ini, "Sicurezza").toLower();
    // Any security word other than the two known ones means StartTls. The port default follows the
    // security (465 for SSL, 25 for none, 587 otherwise) and also replaces a port outside
    // 1..65535.
    s.security = security == QLatin1String("nessuna") ? Security::None
        : security == QLatin1String("ssl")             ? Security::Ssl
                                                       : Security::StartTls;
    s.port = number(ini, "Porta", s.security == Security::Ssl ? 465 : s.security == Security::None ? 25 : 587, 1, 65535);
    s.user = text(ini, "Utente");
    // The password alone bypasses text(), so it is not trimmed and leading or trailing spaces in
    // it survive.
    s.password = QString::fromUtf8(PasswordStore::valueOf(ini, kSection, "Password"));
    s.sender = text(ini, "Mittente");
    parseRecipients(text(ini, "Destinatari"), &s.recipients);
    s.days = number(ini, "Giorni", s.days, 0, Agenda::kMaxDays);
    s.hour = number(ini, "Ora", s.hour, 0, 23);
    // Certificate checks stay on unless the value is exactly 0; the weekly summary is on only for
    // exactly 1.
    s.verifyCertificate = text(ini, "CertificatoVerificato") != QLatin1String("0");
    s.weekly = text(ini, "RiepilogoSettimanale") == QLatin1String("1");
    return s;
}

QByteArray withSettings(const QByteArray &ini, const Settings &s)
{
    // Starts from the existing text and sets each key in turn. Recipients are joined with a comma
    // and a space, a form that parseRecipients splits again.
    QByteArray out = ini;
    const auto set = [&out](const char *key, const QByteArray &value) { out = PasswordStore::withValue(out, kSection, key, value); };
    set("Server", s.server.toUtf8());
    set("Porta", QByteArray::number(s.port));
    set("Sicurezza", securityWord(s.security));
    set("Utente", s.user.toUtf8());
    set("Password", s.password.toUtf8());
    set("Mittente", s.sender.toUtf8());
    set("Destinatari", s.recipients.join(QStringLiteral(", ")).toUtf8());
    set("Giorni", QByteArray::number(s.days));
    set("Ora", QByteArray::number(s.hour));
    set("CertificatoVerificato", s.verifyCertificate ? "1" : "0");
    set("RiepilogoSettimanale", s.weekly ? "1" : "0");
    return out;
}

Settings loadSettings()
{
    const QString path = settingsPath();
    // A missing file means default settings, not an error. Whatever readSmall throws reaches
    // run(), which catches it and reports the file.
    if (!QFileInfo::exists(path))
        return {};
    return parseSettings(SafeFile::readSmall(path, kLargestSettings));
}

void saveSettings(const Settings &settings)
{
    const QString path = settingsPath();
    // The existing file is read first, so the new values are set into its text rather than into an
    // empty one. replaceSecret then writes the whole result.
    const QByteArray ini = QFileInfo::exists(path) ? SafeFile::readSmall(path, kLargestSettings) : QByteArray();
    SafeFile::replaceSecret(path, withSettings(ini, settings));
}

bool parseRecipients(const QString &text, QStringList *addresses)
{
    // One @, with text before it and, after it, a dot with text on both sides. No spaces, angle
    // brackets, commas, semicolons or quotes are allowed anywhere.
    static const QRegularExpression address(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+\\.[^@\\s<>,;\"]+$"));
    addresses->clear();
    bool ok = true;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        const QString a = part.trimmed();
        if (a.isEmpty())
            continue;
        // An invalid address makes the result false but does not stop the loop. The valid
        // addresses are still collected, each only once whatever its case, with the first spelling
        // kept.
        if (!address.match(a).hasMatch())
            ok = false;
        else if (!addresses->contains(a, Qt::CaseInsensitive))
            addresses->append(a);
    }
    return ok;
}

QString stateText(State state)
{
    return state == State::Overdue ? QStringLiteral("scaduta") : QStringLiteral("in scadenza");
}

QString Journal::path()
{
    return archivePath(QStringLiteral("Promemoria_inviati.txt"));
}

QByteArray Journal::key(const Change &c, const QByteArray &recipient)
{
    // Built by hand: a run asks for every deadline of the folder.
    const QDate d = c.entry.date;
    // Eleven bytes hold the ten characters of dd/mm/yyyy and the terminating null.
    char date[11];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.day(), d.month(), d.year());
    QByteArray k;
    k.reserve(80 + recipient.size());
    k += c.entry.tag;
    k += '-';
    k += c.entry.archive.toUtf8();
    k += '-';
    k += QByteArray::number(c.entry.position);
    k += c.state == State::Overdue ? "@quindora\tscaduta\t" : "@quindora\tpreavviso\t";
    k += date;
    k += '\t';
    k += recipient;
    return k;
}

Journal Journal::load()
{
    Journal j;
    QFile f(path());
    // A missing journal is an empty one. A journal that exists but cannot be read throws, so run()
    // stops instead of sending everything again.
    if (!f.exists())
        return j;
    if (!f.open(QIODevice::ReadOnly))
        throw FileError("cannot read the journal of reminders");
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw FileError("cannot read the journal of reminders");
    for (qsizetype from = 0; from < all.size();) {
        qsizetype end = all.indexOf('\n', from);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = QByteArrayView(all).sliced(from, end - from).trimmed();
        from = end + 1;
        // The key is the line up to its fourth tab.
        qsizetype cut = -1;
        int tabs = 0;
        for (qsizetype i = 0; i < line.size() && tabs < 4; ++i)
            if (line[i] == '\t' && ++tabs == 4)
                cut = i;
        if (tabs == 4)
            j.m_sent.insert(line.first(cut).toByteArray());
        else if (tabs == 3)
            j.m_sent.insert(line.toByteArray());
    }
    return j;
}

namespace {
QByteArray summaryKey(const QDate &monday, const QString &recipient)
{
    // A weekly summary key has the same three-tab layout as a deadline key, so load() reads both
    // kinds of line alike. The recipient is lowercased, as in every key.
    return "riepilogo@quindora\tsettimanale\t" + FormRules::formatDate(monday).toLatin1() + '\t' + recipient.toLower().toUtf8();
}
} // namespace

bool Journal::summarySent(const QDate &monday, const QString &recipient) const
{
    return m_sent.contains(summaryKey(monday, recipient));
}

void Journal::recordSummary(const QDate &monday, const QString &recipient, const QDateTime &when)
{
    const QByteArray k = summaryKey(monday, recipient);
    append(k + '\t' + when.toString(Qt::ISODate).toUtf8() + '\n');
    m_sent.insert(k);
}

bool Journal::sent(const Change &change, const QString &recipient) const
{
    // Recipients are compared lowercased, so a change sent to the same address written in another
    // case counts as already sent.
    return m_sent.contains(key(change, recipient.toLower().toUtf8()));
}

void Journal::record(const QVector<Change> &changes, const QString &recipient, const QDateTime &when)
{
    // All the lines of one message go out in a single append. The keys also enter the set, so
    // later checks in the same run see them.
    const QByteArray to = recipient.toLower().toUtf8();
    const QByteArray stamp = '\t' + when.toString(Qt::ISODate).toUtf8() + '\n';
    QByteArray lines;
    for (const Change &c : changes) {
        const QByteArray k = key(c, to);
        lines += k + stamp;
        m_sent.insert(k);
    }
    append(lines);
}

void Journal::append(const QByteArray &lines)
{
    // One write at the end of the file, then to the disk: a journal line
    // is there whole or not at all.
    const QByteArray name = QFile::encodeName(path());
    // With O_APPEND each write lands at the end even with another writer, and fsync makes the
    // lines durable before the send counts as recorded. Mode 0660 applies only when the file is
    // created.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0)
        throw FileError("cannot write the journal of reminders");
    // A short write counts as a failure, and the descriptor is closed before throwing.
    const bool ok = ::write(fd, lines.constData(), size_t(lines.size())) == lines.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        throw FileError("cannot write the journal of reminders");
}

QVector<Change> changesFor(const Agenda::Entries &entries, const Journal &journal, const QString &recipient)
{
    const QByteArray to = recipient.toLower().toUtf8();
    QVector<Change> out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // bare() is enough to decide and to build the key, which uses only tag, archive, position,
        // date and state. The texts are made with at() only for the changes kept.
        Change c{entries.bare(i), State::Notice};
        // Only overdue entries and those within their notice count. With a notice of 30, an entry
        // 12 days away is a notice change and one 40 days away is skipped.
        if (!c.entry.overdue && !c.entry.withinNotice())
            continue;
        c.state = c.entry.overdue ? State::Overdue : State::Notice;
        if (journal.m_sent.contains(Journal::key(c, to)))
            continue;
        c.entry = entries.at(i);
        out.append(c);
    }
    return out;
}

QString subjectOf(const QVector<Change> &changes)
{
    if (changes.isEmpty())
        return QStringLiteral("Quindora: riepilogo settimanale delle scadenze");
    return changes.size() == 1 ? QStringLiteral("Quindora: 1 scadenza da ricordare")
                               : QStringLiteral("Quindora: %1 scadenze da ricordare").arg(FormRules::countText(changes.size()));
}

QByteArray calendarFor(const QVector<Change> &changes, const Agenda::Entries &entries, const QDateTime &when)
{
    // The calendar holds the same entries as the message's table, the first kMaxListed, plus every
    // change not among them. Entries are compared by uid() without a folder, so no deadline
    // appears twice.
    QVector<Agenda::Entry> named;
    QSet<QString> seen;
    const qsizetype listed = std::min(entries.size(), kMaxListed);
    for (qsizetype i = 0; i < listed; ++i) {
        named.append(entries.at(i));
        seen.insert(named.last().uid());
    }
    for (const Change &c : changes)
        if (!seen.contains(c.entry.uid()))
            named.append(c.entry);
    return Agenda::toICalendar(named, when, Agenda::folderIdentifier()).text;
}

QByteArray message(const Settings &settings, const QString &recipient, const QVector<Change> &changes, qsizetype changesLeft,
                   const Agenda::Entries &entries, const QByteArray &calendar, const QDateTime &when,
                   const QByteArray &messageId)
{
    // The text and HTML parts carry the same content: the new changes, a note of those held for
    // the next message, the table of all entries up to kMaxListed with a count of the rest, and a
    // line about the attached calendar.
    const QString within = settings.days == 1 ? QStringLiteral("entro 1 giorno") : QStringLiteral("entro %1 giorni").arg(settings.days);
    QStringList text{QStringLiteral("Promemoria delle scadenze del parco automezzi."), QString()};
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif\"><p>Promemoria delle scadenze del parco automezzi.</p>");
    if (changes.isEmpty()) {
        const QString none = QStringLiteral("Nessuna scadenza nuova da ricordare da oggi.");
        text << none;
        html += QStringLiteral("<p>") + none + QStringLiteral("</p>");
    } else {
        text << QStringLiteral("Da ricordare da oggi:");
        html += QStringLiteral("<p><b>Da ricordare da oggi:</b></p><ul>");
        for (const Change &c : changes) {
            text << QStringLiteral("- ") + lineOf(c.entry);
            // Every text taken from a record is HTML-escaped before it enters the HTML.
            html += QStringLiteral("<li>") + htmlEscaped(lineOf(c.entry)) + QStringLiteral("</li>");
        }
        html += QStringLiteral("</ul>");
    }
    if (changesLeft > 0) {
        const QString more = changesLeft == 1 ? QStringLiteral("Un'altra scadenza da ricordare seguir\u00e0 nel prossimo promemoria.")
                                              : QStringLiteral("Altre %1 scadenze da ricordare seguiranno nel prossimo promemoria.")
                                                    .arg(FormRules::countText(changesLeft));
        text << more;
        html += QStringLiteral("<p>") + more + QStringLiteral("</p>");
    }
    text << QString() << QStringLiteral("Tutte le scadenze superate o %1:").arg(within);
    html += QStringLiteral("<p><b>Tutte le scadenze superate o %1:</b></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
                           "<tr><th>Data</th><th>Giorni</th><th>Tipo</th><th>Veicolo</th><th>Cosa</th><th>Conducente</th></tr>")
                .arg(within);
    const qsizetype listed = std::min(entries.size(), kMaxListed);
    for (qsizetype i = 0; i < listed; ++i) {
        const Agenda::Entry e = entries.at(i);
        text << lineOf(e);
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                    .arg(FormRules::formatDate(e.date), htmlEscaped(Agenda::daysText(e)), Agenda::kindText(e.kind),
                         htmlEscaped(e.vehicle), htmlEscaped(e.what), htmlEscaped(e.driver));
    }
    html += QStringLiteral("</table>");
    if (entries.size() > listed) {
        const qsizetype rest = entries.size() - listed;
        const QString more = rest == 1 ? QStringLiteral("E un'altra scadenza, nell'agenda del programma.")
                                       : QStringLiteral("E altre %1 scadenze, nell'agenda del programma.").arg(FormRules::countText(rest));
        text << more;
        html += QStringLiteral("<p>") + more + QStringLiteral("</p>");
    }
    html += QStringLiteral("<p>Il calendario delle scadenze \u00e8 allegato (Scadenze.ics).</p></body></html>");
    text << QString() << QStringLiteral("Il calendario delle scadenze \u00e8 allegato (Scadenze.ics).");

    // Boundaries of at most 70 characters, unlike any line of the parts.
    const QByteArray unique = QCryptographicHash::hash(messageId, QCryptographicHash::Md5).toHex();
    // An MD5 hex digest has 32 characters, so the boundaries have 42 and 40. Every part is base64,
    // which has no underscore, so no line of a part can match a boundary.
    const QByteArray mixed = "=_q_mixed_" + unique;
    const QByteArray alternative = "=_q_alt_" + unique;
    QByteArray m;
    m += "From: " + settings.sender.toUtf8() + "\r\n";
    m += "To: " + recipient.toUtf8() + "\r\n";
    m += "Subject: " + headerText(subjectOf(changes)) + "\r\n";
    // The C locale gives English day and month names, as the Date header requires. The time is
    // converted to UTC, so the zone is always +0000.
    m += "Date: " + QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " +0000\r\n";
    m += "Message-ID: <" + messageId + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    m += "--" + mixed + "\r\n";
    m += "Content-Type: multipart/alternative; boundary=\"" + alternative + "\"\r\n\r\n";
    m += "--" + alternative + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // The plain lines are joined with CR LF and end with one. All three parts go out as base64 in
    // 76-character lines.
    m += base64Lines(text.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    m += "--" + alternative + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(html.toUtf8());
    m += "--" + alternative + "--\r\n";
    m += "--" + mixed + "\r\nContent-Type: text/calendar; charset=utf-8; method=PUBLISH; name=\"Scadenze.ics\"\r\n"
                        "Content-Disposition: attachment; filename=\"Scadenze.ics\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(calendar);
    m += "--" + mixed + "--\r\n";
    return m;
}

Smtp::Account accountOf(const Settings &s)
{
    Smtp::Account a;
    a.server = s.server;
    a.port = s.port;
    a.security = s.security;
    a.user = s.user;
    a.password = s.password;
    a.verifyCertificate = s.verifyCertificate;
    return a;
}

namespace {

// Held while a run reads the journal, sends and writes it: two runs (two
// copies of the program, or one and the timer) never send the same thing.
class RunLock
{
public:
    RunLock()
    {
        // flock with LOCK_EX waits until no other run holds the lock. If the file cannot be opened
        // or locked, held() is false and run() stops. The lock is released when the destructor
        // closes the descriptor.
        const QByteArray name = QFile::encodeName(archivePath(QStringLiteral(".Quindora-promemoria")));
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RunLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;
    bool held() const { return m_fd >= 0; }
    // The day of the last complete daily run, kept in the lock file.
    QDate lastDaily() const
    {
        // Up to 15 bytes are read into a zeroed buffer. An empty file, or text that is not an ISO
        // date, gives an invalid date, which matches no day.
        char text[16] = {};
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        return n > 0 ? QDate::fromString(QString::fromLatin1(text, int(n)).trimmed(), Qt::ISODate) : QDate();
    }
    void setLastDaily(const QDate &day) const
    {
        const QByteArray text = day.toString(Qt::ISODate).toLatin1() + '\n';
        // Truncating first means a shorter text never leaves bytes of the old one behind.
        if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) == text.size())
            ::fsync(m_fd);
    }

private:
    int m_fd = -1;
};

QByteArray messageId(const QDateTime &when)
{
    quint32 random[2];
    // Eight random bytes from the system generator become 16 hex digits after the seconds since
    // the epoch. The MD5 of the whole id also sets the message's boundaries.
    QRandomGenerator::system()->fillRange(random);
    return QByteArray::number(when.toSecsSinceEpoch()) + '.' + QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex()
        + "@quindora";
}

} // namespace

Outcome run(const QDateTime &now, const Sender &sendWith, When when)
{
    Outcome out;
    Settings settings;
    try {
        settings = loadSettings();
    } catch (const std::exception &) {
        return {false, 0, {QStringLiteral("impossibile leggere %1").arg(QFileInfo(settingsPath()).fileName())}};
    }
    // Incomplete settings are not a failure for a daily run, which simply has nothing to do; an
    // explicit run reports them as one.
    if (!settings.isComplete())
        return {when == When::Daily, 0,
                {QStringLiteral("promemoria non impostati: indicare server, mittente e destinatari in %1")
                     .arg(QFileInfo(settingsPath()).fileName())}};
    // The hour is checked before the lock, so a run before the sending hour touches no file.
    if (when == When::Daily && now.time().hour() < settings.hour)
        return {true, 0, {QStringLiteral("non ancora l'ora dell'invio (ore %1)").arg(settings.hour)}};
    const RunLock lock;
    if (!lock.held())
        return {false, 0, {QStringLiteral("impossibile scrivere nella cartella degli archivi")}};
    // This is checked under the lock, so a second copy that waited for it sees the day the first
    // one wrote and stops.
    if (when == When::Daily && lock.lastDaily() == now.date())
        return {true, 0, {QStringLiteral("promemoria di oggi gi\u00e0 inviati")}};
    Journal journal;
    try {
        journal = Journal::load();
    } catch (const std::exception &) {
        return {false, 0, {QStringLiteral("impossibile leggere %1").arg(QFileInfo(Journal::path()).fileName())}};
    }
    // The agenda uses the user's saved options, but with the reminders' own span of days.
    Agenda::Options options = Agenda::savedOptions(now.date());
    options.days = settings.days;
    const Agenda::Result found = Agenda::collect(options);
    if (!found.unreadable.isEmpty())
        out.lines << QStringLiteral("impossibile leggere: %1").arg(found.unreadable.join(QStringLiteral(", ")));
    const Sender send = sendWith ? sendWith : [](const Smtp::Account &a, const QString &from, const QString &to, const QByteArray &m) {
        return Smtp::send(a, from, {to}, m);
    };
    const Smtp::Account account = accountOf(settings);
    // The week's summary, when asked for, goes out on Monday even when
    // nothing changed; a message with changes sent that day stands for it.
    const QDate monday = now.date().addDays(1 - now.date().dayOfWeek());
    for (const QString &recipient : std::as_const(settings.recipients)) {
        QVector<Change> changes = changesFor(found.entries, journal, recipient);
        const bool summary = settings.weekly && now.date() == monday && !journal.summarySent(monday, recipient);
        if (changes.isEmpty() && !summary)
            continue;
        // Changes beyond kMaxListed are cut from this message and not recorded, so a later run
        // finds them again. With kMaxListed + 5 changes, left is 5, and it only tells the message
        // how many are waiting.
        const qsizetype left = std::max<qsizetype>(0, changes.size() - kMaxListed);
        changes.resize(changes.size() - left);
        const QByteArray calendar = calendarFor(changes, found.entries, now);
        const Smtp::Result r = send(account, settings.sender, recipient,
                                    message(settings, recipient, changes, left, found.entries, calendar, now, messageId(now)));
        // A failed send records nothing, so the same changes are tried again at the next run.
        if (!r.ok) {
            out.ok = false;
            out.lines << QStringLiteral("non inviato a %1: %2").arg(recipient, r.reason);
            continue;
        }
        ++out.messages;
        // The journal is written only after the send succeeded. If writing fails, the message has
        // gone out but is not noted, and the outcome says so.
        try {
            if (!changes.isEmpty())
                journal.record(changes, recipient, now);
            if (summary)
                journal.recordSummary(monday, recipient, now);
        } catch (const std::exception &) {
            out.ok = false;
            out.lines << QStringLiteral("inviato a %1, ma impossibile annotarlo in %2").arg(recipient, QFileInfo(Journal::path()).fileName());
            continue;
        }
        out.lines << (changes.isEmpty()       ? QStringLiteral("inviato a %1: il riepilogo settimanale").arg(recipient)
                      : changes.size() == 1 ? QStringLiteral("inviato a %1: 1 scadenza").arg(recipient)
                                          : QStringLiteral("inviato a %1: %2 scadenze").arg(recipient, FormRules::countText(changes.size())));
    }
    if (out.messages == 0 && out.ok)
        out.lines << QStringLiteral("nessuna scadenza nuova da ricordare");
    // The day is marked done only when every recipient was sent to and recorded. Otherwise a later
    // daily run the same day tries again, and the journal keeps recipients already served from
    // getting a second copy.
    if (when == When::Daily && out.ok)
        lock.setLastDaily(now.date());
    return out;
}

} // namespace Reminders
