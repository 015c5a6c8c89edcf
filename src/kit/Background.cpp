#include "kit/Background.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <thread>

namespace Background {

namespace {

// Longer than this, the window thread serves its events while it waits.
constexpr int kQuietMs = 15;

// The user's input to any window but the progress window is dropped while
// the work runs: a second click on the button that started it must not
// start it again once the work is done.
class InputHold : public QObject
{
public:
    InputHold() { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }
    QPointer<QWidget> allowed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::Close: {
            const auto *w = qobject_cast<QWidget *>(watched);
            if (!w)
                return false;
            if (allowed && (w == allowed || allowed->isAncestorOf(w)))
                return false;
            if (event->type() == QEvent::Close)
                event->ignore();
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

bool run(QWidget *parent, const std::function<QString(qint64, qint64)> &line, const std::function<void(const Progress &)> &work,
         int showAfterMs)
{
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> done{0}, total{0};
    std::exception_ptr error;
    QEventLoop loop;
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;

    std::thread worker([&] {
        try {
            work([&](qint64 d, qint64 t) {
                done = d;
                total = t;
                return !cancelled.load();
            });
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
        }
        ended.notify_one();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Work this short is simply waited for: the window does not notice it,
    // and nothing else happens meanwhile.
    {
        std::unique_lock<std::mutex> wait(lock);
        ended.wait_for(wait, std::chrono::milliseconds(kQuietMs), [&] { return finished; });
        if (finished) {
            wait.unlock();
            worker.join();
            // Its call to quit the loop that never ran is dropped with it.
            QCoreApplication::removePostedEvents(&loop);
            if (error)
                std::rethrow_exception(error);
            return !cancelled;
        }
    }
    InputHold hold;

    QProgressDialog *box = nullptr;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!box && clock.elapsed() >= showAfterMs) {
            box = new QProgressDialog(parent);
            box->setObjectName(QStringLiteral("dlgAvanzamento"));
            box->setWindowTitle(parent ? parent->window()->windowTitle() : QString());
            box->setCancelButtonText(QStringLiteral("Annulla"));
            box->setRange(0, 1000);
            box->setMinimumDuration(0);
            box->setAutoClose(false);
            box->setAutoReset(false);
            box->setWindowModality(Qt::WindowModal);
            QObject::connect(box, &QProgressDialog::canceled, [&cancelled] { cancelled = true; });
            hold.allowed = box;
        }
        if (box) {
            const qint64 d = done, t = total;
            box->setLabelText(line(d, t));
            box->setAccessibleName(box->labelText());
            // No total: a bar that only says the work goes on.
            box->setMaximum(t > 0 ? 1000 : 0);
            box->setValue(t > 0 ? int(std::min<qint64>(d, t) * 1000 / t) : 0);
            if (!box->isVisible())
                box->show();
        }
    });
    tick.start();
    loop.exec();
    tick.stop();
    // Left early (the program is closing): the work is asked to stop.
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!finished)
            cancelled = true;
    }
    worker.join();
    delete box;
    if (error)
        std::rethrow_exception(error);
    return !cancelled;
}

} // namespace Background
