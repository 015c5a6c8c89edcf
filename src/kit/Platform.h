#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

// Everything modal or external goes through here, so that tests can script
// it: message boxes, modal dialogs, file dialogs, the shell, ending the program.
namespace Platform {

enum class MessageKind { Warning, Error, Information, Confirmation, Plain };

// Typed notice (OK and Cancel, answer unused) or plain box (OK only).
void notice(QWidget *parent, MessageKind kind, const QString &text);
inline void plain(QWidget *parent, const QString &text) { notice(parent, MessageKind::Plain, text); }
// Yes/No question; true unless the answer is No.
bool question(QWidget *parent, const QString &text);
// The frame of a fixed-size dialog: a title bar without minimise and
// maximise buttons, with a close button only when `closeButton`. A dialog
// that the window manager minimises all the same comes straight back, and
// so does the window it serves.
void fixedFrame(QWidget *dialog, bool closeButton);
// Shows a dialog modally and returns its result.
int runModal(QDialog *dialog);
// As runModal, for a dialog opened by a key while more keys may follow at
// once: until the dialog has the keyboard, keys go to the window that had
// it, where a modal dialog's blocking would drop them. Those keys reach
// `keys` instead, in order; clicks elsewhere are held off as a modal
// dialog's are.
int runModalTakingKeys(QDialog *dialog, QWidget *keys);
// A fresh dialog of type T for one use: created, shown modally, destroyed.
template <typename T>
int runFresh(QWidget *parent)
{
    T dialog(parent);
    return runModal(&dialog);
}
QString openFileName(QWidget *parent, const QString &caption, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
// A folder chosen by the user, starting at `start`; empty on Cancel.
QString folderName(QWidget *parent, const QString &caption, const QString &start);
// Hands a target to the desktop: file, mailto: or web address.
void openUrl(const QUrl &url);
// What to print and how. `document` is the job's name in the print queue.
enum class PrintWay {
    Dialog,     // the print dialog, then `render` once
    Copies,     // the print dialog preset to `copies`; once confirmed,
                // `render` draws every copy itself in one job (the printer's
                // own count is set to 1 so that the driver does not multiply
                // them) and gets the copies shown in the dialog
    Jobs,       // the print dialog preset to `copies`; once confirmed, one
                // job per copy shown in the dialog (to a file, one file each)
    Direct,     // the default printer without asking; with no default
                // printer set, the print dialog asks for one
    Preview,    // the print preview window over `render`
};
struct PrintRequest {
    QString document;
    bool landscape = false;
    PrintWay way = PrintWay::Dialog;
    int copies = 1;
    std::function<void(QPrinter &, int copies)> render;
};
// False when the user cancels.
bool print(QWidget *parent, const PrintRequest &request);
// The print dialog on `printer` for a document of `pages` pages, its range
// offered; false when the user cancels. The caller then draws.
bool choosePrinter(QWidget *parent, QPrinter &printer, const QString &document, bool landscape, int pages);
// An input box: `value` holds the preset and then the answer; false on Cancel.
bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString *value);
// The copies box before a print: "Numero copie da stampare", "Copie:", "1".
// The copies to print, or 0 when the user cancels.
int askCopies(QWidget *parent);
// Plays a sound file once through the program's media player, stopping any
// sound still playing; false, and nothing played, when there is no such
// file. A file that does not decode plays nothing, silently.
bool playSound(const QString &file);
void stopSound();
void quitProgram();

// What a test scripts and then reads back.
struct Script {
    // Messages, questions and input boxes.
    struct Message {
        MessageKind kind;
        QString text;
    };
    QList<Message> messages;
    QList<bool> answers;                        // next answers to questions (default yes)
    std::function<void(QDialog *)> onModal;     // drives a dialog shown modally
    struct InputBox {
        QString caption;
        QString prompt;
        QString preset;
    };
    QList<InputBox> inputBoxes;                 // the input boxes asked, in order
    QList<std::optional<QString>> inputAnswers; // next answers (nullopt: Cancel; none left: the preset)
    int quitCount = 0;

    struct FileDialog {
        QString caption;
        QString filter;
        QString proposed;
    };
    struct Files {
        QStringList answers;                    // next answers of file and folder dialogs
        QList<FileDialog> asked;                // the file dialogs asked, in order
        QList<QUrl> opened;                     // handed to the desktop
    } files;

    struct Print {
        QString file;                           // prints and previews go to this PDF
        bool cancel = false;                    // answer of the print dialog
        int dialogs = 0;                        // print dialogs confirmed (and direct prints)
        QStringList documents;                  // names of the jobs printed or previewed
        int previews = 0;
        QList<int> copiesAsked;                 // copies each print dialog opened with
        std::optional<int> copiesChosen;        // copies the user leaves in the dialog (default: as asked)
        int direct = 0;                         // prints made without the print dialog
        int jobs = 0;                           // jobs made one per copy: to file, then "-2", "-3"...
        QList<int> pagesOffered;                // pages of each document whose range a dialog offered
        std::optional<std::pair<int, int>> range; // the pages the user chooses there (default: all)
    } print;

    struct Sound {
        QStringList played;                     // files the media player was asked to play
        int stops = 0;
    } sound;

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
};
void setScript(Script *script);   // nullptr: the real dialogs
Script *script();

} // namespace Platform
