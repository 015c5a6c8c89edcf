#pragma once

#include "kit/CardForm.h"

class PictureBox;

// The vehicle card "Parco Automezzi".
class TfrmAutoparco : public CardForm
{
    Q_OBJECT
public:
    explicit TfrmAutoparco(QWidget *parent = nullptr);

    PictureBox *imgFoto;
    PictureBox *imgBianco;

    static const QVector<FieldRow> &fieldTable();
    // The placeholder shown when a vehicle has no photo.
    static QImage blankPicture();

    void btnCaricaFotoClick();
    void btnSalvaFotoClick();
    void btnZoomFotoClick();
    // Help topic of the card.
    static QString helpTitle() { return QStringLiteral("App Parco Automezzi"); }

protected:
    void afterShow() override;
    void afterSave() override;
    void clearExtra() override;
    void duplicateExtra() override;

public:
    void showBlank();

private:
    // A photo read from disk is written back only when the user changed it:
    // one that could not be shown, or was shown reduced, stays as it is.
    void showPhoto(const QImage &photo, bool changed);
    QLabel *lblFotoAvviso = nullptr;
    QString m_photoFrom;        // the file the shown photo was read from
    bool m_photoChanged = true;
};
