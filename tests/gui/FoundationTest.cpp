/*
 * Drives the program's start and its shared form conventions through GuiHarness: the password
 * login and its change, the hub and its tiles, help and info windows, the vehicle card with its
 * fixed-size record archive and photos, the preparation and file modes of the archive folder,
 * field key rules and the zoom window. Message boxes, modal dialogs, opened links and quit
 * requests are recorded in h.script, and tests answer modal dialogs through onModal. Archive
 * contents are checked byte by byte with fieldAt against the record layout the card writes.
 */
#include "GuiHarness.h"

#include "core/SafeFile.h"

#include "app/Application.h"
#include "app/Avvio.h"
#include "kit/Calendario.h"
#include "core/Clock.h"
#include "core/Crypt.h"
#include "kit/FormKit.h"
#include "app/InfoWindows.h"
#include "app/Password.h"
#include "kit/Zoom.h"
#include "core/PasswordStore.h"
#include "core/ArchiveFile.h"
#include "fleet/Autoparco.h"

#include <QAbstractButton>
#include <QCalendarWidget>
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

namespace {

// Reads a field from records of 3410 bytes counted from 1: the byte at offset is the length and
// that many Latin-1 bytes follow. For example fieldAt(file, 2, 204) reads the length at byte 3410
// + 204 and the text right after it.
QString fieldAt(const QByteArray &file, int record, int offset)
{
    const QByteArray r = file.mid((record - 1) * 3410, 3410);
    return QString::fromLatin1(r.mid(offset + 1, static_cast<unsigned char>(r.at(offset))));
}

// A complete vehicle as typed. The plate shows the card's rule: ab/c é123 is kept as ABC123, upper
// case with the slash, space and accented letter gone.
const std::pair<const char *, QString> kVehicle[] = {
    {"txtTipo", QStringLiteral("Autocarro")},       {"txtMarca", QStringLiteral("Iveco")},
    {"txtModello", QStringLiteral("Daily 35")},     {"txtTarga", QStringLiteral("ab/c \u00e9123")},
    {"txtChilometri", QStringLiteral("125000")},    {"txtAmbiente", QStringLiteral("Euro 6")},
    {"txtAutista", QStringLiteral("Rossi Mario")}, {"txtNote", QStringLiteral("Revisionato in officina")},
};

// Opens the vehicle card and types a complete vehicle into it.
TfrmAutoparco *cardWithVehicle()
{
    // Takes the card from the forms registry, so the calling test must already have built its
    // GuiHarness.
    auto *card = qobject_cast<TfrmAutoparco *>(Forms::find(QStringLiteral("TfrmAutoparco")));
    GuiHarness::activate(card);
    for (const auto &[fname, value] : kVehicle)
        type(card, fname, value);
    return card;
}

} // namespace

class FoundationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FormKit::applyFormats(); }

    void startsWithLoginAndOpensHubOnlyWithThePassword()
    {
        GuiHarness h;
        auto *login = h.form<TfrmPassword>("TfrmPassword");
        QWidget *hub = h.form("TfrmAvvio");
        // Only the login form is activated; the hub and the vehicle card stay hidden until a
        // password is accepted.
        Application_showLoginOnly(login);
        QVERIFY(hub && !hub->isVisible());
        QVERIFY(!h.form("TfrmAutoparco")->isVisible());

        // OK stays disabled while the box is empty or holds only spaces, and Return on spaces
        // shows nothing.
        QVERIFY(!login->cmdOK->isEnabled());
        QTest::keyClicks(login->txtPassword, QStringLiteral("   "));
        QVERIFY(!login->cmdOK->isEnabled());
        QTest::keyClick(login->txtPassword, Qt::Key_Return);
        QVERIFY(h.script.messages.isEmpty());

        login->txtPassword->clear();
        QTest::keyClicks(login->txtPassword, QStringLiteral("sbagliata"));
        QVERIFY(login->cmdOK->isEnabled());
        click(login->cmdOK);
        // A wrong password gives a plain message, empties the box and leaves the hub hidden.
        QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: password errata."));
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QVERIFY(login->txtPassword->text().isEmpty());
        QVERIFY(!hub->isVisible());

        // Surrounding spaces and letter case are ignored: this form of the password opens the hub,
        // hides the login and leaves its memory label empty.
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
        // Both the tile picture and its button show the vehicle card in place of the hub; closing
        // the card brings the hub back.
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
        // Collects each help window's title, so two clicks must give two windows with the same
        // title.
        h.script.onModal = [&](QDialog *d) {
            titles << d->findChild<QLabel *>(QStringLiteral("lblTitolo"))->text();
            text = d->findChild<QPlainTextEdit *>(QStringLiteral("txtGuida"))->toPlainText();
        };
        click(child(hub, "imgGuida"));
        click(child(hub, "imgGuida"));
        QCOMPARE(titles, QStringList(2, QStringLiteral("Uno sguardo a Quindora 5.0")));
        QVERIFY(text.contains(QStringLiteral("QUINDORA")));
        QVERIFY(text.contains(QStringLiteral("chiavetta USB")));
        // Paragraphs of a help topic are separated by a full stop and two CR-LF pairs.
        QVERIFY(TfrmGuida::topicText(QStringLiteral("avvio")).contains(QStringLiteral(".\r\n\r\n")));

        // Info window: the e-mail link hands a quoted mailto: to the desktop.
        h.script.onModal = [&](QDialog *d) {
            QCOMPARE(d->objectName(), QStringLiteral("TfrmInfo"));
            click(d->findChild<QWidget *>(QStringLiteral("imgEmail")));
        };
        // The info window is answered by clicking its e-mail picture, which must ask the desktop
        // to open a mailto address built from the maker's e-mail.
        click(child(hub, "imgInfo"));
        QCOMPARE(h.script.files.opened.last(), QUrl(QStringLiteral("mailto:") + Maker::email()));
        // Credits opens the splash window; the site icon opens the maker's web address.
        h.script.onModal = [&](QDialog *d) { QCOMPARE(d->objectName(), QStringLiteral("TfrmSplash")); };
        click(child(hub, "imgCrediti"));
        click(child(hub, "icoSito"));
        QCOMPARE(h.script.files.opened.last(), QUrl(Maker::webSite()));

        // The exit picture asks to quit once, and closing the hub window asks a second time.
        click(child(hub, "imgEsci"));
        QCOMPARE(h.script.quitCount, 1);
        hub->close();
        QCOMPARE(h.script.quitCount, 2);
    }

    void helpPdfLinkPassesAQuotedFullPath()
    {
        // The folder name has spaces, and the PDF link must still resolve to the guide's full
        // local path inside it.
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
        // OK is disabled until the fields are filled.
        QVERIFY(!change->cmdOK->isEnabled());

        auto fill = [&](const QString &old, const QString &nuova, const QString &conferma) {
            change->txtPasswordOld->setText(old);
            change->txtPasswordNew->setText(nuova);
            change->txtConferma->setText(conferma);
        };
        // A wrong old password clears only the old password box.
        fill(QStringLiteral("altra"), QStringLiteral("nuova"), QStringLiteral("nuova"));
        QVERIFY(change->cmdOK->isEnabled());
        click(change->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kWrongOld));
        QVERIFY(change->txtPasswordOld->text().isEmpty());

        // The confirmation must match the new password including case; a mismatch clears both new
        // fields and keeps the window open.
        fill(QStringLiteral("quindora"), QStringLiteral("nuova"), QStringLiteral("NUOVA"));
        click(change->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kNotConfirmed));
        QVERIFY(change->txtPasswordNew->text().isEmpty() && change->txtConferma->text().isEmpty());
        QVERIFY(change->isVisible());

        // Surrounding spaces are ignored on every field and case on the old password: the change
        // succeeds, hides this window and returns to an empty login.
        fill(QStringLiteral(" QUINDORA"), QStringLiteral("nuova "), QStringLiteral(" nuova"));
        click(change->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kChanged));
        QVERIFY(!change->isVisible());
        QVERIFY(login->isVisible());
        QVERIFY(login->txtPassword->text().isEmpty());
        // The stored value is an Argon2id hash string, not the password text.
        const QString stored = PasswordStore::readStored(h.file(QStringLiteral("unins000.dll")));
        QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("NUOVA")));

        // The old password is now refused, while the new one is accepted in another case.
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
        // The password file is read first so the failed change can be shown to leave it byte for
        // byte as it was.
        const QByteArray before = h.readFile(QStringLiteral("unins000.dll"));
        click(login->findChild<QWidget *>(QStringLiteral("btnCambiaPassword")));
        QTest::keyClicks(change->txtPasswordOld, QStringLiteral("quindora"));
        QTest::keyClicks(change->txtPasswordNew, QStringLiteral("nuova"));
        QTest::keyClicks(change->txtConferma, QStringLiteral("nuova"));
        SafeFile::failWritesAfter(10);   // the disk fills up while writing
        click(change->cmdOK);
        // Write failures are switched off again at once, before anything else writes.
        SafeFile::failWritesAfter(-1);
        // Exactly one message, the change failure, and the change window stays open.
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
            // Writes a password file in the older ciphered form, with a second section that must
            // survive the upgrade.
            f.write("[Accesso]\r\nValore=" + encryptPassword(u"FLOTTA").toLatin1() + "\r\n[Altro]\r\nChiave=1\r\n");
        }
        auto *login = h.form<TfrmPassword>("TfrmPassword");
        Application_showLoginOnly(login);
        // The ciphered form is read as well, and the match again ignores case.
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
        // Changing the password rewrites only the value, now as an Argon2id hash, and keeps the
        // rest of the file as it was.
        const QByteArray ini = h.readFile(QStringLiteral("unins000.dll"));
        QVERIFY(ini.startsWith("[Accesso]\r\nValore=$argon2id$"));
        QVERIFY(ini.endsWith("\r\n[Altro]\r\nChiave=1\r\n"));

        // A damaged value is a reading failure, not a wrong password.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A value that reads as neither form reports a read failure rather than a wrong password.
        f.write("[Accesso]\r\nValore=QQ\r\n");
        f.close();
        QTest::keyClicks(login->txtPassword, QStringLiteral("mezzi"));
        click(login->cmdOK);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(PasswordText::kReadFailure));
    }

    void vehicleCardSavesPagesAndDuplicates()
    {
        GuiHarness h;
        h.login();
        click(child(h.form("TfrmAvvio"), "btnFlotta"));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // A fresh card says it is ready for a new record and puts focus on its first field.
        QCOMPARE(card->panInfo->text(), QStringLiteral("Pronto per registrare una nuova scheda..."));
        QCOMPARE(QApplication::focusWidget(), field(card, "txtTipo"));

        // Empty archive: every paging button says so and creates the file.
        for (const char *b : {"cmdPrimo", "cmdUltimo", "cmdAvanti", "cmdIndietro"}) {
            h.script.messages.clear();
            click(child(card, b));
            QCOMPARE(h.script.lastText(), QStringLiteral("L'archivio non contiene nessuna scheda."));
            QCOMPARE(h.script.messages.last().kind, Kind::Information);
        }
        // Paging an empty archive creates the file with no records in it.
        QVERIFY(QFile::exists(h.file(QStringLiteral("Parco_Automezzi.pro"))));
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")).size(), 0);

        // Required fields in their order, each with its message and focus.
        const std::pair<const char *, const char *> required[] = {
            {"txtTipo", "il tipo di veicolo."}, {"txtMarca", "la marca del veicolo."},
            {"txtModello", "il modello del veicolo."}, {"txtTarga", "la targa del veicolo."}};
        // Spaces alone are no type, so the first Salva already asks for it. Each message comes in
        // field order with its own wording and focus, and filling just that field moves the next
        // Salva on to the following one.
        type(card, "txtTipo", QStringLiteral("   "));
        for (const auto &[name, what] : required) {
            click(child(card, "cmdSalva"));
            QCOMPARE(h.script.messages.last().kind, Kind::Warning);
            QCOMPARE(h.script.lastText(),
                     QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare ") + QLatin1String(what));
            QCOMPARE(QApplication::focusWidget(), field(card, name));
            for (const auto &[fname, value] : kVehicle)
                if (QLatin1String(fname) == QLatin1String(name))
                    type(card, fname, value);
        }
        for (const auto &[fname, value] : kVehicle)
            type(card, fname, value);
        // The plate is normalised while typing: upper case, letters and digits only.
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("ABC123"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        // The first record is position 1, and its photo is saved under that number.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QVERIFY(QFile::exists(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))));

        QByteArray file = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        // One record is 3410 bytes; the offsets below are where the card writes type, make, plate,
        // driver and notes.
        QCOMPARE(file.size(), 3410);
        QCOMPARE(fieldAt(file, 1, 0), QStringLiteral("Autocarro"));
        QCOMPARE(fieldAt(file, 1, 102), QStringLiteral("Iveco"));
        QCOMPARE(fieldAt(file, 1, 204), QStringLiteral("ABC123"));
        QCOMPARE(fieldAt(file, 1, 1405), QStringLiteral("Rossi Mario"));
        QCOMPARE(fieldAt(file, 1, 1653), QStringLiteral("Revisionato in officina"));
        QCOMPARE(file.at(727), char(6));   // "Euro 6"

        type(card, "txtColore", QStringLiteral("Bianco"));
        click(child(card, "cmdSalva"));
        // Saving a card already in the archive overwrites its record in place, so the file stays
        // one record long.
        QCOMPARE(h.script.lastText(), QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
        file = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        QCOMPARE(file.size(), 3410);
        QCOMPARE(fieldAt(file, 1, 238), QStringLiteral("Bianco"));

        // A second vehicle, then paging.
        click(child(card, "cmdNuovo"));
        QVERIFY(card->lblPosizione->text().isEmpty());
        QVERIFY(field(card, "txtMarca")->text().isEmpty());
        // fk 321 zz is kept as FK321ZZ in record 2.
        for (const auto &[fname, value] : {std::pair{"txtTipo", "Auto"}, {"txtMarca", "Fiat"}, {"txtModello", "Panda"}, {"txtTarga", "fk 321 zz"}})
            type(card, fname, QString::fromLatin1(value));
        click(child(card, "cmdSalva"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        QCOMPARE(fieldAt(h.readFile(QStringLiteral("Parco_Automezzi.pro")), 2, 204), QStringLiteral("FK321ZZ"));

        h.script.messages.clear();
        click(child(card, "cmdAvanti"));   // already the last: nothing
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        QVERIFY(h.script.messages.isEmpty());
        click(child(card, "cmdIndietro"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QCOMPARE(field(card, "txtMarca")->text(), QStringLiteral("Iveco"));
        QCOMPARE(field(card, "txtColore")->text(), QStringLiteral("Bianco"));
        click(child(card, "cmdIndietro"));  // already the first: nothing
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        QVERIFY(h.script.messages.isEmpty());
        click(child(card, "cmdUltimo"));
        QCOMPARE(field(card, "txtModello")->text(), QStringLiteral("Panda"));
        click(child(card, "cmdNuovo"));
        // From an unsaved new card both Indietro and Avanti land on record 1, not on the record
        // last shown.
        click(child(card, "cmdIndietro"));  // from a new card: record 1
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        click(child(card, "cmdNuovo"));
        click(child(card, "cmdAvanti"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));

        // Duplica: a new card with the same data, appended on Salva.
        click(child(card, "cmdNuovo"));
        // Duplicating an unsaved card is refused with a warning.
        click(child(card, "cmdDuplica"));
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kDuplicateNew));
        click(child(card, "cmdPrimo"));
        // Record 1 is kept to show that duplicating and saving leave it untouched.
        const QByteArray before = h.readFile(QStringLiteral("Parco_Automezzi.pro")).left(3410);
        click(child(card, "cmdDuplica"));
        QCOMPARE(h.script.lastText(),
                 QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                                "Al termine premere Salva per inserire la scheda in archivio."));
        // The duplicate has no position yet and carries the data but not the photo, which is the
        // blank picture.
        QVERIFY(card->lblPosizione->text().isEmpty());
        QCOMPARE(field(card, "txtMarca")->text(), QStringLiteral("Iveco"));
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());
        click(child(card, "cmdSalva"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("3"));
        file = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        // Salva appends the duplicate as record 3 with the same plate.
        QCOMPARE(file.size(), 3 * 3410);
        QCOMPARE(file.left(3410), before);
        QCOMPARE(fieldAt(file, 3, 204), QStringLiteral("ABC123"));

        card->close();
        // Closing the card returns to the hub.
        QVERIFY(h.form("TfrmAvvio")->isVisible());
    }

    void vehiclePhotoFollowsItsPosition()
    {
        GuiHarness h;
        TfrmAutoparco *card = cardWithVehicle();
        // A solid red picture of 200 by 100 pixels is saved with the record.
        QImage red(200, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        card->imgFoto->setImage(red);
        click(child(card, "cmdSalva"));
        const QImage stored(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg")));
        QCOMPARE(stored.size(), QSize(200, 100));
        // JPEG is lossy, so the centre pixel is checked within a margin rather than for exact red.
        QVERIFY(qRed(stored.pixel(100, 50)) > 200 && qGreen(stored.pixel(100, 50)) < 60);

        click(child(card, "cmdNuovo"));
        // A new card shows the blank picture; going back to record 1 reloads its saved photo.
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());
        click(child(card, "cmdPrimo"));
        QCOMPARE(card->imgFoto->image().size(), QSize(200, 100));

        // A vehicle whose photo file is missing shows the blank picture and
        // stores it at its next save.
        QFile::remove(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg")));
        click(child(card, "cmdPrimo"));
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());
        click(child(card, "cmdSalva"));
        // The blank picture is written as the photo, hence its own size rather than 200 by 100.
        QCOMPARE(QImage(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))).size(), QSize(308, 173));
    }

    void readOnlyArchiveReportsAndStaysUnchanged()
    {
        GuiHarness h;
        TfrmAutoparco *card = cardWithVehicle();
        click(child(card, "cmdSalva"));
        const QString path = h.file(QStringLiteral("Parco_Automezzi.pro"));
        const QByteArray before = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        // Only read permission is left, so the archive can be read but every write must fail.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

        h.script.messages.clear();
        // Paging reports one error message with the access-failure text, whose paragraphs are
        // split by the sequence \n\r\n\r.
        click(child(card, "cmdPrimo"));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.last().kind, Kind::Error);
        QCOMPARE(h.script.lastText(), accessFailureText());
        QVERIFY(accessFailureText().contains(QStringLiteral("all'archivio.\n\r\n\rAccertarsi")));

        // A failed write shows no success and keeps the position as it was.
        type(card, "txtColore", QStringLiteral("Rosso"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), accessFailureText());
        // A failed edit shows only the failure and keeps position 1.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        click(child(card, "cmdNuovo"));
        for (const auto &[fname, value] : kVehicle)
            type(card, fname, value);
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), accessFailureText());
        // A failed new record gets no position, and the file still holds only its first record,
        // unchanged.
        QVERIFY(card->lblPosizione->text().isEmpty());
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")), before);
    }

    void firstStartPutsTheFactoryFilesIntoAnEmptyFolderOnly()
    {
        GuiHarness h;
        // Without a password file the folder looks like a first start.
        QVERIFY(QFile::remove(h.file(QStringLiteral("unins000.dll"))));
        const QString factory = QStringLiteral(QUINDORA_SHIPPED_DIR "/");
        QVERIFY(Application::prepareArchiveFolder(factory));
        QVERIFY(h.script.messages.isEmpty());
        // Both shipped files are copied byte for byte, and the copied password file then lets the
        // harness log in.
        for (const QString name : {QStringLiteral("unins000.dll"), QStringLiteral("Guida.pdf")}) {
            QFile shipped(factory + name);
            QVERIFY(shipped.open(QIODevice::ReadOnly));
            QCOMPARE(h.readFile(name), shipped.readAll());
        }
        QVERIFY(h.login());

        // At the next start a password changed meanwhile stays.
        PasswordStore::writeStored(h.file(QStringLiteral("unins000.dll")), PasswordStore::hash(u"nuova"));
        const QByteArray changed = h.readFile(QStringLiteral("unins000.dll"));
        // A second preparation keeps the existing password file rather than restoring the shipped
        // one.
        QVERIFY(Application::prepareArchiveFolder(factory));
        QCOMPARE(h.readFile(QStringLiteral("unins000.dll")), changed);
    }

    void aFolderThatCannotBeUsedStopsTheStartWithTheAccessFailure()
    {
        GuiHarness h;
        const QString factory = QStringLiteral(QUINDORA_SHIPPED_DIR "/");
        // The archive folder comes from this environment variable; pointing it at a folder that
        // does not exist makes preparation fail with one plain access-failure message.
        qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(h.file(QStringLiteral("mancante"))));
        QVERIFY(!Application::prepareArchiveFolder(factory));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.last().kind, Kind::Plain);
        QCOMPARE(h.script.lastText(), accessFailureText());

        // No password file, and a link planted under its name: nothing is
        // written through it.
        qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(h.folder()));
        QVERIFY(QFile::remove(h.file(QStringLiteral("unins000.dll"))));
        // With the password file replaced by a symbolic link to a file that does not exist,
        // preparation must refuse and the link's target must still not exist.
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
        // A known umask of 022 makes the own-folder modes predictable; the scope guard restores
        // the old mask even when a check fails.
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
        // Runs the start-up preparation and then makes an archive, the photo folder and an export
        // the way the program does.
        const auto startAndMakeFiles = [&] {
            QVERIFY(Application::prepareArchiveFolder(factory));
            ArchiveFile a;
            a.openOrCreate(archivePath(QStringLiteral("Conducenti.pro")), 3206);
            a.close();
            QDir().mkpath(archivePath(QStringLiteral("Autoparco")));
            SafeFile::replaceWhole(archivePath(QStringLiteral("Conducenti.xls")), "x");
        };
        // Gives only the permission bits of a file in the harness folder, or 0 when stat fails.
        const auto modeOf = [&](const QString &name) {
            struct stat st;
            return ::stat(QFile::encodeName(h.file(name)).constData(), &st) == 0 ? uint(st.st_mode & 07777) : 0u;
        };

        startAndMakeFiles();
        for (const auto &m : made) {
            QCOMPARE(modeOf(m.name), m.own);
            // Each item is removed so the second round creates it anew in the shared folder.
            QVERIFY(QFileInfo(h.file(m.name)).isDir() ? QDir(h.file(m.name)).removeRecursively() : QFile::remove(h.file(m.name)));
        }
        // 02770 gives owner and group full access plus the set-group-id bit; the second round then
        // expects group write on files (0664) and set-group-id on the photo folder (02775).
        QCOMPARE(::chmod(QFile::encodeName(h.folder()).constData(), 02770), 0);
        startAndMakeFiles();
        for (const auto &m : made)
            QCOMPARE(modeOf(m.name), m.shared);
        QCOMPARE(modeOf(QStringLiteral("unins000.dll")), 0600u); // the harness's, kept as it was
    }

    void fieldConventionsOnTheVehicleCard()
    {
        GuiHarness h;
        // Fixed at 9 January 2024, the date the picker opens on and writes.
        Clock::setFixed(QDateTime(QDate(2024, 1, 9), QTime(10, 0)));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);

        // Capacity, Enter order and the loop back to the first field.
        QCOMPARE(field(card, "txtTarga")->maxLength(), 12);
        QCOMPARE(field(card, "txtIncidenti")->maxLength(), 250);
        // Fourteen letters typed into a 12-character field keep only the first twelve.
        type(card, "txtTarga", QStringLiteral("ABCDEFGHIJKLMN"));
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("ABCDEFGHIJKL"));
        QTest::keyClick(field(card, "txtTarga"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtAnno"));
        field(card, "txtNote")->setFocus();
        // Return in the last field wraps round to the first.
        QTest::keyClick(field(card, "txtNote"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtTipo"));
        // Enter walks the whole card and comes back to the first field.
        const char *const enterOrder[] = {
            "txtTipo", "txtDestinazione", "txtMarca", "txtModello", "txtTarga", "txtAnno", "txtColore", "txtTelaio",
            "txtPneumatici", "txtStato", "txtChilometri", "txtLettura", "txtAlimentazione", "txtCilindrata", "txtKW",
            "txtAmbiente", "txtPosti", "txtPortata", "txtCompagnia", "txtTelAssicuratore", "txtPolizza", "txtIncidenti",
            "txtProprietario", "txtAutista", "txtTelAutista", "txtMeccanico", "txtTelMeccanico", "txtScadRevisione",
            "txtScadTagliando", "txtScadAssicurazione", "txtScadBollo", "txtNote", "txtTipo"};
        // Each step focuses one field and checks that Return reaches the next; the list ends with
        // txtTipo again to close the loop.
        for (size_t i = 0; i + 1 < std::size(enterOrder); ++i) {
            field(card, enterOrder[i])->setFocus();
            QTest::keyClick(field(card, enterOrder[i]), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), field(card, enterOrder[i + 1]));
        }

        // Focus paints yellow; the rest colour is alice blue or white.
        const auto painted = [](QLineEdit *e) { return e->grab().toImage().pixelColor(e->width() - 4, e->height() / 2); };
        field(card, "txtNote")->setFocus();
        // Unfocused fields keep their resting colour: the first alice blue, the driver field
        // white.
        QCOMPARE(painted(field(card, "txtTipo")), FormKit::kAliceBlue);
        QCOMPARE(painted(field(card, "txtAutista")), QColor(Qt::white));
        field(card, "txtTipo")->setFocus();
        QCOMPARE(painted(field(card, "txtTipo")), FormKit::kYellow);

        // Date field: any key opens the picker on today; Importa writes it.
        QLineEdit *bollo = field(card, "txtScadBollo");
        // The date field is read-only; text is set directly to show that cancelling the picker
        // leaves it unchanged.
        QVERIFY(bollo->isReadOnly());
        bollo->setText(QStringLiteral("01/05/2023"));
        QStringList tokens;
        QDate shown;
        h.script.onModal = [&](QDialog *d) {
            auto *picker = qobject_cast<TfrmCalendario *>(d);
            // The memory label carries the token naming the field the picker writes back to.
            tokens << picker->lblMemory->text();
            shown = picker->calAppuntamenti->selectedDate();
            click(d->findChild<QWidget *>(QStringLiteral("btnAnnulla")));
        };
        bollo->setFocus();
        QTest::keyClick(bollo, Qt::Key_5);
        QCOMPARE(tokens, QStringList{QStringLiteral("autoparco_scadbollo")});
        QCOMPARE(shown, QDate(2024, 1, 9));
        QCOMPARE(bollo->text(), QStringLiteral("01/05/2023"));
        h.script.onModal = [&](QDialog *d) { click(d->findChild<QWidget *>(QStringLiteral("btnImportaData"))); };
        QTest::keyClick(bollo, Qt::Key_A);
        // Importa writes the fixed date as day/month/year.
        QCOMPARE(bollo->text(), QStringLiteral("09/01/2024"));
        // Backspace empties the date without opening the picker.
        QTest::keyClick(bollo, Qt::Key_Backspace);
        QVERIFY(bollo->text().isEmpty());
        field(card, "txtLettura")->setFocus();
        // Space opens the picker on another date field too, and after the date is written Return
        // still moves on.
        QTest::keyClick(field(card, "txtLettura"), Qt::Key_Space);
        QCOMPARE(field(card, "txtLettura")->text(), QStringLiteral("09/01/2024"));
        QTest::keyClick(field(card, "txtLettura"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtAlimentazione"));

        // A token in no row leaves the picker open and writes nothing.
        TfrmCalendario stray;
        // The token differs from the field's only by a capital letter, so matching is exact and
        // this picker stays open having written nothing.
        stray.lblMemory->setText(QStringLiteral("Autoparco_scadbollo"));
        stray.show();
        click(stray.findChild<QWidget *>(QStringLiteral("btnImportaData")));
        QVERIFY(stray.isVisible());

        // Status hints: a button writes its hint, the background clears it.
        QWidget *salva = child(card, "cmdSalva");
        // An enter event sent straight to the button writes its hint; then both a QTest move and a
        // directly sent MouseMove over the panel must clear it.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(salva, &enter);
        QCOMPARE(card->panInfo->text(), QStringLiteral("Salva la scheda in archivio."));
        QTest::mouseMove(card->panel(), QPoint(500, 600));
        QMouseEvent move(QEvent::MouseMove, QPointF(500, 600), QPointF(500, 600), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(card->panel(), &move);
        QVERIFY(card->panInfo->text().isEmpty());

        // Every button of the card has its window.
        for (QAbstractButton *b : card->findChildren<QAbstractButton *>())
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    }

    void numberFieldsFilterKeysAndNormaliseOnLeaving()
    {
        // A bare form with four line edits, so installFields is tested apart from any card.
        QWidget form;
        auto *km = new QLineEdit(&form);
        km->setObjectName(QStringLiteral("txtKm"));
        auto *amount = new QLineEdit(&form);
        amount->setObjectName(QStringLiteral("txtImporto"));
        auto *euro = new QLineEdit(&form);
        euro->setObjectName(QStringLiteral("txtEuro"));
        auto *name = new QLineEdit(&form);
        name->setObjectName(QStringLiteral("txtNome"));
        // Each row names a control, the next control for Return, its key and leaving rules and its
        // capacity; HighlightFrame adds a frame named effNome that shows when focus reaches
        // txtNome and hides when it leaves.
        installFields(&form,
                      {{.control = "txtKm", .next = "txtImporto", .rules = FieldRow::DigitKeys | FieldRow::WholeKm, .capacity = 10},
                       {.control = "txtImporto", .next = "txtEuro", .rules = FieldRow::AmountKeys | FieldRow::FourDecimals, .capacity = 20},
                       {.control = "txtEuro", .next = "txtNome", .rules = FieldRow::AmountKeys | FieldRow::TwoDecimals, .capacity = 20},
                       {.control = "txtNome", .next = "txtKm", .rules = FieldRow::UpperCase, .capacity = 30}},
                      FieldStyle::HighlightFrame);
        GuiHarness::activate(&form);
        QFrame *frame = form.findChild<QFrame *>(QStringLiteral("effNome"));
        QVERIFY(frame && !frame->isVisible());
        km->setFocus();
        // Digit keys only: letters, comma and dot are dropped, so 12a,5.7 becomes 1257.
        QTest::keyClicks(km, QStringLiteral("12a,5.7"));
        QCOMPARE(km->text(), QStringLiteral("1257"));
        QTest::keyClick(km, Qt::Key_Backspace);
        // Backspace leaves 125, which leaving the field keeps as it is.
        QTest::keyClick(km, Qt::Key_Return);
        QCOMPARE(km->text(), QStringLiteral("125"));
        QCOMPARE(QApplication::focusWidget(), amount);
        // Amount keys accept digits and the comma but not x; leaving rounds to four decimals,
        // 3,14159 to 3,1416.
        QTest::keyClicks(amount, QStringLiteral("3,14159x"));
        QCOMPARE(amount->text(), QStringLiteral("3,14159"));
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(amount->text(), QStringLiteral("3,1416"));
        QTest::keyClicks(euro, QStringLiteral("3,14159"));
        QTest::keyClick(euro, Qt::Key_Return);
        // Two decimals round 3,14159 to 3,14.
        QCOMPARE(euro->text(), QStringLiteral("3,14"));
        QVERIFY(frame->isVisible());
        // Upper case turns ab12cd into AB12CD, and the surrounding spaces are not kept.
        QTest::keyClicks(name, QStringLiteral(" ab12cd "));
        QCOMPARE(name->text(), QStringLiteral("AB12CD"));
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!frame->isVisible());
        // The kilometre field had focus; emptied, it becomes 0 once focus leaves it.
        km->clear();
        name->setFocus();
        QCOMPARE(km->text(), QStringLiteral("0"));
    }

    void zoomWindowShowsThePictureAndClosesOnClick()
    {
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(Qt::blue);
        TfrmZoom zoom;
        zoom.imgFoto->setImage(img);
        zoom.show();
        QVERIFY(zoom.isVisible());
        QCOMPARE(zoom.windowTitle(), QStringLiteral(" Fai clic sulla foto per chiudere questa finestra"));
        // The picture fills the screen less 60 pixels across and 90 down.
        const QSize screen = zoom.screen()->size();
        QCOMPARE(zoom.imgFoto->size(), QSize(screen.width() - 60, screen.height() - 90));
        // A click on the picture closes the window.
        QTest::mouseClick(zoom.imgFoto, Qt::LeftButton);
        QVERIFY(!zoom.isVisible());
    }

private:
    // Activates only the login form, leaving the hub and the other forms hidden.
    static void Application_showLoginOnly(TfrmPassword *login) { GuiHarness::activate(login); }
};

QTEST_MAIN(FoundationTest)
#include "FoundationTest.moc"
