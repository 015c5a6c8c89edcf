/*
 * Shared helpers for the GUI tests: free functions that drive one widget as a user would by
 * typing, clicking or reading a PDF's text, and a harness that gives each test its own world. The
 * constructor makes a temporary archive folder and points the program's environment variable at
 * it. It installs the harness's script with Platform and then creates the application's forms. The
 * destructor undoes these steps in reverse order, so no form, script, fixed clock or variable
 * outlives a test. login() relies on the forms the constructor made: it shows the password form,
 * types the password, presses Return and returns the start form.
 */
#include "GuiHarness.h"

#include "app/Application.h"
#include "core/Clock.h"
#include "app/Password.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

QString pdfText(const QString &path)
{
    QProcess p;
    // "-layout" keeps the page's columns in place, and the final "-" sends the text to standard
    // output, which is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A missing tool, a run longer than 30 seconds or a non-zero exit gives a fixed marker string,
    // so a failed comparison shows a readable value instead of empty text.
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
    f->setFocus();
    // Selecting everything first makes the typed text replace the field's contents instead of
    // being added to them.
    f->selectAll();
    for (QChar c : text) {
        // ASCII characters go through keyClick as real keys; any other character has no key code,
        // so it is sent as a key event that carries only its text.
        if (c.unicode() < 128)
            QTest::keyClick(f, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void click(QWidget *w)
{
    QVERIFY2(w, "control not found");
    // A button is clicked through its own API, which needs no position; any other widget gets a
    // left mouse click.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->click();
    else
        QTest::mouseClick(w, Qt::LeftButton);
}

GuiHarness::GuiHarness(const QString &folderName)
{
    m_folder = m_dir.path() + QLatin1Char('/') + folderName;
    QDir().mkpath(m_folder);
    QFile::copy(QStringLiteral(QUINDORA_SHIPPED_DIR "/unins000.dll"), file(QStringLiteral("unins000.dll")));
    // Gives the copy owner read and write permission, whatever mode the shipped file has.
    QFile::setPermissions(file(QStringLiteral("unins000.dll")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The program's archive location becomes the temporary folder; the destructor unsets the
    // variable again.
    qputenv("QUINDORA_ARCHIVE_DIR", m_folder.toUtf8());
    Platform::setScript(&script);
    Application::createForms();
}

GuiHarness::~GuiHarness()
{
    // Forms are destroyed before the script is removed, the reverse of the constructor's order.
    Forms::destroyAll();
    Platform::setScript(nullptr);
    Clock::reset();
    qunsetenv("QUINDORA_ARCHIVE_DIR");
}

QByteArray GuiHarness::readFile(const QString &name) const
{
    QFile f(file(name));
    // A missing or unreadable file yields an empty array, which a test can compare like any other
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void GuiHarness::activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // The test fails here if the window never becomes active, because the key events sent
    // afterwards go to the active window.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

QWidget *GuiHarness::login()
{
    auto *login = form<TfrmPassword>("TfrmPassword");
    Application::showLogin();
    activate(login);
    QTest::keyClicks(login->txtPassword, QStringLiteral("quindora"));
    QTest::keyClick(login->txtPassword, Qt::Key_Return);
    return form("TfrmAvvio");
}
