/*
 * Drives the program's real Qt forms the way a user would: keys and mouse clicks go through QTest,
 * and modal dialogs are answered by a callback placed in the harness's script only for the span of
 * one click. GuiHarness gives each test its own archive folder inside a temporary directory,
 * points the environment at it, installs its script with the platform and creates the forms; the
 * destructor undoes these steps. Dialog helpers set script.onModal, click, then clear it, and
 * return what the callback captured by reference. PDF and workbook outputs are turned into text by
 * external programs so tests can compare them.
 */
#include "GuiHarness.h"

#include "app/Application.h"
#include "core/Clock.h"
#include "fleet/VehicleDialogs.h"
#include "app/Password.h"
#include "kit/ListWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QStandardPaths>
#include <QFileInfo>
#include <QTest>

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits at most 30 seconds; a timeout, a failed start or a nonzero exit all give a fixed
    // marker text, so a comparison fails instead of the test hanging.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

QLineEdit *field(QObject *form, const char *name)
{
    return form->findChild<QLineEdit *>(QLatin1String(name));
}

void type(QWidget *form, const char *name, const QString &text)
{
    QLineEdit *f = field(form, name);
    QVERIFY2(f, name);
    // After a modal dialog a busy machine may not give the window back the
    // keyboard at once; a user's typing goes to it all the same.
    if (f->window()->isVisible() && !f->window()->isActiveWindow())
        GuiHarness::activate(f->window());
    f->setFocus();
    // Selecting everything first makes the typed text replace what the field held.
    f->selectAll();
    for (QChar c : text) {
        // ASCII characters are sent as key clicks; any other, such as 'è', goes as a Key_unknown
        // event carrying the character as its text, so the field still receives it.
        if (c.unicode() < 128)
            QTest::keyClick(f, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

namespace {

// Comma-separated rows with double-quoted fields, as the spreadsheet
// program writes them.
QList<QStringList> parseCsv(const QString &csv)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote and i skips the second, so "a""b"
            // gives a"b; a lone quote ends the quoted part.
            if (c == QLatin1Char('"') && i + 1 < csv.size() && csv.at(i + 1) == QLatin1Char('"'))
                field += csv.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            // A newline closes the row; carriage returns are dropped below, so CRLF rows parse the
            // same.
            rows << (row << field);
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Keeps a last row with no trailing newline; input ending in a newline adds no empty row.
    if (!row.isEmpty() || !field.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

QList<QStringList> convertedBySpreadsheetProgram(const GuiHarness &h, const QString &xls)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        QTest::qFail("LibreOffice Calc (soffice) is needed: bash quindora.sh test installs it", __FILE__, __LINE__);
        return {};
    }
    QProcess p;
    // A profile of its own, so that no other office instance or old profile interferes.
    const QString profile = QUrl::fromLocalFile(h.file(QStringLiteral("office-profile"))).toString();
    p.start(office, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), h.folder(), xls});
    // After two minutes without finishing, the test gets an empty list.
    if (!p.waitForFinished(120000))
        return {};
    // The converter names its output after the workbook's base name in the harness folder; if that
    // file is missing, readFile gives empty bytes and the result is an empty list.
    const QString csv = QFileInfo(xls).completeBaseName() + QStringLiteral(".csv");
    return parseCsv(QString::fromUtf8(h.readFile(csv)));
}

void doubleClickRow(LinesList *list, int row)
{
    // On failure QVERIFY returns from this function, so no index is built past the end.
    QVERIFY(list && row < list->model()->rowCount());
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    // A single click makes the row current before the double click, as a user's two presses do.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void click(QWidget *w)
{
    QVERIFY2(w, "control not found");
    // Buttons are clicked through their own click(); other controls get a left click at their
    // centre.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->click();
    else
        QTest::mouseClick(w, Qt::LeftButton);
}

void press(QWidget *window, int key, Qt::KeyboardModifiers modifiers)
{
    // Sent to the window handle, so the key reaches whichever control has the keyboard.
    QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
}

void typeKeys(QWidget *window, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

bool tabTo(QWidget *window, const char *name)
{
    // At most 150 Tab presses; focus is checked before each press, so a control that already has
    // it returns true at once.
    for (int i = 0; i < 150; ++i) {
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(name))
            return true;
        press(window, Qt::Key_Tab);
    }
    return false;
}

GuiHarness::GuiHarness(const QString &folderName)
{
    // A table or hand-off that names a control or field that is not there
    // would lose what it carries in silence: it fails the test instead.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^No (control|field|capacity) ")));
    m_folder = m_dir.path() + QLatin1Char('/') + folderName;
    QDir().mkpath(m_folder);
    // The copy is made writable for the owner so the test can change it whatever the shipped
    // file's permissions are.
    QFile::copy(QStringLiteral(QUINDORA_SHIPPED_DIR "/unins000.dll"), file(QStringLiteral("unins000.dll")));
    QFile::setPermissions(file(QStringLiteral("unins000.dll")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The environment variable and the script are set before the forms are created.
    qputenv("QUINDORA_ARCHIVE_DIR", m_folder.toUtf8());
    Platform::setScript(&script);
    Application::createForms();
}

GuiHarness::~GuiHarness()
{
    Forms::destroyAll();
    Platform::setScript(nullptr);
    Clock::reset();
    qunsetenv("QUINDORA_ARCHIVE_DIR");
}

QByteArray GuiHarness::readFile(const QString &name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void GuiHarness::activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // Fails the test if the window never becomes active.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

QWidget *GuiHarness::login(const std::function<void(QWidget *)> &shown)
{
    auto *login = form<TfrmPassword>("TfrmPassword");
    Application::showLogin();
    activate(login);
    if (shown)
        shown(login);
    QTest::keyClicks(login->txtPassword, QStringLiteral("quindora"));
    QTest::keyClick(login->txtPassword, Qt::Key_Return);
    return form("TfrmAvvio");
}

QString pickFirstVehicle(GuiHarness &h, QWidget *button)
{
    QString token;
    // Dialogs other than the vehicle search are left alone; the label is read before searching.
    h.script.onModal = [&](QDialog *d) {
        auto *s = qobject_cast<TfrmTrovaAutomezzi *>(d);
        if (!s)
            return;
        token = s->lblMemory->text();
        click(child(s, "btnCerca"));
        doubleClickRow(s->lstRecords, 0);
    };
    click(button);
    // Cleared so later dialogs do not call a callback holding references to this function's
    // locals.
    h.script.onModal = {};
    return token;
}

QStringList listLinesOf(GuiHarness &h, QWidget *button, const std::function<void(QDialog *)> &then)
{
    QStringList lines;
    h.script.onModal = [&](QDialog *d) {
        // The lines are read before `then` acts on the dialog.
        if (auto *list = d->findChild<LinesList *>(QStringLiteral("lstRecords")))
            lines = list->lines();
        if (then)
            then(d);
    };
    click(button);
    h.script.onModal = {};
    return lines;
}
