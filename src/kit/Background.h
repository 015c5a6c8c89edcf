#pragma once

#include <QString>

#include <functional>

class QWidget;

// Work too long for the window thread, done on a worker while the window
// keeps answering.
namespace Background {

// Told the work done of the total (0 of 0: going on, how far unknown);
// false once the user has cancelled.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Runs `work` on a worker thread and returns when it has ended. Work done
// within some 15 ms is simply waited for; longer, the window thread serves
// its events meanwhile, the user's clicks and keys to the program's windows
// are set aside, from `showAfterMs` a progress
// window over `parent` shows `line(done, total)` and "Annulla", which makes
// the progress return false. False when the user cancelled. What `work`
// throws is thrown again here.
bool run(QWidget *parent, const std::function<QString(qint64 done, qint64 total)> &line,
         const std::function<void(const Progress &)> &work, int showAfterMs = 400);

} // namespace Background
