/*
 * Shows the vehicle photos in a zoom window, one per timer tick, every six seconds. The hidden
 * label lblPosizione keeps the last shown record position as text between ticks. TimerTimer reads
 * the archive count, advances or wraps that position, and shows the record's photo, or the blank
 * picture when there is none.
 */
#include "fleet/Slideshow.h"

#include "core/ArchiveFile.h"
#include "fleet/Autoparco.h"
#include "fleet/VehicleRecord.h"
#include "kit/CardForm.h"
#include "kit/FormKit.h"
#include "kit/Platform.h"

#include <QDir>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

TfrmSlideshow_Automezzi::TfrmSlideshow_Automezzi(QWidget *parent)
    : TfrmZoom(parent)
{
    FormKit::applyFormats();
    setObjectName(QStringLiteral("TfrmSlideshow_Automezzi"));
    setWindowTitle(QStringLiteral(" Slide Show Parco Automezzi"));
    imgBianco = new PictureBox(QStringLiteral("imgBianco"), panContainer);
    imgBianco->setImage(TfrmAutoparco::blankPicture());
    imgBianco->hide();
    lblPosizione = new QLabel(this);
    lblPosizione->setObjectName(QStringLiteral("lblPosizione"));
    lblPosizione->hide();
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(6000);
    connect(Timer, &QTimer::timeout, this, &TfrmSlideshow_Automezzi::TimerTimer);
}

void TfrmSlideshow_Automezzi::showEvent(QShowEvent *e)
{
    TfrmZoom::showEvent(e);
    // This runs after the base show, so imgFoto already has a geometry to copy.
    imgBianco->setGeometry(imgFoto->geometry());
    // Only a show the program requests starts the slideshow. A spontaneous one, such as restoring
    // the window, leaves it as it was.
    if (!e->spontaneous()) {
        // The blank picture at its own size: enlarged it would blur.
        imgFoto->setImage(imgBianco->image(), false);
        Timer->start();
    }
}

void TfrmSlideshow_Automezzi::TimerTimer()
{
    qint64 k = 0, n = 0;
    try {
        ArchiveFile file;
        file.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
        if (lblPosizione->text().isEmpty())
            lblPosizione->setText(QStringLiteral("0"));
        k = lblPosizione->text().toLongLong();
        n = file.recordCount();
        // With 3 vehicles the label goes 1, 2, 3. The next tick sets it to 0 without changing the
        // photo, and the one after that shows 1 again. Each shown photo is the one for position k
        // + 1.
        if (n > 0 && k < n) {
            file.readAt(k + 1);
            lblPosizione->setText(QString::number(k + 1));
        } else if (n > 0) {
            lblPosizione->setText(QStringLiteral("0"));
        }
        file.close();
    } catch (const std::exception &) {
        // The slideshow stops rather than failing again every six seconds.
        Timer->stop();
        Platform::notice(this, Platform::MessageKind::Error, accessFailureText());
        close();
        return;
    }
    // An empty archive ends the slideshow with a notice instead of letting it tick on.
    if (n == 0) {
        lblPosizione->clear();
        Timer->stop();
        Platform::notice(this, Platform::MessageKind::Information, QString::fromUtf8(CardText::kEmpty));
        close();
        return;
    }
    if (k < n) {
        QDir().mkpath(VehicleRecord::photoFolder());
        const QString path = VehicleRecord::photoPath(k + 1);
        const QImage photo = FormKit::readPicture(path);
        if (photo.isNull())
            imgFoto->setImage(imgBianco->image(), false);
        else
            imgFoto->setImage(photo);
    }
}
