#pragma once

#include "kit/Platform.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

// A fresh archive folder, the shipped password file, scripted dialogs and
// the program's forms, for one test.
class GuiHarness
{
public:
    explicit GuiHarness(const QString &folderName = QStringLiteral("archivi"));
    ~GuiHarness();

    QString folder() const { return m_folder; }
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    QByteArray readFile(const QString &name) const;
    Platform::Script script;

    template <typename T = QWidget>
    T *form(const char *name) const;
    // Shows a window and waits until it has the focus.
    static void activate(QWidget *w);
    // Logs in with the factory password and returns the hub; `shown` sees
    // the login window first.
    QWidget *login(const std::function<void(QWidget *)> &shown = {});

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

#include "kit/Forms.h"

// The workbook as LibreOffice Calc reads it, row by row (the test fails
// when Calc is missing: the test command installs it).
QList<QStringList> convertedBySpreadsheetProgram(const GuiHarness &h, const QString &xls);

// The text of a printed PDF, laid out as on the page.
QString pdfText(const QString &path);

class QLineEdit;
// An edit field of a form by its name.
QLineEdit *field(QObject *form, const char *name);
// Types into a field as the user would, replacing what it holds.
void type(QWidget *form, const char *name, const QString &text);

class LinesList;
// Double-clicks a line of a list with the mouse, as the user opens a record.
void doubleClickRow(LinesList *list, int row);

// Clicks a button (or any control) as the user would.
void click(QWidget *w);

// Keys as the window system hands them: to the window with the keyboard.
void press(QWidget *window, int key, Qt::KeyboardModifiers modifiers = {});
void typeKeys(QWidget *window, const QString &text);
// Tab until the control named `name` has the keyboard; false if it never does.
bool tabTo(QWidget *window, const char *name);

// Clicks a button that opens the vehicle search, searches with no criteria
// and double-clicks the first vehicle. Returns the token the search was
// opened with (empty when no vehicle search opened).
QString pickFirstVehicle(GuiHarness &h, QWidget *button);

// Clicks a button that opens a list dialog and returns its lines, after
// `then` (if any) acted on the dialog.
QStringList listLinesOf(GuiHarness &h, QWidget *button, const std::function<void(QDialog *)> &then = {});

template <typename T = QWidget>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

template <typename T>
T *GuiHarness::form(const char *name) const
{
    return qobject_cast<T *>(Forms::find(QLatin1String(name)));
}
