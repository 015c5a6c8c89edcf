// The window as a user feels it, on a generated archive of 300,000 vehicles
// (1 GB) on the offscreen platform: how long the window thread ever waits
// while "Scadenze Imminenti" opens and its road tax list is asked for 0,
// 100 and 500 ms later, when the list is shown and first painted, and the
// memory the process holds at rest, with the menu open, with the list
// shown, once it is closed and once that memory went back; the longest
// wait while that list scrolls from top to bottom by pages; and while the
// whole archive is exported to a spreadsheet. One fresh process per case,
// as a user opens the program.
#include "app/Application.h"
#include "core/ListMemory.h"
#include "core/ListRules.h"
#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleRecord.h"
#include "kit/ExportWindow.h"
#include "kit/Forms.h"
#include "kit/ListWindows.h"
#include "kit/Platform.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include "BenchFiles.h"
#include "Vehicles.h"

#include <cstdio>
#include <cstring>

namespace {

// Resident memory from /proc/self/status, in MB: now, or at its highest
// so far (VmHWM).
double residentNow(const char *key = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The longest gap between two turns of the window thread's event loop.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_since.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// The program's windows in this process, offscreen, on the archives of
// `folder`, its dialogs scripted.
struct Offscreen {
    explicit Offscreen(const QString &folder)
        : ready(prepare(folder))
    {
        Platform::setScript(&script);
    }
    ~Offscreen() { Platform::setScript(nullptr); }
    static bool prepare(const QString &folder)
    {
        qputenv("QUINDORA_ARCHIVE_DIR", folder.toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    bool ready;
    int argc = 1;
    char name[13] = "window_bench";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    Platform::Script script;
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One case in this process: the menu opened, the list asked for `delay`
// ms later. Prints "longest shown painted lines rest menu list kept idle":
// the menu's memory just before the press, the list's while it is shown.
int runCase(const QString &folder, int delay)
{
    Offscreen program(folder);
    Platform::Script &script = program.script;
    Application::createForms();
    QWidget *hub = Forms::find(QStringLiteral("TfrmAvvio"));
    hub->show();
    spin(300);
    const double rest = residentNow();

    QElapsedTimer clock;
    double shownMs = -1, paintedMs = -1, listMB = 0;
    qint64 scrollMs = -1;
    qsizetype lines = 0;
    script.onModal = [&](QDialog *d) {
        shownMs = double(clock.nsecsElapsed()) / 1e6;
        auto *list = d->findChild<LinesList *>(QStringLiteral("lstRecords"));
        lines = list ? list->lineCount() : 0;
        // Painted once the window system has shown it.
        QEventLoop painted;
        QTimer::singleShot(0, &painted, &QEventLoop::quit);
        painted.exec();
        list->viewport()->repaint();
        paintedMs = double(clock.nsecsElapsed()) / 1e6;
        listMB = residentNow();
        spin(200);
        // Page by page through the first 2,000 lines, then to the end and back.
        Heartbeat scrolling;
        scrolling.start();
        list->setFocus();
        const auto press = [&](int key) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(list, &down);
            spin(1);
        };
        for (int i = 0; i < 80; ++i)
            press(Qt::Key_PageDown);
        press(Qt::Key_End);
        press(Qt::Key_Home);
        scrollMs = scrolling.stop();
    };
    Heartbeat beat;
    QWidget *menu = Forms::find(QStringLiteral("TfrmMenuScadenze"));
    beat.start();
    Forms::showInstead(menu, hub);
    spin(delay);
    auto *button = menu->findChild<QAbstractButton *>(QStringLiteral("btnBollo"));
    const double menuMB = residentNow();
    clock.start();
    button->click();
    spin(300);
    const qint64 longest = beat.stop();
    const double kept = residentNow();
    ListMemory::releaseIdle(0);
    const double idle = residentNow();
    std::printf("%lld %.1f %.1f %lld %.1f %.1f %.1f %.1f %.1f %lld %.1f\n", longest, shownMs, paintedMs, qlonglong(lines), rest, menuMB, listMB,
                kept, idle, scrollMs, residentNow("VmHWM:"));
    Forms::destroyAll();
    return 0;
}

// The whole archive exported from the vehicle card's export window: the
// longest wait of the window thread while the file is written, and how
// long the writing took. Prints "longest total".
int runExport(const QString &folder)
{
    Offscreen program(folder);
    program.script.answers = {true, false};   // export now; do not open the file
    TfrmExpAutoparco window;
    window.show();
    spin(300);
    Heartbeat beat;
    QElapsedTimer clock;
    clock.start();
    beat.start();
    window.cmdEsportaClick();
    const qint64 longest = beat.stop();
    std::printf("%lld %lld\n", longest, clock.elapsed());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--case") == 0)
        return runCase(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc >= 3 && std::strcmp(argv[1], "--export") == 0)
        return runExport(QString::fromLocal8Bit(argv[2]));
    const int vehicles = argc >= 2 ? std::atoi(argv[1]) : 300000;
    GeneratedFile archive(QStringLiteral("Parco_Automezzi.pro"));
    writeVehicles(archive, vehicles);
    archive.finish();
    const QString folder = QFileInfo(archive.path).absolutePath();
    QFile::copy(QStringLiteral(QUINDORA_SHIPPED_DIR "/unins000.dll"), folder + QStringLiteral("/unins000.dll"));
    std::printf("Scadenze Imminenti, road tax list of %d vehicles, offscreen; one fresh process per run\n", vehicles);
    std::printf("%-8s %-6s %14s %10s %10s %8s %9s %9s %9s %9s %9s %14s %9s\n", "press at", "run", "longest wait", "shown", "painted",
                "lines", "rest MB", "menu MB", "list MB", "kept MB", "idle MB", "scroll wait", "peak MB");
    for (int delay : {0, 100, 500, 2000}) {
        for (int run = 1; run <= 3; ++run) {
            QProcess child;
            child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--case"), folder, QString::number(delay)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                return 1;
            const QStringList f = QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
            if (f.size() < 11)
                return 1;
            std::printf("%5d ms %6d %11s ms %7s ms %7s ms %8s %9s %9s %9s %9s %9s %11s ms %9s\n", delay, run, qPrintable(f[0]), qPrintable(f[1]),
                        qPrintable(f[2]), qPrintable(f[3]), qPrintable(f[4]), qPrintable(f[5]), qPrintable(f[6]), qPrintable(f[7]),
                        qPrintable(f[8]), qPrintable(f[9]), qPrintable(f[10]));
        }
    }
    std::printf("\nExport of the %d vehicles from the vehicle card's export window, offscreen\n", vehicles);
    std::printf("%-6s %14s %12s\n", "run", "longest wait", "written in");
    for (int run = 1; run <= 3; ++run) {
        QProcess child;
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--export"), folder});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
        const QStringList f = QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        if (f.size() < 2)
            return 1;
        std::printf("%6d %11s ms %9s ms\n", run, qPrintable(f[0]), qPrintable(f[1]));
    }
    return 0;
}
