/*
 * Prints or previews a card's sheet from a small dialog. buildSheet() reads the card's controls by
 * name at the time of the call and lays out a Report::Sheet: for each copy a title strip, an
 * optional mark, a caption and a value memo for each field, and an optional rule between captions
 * and values; after those, a single footer. btnStampaClick() builds the sheet, hands its drawing
 * to Platform::print and accepts the dialog; on an exception it either stays open silently or
 * warns and then accepts. showEvent() picks the photo from the card, or a white picture.
 */
#include "kit/SheetDialog.h"

#include "kit/FormKit.h"
#include "core/FormRules.h"
#include "kit/Platform.h"
#include "kit/CardForm.h"
#include "kit/ListWindows.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace {

const QColor kRoyalBlue(0x41, 0x69, 0xE1);

// A white image, printed where the card gives no photo.
QImage blankPicture()
{
    QImage img(308, 173, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace

SheetDialog::SheetDialog(const SheetSetup &setup, QWidget *card, QWidget *parent)
    : SmallWindow(setup.objectName, setup.preview ? QStringLiteral(" Anteprima di stampa") : QStringLiteral(" Stampa documento"),
                  QSize(420, 230), parent, CloseButton::Yes),
      m_setup(setup), m_card(card)
{
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo01"));
    logo->setGeometry(24, 24, 80, 80);
    logo->setPixmap(FormKit::picture(setup.preview ? QStringLiteral("anteprima") : QStringLiteral("stampa"), QSize(80, 80)));
    auto *text = new QLabel(setup.preview ? QStringLiteral("Premere \"Mostra anteprima\" per vedere la scheda come sar\u00e0 stampata.")
                                         : QStringLiteral("Premere \"Stampa\" per scegliere la stampante e stampare la scheda."),
                            this);
    text->setGeometry(124, 30, 272, 70);
    text->setWordWrap(true);
    QPushButton *annulla = addButton(this, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), QRect(96, 160, 110, 36));
    QPushButton *stampa = addButton(this, QStringLiteral("btnStampa"),
                                    setup.preview ? QStringLiteral("Mostra anteprima") : QStringLiteral("Stampa"), QRect(218, 160, 140, 36));
    // Both picture boxes stay hidden: imgLogo holds the photo to print, and imgTemp holds the
    // white picture used when there is none.
    imgLogo = new PictureBox(QStringLiteral("imgLogo"), this);
    imgLogo->hide();
    imgTemp = new PictureBox(QStringLiteral("imgTemp"), this);
    imgTemp->setImage(blankPicture());
    imgTemp->hide();
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(stampa, &QPushButton::clicked, this, &SheetDialog::btnStampaClick);
}

void SheetDialog::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    if (e->spontaneous() || m_setup.photoControl.isEmpty())
        return;
    auto *photo = m_card ? m_card->findChild<PictureBox *>(m_setup.photoControl) : nullptr;
    // The white picture is used when the card is gone, has no control of that name, or holds a
    // null image.
    imgLogo->setImage(photo && !photo->image().isNull() ? photo->image() : imgTemp->image());
}

Report::Sheet SheetDialog::buildSheet() const
{
    Report::Sheet sheet;
    const QFont caption = Report::font(QStringLiteral("Arial"), 8, true);
    const QFont value = Report::font(QStringLiteral("Arial"), 8);
    if (m_setup.photoMm.isValid())
        sheet.setPicture(m_setup.photoMm, imgLogo->image());
    // Gives the trimmed text of a card control found by name, or an empty string when the card is
    // gone or the control is missing.
    const auto text = [this](const char *control) {
        const QWidget *source = m_card ? m_card->findChild<QWidget *>(QLatin1String(control)) : nullptr;
        return source ? FormRules::trimmed(controlText(source)) : QString();
    };
    // Without copies, there is one copy with an empty suffix and no offset, so the memo names
    // equal the control names.
    const QVector<SheetCopy> copies = m_setup.copies.isEmpty() ? QVector<SheetCopy>{{QString(), QString(), 0}} : m_setup.copies;
    for (const SheetCopy &copy : copies) {
        const double dy = copy.offsetMm;
        sheet.addMemo(QStringLiteral("txtNome") + copy.suffix, {QRectF(1, 1 + dy, 188, 8), m_setup.title, Report::font(QStringLiteral("Arial"), 12),
                                                               Qt::white, m_setup.titleFill, false, Qt::AlignCenter});
        if (!copy.mark.isEmpty())
            sheet.addMemo(QStringLiteral("txtCopia") + copy.suffix, {QRectF(1, 10 + dy, 188, 5), copy.mark, Report::font(QStringLiteral("Arial"), 9, true),
                                                                    Qt::black, Qt::transparent, false, Qt::AlignRight | Qt::AlignVCenter});
        for (const SheetField &f : m_setup.fields) {
            const QString name = QLatin1String(f.control) + copy.suffix;
            const double side = m_setup.captionWidthMm;
            const double top = f.top + dy;
            // A field without its own height is 5 mm tall beside its caption, or 6 mm below it.
            const double tall = f.heightMm > 0 ? f.heightMm : (side > 0 ? 5 : 6);
            // Captions stand above their values, or beside them on one row.
            const QRectF captionBox = side > 0 ? QRectF(f.left, top, side, 5) : QRectF(f.left, top, f.width, 4.8);
            // Beside the caption, the value starts at the caption's right edge: for left 10, width
            // 90 and side 30, the caption spans 10 to 40 and the value 40 to 100. Above it, the
            // value starts 5 mm below the top.
            const QRectF valueBox = side > 0 ? QRectF(f.left + side, top, f.width - side, tall) : QRectF(f.left, top + 5, f.width, tall);
            // Captions beside their values are black on transparent; captions above them are white
            // on royal blue.
            if (side > 0)
                sheet.addMemo(name + QStringLiteral("Caption"), {captionBox, QString::fromUtf8(f.caption), caption, Qt::black,
                                                                 Qt::transparent, false, Qt::AlignLeft | Qt::AlignVCenter, 1});
            else
                sheet.addMemo(name + QStringLiteral("Caption"), {captionBox, QString::fromUtf8(f.caption), caption, Qt::white, kRoyalBlue,
                                                                 false, Qt::AlignLeft | Qt::AlignVCenter, 1});
            // `compose` takes precedence over the control. With a second control, the whole text
            // is trimmed, so spaces left at the ends when a part is empty are dropped.
            QString shown = f.compose ? f.compose(m_card) : text(f.control);
            if (f.control2)
                shown = FormRules::trimmed(QString(shown + QString::fromUtf8(f.joiner) + text(f.control2)));
            // Only values below their captions are framed; all values are inset 1 mm.
            Report::Memo memo{valueBox, shown, value, Qt::black, Qt::transparent, side <= 0, Qt::AlignLeft | Qt::AlignVCenter, 1};
            memo.wrap = f.heightMm > 0;
            // A long value starts on its caption's line.
            memo.firstLineMm = side > 0 ? captionBox.height() : 6;
            // Only fields with their own height wrap, and their first line sits where a one-line
            // memo as tall as the caption (or 6 mm) would centre it, in line with the caption.
            sheet.addMemo(name, memo);
        }
        // Captions beside their values are parted from them by a rule.
        if (m_setup.captionWidthMm > 0 && !m_setup.fields.isEmpty()) {
            // The rule spans from the highest field top to the lowest field bottom (5 mm when no
            // height is set). It is 0.2 mm wide, centred at the first field's left edge plus the
            // caption width, and filled black.
            double top = m_setup.fields.first().top, bottom = top;
            for (const SheetField &f : m_setup.fields) {
                top = std::min(top, f.top);
                bottom = std::max(bottom, f.top + (f.heightMm > 0 ? f.heightMm : 5));
            }
            const double x = m_setup.fields.first().left + m_setup.captionWidthMm;
            sheet.addMemo(QStringLiteral("shpColonne") + copy.suffix,
                          {QRectF(x - 0.1, top + copy.offsetMm, 0.2, bottom - top), QString(), value, Qt::black, Qt::black});
        }
    }
    // The footer is added once, not for each copy, at its own height on the page.
    if (m_setup.footerTopMm > 0)
        sheet.addMemo(QStringLiteral("txtCalce"), {QRectF(1, m_setup.footerTopMm, 188, 6), ListOps::footerWithTime(), value, Qt::black,
                                                   Qt::transparent, false, Qt::AlignCenter});
    return sheet;
}

void SheetDialog::btnStampaClick()
{
    try {
        const Report::Sheet sheet = buildSheet();
        Platform::print(this, {.document = m_setup.documentName,
                               .way = m_setup.preview ? Platform::PrintWay::Preview : Platform::PrintWay::Dialog,
                               .render = [&sheet](QPrinter &printer, int) { sheet.render(printer); }});
    } catch (const std::exception &) {
        if (!m_setup.closeOnFailure)
            return;
        Platform::notice(this, Platform::MessageKind::Warning, m_setup.failureText);
    }
    accept();
}
