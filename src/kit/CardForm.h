#pragma once

#include "kit/ModuleWindow.h"
#include "kit/Platform.h"
#include "core/RecordLayout.h"
#include "core/ImportRules.h"

#include <QAbstractButton>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Text of a card control of any kind: edit field, label, tick box
// ("Sì"/"No"), drop-down.
QString controlText(const QWidget *control);
void setControlText(QWidget *control, const QString &text);

namespace CardText {
inline const char *const kEmpty = "L'archivio non contiene nessuna scheda.";
inline const char *const kSaved = "Le modifiche apportate alla scheda corrente sono state salvate in archivio.";
inline const char *const kInserted = "La scheda corrente \u00e8 stata inserita in archivio.";
inline const char *const kDuplicateNew =
    "Attenzione: la duplicazione di una scheda pu\u00f2 avvenire soltanto dopo che questa \u00e8 stata inserita in archivio.";
inline const char *const kDuplicated =
    "E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\rAl termine premere Salva per inserire la scheda in archivio.";
inline const char *const kChangedElsewhere =
    "Attenzione: dopo l'apertura di questa scheda un'altra postazione ha salvato delle modifiche alla stessa scheda.\n\r\n\r"
    "Si vogliono sovrascrivere le modifiche dell'altra postazione con quelle di questa scheda?\n\r\n\r"
    "Rispondendo No la scheda viene ricaricata con i dati salvati dall'altra postazione.";
}

// Writes `bytes` as record `position` of the archive at `path` (0: as a new
// record at its end) and returns the position written. A record read as
// `expected` (empty: not known) is first compared with the archive: when
// another copy of the program saved it since, the user is asked whether to
// overwrite those changes; on No nothing is written, 0 is returned and
// `theirs` holds the record as the other copy left it. Throws on archive
// failures.
qint64 storeRecord(QWidget *parent, const QString &path, int recordSize, qint64 position, QByteArray expected,
                   const QByteArray &bytes, QByteArray *theirs);

// A field that must be filled before a save: `message` when its trimmed
// text is shorter than `minimum`; then, when `invalid` is given and says
// what is wrong with the text, that is shown plainly.
struct RequiredField {
    const char *control;
    const char *message;
    int minimum = 1;
    QString (*invalid)(const QString &text) = nullptr;
};

// Checks `required` in order on the controls of `form`; on the first that
// fails, says why, puts the focus on it and returns false.
bool checkRequired(QWidget *form, const QVector<RequiredField> &required);

struct CardConfig {
    QString objectName;
    QString caption;
    QColor gradientTop;
    QSize panelSize;
    const RecordLayout *layout;
    std::function<QString()> archivePath;
    QVector<RequiredField> required;   // checked in this order on Salva
    QString readyText;                 // first text of the status line
    QString insertedText = QString::fromUtf8(CardText::kInserted);   // after a new record is saved
    Platform::MessageKind saveFailureKind = Platform::MessageKind::Error;
    QString attachmentToken = {};       // the card keeps attached files: cmdFile opens them
};

// The record card workflow shared by every module card: paging, Nuovo,
// Salva, Duplica over one archive of fixed-size records. The controls are
// found by the record's field names.
class CardForm : public ModuleWindow
{
    Q_OBJECT
public:
    CardForm(const CardConfig &config, QWidget *parent = nullptr);

    void clearCard();
    void showRecord();
    void buildRecord();

    void cmdPrimoClick();
    void cmdIndietroClick();
    void cmdAvantiClick();
    void cmdUltimoClick();
    void cmdNuovoClick();
    void cmdSalvaClick();
    void cmdDuplicaClick();

    // 0 while the card is new.
    qint64 position() const;
    // The archive the card reads and writes.
    QString archiveFile() const { return m_config.archivePath(); }
    const Record &buffer() const { return m_buffer; }
    Record &buffer() { return m_buffer; }
    // The hints of the four paging buttons, the same on every card.
    static QVector<Hint> pagingHints();

    // Shows a record read elsewhere (search hand-off) as record `position`.
    void showStored(const QByteArray &bytes, qint64 position);
    // Reads record `position` of the card's archive and shows it; false
    // (and the card unchanged) when it cannot be read.
    bool showAt(qint64 position);
    // The import of a spreadsheet into the card's archive, from the
    // toolbar button `name`; the card then shows the first record added.
    void addImport(const char *name, const QString &archiveName, const Import::Target &target, const QString &templateName);

    QLabel *lblPosizione = nullptr;
    QLabel *panInfo = nullptr;

    // A picture button of a card's toolbar.
    struct ToolButton {
        const char *name;
        const char *caption;
        const char *svg;
    };

protected:
    // The toolbar across the top of the panel, with the position box after
    // cmdUltimo, the line under it and the six hidden attachment labels.
    void addToolbar(std::initializer_list<ToolButton> buttons, int left, int buttonWidth, int buttonHeight);
    // Called once the module has created its controls.
    void finishSetup();
    virtual void afterShow() {}
    virtual void afterSave() {}
    // Module defaults after the fields are emptied (and the focus put on
    // the first field, which they may move).
    virtual void clearExtra() {}
    // What Duplica clears beyond the attachments and position.
    virtual void duplicateExtra() {}
    // Module computations before the required fields are checked, and
    // checks after them; false stops the save.
    virtual bool checkBeforeSave() { return true; }
    virtual bool checkAfterRequired() { return true; }
    QWidget *firstField() const;
    // The text of one of the card's controls, trimmed.
    QString trimmedText(const char *control) const;

    // Builds the labelled fields of `table` on the panel; finishSetup()
    // applies the whole table, capacities taken from the card's record.
    void addFields(const QVector<FieldRow> &table, const FieldLook &look);
    // An edit field of the card by its name.
    QLineEdit *field(const char *name) const;
    QLineEdit *field(const QString &name) const;
    // Runs `action` when the button (or picture) `name` is clicked.
    template <typename F>
    void onClick(const char *name, F action);
    // A small picture button just right of a field.
    // Tab from each named control to the next, in the order the eye reads
    // the card; the Enter order of the field table stays as it is.
    void setReadingOrder(const QList<const char *> &names);
    PictureButton *addButtonBeside(const char *name, const char *fieldName, const char *svg);

    void showEvent(QShowEvent *) override;
    void notice(Platform::MessageKind kind, const QString &text);

private:
    enum class Page { First, Previous, Next, Last };
    void page(Page which);

    CardConfig m_config;
    Record m_buffer;
    QByteArray m_loaded;             // the record as read, to see others' saves
    qint64 m_loadedPosition = 0;
    QVector<QWidget *> m_controls;     // one per record field, may be null
    QList<QWidget *> m_toolbar;        // left to right
    QObject *clickable(const char *name) const;
    QVector<FieldRow> m_fields;
    FieldStyle m_fieldStyle = FieldStyle::HighlightFrame;
};

template <typename F>
void CardForm::onClick(const char *name, F action)
{
    QObject *control = clickable(name);
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        connect(button, &QAbstractButton::clicked, this, action);
    else if (auto *picture = qobject_cast<ClickPicture *>(control))
        connect(picture, &ClickPicture::clicked, this, action);
    else if (auto *link = qobject_cast<LinkLabel *>(control))
        connect(link, &LinkLabel::activated, this, action);
}
