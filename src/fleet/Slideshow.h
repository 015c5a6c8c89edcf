#pragma once

#include "kit/Zoom.h"

class QLabel;
class QTimer;

// The photos of every vehicle, one every six seconds, in a picture window
// that a click closes.
class TfrmSlideshow_Automezzi : public TfrmZoom
{
    Q_OBJECT
public:
    explicit TfrmSlideshow_Automezzi(QWidget *parent = nullptr);
    PictureBox *imgBianco;
    QLabel *lblPosizione;     // its own position, not the card's
    QTimer *Timer;

    // One tick of the timer.
    void TimerTimer();

protected:
    void showEvent(QShowEvent *) override;
};
