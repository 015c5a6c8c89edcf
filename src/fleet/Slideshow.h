#pragma once

#include <QDialog>

class PictureBox;
class QFrame;
class QLabel;
class QTimer;

// The photos of every vehicle, full screen, one every six seconds.
class TfrmSlideshow_Automezzi : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSlideshow_Automezzi(QWidget *parent = nullptr);
    QFrame *panContainer;
    PictureBox *imgFoto;
    PictureBox *imgBianco;
    QLabel *lblPosizione;     // its own position, not the card's
    QTimer *Timer;

    // One tick of the timer.
    void TimerTimer();

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
};
