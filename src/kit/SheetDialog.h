#pragma once

#include "kit/SmallWindow.h"
#include "kit/Report.h"

#include <QPointer>

class PictureBox;

// A row of a printed sheet: caption strip, value memo named after the
// card control it is filled from, position in millimetres.
struct SheetField {
    const char *caption;
    const char *control;
    double left, top, width;
    // Optionally a second control, after a fixed joining text.
    const char *joiner = nullptr;
    const char *control2 = nullptr;
    // Or a text composed from the card (then `control` only names the memo).
    QString (*compose)(const QWidget *card) = nullptr;
    // A value box this tall (mm) wraps its words; 0: one line.
    double heightMm = 0;
};

// One of several copies of the sheet on the same page: its memos are named
// with the suffix, its mark stands under the title, and it lies `offsetMm`
// lower on the page.
struct SheetCopy {
    QString suffix;
    QString mark;
    double offsetMm;
};

struct SheetSetup {
    QString objectName;
    bool preview;                    // preview window instead of printing
    QString title;                   // text of the title strip
    QString documentName;            // the print job's name
    QVector<SheetField> fields;
    QRectF photoMm;                  // empty: the sheet has no photo
    QString photoControl;            // PictureBox of the card holding the photo
    QString failureText;
    double footerTopMm = 0;          // 0: none; else "Stampa eseguita in data ... alle ore ..." there
    QColor titleFill = QColor(0x41, 0x69, 0xE1);
    double captionWidthMm = 0;       // 0: captions above the values; else beside them, this wide
    QVector<SheetCopy> copies;       // empty: one copy, memos named as the controls
    bool closeOnFailure = true;      // false: a failure leaves the dialog open, without a message
};

// Print or preview dialog of a card's sheet.
class SheetDialog : public SmallWindow
{
    Q_OBJECT
public:
    SheetDialog(const SheetSetup &setup, QWidget *card, QWidget *parent = nullptr);
    PictureBox *imgLogo;
    PictureBox *imgTemp;
    // The sheet as it will be printed, filled from the card now.
    Report::Sheet buildSheet() const;
    void btnStampaClick();

protected:
    void showEvent(QShowEvent *) override;

private:
    SheetSetup m_setup;
    QPointer<QWidget> m_card;
};

namespace SheetText {
inline const char *const kPrintFailed =
    "Attenzione: la stampa del documento non \u00e8 andata a buon fine.\n\r\n\rSi consiglia di ridurre le dimensioni della foto.";
inline const char *const kPreviewFailed =
    "Attenzione: la visualizzazione dell'anteprima di stampa del documento non \u00e8 andata a buon fine.\n\r\n\r"
    "Si consiglia di ridurre le dimensioni della foto.";
}
