/*
 * Exercises the vehicle card through its real widgets under GuiHarness. It covers photos and their
 * failure cases, the slideshow, the costs dialog, attachments, a save that meets another copy's
 * changes, paging, required fields and field conventions. Each slot builds its own harness.
 * h.script answers file dialogs and yes/no questions from queued values, passes each opened dialog
 * to onModal and records the messages shown, which the assertions read after the click. Several
 * checks read the archives as bytes: vehicle records are 3410 bytes and cost records 122, and each
 * text field is a length byte followed by its characters.
 */
#include "GuiHarness.h"

#include "core/ArchiveFile.h"
#include "core/Attachments.h"
#include "core/Clock.h"
#include "core/CountedString.h"
#include "core/RecordLayout.h"
#include "core/SafeFile.h"
#include "fleet/AllegaExcel.h"
#include "fleet/Autoparco.h"
#include "fleet/CostRecord.h"
#include "fleet/Slideshow.h"
#include "fleet/VehicleRecord.h"
#include "kit/AllegaCartella.h"
#include "kit/Calendario.h"
#include "kit/CardForm.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "kit/Zoom.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Kind = Platform::MessageKind;

namespace {

// Record numbers start at 1. The record's 3410 bytes start at (record - 1) * 3410; the byte at
// `offset` holds the text's length and the text follows it. For fieldAt(file, 2, 204), the length
// sits at byte 3614 and the plate starts at 3615. The length is read as unsigned so that values
// above 127 do not turn negative.
QString fieldAt(const QByteArray &file, int record, int offset)
{
    const QByteArray r = file.mid((record - 1) * 3410, 3410);
    return QString::fromLatin1(r.mid(offset + 1, static_cast<unsigned char>(r.at(offset))));
}

// The values typed by cardWithVehicle and by the required-field loop. The checks expect this plate
// back as ABC123, so the slash, the space and the accented letter do not reach the record.
const std::pair<const char *, QString> kVehicle[] = {
    {"txtTipo", QStringLiteral("Autocarro")},       {"txtMarca", QStringLiteral("Iveco")},
    {"txtModello", QStringLiteral("Daily 35")},     {"txtTarga", QStringLiteral("ab/c \u00e9123")},
    {"txtChilometri", QStringLiteral("125000")},    {"txtAmbiente", QStringLiteral("Euro 6")},
    {"txtAutista", QStringLiteral("Rossi Mario")}, {"txtNote", QStringLiteral("Revisionato in officina")},
};

// Opens the vehicle card and types a complete vehicle into it.
TfrmAutoparco *cardWithVehicle()
{
    // Finds the card by its object name through Forms, activates it, and types each kVehicle value
    // into the field of that name.
    auto *card = qobject_cast<TfrmAutoparco *>(Forms::find(QStringLiteral("TfrmAutoparco")));
    GuiHarness::activate(card);
    for (const auto &[fname, value] : kVehicle)
        type(card, fname, value);
    return card;
}

// A new vehicle typed on the card and saved; returns its position.
QString saveVehicle(TfrmAutoparco *card, const char *make, const char *model, const char *plate)
{
    // Presses cmdNuovo first, so the save appends a new record instead of changing the one shown.
    // The fields are set with setText, not typed. The caller gets back the position label after
    // Salva, "1" for the first vehicle.
    click(child(card, "cmdNuovo"));
    field(card, "txtTipo")->setText(QStringLiteral("Autovettura"));
    field(card, "txtMarca")->setText(QString::fromUtf8(make));
    field(card, "txtModello")->setText(QString::fromUtf8(model));
    field(card, "txtTarga")->setText(QString::fromUtf8(plate));
    click(child(card, "cmdSalva"));
    return card->lblPosizione->text();
}

// A solid-colour RGB32 image. The tests tell pictures apart by their size or by the colour of one
// pixel.
QImage filled(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The vehicle card with a red 40 x 20 bitmap loaded by Carica foto from
// `dir`, where it lies as furgone.bmp.
TfrmAutoparco *cardWithRedPhoto(GuiHarness &h, const QTemporaryDir &dir)
{
    // Saves the bitmap and queues its path for the file dialog that Carica foto opens. The card
    // then shows the picture, but nothing reaches the photo folder until the card is saved.
    const QString bmp = dir.filePath(QStringLiteral("furgone.bmp"));
    filled(QSize(40, 20), Qt::red).save(bmp, "BMP");
    auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
    GuiHarness::activate(card);
    h.script.files.answers = {bmp};
    click(child(card, "btnCaricaFoto"));
    return card;
}

// When the open fails, QVERIFY records the failure and returns from this helper, not from the
// calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The exact first message of every case in the link test. It is compared whole, line breaks
// included.
const QString kPhotoNotSaved = QStringLiteral(
    "Attenzione: non \u00e8 stato possibile salvare la foto del veicolo; la foto in archivio \u00e8 rimasta quella di prima.\n\r\n\r"
    "Accertarsi di possedere i privilegi di scrittura nella cartella delle foto.");

} // namespace

// Photos, slideshow, costs and attachments of the vehicle card, through
// their real widgets.
class VehicleCardTest : public QObject
{
    Q_OBJECT

private slots:
    // Sets the form formats once, before the first slot.
    void initTestCase() { FormKit::applyFormats(); }

    // Follows one photo through loading, saving, zooming, copying out, a bad file and clearing.
    void photoIsLoadedSavedAsJpegClearedAndZoomed()
    {
        GuiHarness h;
        QTemporaryDir elsewhere;
        TfrmAutoparco *card = cardWithRedPhoto(h, elsewhere);
        // The file dialog is checked for its caption and for offering bitmaps among its filters.
        QCOMPARE(h.script.files.asked.last().caption, QStringLiteral("Selezionare un file di immagine in formato Jpeg o Bitmap."));
        QVERIFY(h.script.files.asked.last().filter.contains(QStringLiteral("Immagine Bitmap (*.bmp)")));
        QCOMPARE(card->imgFoto->image().size(), QSize(40, 20));
        // Nothing is written before the card is saved.
        QVERIFY(!QFile::exists(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))));

        field(card, "txtTipo")->setText(QStringLiteral("Furgone"));
        field(card, "txtMarca")->setText(QStringLiteral("Iveco"));
        field(card, "txtModello")->setText(QStringLiteral("Daily"));
        field(card, "txtTarga")->setText(QStringLiteral("AB123CD"));
        click(child(card, "cmdSalva"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        const QByteArray jpeg = h.readFile(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"));
        // The saved photo is a JPEG even though the loaded file was a bitmap.
        QVERIFY(jpeg.startsWith("\xff\xd8\xff"));   // a JPEG, whatever the source
        QImage stored;
        QVERIFY(stored.loadFromData(jpeg, "JPG"));
        QCOMPARE(stored.size(), QSize(40, 20));
        // JPEG is lossy, so the centre pixel is tested for being mostly red rather than exactly
        // red.
        QVERIFY(qRed(stored.pixel(20, 10)) > 200 && qGreen(stored.pixel(20, 10)) < 60);

        // The zoom window shows the same picture.
        QSize zoomed;
        // Captures the size of the picture in the zoom dialog that the card's button opens.
        h.script.onModal = [&](QDialog *d) { zoomed = qobject_cast<TfrmZoom *>(d)->imgFoto->image().size(); };
        click(child(card, "btnZoomFoto"));
        QCOMPARE(zoomed, QSize(40, 20));

        // Saved elsewhere in the format of the chosen extension.
        h.script.files.answers = {elsewhere.filePath(QStringLiteral("copia.png"))};
        // Salva foto proposes Foto.jpg with a JPEG filter, yet the file is written in the format
        // of the chosen extension. Here that is PNG, as the signature read below shows.
        click(child(card, "btnSalvaFoto"));
        QCOMPARE(h.script.files.asked.last().proposed, QStringLiteral("Foto.jpg"));
        QCOMPARE(h.script.files.asked.last().filter, QStringLiteral("File Jpeg (*.jpg)"));
        QFile png(elsewhere.filePath(QStringLiteral("copia.png")));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QVERIFY(png.read(4) == QByteArray("\x89PNG"));

        // A file that is no picture shows the blank one.
        QFile junk(elsewhere.filePath(QStringLiteral("rotta.jpg")));
        // Not image data, though its name ends in .jpg.
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        h.script.files.answers = {junk.fileName()};
        click(child(card, "btnCaricaFoto"));
        // After a failed load the card shows the blank picture.
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());

        // Cleared and saved: the photo file becomes the blank picture.
        click(child(card, "cmdPrimo"));
        // Going to record 1 reloads it with its stored photo, so the 40 x 20 picture is back and
        // the bad load is gone.
        QCOMPARE(card->imgFoto->image().size(), QSize(40, 20));
        click(child(card, "btnCancFoto"));
        // Saved after clearing, the photo file holds the blank picture, whose size matches
        // imgBianco.
        click(child(card, "cmdSalva"));
        QImage blank;
        QVERIFY(blank.load(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))));
        QCOMPARE(blank.size(), card->imgBianco->image().size());
    }

    // Saving the photo to disk: a name without an extension takes the
    // filter's; a failure is said and changes neither the preview nor the
    // vehicle's photo.
    void photoSavedToDiskTakesTheExtensionOrSaysWhyNot()
    {
        GuiHarness h;
        QTemporaryDir elsewhere;
        TfrmAutoparco *card = cardWithRedPhoto(h, elsewhere);
        // Kept to show that no case changes the picture on the card.
        const QImage photo = card->imgFoto->image();

        // Each case gives the name typed in the save dialog and the name expected on disk, or null
        // when the save must fail. It can also give hooks run before and after the click.
        const struct {
            const char *typed;
            const char *written;   // null: nothing, and the failure is said
            std::function<void()> plant, remove;
        } cases[] = {
            {"copia", "copia.jpg", {}, {}},
            {"copia.bmp", "copia.bmp", {}, {}},
            {"copia.xyz", nullptr, {}, {}},
            {"manca/copia", nullptr, {}, {}},
            {"piena", nullptr, [] { SafeFile::failWritesAfter(10); }, [] { SafeFile::failWritesAfter(-1); }},
        };
        // A name without an extension gets .jpg from the filter, and .bmp is kept and written as a
        // bitmap. The .xyz name and manca/copia, which points into a folder that does not exist,
        // must both fail. For piena, SafeFile's write failure is turned on around the click, and
        // -1 turns it off again.
        for (const auto &c : cases) {
            h.script.messages.clear();
            h.script.files.answers = {elsewhere.filePath(QString::fromUtf8(c.typed))};
            if (c.plant)
                c.plant();
            click(child(card, "btnSalvaFoto"));
            if (c.remove)
                c.remove();
            // The preview stays the loaded picture whatever happened on disk.
            QCOMPARE(card->imgFoto->image(), photo);
            if (c.written) {
                QVERIFY2(h.script.messages.isEmpty(), c.typed);
                QImage copy;
                QVERIFY2(copy.load(elsewhere.filePath(QString::fromUtf8(c.written))), c.typed);
                QCOMPARE(copy.size(), QSize(40, 20));
            } else {
                QCOMPARE(h.script.messages.size(), 1);
                QCOMPARE(h.script.messages.first().kind, Kind::Warning);
                // The warning names the full path chosen, in native separators.
                QVERIFY2(h.script.lastText().contains(QDir::toNativeSeparators(elsewhere.filePath(QString::fromUtf8(c.typed)))), c.typed);
            }
        }
        // Only the two written files and the source remain, so the failing cases left no partial
        // file behind.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("copia.bmp"), QStringLiteral("copia.jpg"), QStringLiteral("furgone.bmp")}));

        // The card's photo is still the one loaded.
        for (const char *name : {"txtTipo", "txtMarca", "txtModello", "txtTarga"})
            field(card, name)->setText(QStringLiteral("X"));
        // After the failed saves, the card's own photo is still the loaded bitmap, and saving the
        // card stores it at 40 x 20.
        click(child(card, "cmdSalva"));
        QImage stored;
        QVERIFY(stored.load(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))));
        QCOMPARE(stored.size(), QSize(40, 20));
    }

    void slideshowStepsThroughEveryVehicleAndStartsAgain()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // Three vehicles are saved in turn, at positions 1, 2 and 3.
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(saveVehicle(card, "Fiat", "Panda", "AA000AA"), QString::number(i));
        // The photos for vehicles 1 and 2 are 10 and 20 pixels wide, so the width shown tells
        // which vehicle's photo is on screen.
        for (int i = 1; i <= 2; ++i)
            QVERIFY(filled(QSize(10 * i, 10), Qt::blue).save(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_%1.jpg").arg(i)), "JPG"));
        // saveVehicle writes a photo file for each vehicle; removing the third leaves that vehicle
        // with none.
        QFile::remove(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_3.jpg")));   // no photo: the blank one

        QStringList steps;
        bool timerRuns = false;
        int interval = 0;
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<TfrmSlideshow_Automezzi *>(d);
            QCOMPARE(s->windowTitle(), QStringLiteral(" Slide Show Parco Automezzi"));
            // The timer state is read as the dialog opens. The checks after the click need it
            // running at 6000 ms.
            timerRuns = s->Timer->isActive();
            interval = s->Timer->interval();
            // Before the first tick nothing is loaded, so the blank picture is shown.
            QCOMPARE(s->imgFoto->image(), s->imgBianco->image());
            for (int tick = 0; tick < 5; ++tick) {
                // Called directly, each tick steps at once instead of waiting for the timer. In
                // the trace expected below, ticks 1 to 3 show positions 1, 2 and 3 with widths 10,
                // 20 and 308; 308 is the blank picture, since vehicle 3 has no photo. The fourth
                // tick keeps that picture and shows position 0, and the fifth starts again at 1.
                s->TimerTimer();
                const QSize shown = s->imgFoto->image().size();
                steps << s->lblPosizione->text() + QLatin1Char(':') + QString::number(shown.width());
            }
            QVERIFY(s->isVisible());
            // A click on the picture closes the slideshow.
            QTest::mouseClick(s->imgFoto, Qt::LeftButton);
            QVERIFY(!s->isVisible());
        };
        click(child(card, "cmdSlideshow"));
        QVERIFY(timerRuns);
        QCOMPARE(interval, 6000);
        // 1, 2, 3, 3 kept for one more tick, then 1 again.
        QCOMPARE(steps, (QStringList{QStringLiteral("1:10"), QStringLiteral("2:20"), QStringLiteral("3:308"),
                                     QStringLiteral("0:308"), QStringLiteral("1:10")}));
        // The slideshow keeps its own position and leaves the card on vehicle 3, where the last
        // save put it.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("3"));   // the card keeps its own

        // An archive that cannot be read stops the slideshow with the message.
        QFile::setPermissions(VehicleRecord::path(), QFileDevice::ReadOwner);
        // With the archive's permissions cut to owner read only, a tick must close the window,
        // stop the timer and show the access error.
        h.script.onModal = [&](QDialog *d) {
            auto *s = qobject_cast<TfrmSlideshow_Automezzi *>(d);
            s->TimerTimer();
            timerRuns = s->Timer->isActive();
            QVERIFY(!s->isVisible());
        };
        click(child(card, "cmdSlideshow"));
        QVERIFY(!timerRuns);
        QCOMPARE(h.script.messages.last().kind, Kind::Error);
        QCOMPARE(h.script.lastText(), accessFailureText());
    }

    void slideshowOfAnEmptyArchiveSaysSoAndCloses()
    {
        GuiHarness h;
        // Built directly, without the card, on a harness whose archive holds no records.
        TfrmSlideshow_Automezzi s;
        s.show();
        // One tick on an empty archive closes the window, stops the timer and reports the empty
        // archive as information.
        s.TimerTimer();
        QVERIFY(!s.isVisible());
        QVERIFY(!s.Timer->isActive());
        QCOMPARE(h.script.messages.last().kind, Kind::Information);
        QCOMPARE(h.script.lastText(), QStringLiteral("L'archivio non contiene nessuna scheda."));
        QVERIFY(s.lblPosizione->text().isEmpty());
    }

    void costsOpenOnlyForASavedVehicleWithMakeModelAndPlate()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        int opened = 0;
        // Counts every dialog opened, so the checks can show the costs window stays shut until all
        // conditions hold.
        h.script.onModal = [&](QDialog *) { ++opened; };
        // On a card never saved, the not-saved warning comes first.
        click(child(card, "btnCosti"));
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CostText::kNotSaved));
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        saveVehicle(card, "Fiat", "Panda", "AB123CD");
        const struct {
            const char *emptied;
            const char *message;
        } checks[] = {{"txtMarca", CostText::kNoMake}, {"txtModello", CostText::kNoModel}, {"txtTarga", CostText::kNoPlate}};
        for (const auto &c : checks) {
            const QString kept = field(card, c.emptied)->text();
            field(card, c.emptied)->clear();
            click(child(card, "btnCosti"));
            QCOMPARE(h.script.lastText(), QString::fromUtf8(c.message));
            QCOMPARE(QApplication::focusWidget(), field(card, c.emptied));
            field(card, c.emptied)->setText(kept);
        }
        QCOMPARE(opened, 0);
        click(child(card, "btnCosti"));
        // With a saved record and all three fields filled, the costs window opens exactly once.
        QCOMPARE(opened, 1);
    }

    void costsAreAddedTotalledModifiedAndPrinted()
    {
        GuiHarness h;
        // A fixed clock makes the date written by impData and the printed date and time
        // predictable.
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(8, 15, 30)));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        saveVehicle(card, "Fiat", "Panda", "AB123CD");
        // The cost archive is named after the vehicle's position, here 1.
        const QString costs = h.file(QStringLiteral("Costi_Veicolo_1.pro"));

        // First opening: the empty archive is created, the total is 0,00.
        QString titolo, totale;
        h.script.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TfrmAllegaExcel *>(d);
            GuiHarness::activate(c);
            titolo = c->lblTitolo->text();
            totale = c->lblTotale->text();
            // The window opens with focus in Trova, the list panel shown and the edit panel
            // hidden.
            QCOMPARE(QApplication::focusWidget(), c->txtTrova);
            QVERIFY(c->panContainer->isVisible() && !c->panCosti->isVisible());

            // Required fields, in order.
            click(child(c, "btnAggiungi"));
            // Aggiungi swaps the panels and starts the amount at 0,00.
            QVERIFY(c->panCosti->isVisible() && !c->panContainer->isVisible());
            QCOMPARE(field(c, "txtImporto")->text(), QStringLiteral("0,00"));
            click(child(c, "btnSalva"));
            // The date is checked first, and focus goes to it.
            QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la data del costo sostenuto."));
            QCOMPARE(QApplication::focusWidget(), field(c, "txtData"));
            QTest::keyClicks(field(c, "txtData"), QStringLiteral("ieri"));
            click(child(c, "btnSalva"));
            // "ieri" is not a date, yet with it the next message is about the causale. This check
            // only wants the field filled.
            QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare la causale del costo."));

            // impData writes today; the amount normalises on leaving.
            click(child(c, "impData"));
            // impData writes the fixed clock's day.
            QCOMPARE(field(c, "txtData")->text(), QStringLiteral("05/03/2024"));
            QTest::keyClicks(field(c, "txtCausale"), QStringLiteral("Tagliando"));
            QTest::keyClicks(field(c, "txtPagatore"), QStringLiteral("Rossi Trasporti S.r.l. di Mario"));   // 31 > 26
            QTest::keyClicks(field(c, "txtBeneficiario"), QStringLiteral("Officina Bianchi"));
            field(c, "txtImporto")->clear();
            field(c, "txtImporto")->setFocus();
            // The stray letter and the single decimal are normalised when Enter leaves the field,
            // giving 100,50.
            QTest::keyClicks(field(c, "txtImporto"), QStringLiteral("100,5x"));
            QTest::keyClick(field(c, "txtImporto"), Qt::Key_Return);
            QCOMPARE(field(c, "txtImporto")->text(), QStringLiteral("100,50"));
            click(child(c, "btnSalva"));
            QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
            // The first cost is record 1.
            QCOMPARE(c->lblPosizione->text(), QStringLiteral("1"));
            // A second Salva on a saved record updates it instead of appending another.
            click(child(c, "btnSalva"));   // the same record again
            QCOMPARE(h.script.lastText(), QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));

            click(child(c, "btnAggiungi"));
            // A new cost has no position until it is saved.
            QVERIFY(c->lblPosizione->text().isEmpty());
            for (const auto &[f, v] : {std::pair{"txtData", "06/03/2024"}, {"txtCausale", "Gomme"}, {"txtPagatore", "Rossi"},
                                       {"txtBeneficiario", "Gommista"}})
                field(c, f)->setText(QString::fromUtf8(v));
            field(c, "txtImporto")->setText(QStringLiteral("49,25"));
            click(child(c, "btnSalva"));
            // Appended as record 2.
            QCOMPARE(c->lblPosizione->text(), QStringLiteral("2"));
            QVERIFY(c->lstRecords->lines().isEmpty());   // rebuilt only at the next opening
            click(child(c, "cmdClose"));
        };
        click(child(card, "btnCosti"));
        // The title is built from make, model and plate. The total at the first opening is zero
        // because the archive was empty.
        QCOMPARE(titolo, QStringLiteral("Fiat Panda targata AB123CD"));
        QCOMPARE(totale, QStringLiteral("\u20ac 0,00"));

        // The bytes at their offsets.
        const QByteArray file = h.readFile(QStringLiteral("Costi_Veicolo_1.pro"));
        // Two 122-byte records. The date is at byte 0 with length 10, and the causale at 11 with
        // length 9. The payer is at 52 in a 26-byte field: the 31-character name is cut to 26,
        // "Rossi Trasporti S.r.l. di ", then its trailing space is trimmed, leaving length 25
        // (0x19). The amount is at 106 with length 6, and the second record's amount at 122 + 106
        // with length 5.
        QCOMPARE(file.size(), 2 * 122);
        QCOMPARE(file.mid(0, 11), QByteArray("\x0a" "05/03/2024"));
        QCOMPARE(file.mid(11, 10), QByteArray("\x09" "Tagliando"));
        QCOMPARE(file.mid(52, 26), QByteArray("\x19" "Rossi Trasporti S.r.l. di"));   // cut to 26, then trimmed
        QCOMPARE(file.mid(106, 7), QByteArray("\x06" "100,50"));
        QCOMPARE(file.mid(122 + 106, 6), QByteArray("\x05" "49,25"));

        // Reopened: the lines in the order of the file, the exact total, Trova.
        QStringList lines;
        // Printing goes to this PDF file, whose text is read back after the dialog closes.
        h.script.print.file = h.file(QStringLiteral("costi.pdf"));
        h.script.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TfrmAllegaExcel *>(d);
            GuiHarness::activate(c);
            lines = c->lstRecords->lines();
            totale = c->lblTotale->text();
            // After Trova searches for "gomm", the Enter on the focused widget must leave row 1,
            // the Gomme cost, selected.
            QTest::keyClicks(c->txtTrova, QStringLiteral("gomm"));
            QTest::keyClick(c->txtTrova, Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(c->lstRecords->selectedRow(), 1);
            click(child(c, "btnStampa"));
        };
        click(child(card, "btnCosti"));
        // 100,50 + 49,25 = 149,75, summed from the two stored amounts.
        QCOMPARE(totale, QStringLiteral("\u20ac 149,75"));
        QCOMPARE(lines.size(), 2);
        // Each list line pads date, payer, beneficiary and causale to fixed widths before the
        // amount.
        QCOMPARE(lines.at(0), QStringLiteral("Data: 05/03/2024   Da: Rossi Trasporti S.r.l. di    A: Officina Bianchi          "
                                             "  Causale: Tagliando                                 Costo: \u20ac 100,50"));
        QCOMPARE(h.script.print.documents.last(), QStringLiteral("Riepilogo dati"));
        const QString pdf = pdfText(h.script.print.file);
        QVERIFY2(pdf.contains(QStringLiteral("Riepilogo costi sostenuti per Fiat Panda targata AB123CD")), qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("--------------------------")));
        // The printed total uses the same amount format as the label, and the print time comes
        // from the fixed clock.
        QVERIFY(pdf.contains(QStringLiteral("TOTALE COSTI:      \u20ac 149,75")));
        QVERIFY(pdf.contains(QStringLiteral("Stampa eseguita in data 05/03/2024 alle ore 08:15:30")));

        // Two equal costs: Modifica on either edits the later record.
        {
            // A copy of record 2 is appended as record 3, so two lines now have the same content.
            ArchiveFile f;
            f.openOrCreate(costs, 122);
            const QByteArray second = f.readAt(2);
            f.append(second);
            f.close();
        }
        QString editing;
        h.script.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TfrmAllegaExcel *>(d);
            // Modifica with no line selected gives a warning.
            click(child(c, "btnModifica"));
            QCOMPARE(h.script.lastText(), QString::fromUtf8(CostText::kModifyNoSelection));
            c->lstRecords->selectRow(1);
            click(child(c, "btnModifica"));
            editing = c->lblPosizione->text();
            QCOMPARE(field(c, "txtImporto")->text(), QStringLiteral("49,25"));
            QVERIFY(c->panCosti->isVisible());
            click(child(c, "cmdClose"));
        };
        click(child(card, "btnCosti"));
        // Row 1 is the first of the two equal lines, yet the record edited is 3.
        QCOMPARE(editing, QStringLiteral("3"));
    }

    void unreadableCostAmountIsLeftOutAndTheTotalSaysSo()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        saveVehicle(card, "Fiat", "Panda", "AB123CD");
        {
            ArchiveFile f;
            f.openOrCreate(CostRecord::path(1), 122);
            // Four costs: two readable amounts, one with two commas and one empty.
            for (const char *amount : {"0,10", "1,2,3", "0,20", ""}) {
                Record r(CostRecord::layout());
                r.setText("txtData", QStringLiteral("01/01/2024"));
                r.setText("txtImporto", QString::fromLatin1(amount));
                f.append(r.bytes());
            }
            f.close();
        }
        QString totale, notice;
        int lines = 0;
        h.script.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TfrmAllegaExcel *>(d);
            totale = c->lblTotale->text();
            // The notice is read only when it is visible inside the dialog; otherwise it stays
            // empty.
            notice = c->lblEsclusi->isVisibleTo(c) ? c->lblEsclusi->text() : QString();
            lines = int(c->lstRecords->lines().size());
        };
        click(child(card, "btnCosti"));
        // Only the two readable amounts become lines, totalling 0,10 + 0,20 = 0,30. The notice
        // counts one excluded record, so the record with an empty amount shows neither as a line
        // nor in that count.
        QCOMPARE(lines, 2);
        QCOMPARE(totale, QStringLiteral("\u20ac 0,30 (esclusa 1 scheda non leggibile)"));
        QCOMPARE(notice, QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."));
    }

    void attachmentsAreCopiedOpenedAndAppliedToTheCard()
    {
        GuiHarness h;
        // Two folders each hold a libretto.pdf with different content, so the same name can be
        // chosen twice.
        QTemporaryDir a, b;
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(a.filePath(QStringLiteral("libretto.pdf")), "primo");
        write(b.filePath(QStringLiteral("libretto.pdf")), "secondo");
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        saveVehicle(card, "Fiat", "Panda", "AB123CD");
        const QString copy = h.file(QStringLiteral("Documenti_Allegati/libretto.pdf"));

        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<TfrmAllegaCartella *>(d);
            // The dialog carries the token "autoparco" that ties it to the vehicle card. Apri
            // stays disabled while its slot is empty.
            QCOMPARE(w->lblMemory->text(), QStringLiteral("autoparco"));
            QCOMPARE(w->windowTitle(), QStringLiteral(" Allega file"));
            QVERIFY(!child(w, "btnApri01")->isEnabled());
            // Closing the file dialog without a choice changes nothing.
            click(child(w, "btnSfoglia01"));
            // No answer is queued, so the file dialog returns nothing and the slot stays empty.
            QVERIFY(field(w, "txtFile01")->text().isEmpty());
            QCOMPARE(h.script.files.asked.last().caption, QStringLiteral("Selezionare il file da allegare:"));

            h.script.files.answers = {a.filePath(QStringLiteral("libretto.pdf"))};
            click(child(w, "btnSfoglia01"));
            QCOMPARE(field(w, "txtFile01")->text(), QStringLiteral("libretto.pdf"));
            // The chosen file is copied into Documenti_Allegati under its own name, and Apri
            // becomes usable.
            QCOMPARE(h.readFile(QStringLiteral("Documenti_Allegati/libretto.pdf")), QByteArray("primo"));
            QVERIFY(child(w, "btnApri01")->isEnabled());

            // The same name again: No keeps the old copy, Yes replaces it.
            h.script.files.answers = {b.filePath(QStringLiteral("libretto.pdf"))};
            // The second libretto.pdf is chosen and the overwrite question answered No. Slot 2
            // shows the name, but the copy keeps the first content.
            h.script.answers = {false};
            click(child(w, "btnSfoglia02"));
            QCOMPARE(h.script.lastText(), QString::fromUtf8(AttachText::kOverwrite));
            QCOMPARE(field(w, "txtFile02")->text(), QStringLiteral("libretto.pdf"));
            QCOMPARE(h.readFile(QStringLiteral("Documenti_Allegati/libretto.pdf")), QByteArray("primo"));
            h.script.files.answers = {b.filePath(QStringLiteral("libretto.pdf"))};
            // Answering Yes replaces the copy with the second content.
            h.script.answers = {true};
            click(child(w, "btnSfoglia02"));
            QCOMPARE(h.readFile(QStringLiteral("Documenti_Allegati/libretto.pdf")), QByteArray("secondo"));

            // Apri opens the copy in the attachments folder, not the source file.
            click(child(w, "btnApri01"));
            QCOMPARE(h.script.files.opened.last().toLocalFile(), copy);
            // Cancella empties slot 2 and disables its Apri.
            click(child(w, "imgCancella02"));
            QVERIFY(field(w, "txtFile02")->text().isEmpty());
            QVERIFY(!child(w, "btnApri02")->isEnabled());
            QTest::keyClicks(field(w, "txtDesc01"), QStringLiteral("Libretto di circolazione"));
            // Applica closes the dialog and writes the slots' names and descriptions to the card's
            // labels.
            click(child(w, "btnApplica"));
            QVERIFY(!w->isVisible());
        };
        click(child(card, "cmdFile"));
        QCOMPARE(child<QLabel>(card, "lblFile01")->text(), QStringLiteral("libretto.pdf"));
        QCOMPARE(child<QLabel>(card, "lblDesc01")->text(), QStringLiteral("Libretto di circolazione"));
        QVERIFY(child<QLabel>(card, "lblFile02")->text().isEmpty());
        click(child(card, "cmdSalva"));
        // In the saved record, the file name sits at byte 1904 with length 12 and the description
        // at 2657 with length 24.
        const QByteArray record = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        QCOMPARE(record.mid(1904, 13), QByteArray("\x0c" "libretto.pdf"));
        QCOMPARE(record.mid(2657, 25), QByteArray("\x18" "Libretto di circolazione"));

        // A token that names no card leaves the dialog open.
        TfrmAllegaCartella stray;
        // This token differs from the card's only by its capital letter, and Applica leaves the
        // dialog open.
        stray.lblMemory->setText(QStringLiteral("Autoparco"));
        stray.show();
        click(child(&stray, "btnApplica"));
        QVERIFY(stray.isVisible());
    }

    void aPhotoIsNeverWrittenThroughALinkNorHalfWritten()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        QTemporaryDir outside;
        // A file outside the harness folder that no case may change.
        const QString victim = outside.filePath(QStringLiteral("vittima.jpg"));
        const QString photo = h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"));
        const QString photos = h.file(QStringLiteral("Autoparco"));
        QVERIFY(filled(QSize(300, 200), Qt::green).save(victim, "JPG"));
        // Saving vehicle 1 writes its photo file; those bytes are kept to compare after each case.
        saveVehicle(card, "Fiat", "Ducato", "AB123CD");
        const QByteArray photoBytes = fileBytes(photo);
        QVERIFY(!photoBytes.isEmpty());
        const QByteArray victimBytes = fileBytes(victim);

        // Each case plants a condition before Salva and undoes it afterwards. Every case sets
        // clearPhoto, so each Salva tries to write the blank picture.
        const struct {
            const char *what;
            std::function<void()> plant, remove;
            bool clearPhoto;   // Cancella foto before Salva
        } cases[] = {
            {"photo a link", [&] { QFile::remove(photo); QVERIFY(QFile::link(victim, photo)); },
             [&] { QFile::remove(photo); writeBytes(photo, photoBytes); }, true},
            {"folder a link", [&] { QVERIFY(QDir().rename(photos, photos + QStringLiteral(".vera"))); QVERIFY(QFile::link(outside.path(), photos)); },
             [&] { QFile::remove(photos); QVERIFY(QDir().rename(photos + QStringLiteral(".vera"), photos)); }, true},
            {"read-only photo", [&] { QFile::setPermissions(photo, QFileDevice::ReadOwner | QFileDevice::ReadOther); },
             [&] { QFile::setPermissions(photo, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }, true},
            {"full disk", [&] { SafeFile::failWritesAfter(10); }, [&] { SafeFile::failWritesAfter(-1); }, true},
        };
        // The four cases are: the photo file replaced by a link to the outside file; the photo
        // folder renamed to .vera with a link to the outside folder in its place; the photo made
        // read-only; and SafeFile's write failure turned on.
        for (const auto &c : cases) {
            // Back to record 1, so each Salva updates the same record.
            click(child(card, "cmdPrimo"));
            c.plant();
            if (c.clearPhoto)
                click(child(card, "btnCancFoto"));
            // A different note for each case, so the card's data really change on every save.
            field(card, "txtNote")->setText(QString::fromUtf8(c.what));
            h.script.messages.clear();
            click(child(card, "cmdSalva"));
            c.remove();
            // Two messages are expected: the photo warning first, then the usual saved message,
            // since the card's data are written even though the photo is not.
            QCOMPARE(h.script.messages.size(), 2);
            QCOMPARE(h.script.messages.first().kind, Kind::Warning);
            QCOMPARE(h.script.messages.first().text, kPhotoNotSaved);
            QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kSaved));   // the card's data are saved
            // Neither the outside file nor the photo changed, and no file appeared outside.
            QCOMPARE(fileBytes(victim), victimBytes);
            QCOMPARE(fileBytes(photo), photoBytes);
            QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("vittima.jpg")});
        }
        // After the four cases, no leftover file stays in the photo folder.
        QCOMPARE(QDir(photos).entryList(QDir::Files), QStringList{QStringLiteral("Scheda_Veicolo_1.jpg")});
    }

    void aPhotoThatCannotBeShownWholeIsSaidSoAndKept()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        saveVehicle(card, "Fiat", "Ducato", "AB123CD");
        const QString photo = h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"));
        auto *warning = child<QLabel>(card, "lblFotoAvviso");

        // Larger than any screen: shown reduced, never written back reduced.
        QVERIFY(filled(QSize(6000, 3000), Qt::darkGreen).save(photo, "JPG", 50));
        // A 6000 x 3000 JPEG at quality 50, written straight into the photo folder.
        const QByteArray large = fileBytes(photo);
        click(child(card, "cmdPrimo"));
        // Shown reduced to 4096 x 2048, the same 2:1 ratio, with no warning.
        QCOMPARE(card->imgFoto->image().size(), QSize(4096, 2048));
        QVERIFY(!warning->isVisible());
        field(card, "txtNote")->setText(QStringLiteral("nota"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kSaved));
        // Saving the card leaves the large file byte for byte as it was, not the reduced copy.
        QCOMPARE(fileBytes(photo), large);

        // Damaged: the blank picture with a word, and the file left as it is.
        writeBytes(photo, large.left(200));
        // Cut to 200 bytes, the file no longer loads: the blank picture is shown and the warning
        // label explains why.
        click(child(card, "cmdPrimo"));
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), QStringLiteral("Impossibile visualizzare la foto del veicolo."));
        click(child(card, "cmdSalva"));
        // Salva leaves the damaged file untouched.
        QCOMPARE(fileBytes(photo), large.left(200));
        // Until the user clears it: then the blank picture is the photo.
        click(child(card, "btnCancFoto"));
        // Cancella foto hides the warning, and the next Salva writes the blank picture over the
        // damaged file.
        QVERIFY(!warning->isVisible());
        click(child(card, "cmdSalva"));
        QImage stored;
        QVERIFY(stored.load(photo));
        QCOMPARE(stored.size(), card->imgBianco->image().size());
    }

    void aSaveOverAnotherCopysChangesAsksFirst()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        saveVehicle(card, "Fiat", "Ducato", "AB123CD");
        const int size = VehicleRecord::layout().size();
        // Another copy of the program writes a note into record 1.
        const auto otherCopySaves = [&](const char *note) {
            // Writes straight into record 1 through ArchiveFile, without the card, as another
            // running copy would.
            ArchiveFile f;
            f.openOrCreate(VehicleRecord::path(), size);
            Record r(VehicleRecord::layout(), f.readAt(1));
            r.setText("txtNote", QString::fromUtf8(note));
            f.writeAt(1, r.bytes());
            f.close();
        };
        // Reads one field of record 1 as it is on disk.
        const auto stored = [&](const char *name) {
            ArchiveFile f;
            f.openOrCreate(VehicleRecord::path(), size);
            const QString text = Record(VehicleRecord::layout(), f.readAt(1)).text(name);
            f.close();
            return text;
        };

        // No: nothing is written and the card shows the other copy's record.
        click(child(card, "cmdPrimo"));
        // The card still shows record 1 as it was loaded before this write.
        otherCopySaves("nota di B");
        field(card, "txtColore")->setText(QStringLiteral("ROSSO"));
        h.script.messages.clear();
        h.script.answers = {false};
        click(child(card, "cmdSalva"));
        // Exactly one question, of kind Confirmation, is asked. Answered No, it writes nothing and
        // reloads the card, so the other copy's note appears and the colour typed here is lost.
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.last().kind, Kind::Confirmation);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kChangedElsewhere));
        QCOMPARE(stored("txtColore"), QString());
        QCOMPARE(field(card, "txtNote")->text(), QStringLiteral("nota di B"));
        QCOMPARE(field(card, "txtColore")->text(), QString());
        // Saved again from the reloaded card: no question, both changes kept.
        field(card, "txtColore")->setText(QStringLiteral("ROSSO"));
        // The card now matches the disk, so the save asks nothing and stores the new colour beside
        // the other copy's note.
        h.script.messages.clear();
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kSaved));
        QCOMPARE(stored("txtColore"), QStringLiteral("ROSSO"));
        QCOMPARE(stored("txtNote"), QStringLiteral("nota di B"));

        // Yes: this card's record replaces the other's.
        otherCopySaves("nota di C");
        // Another outside change, then Yes: the card's record replaces it. Its colour is stored
        // and the note goes back to the card's "nota di B", losing "nota di C".
        field(card, "txtColore")->setText(QStringLiteral("BLU"));
        h.script.answers = {true};
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kSaved));
        QCOMPARE(stored("txtColore"), QStringLiteral("BLU"));
        QCOMPARE(stored("txtNote"), QStringLiteral("nota di B"));
    }

    void attachedFilesAreNamedAsTheRecordKeepsThemOrRefused()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        QTemporaryDir source;
        // Each case gives the name chosen, the name expected in the folder (empty for a refusal)
        // and the refusal message.
        const struct {
            QString chosen;
            QString stored;   // empty: refused
            const char *message;
        } cases[] = {
            {QString(255 - 4, QLatin1Char('a')) + QStringLiteral(".pdf"), QString(), AttachText::kNameTooLong},
            {QStringLiteral("\u043e\u0442\u0447\u0451\u0442.pdf"), QStringLiteral("?????.pdf"), nullptr},
            {QStringLiteral("caffe\u0300.txt"), QStringLiteral("caff\u00e8.txt"), nullptr},
        };
        // A 255-character name is refused as too long. A name of five characters comes back with
        // each of them as a question mark before .pdf. A name written with a separate combining
        // accent is stored in its composed form.
        for (const auto &c : cases) {
            const QString chosen = source.filePath(c.chosen);
            writeBytes(chosen, "documento");
            h.script.files.answers = {chosen};
            h.script.messages.clear();
            QString shown;
            h.script.onModal = [&](QDialog *d) {
                // Slot 1 starts with prima.pdf, so a refusal can be seen leaving the earlier name
                // in place.
                field(d, "txtFile01")->setText(QStringLiteral("prima.pdf"));
                click(child(d, "btnSfoglia01"));
                shown = field(d, "txtFile01")->text();
            };
            click(child(card, "cmdFile"));
            if (c.stored.isEmpty()) {
                QCOMPARE(shown, QStringLiteral("prima.pdf"));
                QCOMPARE(h.script.lastText(), QString::fromUtf8(c.message));
                // A refused name leaves the attachments folder empty.
                QCOMPARE(QDir(Attachments::folder()).entryList(QDir::Files), QStringList());
                continue;
            }
            QCOMPARE(shown, c.stored);
            QVERIFY(h.script.messages.isEmpty());
            // The copy stored under the kept name holds the source bytes.
            QCOMPARE(fileBytes(Attachments::folder() + QLatin1Char('/') + c.stored), QByteArray("documento"));
            // What the record keeps of the name finds the copy again.
            QCOMPARE(CountedString::decode(CountedString::encode(shown, 250).constData(), 250), c.stored);
        }

        // The folder itself a link: refused with a word, nothing written outside.
        QTemporaryDir outside;
        // The real attachments folder is renamed, and a link to an outside folder is put in its
        // place.
        QVERIFY(QDir().rename(Attachments::folder(), Attachments::folder() + QStringLiteral(".vera")));
        QVERIFY(QFile::link(outside.path(), Attachments::folder()));
        writeBytes(source.filePath(QStringLiteral("libretto.pdf")), "documento");
        // A file of the same name already lies outside, and its content must survive.
        writeBytes(outside.filePath(QStringLiteral("libretto.pdf")), "altrui");
        h.script.files.answers = {source.filePath(QStringLiteral("libretto.pdf"))};
        h.script.messages.clear();
        QString shown;
        h.script.onModal = [&](QDialog *d) {
            click(child(d, "btnSfoglia01"));
            shown = field(d, "txtFile01")->text();
        };
        click(child(card, "cmdFile"));
        // Refused: the slot stays empty and one message is shown. The outside folder still holds
        // only its own file with its own content.
        QCOMPARE(shown, QString());
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(AttachText::kNotCopied));
        QCOMPARE(fileBytes(outside.filePath(QStringLiteral("libretto.pdf"))), QByteArray("altrui"));
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("libretto.pdf")});
    }

    void aCostTooLargeForItsFieldIsRefusedAndTheTotalKeepsItsSign()
    {
        GuiHarness h;
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        saveVehicle(card, "Fiat", "Panda", "AB123CD");
        h.script.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TfrmAllegaExcel *>(d);
            GuiHarness::activate(c);
            click(child(c, "btnAggiungi"));
            for (const auto &[f, v] : {std::pair{"txtData", "06/03/2024"}, {"txtCausale", "Carburante"}, {"txtPagatore", "Rossi"},
                                       {"txtBeneficiario", "Distributore"}})
                field(c, f)->setText(QString::fromUtf8(v));
            // The field accepts fifteen nines and adds two decimals. Salva then refuses the value
            // as too large for the archive field and puts focus back on the amount.
            type(c, "txtImporto", QStringLiteral("999999999999999"));
            QTest::keyClick(field(c, "txtImporto"), Qt::Key_Return);
            QCOMPARE(field(c, "txtImporto")->text(), QStringLiteral("999999999999999,00"));
            h.script.messages.clear();
            click(child(c, "btnSalva"));
            QCOMPARE(h.script.messages.size(), 1);
            QCOMPARE(h.script.messages.last().kind, Kind::Warning);
            QCOMPARE(h.script.lastText(), QStringLiteral("Attenzione: il valore del campo \"Importo\" \u00e8 troppo grande per essere salvato in archivio.\n\r\n\r"
                                                         "Correggere il valore e premere di nuovo Salva."));
            QCOMPARE(QApplication::focusWidget(), field(c, "txtImporto"));
            // 99999999999,99 fits and is inserted; the second cost below uses the same amount.
            type(c, "txtImporto", QStringLiteral("99999999999,99"));
            click(child(c, "btnSalva"));
            QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kInserted));
            click(child(c, "btnAggiungi"));
            for (const auto &[f, v] : {std::pair{"txtData", "07/03/2024"}, {"txtCausale", "Carburante"}, {"txtPagatore", "Rossi"},
                                       {"txtBeneficiario", "Distributore"}})
                field(c, f)->setText(QString::fromUtf8(v));
            type(c, "txtImporto", QStringLiteral("99999999999,99"));
            click(child(c, "btnSalva"));
            click(child(c, "cmdClose"));
        };
        click(child(card, "btnCosti"));
        // Two records, so the refused amount wrote nothing.
        QCOMPARE(h.readFile(QStringLiteral("Costi_Veicolo_1.pro")).size(), 2 * 122);
        QString total;
        int fits = -1;
        h.script.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TfrmAllegaExcel *>(d);
            total = c->lblTotale->text();
            // Compares the pixel width of the total's text with the label's width. True, stored as
            // 1, means the text fits.
            fits = QFontMetrics(c->lblTotale->font()).horizontalAdvance(total) <= c->lblTotale->width();
            click(child(c, "cmdClose"));
        };
        click(child(card, "btnCosti"));
        QVERIFY(total.startsWith(QStringLiteral("\u20ac ")));
        // 2 × 99999999999,99 = 199999999999,98, accepted with or without thousands dots, after the
        // euro sign.
        QVERIFY(total.contains(QStringLiteral("199999999999,98")) || total.contains(QStringLiteral("199.999.999.999,98")));
        QCOMPARE(fits, 1);
    }

    void storedAttachmentNamesNeverLeaveTheFolder()
    {
        GuiHarness h;
        const struct {
            const char *stored;
            const char *opened;   // inside the attachments folder; nullptr: nothing opened
        } cases[] = {
            {"..\\..\\Windows\\win.ini", "win.ini"},
            {"../../etc/passwd", "passwd"},
            {"/etc/passwd", "passwd"},
            {"C:\\Documenti\\libretto.pdf", "libretto.pdf"},
            {"..", nullptr},
            {"cartella/..", nullptr},
        };
        // Each stored name is put on the card's label as a loaded record would give it. Apri in
        // slot 1 must open only a file inside the attachments folder: the folder parts are dropped
        // and the last name kept, while ".." and "cartella/.." open nothing.
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        for (const auto &c : cases) {
            child<QLabel>(card, "lblFile01")->setText(QString::fromUtf8(c.stored));
            h.script.files.opened.clear();
            h.script.onModal = [&](QDialog *d) { click(child(d, "btnApri01")); };
            click(child(card, "cmdFile"));
            if (!c.opened) {
                QVERIFY2(h.script.files.opened.isEmpty(), c.stored);
                continue;
            }
            QCOMPARE(h.script.files.opened.size(), 1);
            QCOMPARE(h.script.files.opened.last().toLocalFile(), Attachments::folder() + QLatin1Char('/') + QLatin1String(c.opened));
        }

        // A link planted in the folder is neither opened nor written through.
        QDir().mkpath(Attachments::folder());
        // An outside file that a link inside the attachments folder will point to.
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("segreto.txt"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("intatto");
        }
        QVERIFY(QFile::link(victim, Attachments::folder() + QStringLiteral("/segreto.txt")));
        // pathOf gives no path for a name that is a link.
        QVERIFY(Attachments::pathOf(u"segreto.txt").isEmpty());
        QTemporaryDir source;
        {
            QFile f(source.filePath(QStringLiteral("segreto.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("sovrascritto");
        }
        // copyIn over that name throws FileError instead of writing through the link, and the
        // outside file keeps its content.
        QVERIFY_THROWS_EXCEPTION(FileError, Attachments::copyIn(source.filePath(QStringLiteral("segreto.txt")), QStringLiteral("segreto.txt")));
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("intatto"));
    }

    void vehicleCardSavesPagesAndDuplicates()
    {
        GuiHarness h;
        // Starts from the login and opens the fleet card from the start window's button, so
        // closing the card can be checked to bring that window back.
        h.login();
        click(child(h.form("TfrmAvvio"), "btnFlotta"));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);
        // A fresh card invites a new record and puts focus on the first field.
        QCOMPARE(card->panInfo->text(), QStringLiteral("Pronto per registrare una nuova scheda..."));
        QCOMPARE(QApplication::focusWidget(), field(card, "txtTipo"));

        // Empty archive: every paging button says so and creates the file.
        for (const char *b : {"cmdPrimo", "cmdUltimo", "cmdAvanti", "cmdIndietro"}) {
            // On an empty archive, each paging button shows the information message.
            h.script.messages.clear();
            click(child(card, b));
            QCOMPARE(h.script.lastText(), QStringLiteral("L'archivio non contiene nessuna scheda."));
            QCOMPARE(h.script.messages.last().kind, Kind::Information);
        }
        // The paging also created the archive file, empty.
        QVERIFY(QFile::exists(h.file(QStringLiteral("Parco_Automezzi.pro"))));
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")).size(), 0);

        // Required fields in their order, each with its message and focus.
        const std::pair<const char *, const char *> required[] = {
            {"txtTipo", "il tipo di veicolo."}, {"txtMarca", "la marca del veicolo."},
            {"txtModello", "il modello del veicolo."}, {"txtTarga", "la targa del veicolo."}};
        // A field of spaces only counts as empty, so the first Salva reports the type.
        type(card, "txtTipo", QStringLiteral("   "));
        for (const auto &[name, what] : required) {
            click(child(card, "cmdSalva"));
            QCOMPARE(h.script.messages.last().kind, Kind::Warning);
            QCOMPARE(h.script.lastText(),
                     QStringLiteral("Attenzione: per salvare la scheda \u00e8 necessario indicare ") + QLatin1String(what));
            QCOMPARE(QApplication::focusWidget(), field(card, name));
            // Only the field just reported is filled, so the next Salva reports the next required
            // field in order.
            for (const auto &[fname, value] : kVehicle)
                if (QLatin1String(fname) == QLatin1String(name))
                    type(card, fname, value);
        }
        for (const auto &[fname, value] : kVehicle)
            type(card, fname, value);
        // After all values are typed, the plate reads ABC123.
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("ABC123"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("La scheda corrente \u00e8 stata inserita in archivio."));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        // A photo file is written on save even though no photo was loaded.
        QVERIFY(QFile::exists(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))));

        QByteArray file = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        // One 3410-byte record. The type is at offset 0, make at 102, plate at 204, driver at 1405
        // and note at 1653; byte 727 is the length 6 of "Euro 6".
        QCOMPARE(file.size(), 3410);
        QCOMPARE(fieldAt(file, 1, 0), QStringLiteral("Autocarro"));
        QCOMPARE(fieldAt(file, 1, 102), QStringLiteral("Iveco"));
        QCOMPARE(fieldAt(file, 1, 204), QStringLiteral("ABC123"));
        QCOMPARE(fieldAt(file, 1, 1405), QStringLiteral("Rossi Mario"));
        QCOMPARE(fieldAt(file, 1, 1653), QStringLiteral("Revisionato in officina"));
        QCOMPARE(file.at(727), char(6));   // "Euro 6"

        // Changing a field of a saved record updates it in place: the size is unchanged and the
        // colour is at offset 238.
        type(card, "txtColore", QStringLiteral("Bianco"));
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
        file = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        QCOMPARE(file.size(), 3410);
        QCOMPARE(fieldAt(file, 1, 238), QStringLiteral("Bianco"));

        // A second vehicle, then paging.
        click(child(card, "cmdNuovo"));
        // cmdNuovo empties the card and its position.
        QVERIFY(card->lblPosizione->text().isEmpty());
        QVERIFY(field(card, "txtMarca")->text().isEmpty());
        for (const auto &[fname, value] : {std::pair{"txtTipo", "Auto"}, {"txtMarca", "Fiat"}, {"txtModello", "Panda"}, {"txtTarga", "fk 321 zz"}})
            type(card, fname, QString::fromLatin1(value));
        click(child(card, "cmdSalva"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("2"));
        // "fk 321 zz" is stored as FK321ZZ in record 2.
        QCOMPARE(fieldAt(h.readFile(QStringLiteral("Parco_Automezzi.pro")), 2, 204), QStringLiteral("FK321ZZ"));

        h.script.messages.clear();
        // Avanti on the last record and Indietro on the first change nothing and show no message.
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
        // From a new, unsaved card, both Indietro and Avanti go to record 1.
        click(child(card, "cmdIndietro"));  // from a new card: record 1
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        click(child(card, "cmdNuovo"));
        click(child(card, "cmdAvanti"));
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));

        // Duplica: a new card with the same data, appended on Salva.
        click(child(card, "cmdNuovo"));
        // Duplica on a new card only warns.
        click(child(card, "cmdDuplica"));
        QCOMPARE(h.script.messages.last().kind, Kind::Warning);
        QCOMPARE(h.script.lastText(), QString::fromUtf8(CardText::kDuplicateNew));
        click(child(card, "cmdPrimo"));
        // Record 1's bytes are kept to show that the duplicate leaves them alone.
        const QByteArray before = h.readFile(QStringLiteral("Parco_Automezzi.pro")).left(3410);
        click(child(card, "cmdDuplica"));
        QCOMPARE(h.script.lastText(),
                 QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                                "Al termine premere Salva per inserire la scheda in archivio."));
        // The duplicate has no position, the same data and the blank picture.
        QVERIFY(card->lblPosizione->text().isEmpty());
        QCOMPARE(field(card, "txtMarca")->text(), QStringLiteral("Iveco"));
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());
        click(child(card, "cmdSalva"));
        // Salva appends it as record 3 with record 1's plate, while record 1 stays the same.
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("3"));
        file = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        QCOMPARE(file.size(), 3 * 3410);
        QCOMPARE(file.left(3410), before);
        QCOMPARE(fieldAt(file, 3, 204), QStringLiteral("ABC123"));

        // Closing the card brings back the start window.
        card->close();
        QVERIFY(h.form("TfrmAvvio")->isVisible());
    }

    void vehiclePhotoFollowsItsPosition()
    {
        GuiHarness h;
        TfrmAutoparco *card = cardWithVehicle();
        QImage red(200, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        // The picture is set on the card directly, and the save writes it as the vehicle's JPEG.
        card->imgFoto->setImage(red);
        click(child(card, "cmdSalva"));
        const QImage stored(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg")));
        QCOMPARE(stored.size(), QSize(200, 100));
        QVERIFY(qRed(stored.pixel(100, 50)) > 200 && qGreen(stored.pixel(100, 50)) < 60);

        click(child(card, "cmdNuovo"));
        // A new card shows the blank picture; going back to record 1 loads the saved photo again.
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());
        click(child(card, "cmdPrimo"));
        QCOMPARE(card->imgFoto->image().size(), QSize(200, 100));

        // A vehicle whose photo file is missing shows the blank picture and
        // stores it at its next save.
        QFile::remove(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg")));
        // With its file removed, record 1 shows the blank picture, and the next save stores that
        // picture at 308 x 173.
        click(child(card, "cmdPrimo"));
        QCOMPARE(card->imgFoto->image(), card->imgBianco->image());
        click(child(card, "cmdSalva"));
        QCOMPARE(QImage(h.file(QStringLiteral("Autoparco/Scheda_Veicolo_1.jpg"))).size(), QSize(308, 173));
    }

    void readOnlyArchiveReportsAndStaysUnchanged()
    {
        GuiHarness h;
        TfrmAutoparco *card = cardWithVehicle();
        click(child(card, "cmdSalva"));
        const QString path = h.file(QStringLiteral("Parco_Automezzi.pro"));
        const QByteArray before = h.readFile(QStringLiteral("Parco_Automezzi.pro"));
        // The archive is made read-only after one record has been saved.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

        h.script.messages.clear();
        click(child(card, "cmdPrimo"));
        // Paging reports one error: the access failure text, whose paragraphs are separated by
        // "\n\r\n\r".
        QCOMPARE(h.script.messages.size(), 1);
        QCOMPARE(h.script.messages.last().kind, Kind::Error);
        QCOMPARE(h.script.lastText(), accessFailureText());
        QVERIFY(accessFailureText().contains(QStringLiteral("all'archivio.\n\r\n\rAccertarsi")));

        // A failed write shows no success and keeps the position as it was.
        type(card, "txtColore", QStringLiteral("Rosso"));
        // Updating record 1 fails with the same text and keeps position 1.
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), accessFailureText());
        QCOMPARE(card->lblPosizione->text(), QStringLiteral("1"));
        click(child(card, "cmdNuovo"));
        for (const auto &[fname, value] : kVehicle)
            type(card, fname, value);
        // Appending a new record fails too and leaves the position empty. The file stays byte for
        // byte as before.
        click(child(card, "cmdSalva"));
        QCOMPARE(h.script.lastText(), accessFailureText());
        QVERIFY(card->lblPosizione->text().isEmpty());
        QCOMPARE(h.readFile(QStringLiteral("Parco_Automezzi.pro")), before);
    }

    void fieldConventionsOnTheVehicleCard()
    {
        GuiHarness h;
        // With the fixed clock, the date picker's today is 9 January 2024.
        Clock::setFixed(QDateTime(QDate(2024, 1, 9), QTime(10, 0)));
        auto *card = h.form<TfrmAutoparco>("TfrmAutoparco");
        GuiHarness::activate(card);

        // Capacity, Enter order and the loop back to the first field.
        QCOMPARE(field(card, "txtTarga")->maxLength(), 12);
        // Field capacities are 12 for the plate and 250 for incidents. Typing 14 characters into
        // the plate keeps the first 12.
        QCOMPARE(field(card, "txtIncidenti")->maxLength(), 250);
        type(card, "txtTarga", QStringLiteral("ABCDEFGHIJKLMN"));
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("ABCDEFGHIJKL"));
        // Enter moves from the plate to the year, and from the note, the last field, back to the
        // type.
        QTest::keyClick(field(card, "txtTarga"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtAnno"));
        field(card, "txtNote")->setFocus();
        QTest::keyClick(field(card, "txtNote"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtTipo"));
        // Enter walks the whole card and comes back to the first field.
        const char *const enterOrder[] = {
            "txtTipo", "txtDestinazione", "txtMarca", "txtModello", "txtTarga", "txtAnno", "txtColore", "txtTelaio",
            "txtPneumatici", "txtStato", "txtChilometri", "txtLettura", "txtAlimentazione", "txtCilindrata", "txtKW",
            "txtAmbiente", "txtPosti", "txtPortata", "txtCompagnia", "txtTelAssicuratore", "txtPolizza", "txtIncidenti",
            "txtProprietario", "txtAutista", "txtTelAutista", "txtMeccanico", "txtTelMeccanico", "txtScadRevisione",
            "txtScadTagliando", "txtScadAssicurazione", "txtScadBollo", "txtNote", "txtTipo"};
        // Walks each adjacent pair of enterOrder: Enter in one field must put focus on the next.
        // The last pair closes the loop.
        for (size_t i = 0; i + 1 < std::size(enterOrder); ++i) {
            field(card, enterOrder[i])->setFocus();
            QTest::keyClick(field(card, enterOrder[i]), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), field(card, enterOrder[i + 1]));
        }

        // Focus paints yellow; the rest colour is alice blue or white.
        const auto painted = [](QLineEdit *e) { return e->grab().toImage().pixelColor(e->width() - 4, e->height() / 2); };
        // Pixels are sampled 4 pixels from the right edge at half height, away from the text. With
        // focus elsewhere, the type field is alice blue and the driver field white; with focus,
        // the type field turns yellow.
        field(card, "txtNote")->setFocus();
        QCOMPARE(painted(field(card, "txtTipo")), FormKit::kAliceBlue);
        QCOMPARE(painted(field(card, "txtAutista")), QColor(Qt::white));
        field(card, "txtTipo")->setFocus();
        QCOMPARE(painted(field(card, "txtTipo")), FormKit::kYellow);

        // Date field: any key opens the picker on today; Importa writes it.
        QLineEdit *bollo = field(card, "txtScadBollo");
        // The date field takes no typing; a key press opens the picker instead.
        QVERIFY(bollo->isReadOnly());
        bollo->setText(QStringLiteral("01/05/2023"));
        QStringList tokens;
        QDate shown;
        h.script.onModal = [&](QDialog *d) {
            auto *picker = qobject_cast<TfrmCalendario *>(d);
            tokens << picker->lblMemory->text();
            shown = picker->calAppuntamenti->selectedDate();
            click(d->findChild<QWidget *>(QStringLiteral("btnAnnulla")));
        };
        bollo->setFocus();
        // A digit opens the picker with its token and today's date, and Annulla leaves the old
        // date in place.
        QTest::keyClick(bollo, Qt::Key_5);
        QCOMPARE(tokens, QStringList{QStringLiteral("autoparco_scadbollo")});
        QCOMPARE(shown, QDate(2024, 1, 9));
        QCOMPARE(bollo->text(), QStringLiteral("01/05/2023"));
        h.script.onModal = [&](QDialog *d) { click(d->findChild<QWidget *>(QStringLiteral("btnImportaData"))); };
        // With the handler now pressing Importa, a letter key writes today's date; Backspace then
        // clears the field.
        QTest::keyClick(bollo, Qt::Key_A);
        QCOMPARE(bollo->text(), QStringLiteral("09/01/2024"));
        QTest::keyClick(bollo, Qt::Key_Backspace);
        QVERIFY(bollo->text().isEmpty());
        field(card, "txtLettura")->setFocus();
        // Space on the reading-date field opens the picker the same way, and Enter then moves on
        // to the fuel field.
        QTest::keyClick(field(card, "txtLettura"), Qt::Key_Space);
        QCOMPARE(field(card, "txtLettura")->text(), QStringLiteral("09/01/2024"));
        QTest::keyClick(field(card, "txtLettura"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(card, "txtAlimentazione"));

        // A token in no row leaves the picker open and writes nothing.
        TfrmCalendario stray;
        // This token differs only by its capital letter, so Importa data leaves the picker open
        // and writes nothing.
        stray.lblMemory->setText(QStringLiteral("Autoparco_scadbollo"));
        stray.show();
        click(stray.findChild<QWidget *>(QStringLiteral("btnImportaData")));
        QVERIFY(stray.isVisible());

        // Status hints: a button writes its hint, the background clears it.
        QWidget *salva = child(card, "cmdSalva");
        // An enter event on Salva writes its hint to the status panel; a mouse move on the card's
        // panel then clears it.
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
};

QTEST_MAIN(VehicleCardTest)
#include "VehicleCardTest.moc"
