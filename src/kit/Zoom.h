/*
 * Declares a dialog that exposes its frame and picture box as public members and overrides the
 * show, paint, resize and mouse-release handlers.
 */
#pragma once

#include <QDialog>

class PictureBox;
class QFrame;

// Full-screen picture; a click closes it.
class TfrmZoom : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZoom(QWidget *parent = nullptr);
    QFrame *panContainer;
    PictureBox *imgFoto;

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
};
