/*
 * Edits the three attachment rows of a card, each a stored file name and a description. open
 * copies the card's hidden lblFile01–03 and lblDesc01–03 labels into the fields and runs the
 * dialog modally, with the card's token in lblMemory. Sfoglia copies the chosen file into the
 * attachments store at once. The card's labels change only when Applica e chiudi finds the card
 * again by its token in the registry that addCard fills. Annulla closes the dialog without writing
 * to the card.
 */
#include "kit/AllegaCartella.h"

#include "core/Attachments.h"
#include "core/FormRules.h"
#include "core/SafeFile.h"
#include "kit/FormKit.h"
#include <QHash>
#include <QPointer>
#include "kit/OpenURL.h"
#include "kit/Platform.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The cards that keep attachments, by the token they open the window with.
QHash<QString, QPointer<QWidget>> &cards()
{
    // QPointer makes a destroyed card read back as null. A second addCard with the same token
    // replaces the earlier card.
    static QHash<QString, QPointer<QWidget>> byToken;
    return byToken;
}

const char *const kOrdinal[] = {"1\u00b0", "2\u00b0", "3\u00b0"};

QString rowName(const char *prefix, int row)
{
    // The row number is two digits, zero-padded and counted from 1: rowName("txtFile", 0) gives
    // "txtFile01".
    return QLatin1String(prefix) + QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

TfrmAllegaCartella::TfrmAllegaCartella(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmAllegaCartella"), QStringLiteral(" Allega file"), QSize(634, 534), parent)
{
    auto *logo = new QLabel(this);
    logo->setGeometry(20, 12, 40, 40);
    logo->setPixmap(FormKit::picture(QStringLiteral("allega"), QSize(40, 40)));
    addLabel(this, QStringLiteral("File allegati alla scheda"), QRect(72, 18, 520, 28), 17, true);
    for (int row = 0; row < 3; ++row) {
        // Rows are 138 pixels apart, starting at y = 66, 204 and 342.
        const int y = 66 + row * 138;
        const QString ordinal = QString::fromUtf8(kOrdinal[row]);
        addLabel(this, QStringLiteral("Nome %1 file allegato:").arg(ordinal), QRect(20, y, 360, 20));
        auto *name = new QLineEdit(this);
        name->setObjectName(rowName("txtFile", row));
        name->setGeometry(20, y + 22, 360, 30);
        name->setReadOnly(true);
        auto *sfoglia = addButton(this, rowName("btnSfoglia", row), QStringLiteral("Sfoglia..."), QRect(390, y + 21, 96, 32));
        auto *apri = addButton(this, rowName("btnApri", row), QStringLiteral("Apri"), QRect(492, y + 21, 70, 32));
        // Apri starts disabled. The setText in open fires textChanged, which enables it once a
        // name is loaded.
        apri->setEnabled(false);
        auto *cancella = new ClickPicture(rowName("imgCancella", row), QStringLiteral("cancella"), QSize(28, 28), this);
        cancella->move(574, y + 23);
        cancella->setToolTip(QStringLiteral("Togli il file dalla scheda"));
        addLabel(this, QStringLiteral("Descrizione %1 file allegato:").arg(ordinal), QRect(20, y + 60, 560, 20));
        auto *desc = new QLineEdit(this);
        desc->setObjectName(rowName("txtDesc", row));
        desc->setGeometry(20, y + 82, 582, 30);
        addHighlightFrame(desc, rowName("effDesc", row));

        // Apri is enabled only while the name field has text other than spaces.
        connect(name, &QLineEdit::textChanged, apri, [apri](const QString &text) { apri->setEnabled(!FormRules::trimmed(text).isEmpty()); });
        connect(sfoglia, &QPushButton::clicked, this, [this, row] { btnSfogliaClick(row); });
        connect(apri, &QPushButton::clicked, this, [this, row] { btnApriClick(row); });
        // This clears only the name field. The description stays, and nothing here touches the
        // stored file.
        connect(cancella, &ClickPicture::clicked, name, &QLineEdit::clear);
    }
    auto *applica = addButton(this, QStringLiteral("btnApplica"), QStringLiteral("Applica e chiudi"), QRect(342, 482, 150, 36));
    auto *annulla = addButton(this, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), QRect(502, 482, 110, 36));
    connect(applica, &QPushButton::clicked, this, &TfrmAllegaCartella::btnApplicaClick);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();
}

QLineEdit *TfrmAllegaCartella::fileField(int row) const
{
    return findChild<QLineEdit *>(rowName("txtFile", row));
}

QLineEdit *TfrmAllegaCartella::descField(int row) const
{
    return findChild<QLineEdit *>(rowName("txtDesc", row));
}

void TfrmAllegaCartella::addCard(const QString &token, QWidget *card)
{
    cards().insert(token, card);
}

void TfrmAllegaCartella::open(QWidget *card, const QString &token)
{
    // The dialog is a child of the card and lives on the stack, so it is gone once open returns.
    TfrmAllegaCartella dialog(card);
    dialog.lblMemory->setText(token);
    for (int row = 0; row < 3; ++row) {
        // If the card has no label for a row, that row's field stays empty.
        if (auto *l = card->findChild<QLabel *>(rowName("lblFile", row)))
            dialog.fileField(row)->setText(FormRules::trimmed(l->text()));
        if (auto *l = card->findChild<QLabel *>(rowName("lblDesc", row)))
            dialog.descField(row)->setText(FormRules::trimmed(l->text()));
    }
    Platform::runModal(&dialog);
}

void TfrmAllegaCartella::btnSfogliaClick(int row)
{
    const QString chosen = Platform::openFileName(this, QStringLiteral("Selezionare il file da allegare:"),
                                                  QStringLiteral("Tutti i file (*)"));
    if (chosen.isEmpty())
        return;
    // The copy takes the name the record will keep, so that it is found
    // again; a name the record cannot hold whole is refused.
    const QString name = Attachments::storedName(QDir::fromNativeSeparators(chosen));
    if (!Attachments::fitsRecord(name)) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(AttachText::kNameTooLong));
        return;
    }
    const QString before = fileField(row)->text();
    fileField(row)->setText(name);
    fileField(row)->setCursorPosition(0);
    // The field already shows the new name when the question is asked. Declining keeps the file
    // already stored under that name, and the field then names that file.
    if (Attachments::exists(name) && !Platform::question(this, QString::fromUtf8(AttachText::kOverwrite)))
        return;
    try {
        Attachments::copyIn(chosen, name);
    } catch (const FileError &) {
        // Never a name that points at a file that is not there.
        fileField(row)->setText(before);
        fileField(row)->setCursorPosition(0);
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(AttachText::kNotCopied));
    }
}

void TfrmAllegaCartella::btnApriClick(int row)
{
    // Only a name inside the attachments folder is ever opened.
    const QString path = Attachments::pathOf(FormRules::trimmed(fileField(row)->text()));
    // The path is empty when the field is blank or pathOf refuses the name, and then nothing is
    // opened.
    if (path.isEmpty())
        return;
    TMisc::Open(QLatin1Char('"') + path + QLatin1Char('"'));
}

void TfrmAllegaCartella::btnApplicaClick()
{
    // If no card is registered under the token, or that card has been destroyed, nothing is
    // written and the dialog is not accepted.
    QWidget *card = cards().value(FormRules::trimmed(lblMemory->text()));
    if (!card)
        return;
    for (int row = 0; row < 3; ++row) {
        if (auto *l = card->findChild<QLabel *>(rowName("lblFile", row)))
            l->setText(FormRules::trimmed(fileField(row)->text()));
        if (auto *l = card->findChild<QLabel *>(rowName("lblDesc", row)))
            l->setText(FormRules::trimmed(descField(row)->text()));
    }
    // The dialog is accepted only after every row found on the card has been written back.
    accept();
}
