/*
 * Drives the start-up windows through GuiHarness: the login form, the hub, password change, the
 * help and info dialogs, and the folder preparation done by Application::prepareArchiveFolder.
 * Every test builds its own harness. The harness supplies a folder whose password file accepts
 * quindora and looks up forms by object name. Through h.script it records message boxes, opened
 * URLs and quit requests, and its onModal callback runs on each modal dialog. Password tests read
 * the result back with PasswordStore or as raw bytes of unins000.dll, so what was typed is checked
 * against what reached the file.
 */
#include "GuiHarness.h"

#include "core/SafeFile.h"

#include "app/Application.h"
#include "app/Avvio.h"
#include "core/Clock.h"
#include "core/Crypt.h"
#include "kit/FormKit.h"
#include "app/InfoWindows.h"
#include "app/Password.h"
#include "core/PasswordStore.h"
#include "core/ArchiveFile.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <sys/stat.h>

using Kind = Platform::MessageKind;

class StartTest : public QObject
{
    Q_OBJECT

private slots:
    // The formats are applied once, before any test builds a form.
    void initTestCase() { FormKit::applyFormats(); }

    void startsWithLoginAndOpensHubOnlyWithThePassword()
    {
        GuiHarness h;
        auto *login = h.form<TfrmPassword>("TfrmPassword");
        QWidget *hub = h.form("TfrmAvvio");
        // Only the login form is activated; the hub and the fleet card stay hidden until a
        // password is accepted.
        Application_showLoginOnly(login);
        QVERIFY(hub && !hub->isVisible());
        QVERIFY(!h.form("TfrmAutoparco")->isVisible());

        QVERIFY(!login->cmdOK->isEnabled());
        // OK stays disabled for blank and spaces-only input, and Return on such input shows no
        // message: nothing is checked until non-blank text is typed.
        QTest::keyClicks(login->txtPassword, QStringLiteral("   "));
        QVERIFY(!login->cmdOK->isEnabled());
        QTest::keyClick(login->txtPassword, Qt::Key_Return);
        QVERIFY(h.script.messages.isEmpty());

        login->txtPassword->clear();
        QTest::keyClicks(login->txtPassword, QStringLiteral("sbagliata"));
        QVERIFY(login->cmdOK->isEnabled());
        // A wrong password gives one plain warning, clears the field for another try and keeps the
        // hub hidden.
        click(login->cmdOK);
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: password errata."));
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QVERIFY(login->txtPassword->text().isEmpty());
        QVERIFY(!hub->isVisible());

        // Surrounding spaces and letter case are ignored, so "  QuinDora " matches the harness
        // password quindora.
        QTest::keyClicks(login->txtPassword, QStringLiteral("  QuinDora "));
        QTest::keyClick(login->txtPassword, Qt::Key_Return);
        QVERIFY(hub->isVisible());
        QVERIFY(!login->isVisible());
        QVERIFY(login->lblMemory->text().isEmpty());
    }

    void hubTilesOpenModulesAndCornersWork()
    {
        GuiHarness h;
        QWidget *hub = h.login();
        QVERIFY(hub->isVisible());
        QWidget *card = h.form("TfrmAutoparco");
        // Every module is in the program: every tile opens one.
        for (const char *tile : {"imgConduttori", "imgFlotta", "imgImminenti", "imgIngressi", "imgScadenzario", "imgChilometrico",
                                 "imgViaggi", "imgConsumi"})
            QVERIFY2(child(hub, tile)->isEnabled(), tile);
        // Both the image tile and the button open the fleet card. Closing the card brings the hub
        // back, so each round starts from a visible hub.
        for (const char *opener : {"imgFlotta", "btnFlotta"}) {
            click(child(hub, opener));
            QVERIFY(card->isVisible());
            QVERIFY(!hub->isVisible());
            card->close();
            QVERIFY(!card->isVisible());
            QVERIFY(hub->isVisible());
        }

        // The help opens a fresh window each time with the hub's topic.
        QStringList titles;
        QString text;
        // onModal sees each modal dialog while it is open; two clicks giving two titles show that
        // every click opens a new window.
        h.script.onModal = [&](QDialog *d) {
            titles << d->findChild<QLabel *>(QStringLiteral("lblTitolo"))->text();
            text = d->findChild<QPlainTextEdit *>(QStringLiteral("txtGuida"))->toPlainText();
        };
        click(child(hub, "imgGuida"));
        click(child(hub, "imgGuida"));
        QCOMPARE(titles, QStringList(2, QStringLiteral("Uno sguardo a Quindora 5.0")));
        QVERIFY(text.contains(QStringLiteral("QUINDORA")));
        QVERIFY(text.contains(QStringLiteral("chiavetta USB")));
        // Guide paragraphs keep CRLF breaks, so a sentence end followed by a blank line reads as
        // ".\r\n\r\n".
        QVERIFY(TfrmGuida::topicText(QStringLiteral("avvio")).contains(QStringLiteral(".\r\n\r\n")));

        // Info window: the e-mail link hands a quoted mailto: to the desktop.
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->objectName(), QStringLiteral("TfrmInfo"));
            click(d->findChild<QWidget *>(QStringLiteral("imgEmail")));
        };
        click(child(hub, "imgInfo"));
        // The last URL handed out is mailto: followed by Maker::email().
        QCOMPARE(h.script.files.opened.last(), QUrl(QStringLiteral("mailto:") + Maker::email()));
        h.script.onModal = [&](QDialog *d) { QCOMPARE(d->objectName(), QStringLiteral("TfrmSplash")); };
        click(child(hub, "imgCrediti"));
        click(child(hub, "icoSito"));
        QCOMPARE(h.script.files.opened.last(), QUrl(Maker::webSite()));

        // The exit tile asks for a quit once and closing the hub window asks again, so the count
        // goes to 1 and then 2.
        click(child(hub, "imgEsci"));
        QCOMPARE(h.script.quitCount, 1);
        hub->close();
        QCOMPARE(h.script.quitCount, 2);
    }

    void helpPdfLinkPassesAQuotedFullPath()
    {
        // With spaces in the folder name, the PDF link must still resolve to the full local path
        // of Guida.pdf in the harness folder.
        GuiHarness h(QStringLiteral("Cartella con spazi"));
        h.script.onModal = [&](QDialog *d) { click(d->findChild<QWidget *>(QStringLiteral("imgPDF"))); };
        TfrmGuida::showTopic(nullptr, QStringLiteral("T"), QStringLiteral("avvio"));
        QCOMPARE(h.script.files.opened.size(), 1);
        QCOMPARE(h.script.files.opened.last().toLocalFile(), h.file(QStringLiteral("Guida.pdf")));
    }

    void passwordChangeChecksOldAndConfirmation()
    {
        GuiHarness h;
        auto *login = h.form<TfrmPassword>("TfrmPassword");
        auto *change = h.form<TfrmCambiaPassword>("TfrmCambiaPassword");
        Application_showLoginOnly(login);
        click(login->findChild<QWidget *>(QStringLiteral("btnCambiaPassword")));
        QVERIFY(change->isVisible());
        QVERIFY(!login->isVisible());
        QVERIFY(!change->cmdOK->isEnabled());

        auto fill = [&](const QString &old, const QString &nuova, const QString &conferma) {
            change->txtPasswordOld->setText(old);
            change->txtPasswordNew->setText(nuova);
            change->txtConferma->setText(conferma);
        };
        // A wrong old password gives kWrongOld and clears only the old field.
        fill(QStringLiteral("altra"), QStringLiteral("nuova"), QStringLiteral("nuova"));
        QVERIFY(change->cmdOK->isEnabled());
        click(change->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kWrongOld));
        QVERIFY(change->txtPasswordOld->text().isEmpty());

        // New and confirmation that differ only in case are refused: both fields are cleared and
        // the dialog stays open.
        fill(QStringLiteral("quindora"), QStringLiteral("nuova"), QStringLiteral("NUOVA"));
        click(change->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kNotConfirmed));
        QVERIFY(change->txtPasswordNew->text().isEmpty() && change->txtConferma->text().isEmpty());
        QVERIFY(change->isVisible());

        // Spaces around each field are dropped, so " QUINDORA" matches the old password and "nuova
        // " equals " nuova". The change is accepted and the login form returns with an empty
        // field.
        fill(QStringLiteral(" QUINDORA"), QStringLiteral("nuova "), QStringLiteral(" nuova"));
        click(change->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kChanged));
        QVERIFY(!change->isVisible());
        QVERIFY(login->isVisible());
        QVERIFY(login->txtPassword->text().isEmpty());
        // The stored value is an argon2id hash string that does not contain the typed text.
        const QString stored = PasswordStore::readStored(h.file(QStringLiteral("unins000.dll")));
        QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("NUOVA")));

        // The old password no longer logs in while "Nuova" does, so login ignores case for the new
        // password too.
        QTest::keyClicks(login->txtPassword, QStringLiteral("quindora"));
        click(login->cmdOK);
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: password errata."));
        QTest::keyClicks(login->txtPassword, QStringLiteral("Nuova"));
        click(login->cmdOK);
        QVERIFY(h.form("TfrmAvvio")->isVisible());
    }

    void failedPasswordWriteIsReportedAndTheOldPasswordStays()
    {
        GuiHarness h;
        auto *login = h.form<TfrmPassword>("TfrmPassword");
        auto *change = h.form<TfrmCambiaPassword>("TfrmCambiaPassword");
        Application_showLoginOnly(login);
        const QByteArray before = h.readFile(QStringLiteral("unins000.dll"));
        click(login->findChild<QWidget *>(QStringLiteral("btnCambiaPassword")));
        QTest::keyClicks(change->txtPasswordOld, QStringLiteral("quindora"));
        QTest::keyClicks(change->txtPasswordNew, QStringLiteral("nuova"));
        QTest::keyClicks(change->txtConferma, QStringLiteral("nuova"));
        // Writes start failing partway through the password file; the reset right after the click
        // limits the fault to this one change.
        SafeFile::failWritesAfter(10);   // the disk fills up while writing
        click(change->cmdOK);
        SafeFile::failWritesAfter(-1);
        // Only one message is shown, the failure, and the file's bytes are as before, so the old
        // password still opens the hub.
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kChangeFailure));
        QVERIFY(change->isVisible());
        QCOMPARE(h.readFile(QStringLiteral("unins000.dll")), before);
        change->close();
        QTest::keyClicks(login->txtPassword, QStringLiteral("quindora"));
        click(login->cmdOK);
        QVERIFY(h.form("TfrmAvvio")->isVisible());
    }

    void olderCipheredPasswordFileStillOpensAndIsUpgraded()
    {
        GuiHarness h;
        const QString path = h.file(QStringLiteral("unins000.dll"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Writes an older-style file: an INI section holding a value from encryptPassword,
            // plus another section that a later rewrite must keep.
            f.write("[Accesso]\r\nValore=" + encryptPassword(u"FLOTTA").toLatin1() + "\r\n[Altro]\r\nChiave=1\r\n");
        }
        auto *login = h.form<TfrmPassword>("TfrmPassword");
        Application_showLoginOnly(login);
        // The older value is also compared ignoring case: FLOTTA was stored and flotta is
        // accepted.
        QTest::keyClicks(login->txtPassword, QStringLiteral("flotta"));
        click(login->cmdOK);
        QVERIFY(h.form("TfrmAvvio")->isVisible());

        auto *change = h.form<TfrmCambiaPassword>("TfrmCambiaPassword");
        change->show();
        change->txtPasswordOld->setText(QStringLiteral("Flotta"));
        change->txtPasswordNew->setText(QStringLiteral("mezzi"));
        change->txtConferma->setText(QStringLiteral("mezzi"));
        click(change->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kChanged));
        const QByteArray ini = h.readFile(QStringLiteral("unins000.dll"));
        // The change rewrites Valore as an argon2id hash and keeps the other section byte for
        // byte, CRLF line ends included.
        QVERIFY(ini.startsWith("[Accesso]\r\nValore=$argon2id$"));
        QVERIFY(ini.endsWith("\r\n[Altro]\r\nChiave=1\r\n"));

        // A damaged value is a reading failure, not a wrong password.
        QFile f(path);
        // A value that is in neither form is reported as kReadFailure, so the user is not told
        // that the password is wrong.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Accesso]\r\nValore=QQ\r\n");
        f.close();
        QTest::keyClicks(login->txtPassword, QStringLiteral("mezzi"));
        click(login->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kReadFailure));
    }

    void firstStartPutsTheFactoryFilesIntoAnEmptyFolderOnly()
    {
        GuiHarness h;
        // With the password file removed, preparation copies the shipped unins000.dll and
        // Guida.pdf byte for byte and shows no message. h.login then succeeds with the shipped
        // password.
        QVERIFY(QFile::remove(h.file(QStringLiteral("unins000.dll"))));
        // The macro and "/" join as string literals, so the factory folder is passed with a
        // trailing separator.
        const QString factory = QStringLiteral(QUINDORA_SHIPPED_DIR "/");
        QVERIFY(Application::prepareArchiveFolder(factory));
        QVERIFY(h.script.messages.isEmpty());
        for (const QString name : {QStringLiteral("unins000.dll"), QStringLiteral("Guida.pdf")}) {
            QFile shipped(factory + name);
            QVERIFY(shipped.open(QIODevice::ReadOnly));
            QCOMPARE(h.readFile(name), shipped.readAll());
        }
        QVERIFY(h.login());

        // At the next start a password changed meanwhile stays.
        PasswordStore::writeStored(h.file(QStringLiteral("unins000.dll")), PasswordStore::hash(u"nuova"));
        const QByteArray changed = h.readFile(QStringLiteral("unins000.dll"));
        // A second preparation leaves an existing password file alone, so a password changed in
        // the meantime survives the next start.
        QVERIFY(Application::prepareArchiveFolder(factory));
        QCOMPARE(h.readFile(QStringLiteral("unins000.dll")), changed);
    }

    void aFolderThatCannotBeUsedStopsTheStartWithTheAccessFailure()
    {
        GuiHarness h;
        const QString factory = QStringLiteral(QUINDORA_SHIPPED_DIR "/");
        // prepareArchiveFolder takes the folder from QUINDORA_ARCHIVE_DIR. A missing subfolder
        // makes it return false after one plain accessFailureText message.
        qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(h.file(QStringLiteral("mancante"))));
        QVERIFY(!Application::prepareArchiveFolder(factory));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QCOMPARE(h.script.lastText(), accessFailureText());

        // No password file, and a link planted under its name: nothing is
        // written through it.
        qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(h.folder()));
        QVERIFY(QFile::remove(h.file(QStringLiteral("unins000.dll"))));
        // A dangling link named unins000.dll points at altrove.dll. Preparation refuses it with a
        // second access message, and the link's target is never created.
        QVERIFY(QFile::link(h.file(QStringLiteral("altrove.dll")), h.file(QStringLiteral("unins000.dll"))));
        QVERIFY(!Application::prepareArchiveFolder(factory));
        QCOMPARE(h.script.messages.size(), 2);
        QCOMPARE(h.script.lastText(), accessFailureText());
        QVERIFY(!QFileInfo::exists(h.file(QStringLiteral("altrove.dll"))));
    }

    void aFolderSharedByAGroupKeepsNewFilesWritableForTheGroup()
    {
        GuiHarness h;
        const QString factory = QStringLiteral(QUINDORA_SHIPPED_DIR "/");
        // umask 022 makes the first round's modes predictable. The scope guard restores the old
        // mask on every exit, including a failed QCOMPARE that returns early.
        const mode_t saved = ::umask(022);
        const auto restore = qScopeGuard([saved] { ::umask(saved); });
        // What the program makes: the seeded guide, an archive, an export,
        // the photo folder; their modes in a folder of one's own (the
        // user's umask decides) and in one with the set-group-id bit.
        const struct {
            QString name;
            uint own, shared;
        } made[] = {
            {QStringLiteral("Guida.pdf"), 0644, 0664},
            {QStringLiteral("Conducenti.pro"), 0644, 0664},
            {QStringLiteral("Conducenti.xls"), 0644, 0664},
            {QStringLiteral("Autoparco"), 0755, 02775},
        };
        // Each round runs preparation, then makes an archive with ArchiveFile, the photo folder
        // with mkpath and an export with SafeFile::replaceWhole, all under archivePath.
        const auto startAndMakeFiles = [&] {
            QVERIFY(Application::prepareArchiveFolder(factory));
            ArchiveFile a;
            a.openOrCreate(archivePath(QStringLiteral("Conducenti.pro")), 3206);
            a.close();
            QDir().mkpath(archivePath(QStringLiteral("Autoparco")));
            SafeFile::replaceWhole(archivePath(QStringLiteral("Conducenti.xls")), "x");
        };
        // Returns the permission bits including the set-id and sticky bits (07777), or 0 when stat
        // fails, so a missing entry fails its comparison.
        const auto modeOf = [&](const QString &name) {
            struct stat st;
            return ::stat(QFile::encodeName(h.file(name)).constData(), &st) == 0 ? uint(st.st_mode & 07777) : 0u;
        };

        startAndMakeFiles();
        // In a folder of one's own the modes follow the umask: 0644 for files and 0755 for the
        // folder. Every entry is removed so that the next round makes it again.
        for (const auto &m : made) {
            QCOMPARE(modeOf(m.name), m.own);
            QVERIFY(QFileInfo(h.file(m.name)).isDir() ? QDir(h.file(m.name)).removeRecursively() : QFile::remove(h.file(m.name)));
        }
        // 02770 puts the set-group-id bit on the folder. In the second round the files come out
        // 0664 and the folder 02775, writable by the group.
        QCOMPARE(::chmod(QFile::encodeName(h.folder()).constData(), 02770), 0);
        startAndMakeFiles();
        for (const auto &m : made)
            QCOMPARE(modeOf(m.name), m.shared);
        // The password file already existed, so preparation did not rewrite it and its 0600 mode
        // stays.
        QCOMPARE(modeOf(QStringLiteral("unins000.dll")), 0600u); // the harness's, kept as it was
    }

private:
    static void Application_showLoginOnly(TfrmPassword *login) { GuiHarness::activate(login); }
};

// QTEST_MAIN builds the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(StartTest)
#include "StartTest.moc"
