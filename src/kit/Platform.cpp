/*
 * Routes dialogs, messages, file choices, printing, sound and quitting through one place, so a
 * Script set with setScript can take the user's part. While g_script is set, each call records
 * what it would have shown and takes the next scripted answer, or a default when none is left;
 * without a script the Qt dialogs open. Fixed-size dialogs get a frame without minimise or
 * maximise buttons through fixedFrame, whose filter also types them for the X11 window manager and
 * brings them back when minimised. print picks one of five ways by request.way, each ending in the
 * render callback on a prepared QPrinter.
 */
#include "kit/Platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#if QUINDORA_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <cstring>
#endif

#include "core/FormRules.h"
#include "kit/Report.h"

#include <algorithm>

namespace {

// Null in normal running; a non-null script diverts every call that checks it.
Platform::Script *g_script = nullptr;

QString titleOf(Platform::MessageKind kind)
{
    switch (kind) {
    case Platform::MessageKind::Warning: return QStringLiteral("Attenzione");
    case Platform::MessageKind::Error: return QStringLiteral("Errore");
    case Platform::MessageKind::Information: return QStringLiteral("Informazione");
    case Platform::MessageKind::Confirmation: return QStringLiteral("Conferma");
    case Platform::MessageKind::Plain: break;
    }
    // Plain messages get the program's own title.
    return QStringLiteral("Quindora 5.0");
}

QMessageBox::Icon iconOf(Platform::MessageKind kind)
{
    switch (kind) {
    case Platform::MessageKind::Warning: return QMessageBox::Warning;
    case Platform::MessageKind::Error: return QMessageBox::Critical;
    case Platform::MessageKind::Information: return QMessageBox::Information;
    case Platform::MessageKind::Confirmation: return QMessageBox::Question;
    case Platform::MessageKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}

#if QUINDORA_XCB
xcb_atom_t x11Atom(xcb_connection_t *c, const char *name)
{
    // only_if_exists is 0, so the server creates an atom it does not know yet; a failed request
    // gives XCB_ATOM_NONE.
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    // free accepts a null pointer, so a failed reply needs no branch.
    free(reply);
    return atom;
}

QByteArray x11Property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    // Reads at most 64 units of 32 bits (256 bytes) from offset 0, enough for a window id or a
    // short name.
    const auto cookie = xcb_get_property(c, 0, w, property, type, 0, 64);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// Openbox keeps the minimise and maximise buttons on every dialog whatever
// the Motif hints ask, and leaves them off only the helper window types; a
// fixed dialog is therefore typed for it as a menu window as well.
bool underOpenbox(xcb_connection_t *c, xcb_window_t root)
{
    // Computed once, on the first call, with that call's connection and root, and kept for the
    // life of the program.
    static const bool openbox = [c, root] {
        const QByteArray check = x11Property(c, root, x11Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
        // A missing or short check property means no EWMH-compliant window manager is running, so
        // not the one this checks for.
        if (check.size() < int(sizeof(xcb_window_t)))
            return false;
        xcb_window_t wm;
        std::memcpy(&wm, check.constData(), sizeof wm);
        // The name must match exactly, with no trailing bytes.
        return x11Property(c, wm, x11Atom(c, "_NET_WM_NAME"), x11Atom(c, "UTF8_STRING")) == "Openbox";
    }();
    return openbox;
}

void markHelperWindow(QWidget *dialog)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Acts only on the xcb platform and for a widget that has a native window; elsewhere nothing
    // changes.
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb") || !dialog->windowHandle())
        return;
    xcb_connection_t *c = x11->connection();
    if (!c)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (!underOpenbox(c, root))
        return;
    // The menu type is listed first and the dialog type second, since EWMH reads the list in order
    // of preference; a manager that does not know the first can use the second.
    const xcb_atom_t types[] = {x11Atom(c, "_NET_WM_WINDOW_TYPE_MENU"), x11Atom(c, "_NET_WM_WINDOW_TYPE_DIALOG")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(dialog->winId()), x11Atom(c, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 2, types);
    // Flushed at once, so the property reaches the server before the window is mapped.
    xcb_flush(c);
}
#else
// Off X11 there is nothing to type.
void markHelperWindow(QWidget *) {}
#endif

// Dynamic property that marks a dialog already carrying the filter, so fixedFrame installs it only
// once.
const char *const kFixedFrame = "quindoraFixedFrame";

// Watches a fixed dialog: typed before each showing, brought back when minimised.
class FixedFrame : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            // Shown, not yet mapped: the window manager reads the type at mapping.
            markHelperWindow(dialog);
        } else if (event->type() == QEvent::WindowStateChange && dialog->isMinimized()) {
            // Deferred with a zero timer while the state change is still being handled. The loop
            // climbs through each parent's window, restoring any minimised owner along with the
            // dialog.
            QTimer::singleShot(0, dialog, [dialog] {
                for (QWidget *w = dialog; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
                    if (w->isMinimized())
                        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                dialog->activateWindow();
            });
        }
        // The filter only observes: every event still reaches the dialog.
        return false;
    }
};

} // namespace

namespace Platform {

void fixedFrame(QWidget *dialog, bool closeButton)
{
    // CustomizeWindowHint with only the title hint leaves out the minimise and maximise buttons,
    // and the close button unless it is asked for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton)
        flags |= Qt::WindowCloseButtonHint;
    // setWindowFlags hides a visible widget, so this call belongs before the dialog is shown.
    dialog->setWindowFlags(flags);
    if (!dialog->property(kFixedFrame).toBool()) {
        dialog->setProperty(kFixedFrame, true);
        // The filter is a child of the dialog and is deleted with it.
        dialog->installEventFilter(new FixedFrame(dialog));
    }
}

void setScript(Script *script)
{
    g_script = script;
}

Script *script()
{
    return g_script;
}

void notice(QWidget *parent, MessageKind kind, const QString &text)
{
    if (g_script) {
        // Scripted: the message is recorded and nothing is shown.
        g_script->messages.append({kind, text});
        return;
    }
    QMessageBox box(iconOf(kind), titleOf(kind), text,
                    kind == MessageKind::Plain ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    fixedFrame(&box, true);
    box.exec();
}

bool question(QWidget *parent, const QString &text)
{
    if (g_script) {
        g_script->messages.append({MessageKind::Confirmation, text});
        // When the scripted answers run out, the answer is yes.
        return g_script->answers.isEmpty() ? true : g_script->answers.takeFirst();
    }
    QMessageBox box(iconOf(MessageKind::Confirmation), titleOf(MessageKind::Confirmation), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    fixedFrame(&box, true);
    // The result is false only for No.
    return box.exec() != QMessageBox::No;
}

namespace {

bool isWithin(const QObject *object, const QWidget *dialog)
{
    // Walks the parent chain, so any widget inside the dialog, and the dialog itself, counts.
    for (auto *w = qobject_cast<const QWidget *>(object); w; w = w->parentWidget())
        if (w == dialog)
            return true;
    return false;
}

// The modality of runModalTakingKeys: what goes to other windows while the
// dialog is open is taken from them, keys passed on to the dialog.
class KeysToDialog : public QObject
{
public:
    KeysToDialog(QDialog *dialog, QWidget *keys)
        : m_dialog(dialog), m_keys(keys)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Non-widget objects and the dialog's own widgets pass untouched.
        if (!watched->isWidgetType() || isWithin(watched, m_dialog))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as text, so that no shortcut of the window behind fires.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The original event is consumed here, and an identical copy is delivered to m_keys as
            // if typed there.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(m_keys, &copy);
            return true;
        }
        case QEvent::Close:
            // Other windows cannot be closed while the dialog is open.
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A click elsewhere is swallowed and brings the dialog forward instead.
            m_dialog->raise();
            m_dialog->activateWindow();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            // Paint, resize and every other event pass, so the windows behind still draw.
            return false;
        }
    }

private:
    QDialog *m_dialog;
    QWidget *m_keys;
};

} // namespace

int runModalTakingKeys(QDialog *dialog, QWidget *keys)
{
    // Equal minimum and maximum sizes mark a fixed dialog; it gets the fixed frame once, keeping
    // whether it had a close button.
    if (dialog->minimumSize() == dialog->maximumSize() && !dialog->property(kFixedFrame).toBool())
        fixedFrame(dialog, dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Not modal to Qt: a blocked window would drop the keys before any
    // filter saw them.
    dialog->setWindowModality(Qt::NonModal);
    // The filter lives on the stack for exactly this run; Qt removes a deleted filter from qApp.
    KeysToDialog taking(dialog, keys);
    // Taken before showing, so the focus can return to it afterwards.
    QWidget *behind = QApplication::activeWindow();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (g_script) {
        // Scripted: the handler drives the dialog at once. A dialog it left open is rejected, so
        // the result is defined.
        if (g_script->onModal)
            g_script->onModal(dialog);
        if (dialog->isVisible())
            dialog->reject();
    } else {
        QEventLoop loop;
        QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        // A local loop runs until the dialog finishes, as exec would, but without Qt's modality.
        loop.exec(QEventLoop::DialogExec);
    }
    if (behind && behind != dialog)
        behind->activateWindow();
    // The code set by accept, reject or done.
    return dialog->result();
}

int runModal(QDialog *dialog)
{
    if (dialog->minimumSize() == dialog->maximumSize() && !dialog->property(kFixedFrame).toBool())
        fixedFrame(dialog, dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    if (g_script) {
        // A scripted dialog is shown modally without a local loop, so onModal runs before the
        // function returns.
        dialog->setModal(true);
        dialog->show();
        if (g_script->onModal)
            g_script->onModal(dialog);
        if (dialog->isVisible())
            dialog->reject();
        return dialog->result();
    }
    return dialog->exec();
}

QString openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (g_script) {
        g_script->files.asked.append({caption, filter, QString()});
        // Once the scripted answers run out, an empty string is returned, as for a cancelled
        // dialog; the two functions below do the same.
        return g_script->files.answers.isEmpty() ? QString() : g_script->files.answers.takeFirst();
    }
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (g_script) {
        g_script->files.asked.append({caption, filter, proposed});
        return g_script->files.answers.isEmpty() ? QString() : g_script->files.answers.takeFirst();
    }
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString folderName(QWidget *parent, const QString &caption, const QString &start)
{
    if (g_script) {
        g_script->files.asked.append({caption, QString(), start});
        return g_script->files.answers.isEmpty() ? QString() : g_script->files.answers.takeFirst();
    }
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

void openUrl(const QUrl &url)
{
    if (g_script) {
        g_script->files.opened.append(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

namespace {
void renderToScriptFile(const QString &document, bool landscape, const std::function<void(QPrinter &)> &render)
{
    // Every scripted print is recorded by document name and drawn as a PDF into the script's file.
    g_script->print.documents << document;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_script->print.file);
    Report::setUpPrinter(printer, landscape);
    render(printer);
}
} // namespace

static bool printOnce(QWidget *parent, const QString &document, bool landscape, const std::function<void(QPrinter &)> &render)
{
    if (g_script) {
        // A scripted cancel counts no dialog and draws nothing.
        if (g_script->print.cancel)
            return false;
        ++g_script->print.dialogs;
        renderToScriptFile(document, landscape, render);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document);
    Report::setUpPrinter(printer, landscape);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    render(printer);
    return true;
}

bool choosePrinter(QWidget *parent, QPrinter &printer, const QString &document, bool landscape, int pages)
{
    // The name and orientation are set before the dialog, so it opens on them.
    printer.setDocName(document);
    Report::setUpPrinter(printer, landscape);
    if (g_script) {
        g_script->print.pagesOffered << pages;
        if (g_script->print.cancel)
            return false;
        ++g_script->print.dialogs;
        g_script->print.documents << document;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(g_script->print.file);
        // A scripted range sets the pages as the user would in the dialog.
        if (const auto range = g_script->print.range) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(range->first, range->second);
        }
        return true;
    }
    QPrintDialog dialog(&printer, parent);
    // The maximum is at least 1, so a document of 0 pages still gives the dialog a valid range.
    dialog.setMinMax(1, std::max(1, pages));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

namespace {
// The copies of a scripted print dialog, 0 when it is cancelled.
int scriptedCopies(int copies)
{
    g_script->print.copiesAsked << copies;
    if (g_script->print.cancel)
        return 0;
    ++g_script->print.dialogs;
    // Without a scripted choice, the requested count is kept.
    return g_script->print.copiesChosen.value_or(copies);
}

// The print dialog preset to `copies`: the copies left in it, 0 when it is
// cancelled. The printer's own count is then 1, so that the driver does
// not multiply what the program draws once per copy.
int chooseCopies(QWidget *parent, QPrinter &printer, const QString &document, bool landscape, int copies)
{
    printer.setDocName(document);
    Report::setUpPrinter(printer, landscape);
    printer.setCopyCount(copies);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // A count below 1 from the dialog becomes 1.
    const int chosen = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    // The orientation is set again after the dialog, where the user may have changed it.
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return chosen;
}
} // namespace

static bool printCopies(QWidget *parent, const QString &document, bool landscape, int copies,
                 const std::function<void(QPrinter &, int)> &render)
{
    if (g_script) {
        const int chosen = scriptedCopies(copies);
        if (chosen == 0)
            return false;
        // render receives the chosen count and draws every copy itself, in one job.
        renderToScriptFile(document, landscape, [&](QPrinter &printer) { render(printer, chosen); });
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    const int chosen = chooseCopies(parent, printer, document, landscape, copies);
    if (chosen == 0)
        return false;
    render(printer, chosen);
    return true;
}

static bool printDirect(QWidget *parent, const QString &document, bool landscape, const std::function<void(QPrinter &)> &render)
{
    if (g_script) {
        ++g_script->print.dialogs;
        ++g_script->print.direct;
        renderToScriptFile(document, landscape, render);
        return true;
    }
    // Without a default printer, the print dialog is opened instead.
    if (QPrinterInfo::defaultPrinter().isNull())
        return printOnce(parent, document, landscape, render);
    // With a default printer, the document prints at once, with no dialog.
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(document);
    Report::setUpPrinter(printer, landscape);
    render(printer);
    return true;
}

namespace {
QPointer<QMediaPlayer> g_player;

QMediaPlayer *mediaPlayer()
{
    // Taken by reference to the guard: if the player is deleted, the pointer becomes null and the
    // next call builds a new one.
    QPointer<QMediaPlayer> &player = g_player;
    if (!player) {
        player = new QMediaPlayer(qApp);
        player->setObjectName(QStringLiteral("MediaPlayer"));
        // The audio output is the player's child and is deleted with it.
        player->setAudioOutput(new QAudioOutput(player));
    }
    return player;
}
} // namespace

bool playSound(const QString &file)
{
    // A missing file returns false before the script is consulted, so scripted runs check real
    // files too.
    if (!QFileInfo(file).isFile())
        return false;
    if (g_script) {
        g_script->sound.played << file;
        return true;
    }
    QMediaPlayer *player = mediaPlayer();
    // Stopping first makes a new sound replace one still playing.
    player->stop();
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
    return true;
}

void stopSound()
{
    if (g_script) {
        ++g_script->sound.stops;
        return;
    }
    // If no sound was ever played, there is no player and nothing to stop.
    if (g_player)
        g_player->stop();
}

int askCopies(QWidget *parent)
{
    // The box opens on 1; a cancel gives 0 copies.
    QString answer = QStringLiteral("1");
    if (!inputText(parent, QStringLiteral("Numero copie da stampare"), QStringLiteral("Copie:"), &answer))
        return 0;
    return FormRules::copiesFrom(answer);
}

namespace {
// The file of job `index` when several jobs print to one file name.
QString jobFile(const QString &file, int index)
{
    if (index == 0)
        return file;
    const QFileInfo info(file);
    // Job 0 keeps the file name; later jobs add their number counted from 1, so report.pdf is
    // followed by report-2.pdf and report-3.pdf.
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-%1.").arg(index + 1) + info.suffix();
}
} // namespace

static bool printJobs(QWidget *parent, const QString &document, bool landscape, int copies, const std::function<void(QPrinter &)> &render)
{
    if (g_script) {
        const int chosen = scriptedCopies(copies);
        const QString file = g_script->print.file;
        // Each scripted job renders into its own file, and the script's file name is put back
        // afterwards; zero copies render nothing and return false.
        for (int job = 0; job < chosen; ++job) {
            g_script->print.file = jobFile(file, job);
            renderToScriptFile(document, landscape, render);
            ++g_script->print.jobs;
        }
        g_script->print.file = file;
        return chosen > 0;
    }
    QPrinter printer(QPrinter::HighResolution);
    const int chosen = chooseCopies(parent, printer, document, landscape, copies);
    // Read after the dialog, so a print to a file gives every job its own numbered file.
    const QString file = printer.outputFileName();
    for (int job = 0; job < chosen; ++job) {
        if (!file.isEmpty())
            printer.setOutputFileName(jobFile(file, job));
        render(printer);
    }
    return chosen > 0;
}

bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString *value)
{
    if (g_script) {
        g_script->inputBoxes.append({caption, prompt, *value});
        // With no scripted answers left, the box counts as accepted and the value stays unchanged;
        // an empty optional answers as a cancel.
        if (g_script->inputAnswers.isEmpty())
            return true;
        const std::optional<QString> answer = g_script->inputAnswers.takeFirst();
        if (!answer)
            return false;
        *value = *answer;
        return true;
    }
    QInputDialog box(parent);
    fixedFrame(&box, true);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(*value);
    // Room for the caption in the title bar: the box takes the size of its field.
    if (auto *field = box.findChild<QLineEdit *>())
        field->setMinimumWidth(360);
    if (box.exec() != QDialog::Accepted)
        return false;
    *value = box.textValue();
    return true;
}

static void preview(QWidget *parent, const QString &document, bool landscape, const std::function<void(QPrinter &)> &render)
{
    if (g_script) {
        ++g_script->print.previews;
        renderToScriptFile(document, landscape, render);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document);
    Report::setUpPrinter(printer, landscape);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Anteprima di stampa"));
    // The preview fills the available area of the parent's screen, or of the primary screen when
    // there is no parent.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(Qt::WindowMaximized);
    bool failed = false;
    // paintRequested can come several times as the preview is redrawn. An exception is caught
    // here, kept from crossing Qt's signal dispatch, and thrown again once the dialog has closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        try {
            render(*p);
        } catch (const std::exception &) {
            failed = true;
        }
    });
    dialog.exec();
    if (failed)
        throw std::runtime_error("preview failed");
}

bool print(QWidget *parent, const PrintRequest &request)
{
    // Every way but Copies draws one copy per render, so the count passed is 1.
    const auto once = [&request](QPrinter &printer) { request.render(printer, 1); };
    switch (request.way) {
    case PrintWay::Dialog: return printOnce(parent, request.document, request.landscape, once);
    case PrintWay::Copies: return printCopies(parent, request.document, request.landscape, request.copies, request.render);
    case PrintWay::Jobs: return printJobs(parent, request.document, request.landscape, request.copies, once);
    case PrintWay::Direct: return printDirect(parent, request.document, request.landscape, once);
    // A preview always reports success; a failed drawing throws instead.
    case PrintWay::Preview: preview(parent, request.document, request.landscape, once); return true;
    }
    // Reached only by a value outside the listed ways.
    return false;
}

void quitProgram()
{
    if (g_script) {
        // Scripted: the quit is counted and the program keeps running.
        ++g_script->quitCount;
        return;
    }
    QApplication::quit();
}

} // namespace Platform
