/*
 * Sends one ready-made message through libcurl's SMTP support, using the server, port, security
 * mode, credentials and timeout of an Account. The message bytes are fed to curl by a read
 * callback. A debug callback records only incoming server lines, keeping the last line and the
 * last 4xx/5xx refusal. After the transfer, send returns a Result carrying success, the server's
 * last line and, on failure, an Italian reason: the server's own refusal when there is one,
 * otherwise a mapping of the curl code.
 */
#include "core/Smtp.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace Smtp {

namespace {

// Read position into the message. The message must stay alive until curl_easy_perform returns.
struct Upload {
    const QByteArray *bytes;
    qsizetype at = 0;
};

size_t readMessage(char *buffer, size_t size, size_t count, void *data)
{
    auto *u = static_cast<Upload *>(data);
    // Returns 0 once the offset reaches the end, which tells curl the upload is complete. With a
    // 10000-byte message and a 16384-byte buffer, the first call copies 10000 and the second
    // returns 0.
    const size_t n = std::min<size_t>(size * count, size_t(u->bytes->size() - u->at));
    std::memcpy(buffer, u->bytes->constData() + u->at, n);
    u->at += qsizetype(n);
    return n;
}

// Only what the server says is kept: the lines the program sends carry
// the credentials.
struct Replies {
    QString last;
    QString refusal;   // the last 4xx or 5xx answer
};

// Requires CURLOPT_VERBOSE, and must return 0. For SMTP, HEADER_IN carries the server's response
// lines.
int keepReplies(CURL *, curl_infotype type, char *data, size_t size, void *keep)
{
    if (type == CURLINFO_HEADER_IN) {
        auto *replies = static_cast<Replies *>(keep);
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (!line.isEmpty())
            replies->last = line;
        // "550 5.1.1 User unknown" is kept as the refusal; a later 2xx line replaces only `last`.
        if (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5')))
            replies->refusal = line;
    }
    return 0;
}

// `detail` is curl's error buffer, which is zero-filled before the transfer, so it is empty when
// curl wrote nothing; the fallback then uses curl's generic text for the code.
QString reasonOf(CURLcode code, const Account &a, const char *detail)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("il server \u00ab%1\u00bb non \u00e8 stato trovato").arg(a.server);
    case CURLE_COULDNT_CONNECT: return QStringLiteral("il server \u00ab%1\u00bb non risponde sulla porta %2").arg(a.server).arg(a.port);
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("il server \u00ab%1\u00bb non ha risposto in tempo").arg(a.server);
    case CURLE_LOGIN_DENIED: return QStringLiteral("il server non ha accettato l'utente o la password");
    case CURLE_USE_SSL_FAILED: return QStringLiteral("il server non offre la connessione protetta (STARTTLS)");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("il certificato del server non \u00e8 valido (%1)").arg(QString::fromUtf8(detail));
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("la connessione protetta con il server non \u00e8 riuscita (%1)").arg(QString::fromUtf8(detail));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return QStringLiteral("il server ha chiuso la connessione");
    default: break;
    }
    return QStringLiteral("invio non riuscito (%1)").arg(QString::fromUtf8(*detail ? detail : curl_easy_strerror(code)));
}

} // namespace

Result send(const Account &a, const QString &from, const QStringList &to, const QByteArray &message)
{
    static std::once_flag once;
    // curl_global_init must run once before any handle is made; call_once ensures this even when
    // several threads send.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Result r;
    CURL *curl = curl_easy_init();
    if (!curl) {
        r.reason = QStringLiteral("invio non riuscito (libreria di posta non disponibile)");
        return r;
    }
    const QByteArray url = (a.security == Security::Ssl ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://"))
        + a.server.toUtf8() + ':' + QByteArray::number(a.port);
    const QByteArray sender = '<' + from.toUtf8() + '>';
    const QByteArray user = a.user.toUtf8(), password = a.password.toUtf8();
    curl_slist *recipients = nullptr;
    QList<QByteArray> held;
    for (const QString &t : to) {
        held.append('<' + t.toUtf8() + '>');
        recipients = curl_slist_append(recipients, held.last().constData());
    }
    Upload upload{&message};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Restricts curl to the two mail schemes, whatever text the server setting adds to the URL.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(a.security == Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, long(a.verifyCertificate));
    // 2 makes curl check that the certificate names the host; 0 skips that check along with the
    // peer check above.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, a.verifyCertificate ? 2L : 0L);
    // With no user name, no login is attempted.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    // The connect phase is capped at 30 seconds within the overall limit: a timeout of 120 gives
    // 30 and 120, and a timeout of 10 gives 10 and 10.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::min(a.timeoutSeconds, 30)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(a.timeoutSeconds));
    // Keeps curl from using signals for its timeouts, which matters when sending runs off the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, keepReplies);
    Replies replies;
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &replies);
    const CURLcode code = curl_easy_perform(curl);
    // The recipient list is freed only now, because curl reads it during the transfer.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    r.ok = code == CURLE_OK;
    // The last server line is reported even on success.
    r.reply = replies.last;
    if (!r.ok) {
        // A refusal said in words by the server is its own best reason.
        if (!replies.refusal.isEmpty() && code != CURLE_LOGIN_DENIED)
            r.reason = QStringLiteral("il server ha rifiutato l'invio: \u00ab%1\u00bb").arg(replies.refusal);
        else
            r.reason = reasonOf(code, a, error);
    }
    return r;
}

} // namespace Smtp
