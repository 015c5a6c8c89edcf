/*
 * Runs the backups of the archive folder: a CopyRunner carries out one copy or restore at a time
 * on a background thread and sums up progress and outcome in a single status line, while TfrmCopie
 * lists the copies, starts copies and restores, and changes the copies folder. A job receives a
 * progress callback whose false return asks it to stop; progress and completion reach the window
 * thread through queued calls, where the thread is joined and the completion handler runs. The
 * shell commands make or restore a copy without windows, each first letting Backup recover an
 * interrupted restore. A wait notice is installed into FolderLock for saves held up by another
 * instance's restore.
 */
#include "app/Copie.h"

#include "core/ArchiveFile.h"
#include "core/Backup.h"
#include "core/Clock.h"
#include "core/FolderLock.h"
#include "kit/FormKit.h"
#include "kit/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>

namespace {

QString dayText(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd/MM/yyyy"));
}

QString hourText(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

// Decimal units with the Italian decimal comma: 2 500 bytes give "2,5 kB" and 1 500 000 bytes give
// "1,5 MB".
QString sizeText(qint64 bytes)
{
    const QLocale it(QLocale::Italian);
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 kB").arg(it.toString(double(bytes) / 1000, 'f', 1));
    return QStringLiteral("%1 MB").arg(it.toString(double(bytes) / 1e6, 'f', 1));
}

} // namespace

CopyRunner::CopyRunner(QObject *parent)
    : QObject(parent)
{
}

// Setting m_stop makes the next progress call return false, asking a running job to stop; join
// then waits, so the thread does not outlive the runner it uses.
CopyRunner::~CopyRunner()
{
    m_stop = true;
    join();
}

void CopyRunner::join()
{
    // A thread never started or already joined is not joinable, so calling this again is harmless.
    if (m_thread.joinable())
        m_thread.join();
}

// Every change of the status line goes through here, so the changed signal reaches both the hub's
// label and an open TfrmCopie.
void CopyRunner::setLine(const QString &text, bool warning)
{
    m_line = text;
    m_warning = warning;
    emit changed();
}

void CopyRunner::showOn(QLabel *label)
{
    // The label may be deleted before the runner: the QPointer makes the update a no-op then, and
    // giving the label as the connection's context drops the connection with it.
    QPointer<QLabel> target(label);
    auto update = [this, target] {
        if (!target)
            return;
        // One line: what does not fit is cut, the whole text is in the tip.
        target->setText(QFontMetrics(target->font()).elidedText(m_line, Qt::ElideRight, target->width()));
        target->setToolTip(m_line);
        target->setStyleSheet(m_warning ? QStringLiteral("color: #B8322A; background: transparent;")
                                        : QStringLiteral("color: #2E6B3F; background: transparent;"));
    };
    connect(this, &CopyRunner::changed, label, update);
    update();
}

void CopyRunner::startDaily()
{
    // A copy or restore already running is left alone, and its line stays.
    if (m_running)
        return;
    const QString folder = Backup::folder();
    const QList<Backup::Copy> copies = Backup::copies(folder);
    const QDate today = Clock::today();
    // At most one automatic copy a day: if the folder already holds one dated today, only the line
    // is set, using the time of the first copy in the list.
    if (Backup::hasCopyOf(copies, today)) {
        setLine(QStringLiteral("Ultima copia di sicurezza: oggi alle %1.").arg(hourText(copies.first().when)), false);
        return;
    }
    start();
}

void CopyRunner::launch(const QString &what, Job job, std::function<void(bool, const QString &)> done)
{
    // Reclaims the previous thread first, since assigning over a joinable std::thread terminates
    // the program.
    join();
    m_running = true;
    m_stop = false;
    m_percent = 0;
    setLine(QStringLiteral("%1 in corso: 0%").arg(what), false);
    // The job and done handler are moved into the thread and what is copied, so the worker holds
    // its own copies of them.
    m_thread = std::thread([this, what, job = std::move(job), done = std::move(done)] {
        bool ok = false;
        QString result;
        try {
            result = job([this, what](qint64 doneBytes, qint64 total) {
                // Whole percent of the bytes: 250 of 1000 gives 25; a total of zero counts as 100.
                const int percent = total > 0 ? int(doneBytes * 100 / total) : 100;
                // exchange posts an update only when the percent differs from the last one stored,
                // sparing the window thread a call per callback.
                if (m_percent.exchange(percent) != percent)
                    QMetaObject::invokeMethod(this, [this, what, percent] {
                        // A progress call that arrives after completion must not overwrite the
                        // final line.
                        if (m_running)
                            setLine(QStringLiteral("%1 in corso: %2%").arg(what).arg(percent), false);
                    }, Qt::QueuedConnection);
                // The stop flag is read on every progress call; this return value is the job's
                // only way to learn of a stop request.
                return !m_stop.load();
            });
            ok = true;
        } catch (const BackupError &e) {
            result = e.reason();
        } catch (const std::exception &) {
            result = QStringLiteral("errore imprevisto");
        }
        // Runs on the runner's thread: m_running is cleared before done, so handlers such as
        // folderChanged see the runner idle, and join reclaims the worker, which has nothing left
        // to do after posting this call.
        QMetaObject::invokeMethod(this, [this, ok, result, done] {
            m_running = false;
            join();
            done(ok, result);
        }, Qt::QueuedConnection);
    });
}

bool CopyRunner::start()
{
    if (m_running)
        return false;
    // Time and folder are kept in members so copied reports the hour of this copy and lists the
    // folder it went to, even if the folder setting changes meanwhile.
    m_when = Clock::now();
    m_folder = Backup::folder();
    const QString source = archiveFolder();
    // Copies captured by value: the job works from these, not from the runner's members.
    const QString folder = m_folder;
    const QDateTime when = m_when;
    launch(QStringLiteral("Copia di sicurezza"),
           [source, folder, when](const Backup::Progress &progress) {
               const QString path = Backup::create(source, folder, when, progress);
               // Older copies go only now that the new one is verified.
               Backup::rotate(folder, when.date());
               return path;
           },
           [this](bool ok, const QString &result) { copied(ok, result); });
    return true;
}

bool CopyRunner::startRestore(const QString &zip)
{
    if (m_running)
        return false;
    const QString root = archiveFolder();
    const QString folder = Backup::folder();
    const QDateTime now = Clock::now();
    launch(QStringLiteral("Ripristino"),
           [zip, root, folder, now](const Backup::Progress &progress) { return Backup::restore(zip, root, folder, now, progress); },
           [this](bool ok, const QString &result) {
               // After a successful restore the line is rebuilt from the copies now in the folder;
               // either way restored passes the result on to TfrmCopie.
               if (ok)
                   folderChanged();
               else
                   setLine(QStringLiteral("Ripristino non eseguito: %1.").arg(result), true);
               emit restored(ok, result);
           });
    return true;
}

void CopyRunner::copied(bool ok, const QString &reason)
{
    // A failed copy gets a line built by Backup from the reason, the copies still in the folder
    // and the date of the attempt.
    if (ok)
        setLine(QStringLiteral("Copia di sicurezza delle %1 completata e verificata.").arg(hourText(m_when)), false);
    else
        setLine(Backup::failureLine(reason, Backup::copies(m_folder), m_when.date()), true);
    // finished makes TfrmCopie refill its list after success and failure alike.
    emit finished(ok);
}

void CopyRunner::folderChanged()
{
    // While a job runs its progress line is kept rather than replaced by the folder's state.
    if (m_running)
        return;
    const QList<Backup::Copy> copies = Backup::copies(Backup::folder());
    bool warning = false;
    const QString line = Backup::stateLine(copies, Clock::today(), &warning);
    setLine(line, warning);
}

void recoverInterruptedRestore()
{
    // An empty message means recover found nothing to report.
    const Backup::Recovery r = Backup::recover(archiveFolder(), Backup::folder());
    if (r.message.isEmpty())
        return;
    // Failed becomes an error box, Undone a warning, and any other outcome an information message.
    const Platform::MessageKind kind = r.outcome == Backup::Recovery::Failed   ? Platform::MessageKind::Error
                                       : r.outcome == Backup::Recovery::Undone ? Platform::MessageKind::Warning
                                                                               : Platform::MessageKind::Information;
    Platform::notice(nullptr, kind, r.message);
}

namespace {

} // namespace

void recoverFromShell(QTextStream &out)
{
    const Backup::Recovery r = Backup::recover(archiveFolder(), Backup::folder());
    if (!r.message.isEmpty())
        out << r.message << Qt::endl;
}

int copyCommand()
{
    // Reports go to stdout and failures to stderr, with exit code 0 or 1.
    QTextStream out(stdout), err(stderr);
    recoverFromShell(out);
    const QString folder = Backup::folder();
    const QDateTime when = Clock::now();
    try {
        // Same steps as CopyRunner::start but on this thread and without progress; rotate runs
        // only after create has returned.
        const QString path = Backup::create(archiveFolder(), folder, when);
        Backup::rotate(folder, when.date());
        out << QStringLiteral("Copia di sicurezza completata e verificata: %1").arg(QDir::toNativeSeparators(path)) << Qt::endl;
        return 0;
    } catch (const BackupError &e) {
        err << QStringLiteral("Copia di sicurezza non riuscita: %1.").arg(e.reason()) << Qt::endl;
        return 1;
    }
}

int restoreCommand(const QString &file)
{
    QTextStream out(stdout), err(stderr);
    recoverFromShell(out);
    const QString folder = Backup::folder();
    QString zip = file;
    // A bare name that is not a file here is looked up in the copies folder: "copia.zip" becomes
    // the folder's copia.zip, while anything with a slash is taken as given.
    if (!QFileInfo(zip).isFile() && !file.contains(QLatin1Char('/')))
        zip = folder + QLatin1Char('/') + file;
    if (!QFileInfo(zip).isFile()) {
        err << QStringLiteral("Ripristino non eseguito: la copia \u00ab%1\u00bb non esiste.").arg(file) << Qt::endl;
        return 1;
    }
    try {
        // fresh is the copy of the state before the restore, named in the report so it can be
        // found again.
        const QString fresh = Backup::restore(zip, archiveFolder(), folder, Clock::now());
        out << QStringLiteral("Ripristino completato: gli archivi sono tornati alla copia \u00ab%1\u00bb; "
                              "lo stato precedente \u00e8 nella copia \u00ab%2\u00bb.")
                   .arg(QFileInfo(zip).fileName(), QDir::toNativeSeparators(fresh))
            << Qt::endl;
        return 0;
    } catch (const BackupError &e) {
        err << QStringLiteral("Ripristino non eseguito: %1. Gli archivi sono rimasti come prima.").arg(e.reason()) << Qt::endl;
        return 1;
    }
}

void installRestoreWaitNotice()
{
    // The pointer lives on the heap because the callback is stored in FolderLock and outlasts this
    // function; QPointer reads null once the dialog is deleted.
    QPointer<QProgressDialog> *box = new QPointer<QProgressDialog>;
    FolderLock::setWaitNotice([box](qint64 waited) {
        // Only the window thread may show it; other threads simply wait.
        if (!qApp || QThread::currentThread() != qApp->thread())
            return;
        // A negative wait ends the notice: the dialog is scheduled for deletion and the pointer
        // cleared, so the next wait builds a new one.
        if (waited < 0) {
            if (*box)
                (*box)->deleteLater();
            *box = nullptr;
            return;
        }
        // The dialog appears only once the reported wait reaches 300, and only one per wait.
        if (waited >= 300 && !*box) {
            auto *dlg = new QProgressDialog(
                QStringLiteral("Un'altra copia di Quindora sta ripristinando gli archivi da una copia di sicurezza.\n"
                               "Il salvataggio sar\u00e0 completato appena il ripristino sar\u00e0 finito."),
                QString(), 0, 0, QApplication::activeWindow());
            dlg->setObjectName(QStringLiteral("dlgAttesaRipristino"));
            dlg->setWindowTitle(QStringLiteral(" Ripristino in corso"));
            dlg->setCancelButton(nullptr);
            // No cancel button and application-modal, so the user cannot act until the wait ends.
            dlg->setWindowModality(Qt::ApplicationModal);
            dlg->setMinimumDuration(0);
            dlg->show();
            *box = dlg;
        }
        // Processing events without user input keeps the dialog painted while the window thread
        // waits inside this callback.
        if (*box)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

// The window does not own the runner; it belongs to the hub and may already be running a copy when
// the window opens.
TfrmCopie::TfrmCopie(CopyRunner *runner, QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmCopie"), QStringLiteral(" Copie di sicurezza"), QSize(760, 560), parent),
      m_runner(runner)
{
    addPicture(this, QStringLiteral("imgCopie"), QStringLiteral("copie"), QRect(24, 18, 48, 48));
    addLabel(this, QStringLiteral("Copie di sicurezza"), QRect(86, 18, 640, 30), 22, true);
    addText(this,
            QStringLiteral("Ogni giorno, al primo avvio, Quindora copia l'intera cartella degli archivi in un file zip "
                           "e lo verifica. Conviene scegliere una cartella su un altro disco."),
            QRect(86, 50, 650, 40), 12);
    addLabel(this, QStringLiteral("Cartella delle copie:"), QRect(24, 102, 300, 22), 12, true);
    lblCartella = addLabel(this, QString(), QRect(24, 126, 560, 28), 12);
    lblCartella->setObjectName(QStringLiteral("lblCartella"));
    lblCartella->setStyleSheet(QStringLiteral("color: #1B3A5C; background: white; border: 1px solid #87CEEB; padding: 2px 4px;"));
    cmdCambiaCartella = addButton(this, QStringLiteral("cmdCambiaCartella"), QStringLiteral("Cambia cartella..."),
                                  QRect(596, 124, 140, 32));

    grdCopie = new QTableWidget(0, 3, this);
    grdCopie->setObjectName(QStringLiteral("grdCopie"));
    grdCopie->setGeometry(24, 168, 712, 262);
    grdCopie->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Dimensione"), QStringLiteral("Contenuto")});
    grdCopie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCopie->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCopie->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCopie->verticalHeader()->hide();
    grdCopie->setColumnWidth(0, 140);
    grdCopie->setColumnWidth(1, 90);
    grdCopie->horizontalHeader()->setStretchLastSection(true);
    grdCopie->setFont(FormKit::verdana(12));

    lblStato = addText(this, QString(), QRect(24, 438, 712, 46), 12);
    lblStato->setObjectName(QStringLiteral("lblStato"));
    cmdCreaCopia = addButton(this, QStringLiteral("cmdCreaCopia"), QStringLiteral("Crea una copia adesso"), QRect(24, 504, 220, 34));
    cmdRipristina = addButton(this, QStringLiteral("cmdRipristina"), QStringLiteral("Ripristina"), QRect(256, 504, 150, 34));
    cmdChiudi = addCloseButton(QPoint(626, 505));

    connect(cmdCambiaCartella, &QPushButton::clicked, this, &TfrmCopie::cmdCambiaCartellaClick);
    connect(cmdCreaCopia, &QPushButton::clicked, this, &TfrmCopie::cmdCreaCopiaClick);
    connect(cmdRipristina, &QPushButton::clicked, this, &TfrmCopie::cmdRipristinaClick);
    connect(grdCopie, &QTableWidget::itemSelectionChanged, this, &TfrmCopie::showState);
    connect(m_runner, &CopyRunner::changed, this, &TfrmCopie::showState);
    connect(m_runner, &CopyRunner::finished, this, &TfrmCopie::fill);
    connect(m_runner, &CopyRunner::restored, this, &TfrmCopie::restoreDone);
    fill();
}

void TfrmCopie::reject()
{
    // Escape and close are refused only while a restore started from this window runs; a running
    // copy does not keep the window open.
    if (!m_runner->isRunning() || m_restoring.isNull())
        SmallWindow::reject();
}

void TfrmCopie::accept()
{
    if (!m_runner->isRunning() || m_restoring.isNull())
        SmallWindow::accept();
}

void TfrmCopie::fill()
{
    const QString folder = Backup::folder();
    lblCartella->setText(QDir::toNativeSeparators(folder));
    lblCartella->setToolTip(lblCartella->text());
    const QList<Backup::Copy> copies = Backup::copies(folder);
    grdCopie->setRowCount(int(copies.size()));
    for (int row = 0; row < copies.size(); ++row) {
        const Backup::Copy &c = copies[row];
        QString what;
        try {
            // A zip whose contents cannot be read still gets its row, so it stays visible in the
            // list.
            what = Backup::contentsLine(Backup::contents(c.path));
        } catch (const BackupError &) {
            what = QStringLiteral("copia illeggibile");
        }
        auto *date = new QTableWidgetItem(QStringLiteral("%1 %2").arg(dayText(c.when), hourText(c.when)));
        // Path and time ride on the date item; cmdRipristinaClick reads them back from column 0 of
        // the current row.
        date->setData(Qt::UserRole, c.path);
        date->setData(Qt::UserRole + 1, c.when);
        grdCopie->setItem(row, 0, date);
        auto *size = new QTableWidgetItem(sizeText(c.bytes));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdCopie->setItem(row, 1, size);
        grdCopie->setItem(row, 2, new QTableWidgetItem(what));
        grdCopie->item(row, 2)->setToolTip(what);
    }
    // The first row is selected so Ripristina is ready without a click.
    if (!copies.isEmpty())
        grdCopie->selectRow(0);
    showState();
}

void TfrmCopie::showState()
{
    QString text = m_runner->line();
    bool warning = m_runner->lineIsWarning();
    // The late-copy reminder replaces the runner's line only when idle and the line is not already
    // a warning, so a failure reason is not hidden.
    if (!m_runner->isRunning() && !warning) {
        const QString late = Backup::reminder(Backup::copies(Backup::folder()), Clock::today());
        if (!late.isEmpty()) {
            text = late + QLatin1Char('.');
            warning = true;
        }
    }
    lblStato->setText(text);
    lblStato->setStyleSheet(warning ? QStringLiteral("color: #B8322A; background: transparent;")
                                    : QStringLiteral("color: #1B3A5C; background: transparent;"));
    const bool idle = !m_runner->isRunning();
    cmdCreaCopia->setEnabled(idle);
    cmdRipristina->setEnabled(idle && grdCopie->currentRow() >= 0 && grdCopie->rowCount() > 0);
    cmdCambiaCartella->setEnabled(idle);
    // Close is disabled only while a restore from this window runs, matching reject and accept.
    if (cmdChiudi)
        cmdChiudi->setEnabled(idle || m_restoring.isNull());
}

void TfrmCopie::cmdCambiaCartellaClick()
{
    const QString before = Backup::folder();
    // An empty answer means the choice was cancelled; nothing changes.
    const QString chosen = Platform::folderName(this, QStringLiteral("Cartella delle copie di sicurezza"), before);
    if (chosen.isEmpty())
        return;
    try {
        Backup::setFolder(chosen);
    } catch (const BackupError &e) {
        Platform::notice(this, Platform::MessageKind::Error,
                         QStringLiteral("Impossibile usare questa cartella: %1.").arg(e.reason()));
        return;
    }
    // The runner's line and the list are rebuilt for the new folder.
    m_runner->folderChanged();
    fill();
    const qsizetype left = Backup::copies(before).size();
    // cleanPath keeps the same folder written differently, such as with a trailing slash, from
    // triggering the message; old copies stay where they are.
    if (left > 0 && QDir::cleanPath(before) != QDir::cleanPath(Backup::folder()))
        Platform::notice(this, Platform::MessageKind::Information,
                         QStringLiteral("Le copie fatte finora (%1) restano nella cartella «%2»: "
                                        "le nuove copie andranno nella cartella scelta.")
                             .arg(left)
                             .arg(QDir::toNativeSeparators(before)));
}

void TfrmCopie::cmdCreaCopiaClick()
{
    // start returns false while any job, copy or restore, is running.
    if (!m_runner->start())
        Platform::notice(this, Platform::MessageKind::Warning, QStringLiteral("Una copia di sicurezza \u00e8 gi\u00e0 in corso."));
}

void TfrmCopie::cmdRipristinaClick()
{
    const int row = grdCopie->currentRow();
    QTableWidgetItem *item = row < 0 ? nullptr : grdCopie->item(row, 0);
    if (!item || m_runner->isRunning())
        return;
    const QString path = item->data(Qt::UserRole).toString();
    const QDateTime when = item->data(Qt::UserRole + 1).toDateTime();
    const QString question =
        QStringLiteral("Ripristinare la copia di sicurezza del %1 alle %2?\n\n"
                       "Archivi, foto e allegati torneranno come erano in quel momento: quello che \u00e8 stato "
                       "registrato dopo sar\u00e0 sostituito. Prima del ripristino verr\u00e0 fatta una copia "
                       "dello stato attuale.\n\n"
                       "Ogni altra copia di Quindora che usa questa cartella deve essere chiusa prima di continuare.")
            .arg(dayText(when), hourText(when));
    if (!Platform::question(this, question))
        return;
    // Set before the restore starts, so reject, accept and showState already treat the window as
    // restoring.
    m_restoring = when;
    m_runner->startRestore(path);
    showState();
}

void TfrmCopie::restoreDone(bool ok, const QString &result)
{
    // Cleared before fill, so showState enables Close again.
    const QDateTime when = m_restoring;
    m_restoring = QDateTime();
    fill();
    // On success result is the path of the copy of the state before the restore; only its file
    // name is shown.
    if (ok)
        Platform::notice(this, Platform::MessageKind::Information,
                         QStringLiteral("Ripristino completato: gli archivi sono tornati alla copia del %1 alle %2.\n\n"
                                        "Lo stato precedente \u00e8 nella copia \u00ab%3\u00bb.")
                             .arg(dayText(when), hourText(when), QFileInfo(result).fileName()));
    else
        Platform::notice(this, Platform::MessageKind::Error,
                         QStringLiteral("Ripristino non eseguito: %1.\n\nGli archivi sono rimasti come prima.").arg(result));
    grdCopie->setFocus();
}
