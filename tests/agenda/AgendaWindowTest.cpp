/*
 * Drives the agenda window and its neighbours through GuiHarness, starting from the hub after a
 * login, with the Clock fixed and records appended straight to the archives. Each h.script.onModal
 * lambda runs while a modal dialog is open; it reads or operates the dialog and usually rejects it
 * so that control returns to the test. The helpers read grid columns and row backgrounds and
 * measure colour contrast. They also check exported calendars with Python iCalendar libraries, and
 * printed agendas are read back with pdftotext. Reminder mail goes to a local MailServer, and
 * cleanup resets the Clock after every test.
 */
#include "GuiHarness.h"
#include "MakeRecord.h"
#include "MailServer.h"

#include "agenda/TfrmAgenda.h"
#include "agenda/Reminders.h"
#include "agenda/TfrmPromemoria.h"
#include "app/Avvio.h"
#include "app/Notifica.h"
#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/RecordLayout.h"
#include "drivers/DriverRecord.h"
#include "fleet/VehicleRecord.h"
#include "kit/CardForm.h"
#include "kit/FormKit.h"
#include "kmschedule/KmRecord.h"
#include "maintenance/AppointmentRecord.h"
#include "maintenance/Scadenzario.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QMap>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace {

// Field texts are read as UTF-8 and set by name on an empty record of the layout. Each call opens
// the file, appends one record and closes it, so positions follow call order.
void append(const QString &path, const RecordLayout &layout, std::initializer_list<std::pair<const char *, const char *>> fields)
{
    Record r(layout);
    for (const auto &[name, value] : fields)
        r.setText(name, QString::fromUtf8(value));
    ArchiveFile f;
    f.openOrCreate(path, layout.size());
    f.append(r.bytes());
    f.close();
}

// Every vehicle shares the same type, brand and model; only the plate and the revision date vary.
void vehicle(const char *plate, const char *revisione)
{
    append(VehicleRecord::path(), VehicleRecord::layout(),
           {{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", plate}, {"txtScadRevisione", revisione}});
}

// Display text of column c for every row, in the model's order.
QStringList column(QTableView *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

// Each channel is linearised and the weighted sum gives a luminance from 0 to 1. The ratio
// (lighter + 0.05) / (darker + 0.05) then runs from 1 for equal colours to 21 for black against
// white. The grid test asks for at least 3.
double contrast(QColor a, QColor b)
{
    auto lum = [](QColor c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The brush the model gives for column 0 of a row, used to tell the row kinds apart by colour.
QBrush background(QTableView *grid, int row)
{
    return grid->model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>();
}

// What a second, independent reader of the iCalendar format finds in the
// file: one line per event, uid|start|end|summary|triggers.
QStringList eventsReadBack(const QString &ics)
{
    // The script asserts version 2.0, display alarms and a DTSTAMP on every event, then prints
    // each event's fields. Triggers print as Python durations: a week before reads -7 days,
    // 0:00:00, and the day itself reads 0:00:00.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
assert cal['VERSION'] == '2.0', cal['VERSION']
for ev in cal.walk('VEVENT'):
    alarms = ev.walk('VALARM')
    assert all(a['ACTION'] == 'DISPLAY' for a in alarms)
    assert ev.get('DTSTAMP') is not None
    print('|'.join([str(ev['UID']), ev['DTSTART'].dt.isoformat(), ev['DTEND'].dt.isoformat(), str(ev['SUMMARY']),
                    ' '.join(str(a['TRIGGER'].dt) for a in alarms)]))
)"), ics});
    // A failing script is logged and its partial output returned, so the caller's comparison is
    // what fails.
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The agenda of every deadline, reached from the hub as a user reaches it.
class AgendaWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Applies FormKit's formats once, before any test runs.
    void initTestCase() { FormKit::applyFormats(); }
    // Without this, a time fixed by one test would still hold in the next.
    void cleanup() { Clock::reset(); }

    void theHubLineCountsWhatIsNearAndOpensTheAgenda()
    {
        GuiHarness h;
        // Vehicles one day overdue, due today and at days 7, 8, 30 and 31, plus an appointment
        // five days ahead with ten days' notice.
        Clock::setFixed(QDateTime(QDate(2024, 12, 28), QTime(9, 0)));
        vehicle("OGGI", "28/12/2024");
        vehicle("SCADUTO", "27/12/2024");
        vehicle("SETTE", "04/01/2025");     // day 7
        vehicle("OTTO", "05/01/2025");      // day 8: not on the hub's line
        vehicle("TRENTA", "27/01/2025");    // day 30
        vehicle("LONTANO", "28/01/2025");   // day 31
        append(AppointmentRecord::path(u"2025"), AppointmentRecord::layout(),
               {{"txtGiorno", "02"}, {"txtMese", "Gennaio"}, {"lblAnno", "2025"}, {"txtAvviso", "10"}, {"chkEffettuata", "No"},
                {"txtManutenzione", "Tagliando"}, {"txtTarga", "CAL1"}});
        QWidget *hub = h.login();
        auto *line = child<QLabel>(hub, "lblScadenze");
        QVERIFY(line->isVisible());
        // The four within seven days are the overdue vehicle, today's, the appointment and day 7.
        // Day 8 is left out.
        QCOMPARE(line->text(), QStringLiteral("4 scadenze entro 7 giorni"));

        QStringList dates, days, plates;
        QBrush overdue, near, later;
        h.script.onModal = [&](QDialog *d) {
            auto *a = qobject_cast<TfrmAgenda *>(d);
            QVERIFY(a);
            // Thirty days ahead is shown until the user chooses otherwise.
            QCOMPARE(a->txtGiorni->text(), QStringLiteral("30"));   // the first time
            dates = column(a->grdAgenda, 0);
            days = column(a->grdAgenda, 1);
            plates = column(a->grdAgenda, 3);
            // Rows 0, 1 and the last are overdue, within notice and beyond notice; each must get a
            // different background.
            overdue = background(a->grdAgenda, 0);
            near = background(a->grdAgenda, 1);
            later = background(a->grdAgenda, int(dates.size()) - 1);
            // No days ahead, typed and confirmed with Enter: remembered.
            a->txtGiorni->setFocus();
            a->txtGiorni->selectAll();
            QTest::keyClicks(a->txtGiorni, QStringLiteral("0"));
            QTest::keyClick(a->txtGiorni, Qt::Key_Return);
            // At zero days ahead three rows remain, the overdue row and today's among them.
            QCOMPARE(a->grdAgenda->model()->rowCount(), 3);
            d->reject();
        };
        // The click opens the agenda modally, the lambda runs inside it, and this call returns
        // after the reject.
        click(child(hub, "imgAgenda"));
        QCOMPARE(dates, (QStringList{QStringLiteral("27/12/2024"), QStringLiteral("28/12/2024"), QStringLiteral("02/01/2025"),
                                     QStringLiteral("04/01/2025"), QStringLiteral("05/01/2025"), QStringLiteral("27/01/2025")}));
        // The days column shows SCADUTA after a negative count and IN SCADENZA while a row is
        // within notice: the appointment at day 5 inside its 10 days, day 7 inside the vehicles'
        // 7. After that it shows the number alone.
        QCOMPARE(days, (QStringList{QStringLiteral("-1 SCADUTA"), QStringLiteral("0 IN SCADENZA"), QStringLiteral("5 IN SCADENZA"),
                                    QStringLiteral("7 IN SCADENZA"), QStringLiteral("8"), QStringLiteral("30")}));
        QCOMPARE(plates.at(2), QStringLiteral("(CAL1)"));
        QVERIFY(overdue != near && near != later && overdue != later);

        // The line opens on the rows it counted, whatever was chosen last,
        // and leaves that choice as it was.
        int shownDays = -1, rows = -1;
        h.script.onModal = [&](QDialog *d) {
            shownDays = qobject_cast<TfrmAgenda *>(d)->txtGiorni->text().toInt();
            rows = qobject_cast<TfrmAgenda *>(d)->grdAgenda->model()->rowCount();
            d->reject();
        };
        // The hub line opens the agenda on its own seven days. The image then opens again on the
        // zero the user chose earlier.
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(shownDays, 7);
        QCOMPARE(rows, 4);
        click(child(hub, "imgAgenda"));
        QCOMPARE(shownDays, 0);
    }

    void nothingNearShowsNoLine()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        // Twenty-nine days ahead is beyond the line's seven days, so the line is hidden.
        vehicle("LONTANO", "30/06/2024");
        QWidget *hub = h.login();
        QVERIFY(!child<QLabel>(hub, "lblScadenze")->isVisible());
    }

    // The keyboard in the grid: the arrows move within it, Tab leaves it for
    // "Stampa" and the buttons, and the line it stands on is marked
    // clearly, selected or not.
    void tabLeavesTheGridWhoseLineIsMarked()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        vehicle("PRIMO", "03/06/2024");
        vehicle("SECONDO", "05/06/2024");
        QWidget *hub = h.login();
        QString afterGrid;
        double unselected = 0, selected = 0, gridAlone = 0;
        h.script.onModal = [&](QDialog *d) {
            auto *a = qobject_cast<TfrmAgenda *>(d);
            GuiHarness::activate(a);
            QTableView *grid = a->grdAgenda;
            grid->setFocus();
            // The current index is on row 1 with no selection, so only the focus mark can set that
            // row apart.
            grid->setCurrentIndex(grid->model()->index(1, 0));
            grid->selectionModel()->clearSelection();
            // The strongest contrast between the line's mark and the white
            // of the grid, along the line's upper edge.
            auto markContrast = [grid](int row) {
                const QImage shot = grid->grab().toImage();
                const QRect r = grid->visualRect(grid->model()->index(row, 0)).translated(grid->viewport()->pos());
                double best = 1;
                for (int y = r.top() - 3; y <= r.top() + 3; ++y)
                    best = std::max(best, contrast(shot.pixelColor(r.center().x(), y), Qt::white));
                return best;
            };
            unselected = markContrast(1);
            grid->selectRow(1);
            selected = markContrast(1);
            grid->selectionModel()->clearSelection();
            grid->clearFocus();
            gridAlone = markContrast(1);
            grid->setFocus();
            // Tab must leave the grid for the next widget rather than move between its cells.
            QTest::keyClick(grid, Qt::Key_Tab);
            afterGrid = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        QTest::mouseClick(child<QLabel>(hub, "lblScadenze"), Qt::LeftButton);
        QCOMPARE(afterGrid, QStringLiteral("btnStampa"));
        // The mark must contrast with white by at least 3 to 1, whether or not the row is
        // selected.
        QVERIFY2(unselected >= 3 && selected >= 3, qPrintable(QStringLiteral("%1 %2").arg(unselected).arg(selected)));
        // Without the focus, no mark round the line.
        QVERIFY(gridAlone < 3);
    }

    // The reminders set from the agenda: a field that is wrong says why, the
    // password is kept but never shown again, and "Invia una prova" sends
    // now without holding the window.
    void theRemindersAreSetAndTriedFromTheAgenda()
    {
        GuiHarness h;
        // A local server requiring TLS and a login, whose user and password are the ones typed
        // below.
        MailServer server({QStringLiteral("--tls"), QStringLiteral("--auth"), QStringLiteral("flotta:Segreta!42")});
        QVERIFY(server.port() > 0);
        QWidget *hub = h.login();
        QStringList notices;
        qint64 pressMs = -1;
        h.script.onModal = [&](QDialog *d) {
            if (qobject_cast<TfrmAgenda *>(d)) {
                click(child(d, "btnPromemoria"));
                return;
            }
            auto *p = qobject_cast<TfrmPromemoria *>(d);
            QVERIFY(p);
            GuiHarness::activate(p);
            type(p, "txtServer", QStringLiteral("127.0.0.1"));
            type(p, "txtPorta", QString::number(server.port()));
            type(p, "txtUtente", QStringLiteral("flotta"));
            type(p, "txtMittente", QStringLiteral("flotta@ufficio.prova"));
            type(p, "txtDestinatari", QStringLiteral("anna@ufficio.prova, non un indirizzo"));
            // The first save has one recipient that is not an address, so it is refused with this
            // message.
            click(p->btnSalva);
            notices << p->lblEsito->text();
            // Semicolons are accepted as separators too.
            type(p, "txtDestinatari", QStringLiteral("anna@ufficio.prova; bruno@ufficio.prova"));
            type(p, "txtPassword", QStringLiteral("Segreta!42"));
            // Space on the summary check box turns on the weekly summary that is checked in the
            // saved settings below.
            p->chkCertificato->setChecked(false);   // the office's own certificate
            p->chkRiepilogo->setFocus();
            QTest::keyClick(p->chkRiepilogo, Qt::Key_Space);
            click(p->btnSalva);
            // After a save the password field is emptied, and its placeholder tells the user that
            // the stored password is unchanged.
            notices << p->lblEsito->text() << p->txtPassword->text() << p->txtPassword->placeholderText();
            QElapsedTimer pressed;
            pressed.start();
            // The press must return in under 50 ms with the in-progress message while the send
            // goes on. The button stays disabled until the send ends, waited for up to 20 seconds.
            QTest::mouseClick(p->btnProva, Qt::LeftButton);
            pressMs = pressed.elapsed();
            notices << p->lblEsito->text();
            QTRY_VERIFY_WITH_TIMEOUT(p->btnProva->isEnabled(), 20000);
            notices << p->lblEsito->text();
            QVERIFY(p->btnProva->hasFocus());   // the keyboard is where the user left it
        };
        click(child(hub, "imgAgenda"));
        QCOMPARE(notices.mid(0, 5), (QStringList{QStringLiteral("Indicare uno o pi\u00f9 indirizzi e-mail validi, separati da virgole."),
                                                 QStringLiteral("Impostazioni salvate."), QString(), QStringLiteral("(invariata)"),
                                                 QStringLiteral("Invio del messaggio di prova in corso...")}));
        QVERIFY2(notices.value(5).startsWith(QStringLiteral("Messaggio di prova inviato. Il server ha risposto: \u00ab250 ")),
                 qPrintable(notices.value(5)));
        QVERIFY2(pressMs < 50, qPrintable(QString::number(pressMs)));
        const QList<QByteArray> got = server.messages();
        QCOMPARE(got.size(), 1);
        // The server's first header lists the recipients it received: both addresses, joined by a
        // comma.
        QVERIFY(got[0].startsWith("X-Rcpt: anna@ufficio.prova,bruno@ufficio.prova\r\n"));
        QVERIFY(got[0].contains("Subject: Quindora: messaggio di prova"));
        // Read back from storage: the password is kept and the recipients are split into a list.
        const Reminders::Settings saved = Reminders::loadSettings();
        QCOMPARE(saved.password, QStringLiteral("Segreta!42"));
        QCOMPARE(saved.recipients, (QStringList{QStringLiteral("anna@ufficio.prova"), QStringLiteral("bruno@ufficio.prova")}));
        QVERIFY(!saved.verifyCertificate);
        QVERIFY(saved.weekly);

        // Opened again and saved with the password field left empty: kept.
        h.script.onModal = [&](QDialog *d) {
            if (qobject_cast<TfrmAgenda *>(d)) {
                click(child(d, "btnPromemoria"));
                return;
            }
            auto *p = qobject_cast<TfrmPromemoria *>(d);
            // The second opening shows an empty password field. Saving it that way changes the
            // hour and keeps the stored password.
            QVERIFY(p->txtPassword->text().isEmpty());
            type(p, "txtOra", QStringLiteral("6"));
            click(p->btnSalva);
        };
        click(child(hub, "imgAgenda"));
        QCOMPARE(Reminders::loadSettings().password, QStringLiteral("Segreta!42"));
        QCOMPARE(Reminders::loadSettings().hour, 6);
    }

    // A program started after the hour sends the day's reminders by itself,
    // in the background, once.
    void theDayRemindersGoOutAfterLogin()
    {
        GuiHarness h;
        MailServer server({});
        QVERIFY(server.port() > 0);
        // Nine o'clock with the reminder hour at eight, so the day's reminders are due at login.
        // The overdue vehicle gives them something to report.
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        vehicle("SCADUTO", "10/06/2024");
        Reminders::Settings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.security = Reminders::Security::None;
        s.sender = QStringLiteral("flotta@ufficio.prova");
        s.recipients = {QStringLiteral("anna@ufficio.prova")};
        s.hour = 8;
        Reminders::saveSettings(s);
        QWidget *hub = h.login();
        // Sending runs in the background after login; up to 20 seconds are allowed for the single
        // message.
        QTRY_COMPARE_WITH_TIMEOUT(server.messages().size(), 1, 20000);
        // Logged in again the same day: nothing more.
        Forms::showInstead(h.form("TfrmPassword"), hub);
        h.login();
        // Polls Reminders::run until its first line mentions today, which gives the second login
        // time to act before the count is checked.
        QTRY_VERIFY_WITH_TIMEOUT(Reminders::run(Clock::now(), {}, Reminders::When::Daily).lines.value(0).contains(QStringLiteral("oggi")), 20000);
        QCOMPARE(server.messages().size(), 1);
    }

    // Opened from the notification: the agenda on the next seven days right
    // after the login, once.
    void theNotificationsActionOpensTheAgendaAfterLogin()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        vehicle("SCADUTO", "10/06/2024");
        QStringList shown;
        h.script.onModal = [&](QDialog *d) {
            if (auto *a = qobject_cast<TfrmAgenda *>(d))
                shown << a->txtGiorni->text();
        };
        // The request is made before the login and used up by it, so the second login opens
        // nothing.
        openAgendaAfterLogin();
        QWidget *hub = h.login();
        QTRY_COMPARE(shown, QStringList{QStringLiteral("7")});
        Forms::showInstead(h.form("TfrmPassword"), hub);
        h.login();
        // Lets queued events run, so any second opening would have shown up in the list.
        QTest::qWait(0);
        QCOMPARE(shown.size(), 1);
    }

    void aDoubleClickOpensTheCardOnItsRecord()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        // The first vehicle has no revision date and so no row. The second vehicle is therefore
        // row 0, at archive position 2, and the appointment is row 1.
        vehicle("PRIMO", "");
        vehicle("SECONDO", "03/06/2024");
        append(AppointmentRecord::path(u"2024"), AppointmentRecord::layout(),
               {{"txtGiorno", "10"}, {"txtMese", "Giugno"}, {"lblAnno", "2024"}, {"txtAvviso", "0"}, {"chkEffettuata", "No"},
                {"txtManutenzione", "Freni"}, {"txtTarga", "CAL2"}});
        QWidget *hub = h.login();
        // By a double click, or by the keyboard: the arrows to the row, Enter.
        for (const auto &[row, form, plate, position, byKeys] : {std::tuple{0, "TfrmAutoparco", "SECONDO", "2", false},
                                                                 std::tuple{1, "TfrmScadenzario", "CAL2", "1", false},
                                                                 std::tuple{1, "TfrmScadenzario", "CAL2", "1", true}}) {
            h.script.onModal = [&](QDialog *d) {
                auto *a = qobject_cast<TfrmAgenda *>(d);
                if (byKeys) {
                    GuiHarness::activate(a);
                    a->grdAgenda->setFocus();
                    // Ctrl+Home goes to the first row, then Down once per row, then Enter opens
                    // the card.
                    QTest::keyClick(a->grdAgenda, Qt::Key_Home, Qt::ControlModifier);
                    for (int i = 0; i < row; ++i)
                        QTest::keyClick(a->grdAgenda, Qt::Key_Down);
                    QTest::keyClick(a->grdAgenda, Qt::Key_Return);
                    return;
                }
                const QRect cell = a->grdAgenda->visualRect(a->grdAgenda->model()->index(row, 3));
                // A single click and then a double click on the vehicle column, as a user does.
                QTest::mouseClick(a->grdAgenda->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(a->grdAgenda->viewport(), Qt::LeftButton, {}, cell.center());
            };
            click(child(hub, "imgAgenda"));
            // The card opens on the row's record with the hub hidden; closing the card brings the
            // hub back.
            auto *card = h.form<CardForm>(form);
            QVERIFY(card->isVisible());
            QVERIFY(!hub->isVisible());
            QCOMPARE(card->lblPosizione->text(), QString::fromUtf8(position));
            QCOMPARE(field(card, "txtTarga")->text(), QString::fromUtf8(plate));
            card->close();
            QVERIFY(hub->isVisible());
        }
    }

    // Hostile texts and far dates, read back by two other implementations;
    // two archive folders' deadlines never share a UID.
    void theCalendarFileStaysReadableWhateverTheRecordsHold()
    {
        Clock::setFixed(QDateTime(QDate(2999, 12, 20), QTime(9, 0)));
        const QString accents(50, QChar(0xE0));   // à, the whole field
        // Writes the records into the given harness's folder, exports the next 30 days and saves
        // the calendar text. It returns the count of entries the calendar left out and the file's
        // path.
        const auto exportOf = [&](GuiHarness &h) {
            // The brand holds a CR LF pair, and the model holds two other control characters.
            append(VehicleRecord::path(), VehicleRecord::layout(),
                   {{"txtMarca", "Fiat\r\nPanda"}, {"txtModello", "Pun\x01to\x07"}, {"txtTarga", "ZZ999ZZ"}, {"txtScadRevisione", "31/12/2999"}});
            append(AppointmentRecord::path(u"2999"), AppointmentRecord::layout(),
                   {{"txtGiorno", "28"}, {"txtMese", "Dicembre"}, {"lblAnno", "2999"}, {"txtAvviso", "3"}, {"chkEffettuata", "No"},
                    {"txtManutenzione", accents.toUtf8().constData()}, {"txtTarga", "AA1"}});
            append(AppointmentRecord::path(u"3000"), AppointmentRecord::layout(),
                   {{"txtGiorno", "05"}, {"txtMese", "Gennaio"}, {"lblAnno", "3000"}, {"txtAvviso", "0"}, {"chkEffettuata", "No"},
                    {"txtManutenzione", "Tagliando"}, {"txtTarga", "AA2"}});
            append(DriverRecord::path(), DriverRecord::layout(), {{"txtConducente", "Verdi Anna"}, {"txtScadeCarta", "30/12/2999"}});
            const Agenda::Calendar c = Agenda::toICalendar(Agenda::collect({Clock::today(), 30, 1000}).entries, Clock::now(),
                                                           Agenda::folderIdentifier());
            const QString path = h.file(QStringLiteral("scadenze.ics"));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(c.text);
            f.close();
            return std::pair{c.leftOut, path};
        };
        GuiHarness one(QStringLiteral("ufficio1"));
        const auto [leftOut, ics] = exportOf(one);
        QCOMPARE(leftOut, 1);   // 5 January 3000
        QProcess p;
        // icalendar and vobject each parse the same file. The script fails unless both find the
        // same UID, summary, description and alarm count for every event, and it prints these as
        // JSON.
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, json, icalendar, vobject
data = open(sys.argv[1], 'rb').read()
a = [[str(e['UID']), str(e['SUMMARY']), str(e['DESCRIPTION']), len(e.walk('VALARM'))]
     for e in icalendar.Calendar.from_ical(data).walk('VEVENT')]
b = [[e.uid.value, e.summary.value, e.description.value, len(e.contents.get('valarm', []))]
     for e in vobject.readOne(data.decode('utf-8')).vevent_list]
assert a == b, (a, b)
print(json.dumps(a))
)"), ics});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonArray events = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        // Three events: the vehicle, the appointment in the first archive and the card. The
        // appointment in the later year was left out.
        QCOMPARE(events.size(), 3);
        QMap<QString, QJsonArray> byTitle;
        for (const QJsonValue &e : events)
            byTitle.insert(e.toArray().at(1).toString().section(QLatin1Char(' '), 0, 0), e.toArray());
        // Line breaks kept, other control characters left out.
        QVERIFY(byTitle.value(QStringLiteral("Revisione")).at(2).toString().contains(QStringLiteral("Fiat\nPanda Punto (ZZ999ZZ)")));
        // Fifty accented letters folded across lines come back whole.
        QVERIFY(byTitle.value(accents).at(1).toString().startsWith(accents + QStringLiteral(" - ")));
        QCOMPARE(byTitle.value(accents).at(3).toInt(), 2);   // at its notice and on the day
        // A payment card's title names its driver, its description says what once.
        const QJsonArray card = byTitle.value(QStringLiteral("Scadenza"));
        QVERIFY2(card.at(1).toString().endsWith(QStringLiteral(" - Verdi Anna")), qPrintable(card.at(1).toString()));
        // The part of the title before " - " appears once in the description.
        QCOMPARE(card.at(2).toString().count(card.at(1).toString().section(QStringLiteral(" - "), 0, 0)), 1);

        // The same folder keeps its UIDs; another office's never meets them.
        const QString folder = Agenda::folderIdentifier();
        QCOMPARE(Agenda::folderIdentifier(), folder);
        for (const QJsonValue &e : events)
            QVERIFY(e.toArray().at(0).toString().endsWith(QLatin1Char('@') + folder + QStringLiteral(".quindora")));
        // A harness for another office exports the same records. Its file must contain neither
        // this identifier nor any of these UIDs.
        GuiHarness two(QStringLiteral("ufficio2"));
        const auto [otherLeftOut, otherIcs] = exportOf(two);
        QFile otherFile(otherIcs);
        QVERIFY(otherFile.open(QIODevice::ReadOnly));
        const QByteArray other = otherFile.readAll();
        QVERIFY(!other.contains(folder.toLatin1()));
        for (const QJsonValue &e : events)
            QVERIFY(!other.contains(e.toArray().at(0).toString().toUtf8()));
    }

    void theCalendarFileReadsBackInAnotherImplementationWithStableUids()
    {
        GuiHarness h;
        // Two days before a leap day. The vehicle is due on the leap day, and the appointment the
        // day after it, with three days' notice.
        Clock::setFixed(QDateTime(QDate(2024, 2, 27), QTime(9, 0)));
        vehicle("BISESTILE", "29/02/2024");
        append(AppointmentRecord::path(u"2024"), AppointmentRecord::layout(),
               {{"txtGiorno", "01"}, {"txtMese", "Marzo"}, {"lblAnno", "2024"}, {"txtAvviso", "3"}, {"chkEffettuata", "No"},
                {"txtManutenzione", "Revisione impianto \u00e0 gas"}, {"txtTarga", "CAL3"}});
        h.login();
        const QString ics = h.file(QStringLiteral("scadenze"));
        const auto exportCalendar = [&] {
            // The harness answers the save dialog with this path, given without an extension. The
            // saved file is this path plus .ics.
            h.script.files.answers = {ics};
            h.script.onModal = [&](QDialog *d) {
                click(child(d, "btnCalendario"));
                d->reject();
            };
            // The agenda is opened from the hub line; its calendar button exports, and the dialog
            // is then rejected.
            QTest::mouseClick(child<QLabel>(h.form("TfrmAvvio"), "lblScadenze"), Qt::LeftButton);
        };
        exportCalendar();
        QCOMPARE(h.script.lastText(), QString::fromUtf8(AgendaText::kCalendarSaved));
        const QStringList first = eventsReadBack(ics + QStringLiteral(".ics"));
        const QString folder = Agenda::folderIdentifier();
        // All-day events, each ending the next day. The vehicle's alarms are a week before and on
        // the day, the appointment's at its three-day notice and on the day. Each UID holds the
        // kind, archive and position but no date.
        QCOMPARE(first, (QStringList{
                            QStringLiteral("revisione-Parco_Automezzi.pro-1@%1.quindora|2024-02-29|2024-03-01|Revisione - Iveco Daily (BISESTILE)|-7 days, 0:00:00 0:00:00").arg(folder),
                            QStringLiteral("manutenzione-2024.sca-1@%1.quindora|2024-03-01|2024-03-02|Revisione impianto \u00e0 gas - (CAL3)|-3 days, 0:00:00 0:00:00").arg(folder),
                        }));

        // The deadline moves; exported again, the same event is updated, not doubled.
        {
            // Rewrites record 1 in place with its revision date moved one day later.
            ArchiveFile f;
            f.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
            Record r(VehicleRecord::layout(), f.readAt(1));
            r.setText("txtScadRevisione", QStringLiteral("01/03/2024"));
            f.writeAt(1, r.bytes());
            f.close();
        }
        exportCalendar();
        const QStringList second = eventsReadBack(ics + QStringLiteral(".ics"));
        QCOMPARE(second.size(), 2);
        QStringList uids1, uids2;
        for (const QString &e : first)
            uids1 << e.section(QLatin1Char('|'), 0, 0);
        for (const QString &e : second)
            uids2 << e.section(QLatin1Char('|'), 0, 0);
        uids1.sort();
        uids2.sort();
        // The same set of UIDs after the move, so importing the file again replaces the events
        // rather than adding new ones.
        QCOMPARE(uids2, uids1);
        QVERIFY(second.contains(QStringLiteral(
            "revisione-Parco_Automezzi.pro-1@%1.quindora|2024-03-01|2024-03-02|Revisione - Iveco Daily (BISESTILE)|-7 days, 0:00:00 0:00:00").arg(folder)));
    }

    // The printed agenda: columns that fill the page, a long text wrapped
    // whole, the headings on every page, the pages told before a long print
    // and their range offered, the window answering while it prints.
    void thePrintedAgendaFitsThePageAndTellsItsPagesFirst()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        QList<QByteArray> many;
        // 800 overdue vehicles plus one km job with long texts, enough to fill more than 20 pages.
        for (int i = 0; i < 800; ++i)
            many << makeRecord(VehicleRecord::layout(), {{"txtMarca", "Iveco"}, {"txtModello", "Daily"},
                                                         {"txtTarga", QByteArray("P") + QByteArray::number(1000 + i)},
                                                         {"txtScadRevisione", "10/06/2024"}})
                        .bytes();
        appendBytes(VehicleRecord::path(), VehicleRecord::layout(), many);
        append(KmRecord::path(), KmRecord::layout(),
               {{"txtStato", "SCADUTA"}, {"txtProssima", "120000"}, {"txtKmAttuali", "121500"}, {"chkEffettuata", "No"},
                {"txtManutenzione", "Sostituzione cinghia distribuzione e pompa acqua"}, {"txtTarga", "LUNGO"},
                {"txtMarca", "Mercedes-Benz Veicoli Commerciali"}, {"txtModello", "Sprinter Furgone Tetto Alto Passo Lungo"},
                {"txtConducente", "Giovanni Battista Bernasconi Moretti Zanardelli"}});
        QTemporaryDir out;
        h.script.print.file = out.filePath(QStringLiteral("agenda.pdf"));
        QWidget *hub = h.login();

        // The window thread's longest wait while it prints.
        qint64 longest = 0;
        int ticks = 0;
        QElapsedTimer sinceTick;
        QTimer beat;
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
            ++ticks;
        });
        h.script.onModal = [&](QDialog *d) {
            sinceTick.start();
            beat.start();
            click(child(d, "btnStampa"));
            beat.stop();
            d->reject();
        };
        click(child(hub, "imgAgenda"));
        // The page count is offered once, before printing, and the confirmation message names it.
        QCOMPARE(h.script.print.pagesOffered.size(), 1);
        const int pages = h.script.print.pagesOffered.first();
        QVERIFY2(pages > 20, qPrintable(QString::number(pages)));
        QCOMPARE(h.script.messages.last().text,
                 QStringLiteral("Il documento da stampare \u00e8 di %1 pagine.\nSi vuole procedere con la stampa?").arg(pages));
        // More than five ticks and no gap reaching 120 ms show that printing lets the event loop
        // run.
        QVERIFY2(ticks > 5 && longest < 120, qPrintable(QStringLiteral("%1 ticks, longest %2 ms").arg(ticks).arg(longest)));

        // Split on form feeds, one item per page, so the item count must equal the pages offered.
        const QStringList printed = pdfText(h.script.print.file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(printed.size(), pages);
        static const QRegularExpression headings(QStringLiteral("Data +Giorni +Tipo +Veicolo +Cosa +Conducente"));
        for (int p = 0; p < pages; ++p) {
            QVERIFY2(printed[p].contains(headings), qPrintable(printed[p].left(400)));
            QVERIFY(printed[p].contains(QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(pages)));
        }
        // Every word of the long texts appears, so they were wrapped rather than cut off.
        const QString all = printed.join(QLatin1Char(' ')).simplified();
        QVERIFY(all.contains(QStringLiteral("Iveco Daily (P1799)")));
        for (const char *word : {"Sostituzione", "cinghia", "distribuzione", "pompa", "acqua", "(scaduta", "120000,", "attuali", "121500)",
                                 "Mercedes-Benz", "Commerciali", "Sprinter", "Passo", "Lungo", "(LUNGO)", "Giovanni", "Zanardelli"})
            QVERIFY2(all.contains(QString::fromLatin1(word)), word);
        // The last column ends at the page's right margin.
        QProcess box;
        // -bbox gives each word of page 1 with its box. The Conducente heading must start past 70%
        // of 842 points, the width of a landscape A4 page.
        box.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                QStringLiteral("1"), h.script.print.file, QStringLiteral("-")});
        QVERIFY(box.waitForFinished(30000));
        const QRegularExpressionMatch driver = QRegularExpression(QStringLiteral(R"re(<word xMin="([\d.]+)"[^>]*>Conducente</word>)re"))
                                                   .match(QString::fromUtf8(box.readAllStandardOutput()));
        QVERIFY(driver.hasMatch());
        QVERIFY2(driver.captured(1).toDouble() > 842 * 0.7, qPrintable(driver.captured(1)));

        // A range of pages; and no print when the user declines.
        h.script.print.range = std::pair(2, 3);
        h.script.onModal = [&](QDialog *d) {
            click(child(d, "btnStampa"));
            d->reject();
        };
        click(child(hub, "imgAgenda"));
        const QStringList range = pdfText(h.script.print.file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(range.size(), 2);
        QVERIFY(range[0].contains(QStringLiteral("Pagina 2 di %1").arg(pages)));
        QVERIFY(range[0].contains(headings));
        const int dialogs = h.script.print.dialogs;
        // The confirmation is answered no, so no print dialog opens and the count stays the same.
        h.script.answers = {false};
        click(child(hub, "imgAgenda"));
        QCOMPARE(h.script.print.dialogs, dialogs);
    }
};

QTEST_MAIN(AgendaWindowTest)
#include "AgendaWindowTest.moc"
