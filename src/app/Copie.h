#pragma once

class QTextStream;

#include "kit/SmallWindow.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QProgressDialog;
class QPushButton;
class QTableWidget;

// Makes copies of safety and restores them in the background, one at a
// time, and keeps the line that tells how the last one went.
class CopyRunner : public QObject
{
    Q_OBJECT
public:
    explicit CopyRunner(QObject *parent = nullptr);
    // Stops a copy still running (it leaves nothing behind) and waits for it.
    ~CopyRunner() override;

    // After login: a copy unless the folder holds one of today already.
    void startDaily();
    // A copy now; false when a copy or a restore is running.
    bool start();
    // Restores `zip` into the archive folder; false when busy. restored()
    // tells how it went.
    bool startRestore(const QString &zip);
    bool isRunning() const { return m_running; }
    QString line() const { return m_line; }
    bool lineIsWarning() const { return m_warning; }
    // Keeps a label showing the line.
    void showOn(QLabel *label);
    // The copies' folder changed: the line tells how the copies stand there.
    void folderChanged();

signals:
    void changed();
    void finished(bool ok);
    // `result`: the fresh copy of the state replaced, or why nothing was done.
    void restored(bool ok, const QString &result);

private:
    using Job = std::function<QString(const std::function<bool(qint64, qint64)> &progress)>;
    // Runs `job` on the worker thread, the line saying "`what` in corso: N%";
    // `done` gets, on this thread, whether it went and its result or reason.
    void launch(const QString &what, Job job, std::function<void(bool, const QString &)> done);
    void setLine(const QString &text, bool warning);
    void copied(bool ok, const QString &reason);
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

// Before the login: a restore that a stop cut short is finished or undone,
// with a message that says which.
void recoverInterruptedRestore();
// While a save waits for a restore run by another copy of the program, a
// window says so (after a moment); installed once at start.
void installRestoreWaitNotice();

// The copies from a shell: "--copia" makes one now, "--ripristina FILE"
// restores one (a path, or a name in the copies' folder), without
// questions. Prints one line and returns the exit code.
// A stopped restore put right first, as the window's start does; what was
// done is written to `out`.
void recoverFromShell(QTextStream &out);
int copyCommand();
int restoreCommand(const QString &file);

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

protected:
    // Not while a restore runs.
    void reject() override;
    void accept() override;

private:
    void fill();
    void cmdCambiaCartellaClick();
    void cmdCreaCopiaClick();
    void cmdRipristinaClick();
    void showState();
    void restoreDone(bool ok, const QString &result);

    CopyRunner *m_runner;
    QPushButton *cmdChiudi = nullptr;
    QDateTime m_restoring;   // the time of the copy being restored
};
