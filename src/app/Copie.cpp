#include "app/Copie.h"

#include "core/ArchiveFile.h"
#include "core/Backup.h"
#include "core/Clock.h"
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
#include <QPushButton>
#include <QTableWidget>

namespace {

QString dayText(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd/MM/yyyy"));
}

QString hourText(const QDateTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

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

CopyRunner::~CopyRunner()
{
    m_stop = true;
    join();
}

void CopyRunner::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CopyRunner::setLine(const QString &text, bool warning)
{
    m_line = text;
    m_warning = warning;
    emit changed();
}

void CopyRunner::showOn(QLabel *label)
{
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
    if (m_running)
        return;
    const QString folder = Backup::folder();
    const QList<Backup::Copy> copies = Backup::copies(folder);
    const QDate today = Clock::today();
    if (Backup::hasCopyOf(copies, today)) {
        setLine(QStringLiteral("Ultima copia di sicurezza: oggi alle %1.").arg(hourText(copies.first().when)), false);
        return;
    }
    start();
}

bool CopyRunner::start()
{
    if (m_running)
        return false;
    join();
    m_running = true;
    m_stop = false;
    m_percent = 0;
    m_when = Clock::now();
    m_folder = Backup::folder();
    setLine(QStringLiteral("Copia di sicurezza in corso: 0%"), false);
    const QString source = archiveFolder();
    const QString folder = m_folder;
    const QDateTime when = m_when;
    m_thread = std::thread([this, source, folder, when] {
        bool ok = false;
        QString reason;
        try {
            Backup::create(source, folder, when, [this](qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (m_percent.exchange(percent) != percent)
                    QMetaObject::invokeMethod(this, [this, percent] {
                        if (m_running)
                            setLine(QStringLiteral("Copia di sicurezza in corso: %1%").arg(percent), false);
                    }, Qt::QueuedConnection);
                return !m_stop.load();
            });
            ok = true;
            // Older copies go only now that the new one is verified.
            Backup::rotate(folder, when.date());
        } catch (const BackupError &e) {
            reason = e.reason();
        } catch (const std::exception &) {
            if (!ok)
                reason = QStringLiteral("errore imprevisto");
        }
        QMetaObject::invokeMethod(this, [this, ok, reason] { done(ok, reason); }, Qt::QueuedConnection);
    });
    return true;
}

void CopyRunner::done(bool ok, const QString &reason)
{
    m_running = false;
    join();
    if (ok)
        setLine(QStringLiteral("Copia di sicurezza delle %1 completata e verificata.").arg(hourText(m_when)), false);
    else
        setLine(Backup::failureLine(reason, Backup::copies(m_folder), m_when.date()), true);
    emit finished(ok);
}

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
    addCloseButton(QPoint(626, 505));

    connect(cmdCambiaCartella, &QPushButton::clicked, this, &TfrmCopie::cmdCambiaCartellaClick);
    connect(cmdCreaCopia, &QPushButton::clicked, this, &TfrmCopie::cmdCreaCopiaClick);
    connect(cmdRipristina, &QPushButton::clicked, this, &TfrmCopie::cmdRipristinaClick);
    connect(m_runner, &CopyRunner::changed, this, &TfrmCopie::showState);
    connect(m_runner, &CopyRunner::finished, this, &TfrmCopie::fill);
    fill();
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
            what = Backup::contentsLine(Backup::contents(c.path));
        } catch (const BackupError &) {
            what = QStringLiteral("copia illeggibile");
        }
        auto *date = new QTableWidgetItem(QStringLiteral("%1 %2").arg(dayText(c.when), hourText(c.when)));
        date->setData(Qt::UserRole, c.path);
        date->setData(Qt::UserRole + 1, c.when);
        grdCopie->setItem(row, 0, date);
        auto *size = new QTableWidgetItem(sizeText(c.bytes));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdCopie->setItem(row, 1, size);
        grdCopie->setItem(row, 2, new QTableWidgetItem(what));
        grdCopie->item(row, 2)->setToolTip(what);
    }
    if (!copies.isEmpty())
        grdCopie->selectRow(0);
    showState();
}

void TfrmCopie::showState()
{
    QString text = m_runner->line();
    bool warning = m_runner->lineIsWarning();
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
    cmdCreaCopia->setEnabled(!m_runner->isRunning());
    cmdRipristina->setEnabled(!m_runner->isRunning());
}

void TfrmCopie::cmdCambiaCartellaClick()
{
    const QString chosen = Platform::folderName(this, QStringLiteral("Cartella delle copie di sicurezza"), Backup::folder());
    if (chosen.isEmpty())
        return;
    try {
        Backup::setFolder(chosen);
    } catch (const BackupError &e) {
        Platform::notice(this, Platform::MessageKind::Error,
                         QStringLiteral("Impossibile usare questa cartella: %1.").arg(e.reason()));
        return;
    }
    fill();
}

void TfrmCopie::cmdCreaCopiaClick()
{
    if (!m_runner->start())
        Platform::notice(this, Platform::MessageKind::Warning, QStringLiteral("Una copia di sicurezza \u00e8 gi\u00e0 in corso."));
}

void TfrmCopie::cmdRipristinaClick()
{
    const int row = grdCopie->currentRow();
    QTableWidgetItem *item = row < 0 ? nullptr : grdCopie->item(row, 0);
    if (!item) {
        Platform::notice(this, Platform::MessageKind::Warning, QStringLiteral("Selezionare nella lista la copia da ripristinare."));
        return;
    }
    if (m_runner->isRunning()) {
        Platform::notice(this, Platform::MessageKind::Warning,
                         QStringLiteral("Attendere la fine della copia di sicurezza in corso."));
        return;
    }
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
    QString fresh;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lblStato->setText(QStringLiteral("Ripristino in corso..."));
    try {
        fresh = Backup::restore(path, archiveFolder(), Backup::folder(), Clock::now());
    } catch (const BackupError &e) {
        QApplication::restoreOverrideCursor();
        fill();
        Platform::notice(this, Platform::MessageKind::Error,
                         QStringLiteral("Ripristino non eseguito: %1.\n\nGli archivi sono rimasti come prima.").arg(e.reason()));
        return;
    }
    QApplication::restoreOverrideCursor();
    fill();
    Platform::notice(this, Platform::MessageKind::Information,
                     QStringLiteral("Ripristino completato: gli archivi sono tornati alla copia del %1 alle %2.\n\n"
                                    "Lo stato precedente \u00e8 nella copia \u00ab%3\u00bb.")
                         .arg(dayText(when), hourText(when), QFileInfo(fresh).fileName()));
}
