#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Sending one message through an SMTP server.
namespace Smtp {

enum class Security { None, StartTls, Ssl };

struct Account {
    QString server;
    int port = 587;
    Security security = Security::StartTls;
    QString user;                   // empty: no authentication
    QString password;
    bool verifyCertificate = true;
    int timeoutSeconds = 60;
};

struct Result {
    bool ok = false;
    QString reason;                 // in words, when not ok; never holds the password
    QString reply;                  // the server's last answer
};

// `message` is the whole RFC 5322 text with its headers.
Result send(const Account &account, const QString &from, const QStringList &to, const QByteArray &message);

} // namespace Smtp
