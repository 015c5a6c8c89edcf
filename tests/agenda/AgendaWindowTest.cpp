#include "GuiHarness.h"

#include "agenda/TfrmAgenda.h"
#include "app/Avvio.h"
#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/RecordLayout.h"
#include "fleet/VehicleRecord.h"
#include "kit/CardForm.h"
#include "kit/FormKit.h"
#include "maintenance/AppointmentRecord.h"
#include "maintenance/Scadenzario.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace {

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

void vehicle(const char *plate, const char *revisione)
{
    append(VehicleRecord::path(), VehicleRecord::layout(),
           {{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", plate}, {"txtScadRevisione", revisione}});
}

QStringList column(QTableView *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

double contrast(QColor a, QColor b)
{
    auto lum = [](QColor c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QBrush background(QTableView *grid, int row)
{
    return grid->model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>();
}

// What a second, independent reader of the iCalendar format finds in the
// file: one line per event, uid|start|end|summary|trigger.
QStringList eventsReadBack(const QString &ics)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
assert cal['VERSION'] == '2.0', cal['VERSION']
for ev in cal.walk('VEVENT'):
    alarms = ev.walk('VALARM')
    assert len(alarms) == 1 and alarms[0]['ACTION'] == 'DISPLAY'
    assert ev.get('DTSTAMP') is not None
    print('|'.join([str(ev['UID']), ev['DTSTART'].dt.isoformat(), ev['DTEND'].dt.isoformat(), str(ev['SUMMARY']),
                    str(alarms[0]['TRIGGER'].dt)]))
)"), ics});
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
    void initTestCase() { FormKit::applyFormats(); }
    void cleanup() { Clock::reset(); }

    void theHubLineCountsWhatIsNearAndOpensTheAgenda()
    {
        GuiHarness h;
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
        QCOMPARE(line->text(), QStringLiteral("4 scadenze entro 7 giorni"));

        QStringList dates, days, plates;
        QBrush overdue, near, later;
        h.script.onModal = [&](QDialog *d) {
            auto *a = qobject_cast<TfrmAgenda *>(d);
            QVERIFY(a);
            QCOMPARE(a->txtGiorni->text(), QStringLiteral("30"));
            dates = column(a->grdAgenda, 0);
            days = column(a->grdAgenda, 1);
            plates = column(a->grdAgenda, 3);
            overdue = background(a->grdAgenda, 0);
            near = background(a->grdAgenda, 1);
            later = background(a->grdAgenda, int(dates.size()) - 1);
            // Fewer days, typed and confirmed with Enter: remembered.
            a->txtGiorni->setFocus();
            a->txtGiorni->selectAll();
            QTest::keyClicks(a->txtGiorni, QStringLiteral("7"));
            QTest::keyClick(a->txtGiorni, Qt::Key_Return);
            QCOMPARE(a->grdAgenda->model()->rowCount(), 4);
            d->reject();
        };
        QTest::mouseClick(line, Qt::LeftButton);
        QCOMPARE(dates, (QStringList{QStringLiteral("27/12/2024"), QStringLiteral("28/12/2024"), QStringLiteral("02/01/2025"),
                                     QStringLiteral("04/01/2025"), QStringLiteral("05/01/2025"), QStringLiteral("27/01/2025")}));
        QCOMPARE(days, (QStringList{QStringLiteral("-1 SCADUTA"), QStringLiteral("0 IN SCADENZA"), QStringLiteral("5 IN SCADENZA"),
                                    QStringLiteral("7 IN SCADENZA"), QStringLiteral("8"), QStringLiteral("30")}));
        QCOMPARE(plates.at(2), QStringLiteral("(CAL1)"));
        QVERIFY(overdue != near && near != later && overdue != later);

        int shownDays = 0;
        h.script.onModal = [&](QDialog *d) {
            shownDays = qobject_cast<TfrmAgenda *>(d)->txtGiorni->text().toInt();
            d->reject();
        };
        click(child(hub, "imgAgenda"));
        QCOMPARE(shownDays, 7);
    }

    void nothingNearShowsNoLine()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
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
            QTest::keyClick(grid, Qt::Key_Tab);
            afterGrid = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        QTest::mouseClick(child<QLabel>(hub, "lblScadenze"), Qt::LeftButton);
        QCOMPARE(afterGrid, QStringLiteral("btnStampa"));
        QVERIFY2(unselected >= 3 && selected >= 3, qPrintable(QStringLiteral("%1 %2").arg(unselected).arg(selected)));
        // Without the focus, no mark round the line.
        QVERIFY(gridAlone < 3);
    }

    void aDoubleClickOpensTheCardOnItsRecord()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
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
                    QTest::keyClick(a->grdAgenda, Qt::Key_Home, Qt::ControlModifier);
                    for (int i = 0; i < row; ++i)
                        QTest::keyClick(a->grdAgenda, Qt::Key_Down);
                    QTest::keyClick(a->grdAgenda, Qt::Key_Return);
                    return;
                }
                const QRect cell = a->grdAgenda->visualRect(a->grdAgenda->model()->index(row, 3));
                QTest::mouseClick(a->grdAgenda->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(a->grdAgenda->viewport(), Qt::LeftButton, {}, cell.center());
            };
            QTest::mouseClick(child<QLabel>(hub, "lblScadenze"), Qt::LeftButton);
            auto *card = h.form<CardForm>(form);
            QVERIFY(card->isVisible());
            QVERIFY(!hub->isVisible());
            QCOMPARE(card->lblPosizione->text(), QString::fromUtf8(position));
            QCOMPARE(field(card, "txtTarga")->text(), QString::fromUtf8(plate));
            card->close();
            QVERIFY(hub->isVisible());
        }
    }

    void theCalendarFileReadsBackInAnotherImplementationWithStableUids()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2024, 2, 27), QTime(9, 0)));
        vehicle("BISESTILE", "29/02/2024");
        append(AppointmentRecord::path(u"2024"), AppointmentRecord::layout(),
               {{"txtGiorno", "01"}, {"txtMese", "Marzo"}, {"lblAnno", "2024"}, {"txtAvviso", "3"}, {"chkEffettuata", "No"},
                {"txtManutenzione", "Revisione impianto \u00e0 gas"}, {"txtTarga", "CAL3"}});
        h.login();
        const QString ics = h.file(QStringLiteral("scadenze"));
        const auto exportCalendar = [&] {
            h.script.files.answers = {ics};
            h.script.onModal = [&](QDialog *d) {
                click(child(d, "btnCalendario"));
                d->reject();
            };
            QTest::mouseClick(child<QLabel>(h.form("TfrmAvvio"), "lblScadenze"), Qt::LeftButton);
        };
        exportCalendar();
        QCOMPARE(h.script.lastText(), QString::fromUtf8(AgendaText::kCalendarSaved));
        const QStringList first = eventsReadBack(ics + QStringLiteral(".ics"));
        QCOMPARE(first, (QStringList{
                            QStringLiteral("revisione-Parco_Automezzi.pro-1@quindora|2024-02-29|2024-03-01|Revisione - Iveco Daily (BISESTILE)|-7 days, 0:00:00"),
                            QStringLiteral("manutenzione-2024.sca-1@quindora|2024-03-01|2024-03-02|Revisione impianto \u00e0 gas - (CAL3)|-3 days, 0:00:00"),
                        }));

        // The deadline moves; exported again, the same event is updated, not doubled.
        {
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
        QCOMPARE(uids2, uids1);
        QVERIFY(second.contains(QStringLiteral(
            "revisione-Parco_Automezzi.pro-1@quindora|2024-03-01|2024-03-02|Revisione - Iveco Daily (BISESTILE)|-7 days, 0:00:00")));
    }
};

QTEST_MAIN(AgendaWindowTest)
#include "AgendaWindowTest.moc"
