#pragma once

#include "kit/SmallWindow.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

class QLabel;
class QPushButton;
class QTableWidget;

// Makes copies of safety in the background, one at a time, and keeps the
// line that tells how the last one went.
class CopyRunner : public QObject
{
    Q_OBJECT
public:
    explicit CopyRunner(QObject *parent = nullptr);
    // Stops a copy still running (it leaves nothing behind) and waits for it.
    ~CopyRunner() override;

    // After login: a copy unless the folder holds one of today already.
    void startDaily();
    // A copy now; false when one is running.
    bool start();
    bool isRunning() const { return m_running; }
    QString line() const { return m_line; }
    bool lineIsWarning() const { return m_warning; }
    // Keeps a label showing the line.
    void showOn(QLabel *label);

signals:
    void changed();
    void finished(bool ok);

private:
    void setLine(const QString &text, bool warning);
    void done(bool ok, const QString &reason);
    void join();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_percent{-1};
    bool m_running = false;
    QString m_line;
    bool m_warning = false;
    QDateTime m_when;
    QString m_folder;
};

// "Copie di sicurezza": the copies made, the folder they go to, a copy now
// and the restore of one.
class TfrmCopie : public SmallWindow
{
    Q_OBJECT
public:
    TfrmCopie(CopyRunner *runner, QWidget *parent = nullptr);

    QLabel *lblCartella;
    QTableWidget *grdCopie;
    QLabel *lblStato;
    QPushButton *cmdCreaCopia;
    QPushButton *cmdRipristina;
    QPushButton *cmdCambiaCartella;

private:
    void fill();
    void cmdCambiaCartellaClick();
    void cmdCreaCopiaClick();
    void cmdRipristinaClick();
    void showState();

    CopyRunner *m_runner;
};
