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
};
