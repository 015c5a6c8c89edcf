#pragma once

#include "kit/SmallWindow.h"

class QLabel;
class QLineEdit;

// Up to three attached files of a card, copied into "Documenti_Allegati".
// The card it serves is named by the token in lblMemory.
class TfrmAllegaCartella : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmAllegaCartella(QWidget *parent = nullptr);

    // A card's "Allega file" button: its six labels into the fields, the
    // dialog shown modally.
    static void open(QWidget *card, const QString &token);
    // A card whose attachments the window writes back when opened with `token`.
    static void addCard(const QString &token, QWidget *card);

    QLabel *lblMemory;

    void btnSfogliaClick(int row);
    void btnApriClick(int row);
    void btnApplicaClick();

private:
    QLineEdit *fileField(int row) const;
    QLineEdit *descField(int row) const;
};

namespace AttachText {
inline const char *const kOverwrite =
    "Attenzione: nella cartella dei documenti allegati \u00e8 presente un file con lo stesso nome.\r\n\r\n"
    "Si vuole sovrascrivere il file esistente?";
inline const char *const kNotCopied =
    "Attenzione: non è stato possibile copiare il file nella cartella dei documenti allegati.\r\n\r\n"
    "Il file non è stato allegato alla scheda.";
inline const char *const kNameTooLong =
    "Attenzione: il nome del file è troppo lungo per essere allegato alla scheda (al massimo 250 caratteri).\r\n\r\n"
    "Rinominare il file e allegarlo di nuovo.";
}
