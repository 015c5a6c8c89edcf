/*
 * Tests the daily copy made at login and the copies window opened from the hub's picture. Each
 * test builds a GuiHarness, fixes the clock with Clock::setFixed so copy names and times can be
 * predicted, and logs in through loginAt, which waits until the day's copy has ended. Results are
 * read from the hub's lblCopie line, from the zip files in the copies folder and from the messages
 * the harness records. Dialogs are driven through h.script.onModal, which inWindow points at a
 * callback for TfrmCopie. Answers to confirmations and folder choices are queued in
 * h.script.answers and h.script.files.answers before the press that asks for them.
 */
#include "GuiHarness.h"

#include "app/Avvio.h"
#include "app/Copie.h"
#include "core/Backup.h"
#include "core/Clock.h"
#include "core/FolderLock.h"
#include "core/PasswordStore.h"
#include "fleet/Autoparco.h"

#include "SmallDisk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using Kind = Platform::MessageKind;

namespace {

// Two fixed moments on following days. Copy names are built from them: kDay1 gives
// Quindora_2026-12-04_0930.zip, as the first test expects.
const QDateTime kDay1(QDate(2026, 12, 4), QTime(9, 30));
const QDateTime kDay2(QDate(2026, 12, 5), QTime(8, 45));

QString copiesFolder(const GuiHarness &h)
{
    return h.file(QStringLiteral("Copie di sicurezza"));
}

// Lists only the zip files directly in the folder, sorted by name. The names carry the date and
// time, so the oldest copy comes first.
QStringList zips(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
}

QLabel *hubLine(QWidget *hub)
{
    return hub->findChild<QLabel *>(QStringLiteral("lblCopie"));
}

// Logs in at `when` and waits for the day's copy to end.
QWidget *loginAt(GuiHarness &h, const QDateTime &when)
{
    // The clock is fixed before login, so the copy made at login takes its name and time from
    // `when`.
    Clock::setFixed(when);
    QWidget *hub = h.login();
    // There is only something to wait for when the hub is a TfrmAvvio; any other hub is returned
    // at once. The copy is polled for up to 20 seconds.
    if (auto *avvio = qobject_cast<TfrmAvvio *>(hub)) {
        if (!QTest::qWaitFor([avvio] { return !avvio->copies()->isRunning(); }, 20000))
            QTest::qFail("the day's copy did not end", __FILE__, __LINE__);
    }
    return hub;
}

// Saves a new vehicle through the fleet card, then goes back to the hub.
void saveVehicle(GuiHarness &h, QWidget *hub, const QString &plate)
{
    click(child(hub, "btnFlotta"));
    auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
    QVERIFY(card && card->isVisible());
    for (const auto &[name, value] : {std::pair{"txtTipo", QStringLiteral("Furgone")}, std::pair{"txtMarca", QStringLiteral("Fiat")},
                                      std::pair{"txtModello", QStringLiteral("Ducato")}, std::pair{"txtTarga", plate}})
        type(card, name, value);
    click(child(card, "cmdSalva"));
    // The save is confirmed by the text of the last message the harness recorded.
    QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
    card->close();
}

// Opens the window from the hub's picture and runs `drive` on it.
void inWindow(GuiHarness &h, QWidget *hub, const std::function<void(TfrmCopie *)> &drive)
{
    // Only a TfrmCopie sets shown and runs drive; any other dialog passes through this handler
    // untouched.
    bool shown = false;
    h.script.onModal = [&](QDialog *d) {
        auto *w = qobject_cast<TfrmCopie *>(d);
        if (!w)
            return;
        shown = true;
        drive(w);
    };
    click(child(hub, "imgCopie"));
    // The handler is cleared once the click returns, so dialogs the test opens later are not
    // handed to drive.
    h.script.onModal = nullptr;
    QVERIFY(shown);
}

// As a user does: the pointer on the control, or a key on the focused one.
void press(QWidget *control)
{
    QVERIFY(control && control->isVisible());
    // A real mouse click at the centre, rather than QAbstractButton::click, so a disabled button
    // ignores it as it would for a user. The check at 520 relies on this.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

void pickRow(QTableWidget *grid, int row)
{
    // Fails before clicking if the row has no item. The click lands on the centre of the row's
    // first cell in the viewport, as a user would select the line.
    QVERIFY(grid->item(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
}

QStringList column(QTableWidget *grid, int col)
{
    // Collects the texts of column col from top to bottom. Every row must have an item in that
    // column.
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, col)->text();
    return out;
}

} // namespace

class CopieTest : public QObject
{
    Q_OBJECT

private slots:
    void dailyCopyAfterLoginOncePerDay()
    {
        GuiHarness h;
        // The first login of kDay1, at 09:30, makes exactly one copy named after that time.
        QWidget *hub = loginAt(h, kDay1);
        QCOMPARE(hubLine(hub)->text(), QStringLiteral("Copia di sicurezza delle 09:30 completata e verificata."));
        QCOMPARE(zips(copiesFolder(h)), QStringList{QStringLiteral("Quindora_2026-12-04_0930.zip")});
        QVERIFY(hub->isVisible());

        // Later the same day: no second copy.
        hub = loginAt(h, kDay1.addSecs(3 * 3600));
        // Three hours later, at 12:30 on the same day, the line reports the morning copy and no
        // new zip is made.
        QCOMPARE(hubLine(hub)->text(), QStringLiteral("Ultima copia di sicurezza: oggi alle 09:30."));
        QCOMPARE(zips(copiesFolder(h)).size(), 1);

        // The next day's first start makes the next one.
        hub->hide();
        hub = loginAt(h, kDay2);
        QCOMPARE(zips(copiesFolder(h)),
                 (QStringList{QStringLiteral("Quindora_2026-12-04_0930.zip"), QStringLiteral("Quindora_2026-12-05_0845.zip")}));
        // None of the three starts raised a message box; the outcome is shown only on the hub
        // line.
        QVERIFY(h.script.messages.isEmpty());
    }

    void failedCopyIsALineAndTheReminderAfterAWeek_data()
    {
        // daysSinceLast is the age of the last good copy. With 3 days the line only promises a
        // retry. With 10 days, kDay1 minus 10 days is 24/11/2026, and the warning names that date.
        QTest::addColumn<int>("daysSinceLast");
        QTest::addColumn<QString>("line");
        QTest::newRow("last copy three days ago")
            << 3 << QStringLiteral("Copia di sicurezza non riuscita: spazio esaurito sul disco delle copie. Verr\u00e0 ritentata al prossimo avvio.");
        QTest::newRow("last copy ten days ago")
            << 10
            << QStringLiteral("Copia di sicurezza non riuscita: spazio esaurito sul disco delle copie. "
                              "Attenzione: nessuna copia di sicurezza dal 24/11/2026.");
    }
    void failedCopyIsALineAndTheReminderAfterAWeek()
    {
        QFETCH(int, daysSinceLast);
        QFETCH(QString, line);
        GuiHarness h;
        // A disk of 128k for the copies. The test is skipped, with the disk's reason, when the
        // disk cannot be made.
        SmallDisk disk("size=128k");
        if (!disk.ready())
            QSKIP(qPrintable(disk.reason()));
        Backup::setFolder(disk.path());
        QFile photo(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg")));
        QDir().mkpath(h.file(QStringLiteral("Autoparco")));
        // A good copy dated daysSinceLast days before kDay1 is made while there is still room. The
        // reminder counts from it. The disk is filled only afterwards.
        const QString old = Backup::create(h.folder(), disk.path(), kDay1.addDays(-daysSinceLast));
        disk.fill();
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(QByteArray(4096, 'f'));
        photo.close();

        QWidget *hub = loginAt(h, kDay1);
        // What does not fit the line is in its tip.
        QCOMPARE(hubLine(hub)->toolTip(), line);
        QVERIFY(hubLine(hub)->text().startsWith(QStringLiteral("Copia di sicurezza non riuscita: ")));
        // Only the old copy is left: the failed attempt put no zip on the full disk.
        QCOMPARE(zips(disk.path()), QStringList{QFileInfo(old).fileName()});
        QVERIFY(h.script.messages.isEmpty());
        // The program goes on: a module opens.
        click(child(hub, "btnFlotta"));
        QVERIFY(h.form("TfrmAutoparco")->isVisible());
        h.form("TfrmAutoparco")->close();

        // With room again, the next start succeeds.
        disk.unfill();
        hub->hide();
        // One minute later on the same day the copy is tried again and made at 09:31. A failed
        // copy does not count as the day's copy, unlike the successful one in the first test.
        hub = loginAt(h, kDay1.addSecs(60));
        QCOMPARE(hubLine(hub)->text(), QStringLiteral("Copia di sicurezza delle 09:31 completata e verificata."));
    }

    void windowListsCopiesMakesOneAndChangesFolder()
    {
        GuiHarness h;
        QWidget *hub = loginAt(h, kDay1);
        saveVehicle(h, hub, QStringLiteral("AB123CD"));
        // 45 minutes after kDay1, so a copy made now is named 10:15.
        Clock::setFixed(kDay1.addSecs(45 * 60));
        const QString usb = h.file(QStringLiteral("../chiavetta"));
        QDir().mkpath(usb);
        inWindow(h, hub, [&](TfrmCopie *w) {
            QCOMPARE(w->lblCartella->text(), QDir::toNativeSeparators(copiesFolder(h)));
            QCOMPARE(column(w->grdCopie, 0), QStringList{QStringLiteral("04/12/2026 09:30")});
            QVERIFY(column(w->grdCopie, 1).value(0).endsWith(QStringLiteral(" kB")));
            QCOMPARE(column(w->grdCopie, 2), QStringList{QString()});   // nothing but the settings file yet

            // While the copy is made the button is off. Its coming back on, within 20 seconds,
            // marks the end. The newer copy is listed first.
            press(w->cmdCreaCopia);
            QTRY_VERIFY_WITH_TIMEOUT(w->cmdCreaCopia->isEnabled(), 20000);
            QCOMPARE(column(w->grdCopie, 0), (QStringList{QStringLiteral("04/12/2026 10:15"), QStringLiteral("04/12/2026 09:30")}));
            QCOMPARE(column(w->grdCopie, 2).value(0), QStringLiteral("Automezzi 1, Foto 1"));
            QCOMPARE(w->lblStato->text(), QStringLiteral("Copia di sicurezza delle 10:15 completata e verificata."));

            QVERIFY(w->cmdRipristina->isEnabled());
            // The folder answer is queued before the press that opens the folder choice.
            h.script.files.answers << usb;
            press(w->cmdCambiaCartella);
            QCOMPARE(w->lblCartella->text(), QDir::toNativeSeparators(QDir::cleanPath(usb)));
            // The new folder has no copies yet, so the grid is empty and restoring is off.
            QCOMPARE(w->grdCopie->rowCount(), 0);
            // Nothing to restore; and where the earlier copies stay is said.
            QVERIFY(!w->cmdRipristina->isEnabled());
            // Pressing the disabled button adds no message. The last message is still the notice
            // from the change of folder, which counts the 09:30 and 10:15 copies.
            const qsizetype said = h.script.messages.size();
            press(w->cmdRipristina);
            QCOMPARE(h.script.messages.size(), said);
            QCOMPARE(h.script.messages.last().kind, Kind::Information);
            QCOMPARE(h.script.lastText(),
                     QStringLiteral("Le copie fatte finora (2) restano nella cartella \u00ab%1\u00bb: "
                                    "le nuove copie andranno nella cartella scelta.")
                         .arg(QDir::toNativeSeparators(copiesFolder(h))));
            // Inside the archive folder is refused.
            h.script.files.answers << h.file(QStringLiteral("Autoparco"));
            press(w->cmdCambiaCartella);
            QCOMPARE(h.script.messages.last().kind, Kind::Error);
            QCOMPARE(h.script.lastText(),
                     QStringLiteral("Impossibile usare questa cartella: la cartella delle copie non pu\u00f2 stare nella cartella degli archivi."));
        });
        // After the window closes, the chosen folder is both Backup's current folder and the
        // Copie/Cartella entry of the settings file. The Accesso/Valore entry is still present.
        QCOMPARE(Backup::folder(), QDir::cleanPath(usb));
        const QByteArray ini = h.readFile(QStringLiteral("unins000.dll"));
        QCOMPARE(PasswordStore::valueOf(ini, "Copie", "Cartella"), QDir::cleanPath(usb).toUtf8());
        QVERIFY(!PasswordStore::valueOf(ini, "Accesso", "Valore").isEmpty());
    }

    void restoreYesterdaysCopy()
    {
        GuiHarness h;
        QWidget *hub = loginAt(h, kDay1);
        saveVehicle(h, hub, QStringLiteral("AA111AA"));
        // Yesterday's copy holds one vehicle; today's start copies two.
        QFile::remove(copiesFolder(h) + QStringLiteral("/Quindora_2026-12-04_0930.zip"));
        Backup::create(h.folder(), copiesFolder(h), kDay1);
        // The second vehicle is saved at 07:45 on day two, before that day's login, so that
        // login's copy holds both vehicles.
        Clock::setFixed(kDay2.addSecs(-3600));
        saveVehicle(h, hub, QStringLiteral("BB222BB"));
        // Each vehicle takes 3410 bytes, so the first 3410 bytes are the archive as it was with
        // one vehicle. 552 confirms two records, 6820 bytes.
        const QByteArray yesterday = h.readFile(QStringLiteral("Parco_Automezzi.pro")).left(3410);
        hub = loginAt(h, kDay2);
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")).size(), 2 * 3410);

        // 08:55 on day two. The copy of the current state made before the restore takes this time,
        // as the message at 587 shows.
        Clock::setFixed(kDay2.addSecs(600));
        inWindow(h, hub, [&](TfrmCopie *w) {
            QCOMPARE(column(w->grdCopie, 0), (QStringList{QStringLiteral("05/12/2026 08:45"), QStringLiteral("04/12/2026 09:30")}));
            QCOMPARE(column(w->grdCopie, 2), (QStringList{QStringLiteral("Automezzi 2, Foto 2"), QStringLiteral("Automezzi 1, Foto 1")}));
            // Row 1 is the older copy, 04/12 09:30, because the grid lists the newest first.
            pickRow(w->grdCopie, 1);

            // By keyboard: Enter on the focused button asks first.
            h.script.answers << false;
            GuiHarness::activate(w);
            w->cmdRipristina->setFocus();
            QVERIFY(w->cmdRipristina->hasFocus());
            QTest::keyClick(w->cmdRipristina, Qt::Key_Return);
            QCOMPARE(h.script.messages.last().kind, Kind::Confirmation);
            QCOMPARE(h.script.lastText(),
                     QStringLiteral("Ripristinare la copia di sicurezza del 04/12/2026 alle 09:30?\n\n"
                                    "Archivi, foto e allegati torneranno come erano in quel momento: quello che \u00e8 stato "
                                    "registrato dopo sar\u00e0 sostituito. Prima del ripristino verr\u00e0 fatta una copia "
                                    "dello stato attuale.\n\n"
                                    "Ogni altra copia di Quindora che usa questa cartella deve essere chiusa prima di continuare."));
            QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")).size(), 2 * 3410);

            // Accepted this time. The restore runs in the background: the status line shows
            // progress and all three buttons stay off until the Information message arrives.
            h.script.answers << true;
            press(w->cmdRipristina);
            // In the background, the window answering, its buttons off;
            // Escape does not close it meanwhile.
            QVERIFY(w->lblStato->text().startsWith(QStringLiteral("Ripristino in corso: ")));
            for (QPushButton *b : {w->cmdRipristina, w->cmdCreaCopia, w->cmdCambiaCartella})
                QVERIFY(!b->isEnabled());
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(h.script.messages.last().kind, Kind::Information, 20000);
            QCOMPARE(h.script.lastText(),
                     QStringLiteral("Ripristino completato: gli archivi sono tornati alla copia del 04/12/2026 alle 09:30.\n\n"
                                    "Lo stato precedente \u00e8 nella copia \u00abQuindora_2026-12-05_0855.zip\u00bb."));
            // Three rows now: the 08:55 copy of the state before the restore, with two vehicles,
            // then the 08:45 and 09:30 copies.
            QCOMPARE(column(w->grdCopie, 2),
                     (QStringList{QStringLiteral("Automezzi 2, Foto 2"), QStringLiteral("Automezzi 2, Foto 2"),
                                  QStringLiteral("Automezzi 1, Foto 1")}));
            QCOMPARE(w->focusWidget(), w->grdCopie);
            QVERIFY(w->cmdRipristina->isEnabled());
        });
        // The archive matches the one-vehicle bytes and the second vehicle's photo is gone, so
        // photos were restored as well.
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")), yesterday);
        QVERIFY(!QFile::exists(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_2.jpg"))));
        // The card reads the restored archive: one vehicle.
        click(child(hub, "btnFlotta"));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        // The last record is AA111AA, because only one vehicle is left.
        click(child(card, "cmdUltimo"));
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("AA111AA"));
        card->close();
    }

    void damagedCopyIsRefused()
    {
        GuiHarness h;
        QWidget *hub = loginAt(h, kDay1);
        saveVehicle(h, hub, QStringLiteral("CC333CC"));
        const QString zip = copiesFolder(h) + QStringLiteral("/Quindora_2026-12-04_0930.zip");
        QFile f(zip);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        bytes.truncate(bytes.size() - 30);   // the end of the directory is lost
        f.resize(0);
        f.write(bytes);
        f.close();
        const QByteArray now = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        inWindow(h, hub, [&](TfrmCopie *w) {
            // With its end cut off, the zip is listed as unreadable but can still be chosen.
            QCOMPARE(column(w->grdCopie, 2), QStringList{QStringLiteral("copia illeggibile")});
            pickRow(w->grdCopie, 0);
            h.script.answers << true;
            press(w->cmdRipristina);
            QTRY_COMPARE_WITH_TIMEOUT(h.script.messages.last().kind, Kind::Error, 20000);
            QCOMPARE(h.script.lastText(),
                     QStringLiteral("Ripristino non eseguito: la copia scelta \u00e8 danneggiata (la verifica non \u00e8 riuscita).\n\n"
                                    "Gli archivi sono rimasti come prima."));
        });
        // The archive is byte for byte unchanged, and with a single zip in the folder no copy of
        // the current state was kept.
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")), now);
        QCOMPARE(zips(copiesFolder(h)).size(), 1);
    }

    void saveWaitsForARestoreElsewhereAndSaysSo()
    {
        GuiHarness h;
        installRestoreWaitNotice();   // as the program's start does
        QWidget *hub = loginAt(h, kDay1);
        // Another copy of the program restores: it holds the folder from
        // another thread (the lock belongs to its descriptor, as in another
        // process) and lets go after a while.
        std::atomic<bool> held{false}, release{false};
        // Holds an exclusive FolderLock on the archive folder until release is set. The test waits
        // up to 5 seconds for held.
        std::thread restorer([&] {
            FolderLock lock(h.folder(), FolderLock::Exclusive);
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 5000));
        bool shown = false;
        // After 700 ms, while the save is waiting, the timer checks the visible
        // dlgAttesaRipristino text and then sets release. The timer can fire only if the waiting
        // save keeps the event loop running. Otherwise release is never set and join waits
        // forever.
        QTimer::singleShot(700, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("dlgAttesaRipristino") && w->isVisible())
                    shown = qobject_cast<QProgressDialog *>(w)->labelText().startsWith(
                        QStringLiteral("Un'altra copia di Quindora sta ripristinando gli archivi"));
            release = true;
        });
        saveVehicle(h, hub, QStringLiteral("DD444DD"));
        restorer.join();
        QVERIFY(shown);
        // One record of 3410 bytes: the save went through once the lock was let go.
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")).size(), 3410);
    }

    void lineFollowsTheFolderSetBack()
    {
        GuiHarness h;
        const QString usb = h.file(QStringLiteral("../chiavetta"));
        QDir().mkpath(usb);
        // The copies go to the stick folder from the start, so the first login's copy lands there.
        Backup::setFolder(usb);
        QWidget *hub = loginAt(h, kDay1);
        QCOMPARE(zips(usb).size(), 1);
        // The stick is taken away: the next day's copy fails and says why.
        const QString away = h.file(QStringLiteral("../altrove"));
        // With the folder renamed away, the day-two copy fails. No copy is reachable, so the tip
        // says none is available.
        QVERIFY(QDir().rename(usb, away));
        hub->hide();
        hub = loginAt(h, kDay2);
        QCOMPARE(hubLine(hub)->toolTip(),
                 QStringLiteral("Copia di sicurezza non riuscita: la cartella delle copie non \u00e8 raggiungibile. "
                                "Attenzione: nessuna copia di sicurezza disponibile."));
        // Back, and chosen again: the line tells how the copies stand there.
        QVERIFY(QDir().rename(away, usb));
        inWindow(h, hub, [&](TfrmCopie *w) {
            h.script.files.answers << usb;
            // Choosing the folder again lists its single copy. The hub's tip follows at once
            // (686), with no new login.
            press(w->cmdCambiaCartella);
            QCOMPARE(w->grdCopie->rowCount(), 1);
            QCOMPARE(w->lblStato->text(), QStringLiteral("Ultima copia di sicurezza: 04/12/2026 alle 09:30."));
        });
        QCOMPARE(hubLine(hub)->toolTip(), QStringLiteral("Ultima copia di sicurezza: 04/12/2026 alle 09:30."));
    }
};

QTEST_MAIN(CopieTest)
#include "CopieTest.moc"
