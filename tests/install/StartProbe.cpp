// Preloaded into the program (LD_PRELOAD) by the install tests: reports the
// first window the program shows (the login window, or a message box) with
// what the desktop sees of the program, then ends it.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void report(const char *what, const QString &text)
{
    std::printf("%s=%s\napplication=%s\ndesktop=%s\n", what, qPrintable(text),
                qPrintable(QCoreApplication::applicationName()), qPrintable(QGuiApplication::desktopFileName()));
    std::fflush(stdout);
}

void watch()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(w))
                report("message", box->text());
            else if (w->objectName() == QLatin1String("TfrmPassword"))
                report("login", w->windowTitle());
            else
                continue;
            timer->stop();
            QCoreApplication::exit(0);
            return;
        }
    });
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)
