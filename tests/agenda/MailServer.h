#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// A mail server on this machine for one test (smtp_server.py), stopped
// with the object.
class MailServer
{
public:
    explicit MailServer(const QStringList &options)
    {
        const QString portFile = m_out.filePath(QStringLiteral("port"));
        // It tells of the refused handshakes the tests cause on purpose.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(QUINDORA_TESTS_DIR "/agenda/smtp_server.py"), QStringLiteral("--out"), m_out.path(),
                                    QStringLiteral("--port-file"), portFile}
                            + options);
        for (int i = 0; i < 300 && !QFile::exists(portFile); ++i)
            QThread::msleep(20);
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly))
            m_port = f.readAll().toInt();
    }
    ~MailServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }
    // The messages received, in order, each with its X-Rcpt line first.
    QList<QByteArray> messages() const
    {
        QList<QByteArray> out;
        const QStringList names = QDir(m_out.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
        for (const QString &n : names) {
            QFile f(m_out.filePath(n));
            if (f.open(QIODevice::ReadOnly))
                out << f.readAll();
        }
        return out;
    }

private:
    QTemporaryDir m_out;
    QProcess m_process;
    int m_port = 0;
};
