/*
 * Shows a photo in a maximised dialog with a gradient background. The photo sits in a PictureBox
 * inside a frame that is centred in the window. The frame is sized from the screen on every show,
 * and a click on the photo or on the window accepts the dialog.
 */
#include "kit/Zoom.h"

#include "kit/FormKit.h"

#include <QScreen>

TfrmZoom::TfrmZoom(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmZoom"));
    setWindowTitle(QStringLiteral(" Fai clic sulla foto per chiudere questa finestra"));
    setWindowState(Qt::WindowMaximized);
    panContainer = new QFrame(this);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    imgFoto = new PictureBox(QStringLiteral("imgFoto"), panContainer);
    connect(imgFoto, &PictureBox::clicked, this, &QDialog::accept);
}

void TfrmZoom::showEvent(QShowEvent *e)
{
    // Without a screen, 1280×1024 is assumed. The box leaves 60 by 90 px: a 1920×1080 screen gives
    // 1860×990, and each side is at least 1. resizeEvent is called directly to centre the frame
    // before the dialog shows.
    const QSize screen = this->screen() ? this->screen()->size() : QSize(1280, 1024);
    const QSize box(std::max(1, screen.width() - 60), std::max(1, screen.height() - 90));
    panContainer->resize(box);
    imgFoto->setGeometry(QRect(QPoint(0, 0), box));
    resizeEvent(nullptr);
    QDialog::showEvent(e);
}

void TfrmZoom::paintEvent(QPaintEvent *)
{
    paintGradient(this, QColor(0x46, 0x82, 0xB4));
}

void TfrmZoom::resizeEvent(QResizeEvent *)
{
    panContainer->move((width() - panContainer->width()) / 2, (height() - panContainer->height()) / 2);
}

// A click outside the photo also closes the dialog.
void TfrmZoom::mouseReleaseEvent(QMouseEvent *)
{
    accept();
}
