#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QVector>
#include <QWidget>

#include <functional>

class QLineEdit;

// Shared look and behaviour of the program's windows.
namespace FormKit {

inline const QColor kYellow{0xFF, 0xFF, 0x00};
inline const QColor kAliceBlue{0xF0, 0xF8, 0xFF};
inline const QColor kSkyBlue{0x87, 0xCE, 0xEB};
inline const QColor kDarkBlue{0x00, 0x00, 0x8B};
inline const QColor kOrange{0xFF, 0xA5, 0x00};

QFont verdana(int pixelSize = 12, bool bold = false);
QFont tahoma(int pixelSize = 12);

// Registers the pictures and help texts built into the program.
void ensureResources();

// Sets the process-wide formats: Italian locale, decimal comma.
void applyFormats();

// An SVG of the resources drawn at a given size.
QPixmap picture(const QString &name, QSize size);

// Puts a value the program worked out (a total, a normalised number) into
// a field. It is never cut to the field's length: the field holds it whole,
// and a save refuses what the record cannot keep (overflowText).
void setValue(QLineEdit *field, const QString &text);
// The caption a user knows a field by: its label, without the colon.
QString fieldCaption(const QWidget *field);
// False when the field holds a value put there by setValue that does not
// fit `capacity` bytes of a record whole.
bool fitsRecord(const QWidget *field, int capacity);
// The warning for a field whose value does not fit its record.
QString overflowText(const QWidget *field);

// A picture file to be shown: a regular file only, and a very large one
// read at a reduced size. Null when it cannot be read.
QImage readPicture(const QString &path);

} // namespace FormKit

// A window with a vertical gradient from `top` to white and one centred
// panel of fixed size on which the controls lie.
class FormWindow : public QWidget
{
    Q_OBJECT
public:
    FormWindow(const QString &objectName, const QColor &top, QSize panelSize, QWidget *parent = nullptr);
    QFrame *panel() const { return m_panel; }
    // A further face of the window: a panel of its own, centred like the
    // first and hidden until shown with showPanel().
    QFrame *addPanel(const QString &objectName, QSize size);
    // Shows one panel and hides the others.
    void showPanel(QFrame *panel);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QColor m_top;
    QFrame *m_panel;
    QList<QFrame *> m_panels;
};

// A gradient-filled fixed-size dialog body used by the small windows.
void paintGradient(QWidget *w, const QColor &top);

// The mark of the button that has the keyboard focus: a yellow frame with a
// dark edge, drawn over whatever look the button has.
void paintFocusMark(QWidget *button);

// Picture-button: an SVG picture with its caption below.
class PictureButton : public QToolButton
{
    Q_OBJECT
public:
    PictureButton(const QString &objectName, const QString &caption, const QString &svg,
                  QWidget *parent, QSize iconSize = QSize(32, 32));
    // Caption beside the picture, a little apart from it.
    void setCaptionBeside();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_svg;
};

// A picture that acts as a button (hub tiles, corner pictures).
class ClickPicture : public QLabel
{
    Q_OBJECT
public:
    ClickPicture(const QString &objectName, const QString &svg, QSize size, QWidget *parent);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    QString m_svg;
};

// Shows an image scaled to fit, keeping its proportions. Holds the image
// itself so that it can be stored again at full size.
class PictureBox : public QLabel
{
    Q_OBJECT
public:
    PictureBox(const QString &objectName, QWidget *parent);
    // `enlarge` false: a picture smaller than the box keeps its own size.
    void setImage(const QImage &image, bool enlarge = true);
    const QImage &image() const { return m_image; }
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QImage m_image;
    bool m_enlarge = true;
};

// Link text: dark blue, orange while the mouse button is held on it.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    LinkLabel(const QString &objectName, const QString &text, QWidget *parent);
signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void setColour(const QColor &c);
};

// Field table of a form: capacity, next control on Enter, rule, picker token.
struct FieldRow {
    enum Rule : unsigned {
        Plain = 0,
        Upper = 1,      // trimmed, a to z upper-cased on every change
        Trim = 2,       // trimmed on every change
        Digits = 4,     // digits-only keys
        Amount = 8,     // digits and comma
        Plate = 16,     // number plate key filter
        White = 32,     // white at rest instead of alice blue
        Date = 64,      // read-only date field with a picker token
        Km = 128,       // digits only; whole kilometres on leaving
        Amount4 = 256,  // amount keys; four decimals on leaving
        Amount2 = 512,  // amount keys; two decimals on leaving
        DigitsOnly = 1024, // digits keys; emptied on leaving unless all digits
        DigitsZero = 2048, // digits keys; "0" when left empty
        Computed = 4096,   // read-only result: never takes the focus
        Whole = 8192,      // a paste holding a character the keys refuse is
                           // refused whole: nothing later reads it as a number
    };
    const char *control;
    int capacity;
    const char *next;       // null: Enter stays (a date field then opens its picker)
    unsigned rules = Plain;
    const char *dateToken = nullptr;
};

enum class FieldStyle { PaintedBackground, HighlightFrame };

// Applies a field table to the controls of `form`: maximum lengths, tab and
// Enter order, focus colours or frames, key filters, text rules, date keys.
// `openPicker` is called with the token when a date field wants the picker,
// and the text of the key that asked for it.
using OpenPicker = std::function<void(QWidget *form, const QString &token, const QString &typed)>;
void installFields(QWidget *form, const QVector<FieldRow> &table, FieldStyle style, OpenPicker openPicker = {});

// Highlight frame `eff...` behind a field: shown while it has the focus.
QFrame *addHighlightFrame(QWidget *field, const QString &frameName);

// Status line hints: hovering a control writes its hint into `panInfo`;
// moving over one of `background` empties it.
struct Hint {
    const char *control;
    QString text;
};
void installHints(QWidget *form, QLabel *panInfo, const QVector<Hint> &hints, const QList<QWidget *> &background);

// The plain button and text label the dialogs are made of.
class QPushButton;
QPushButton *addButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry);
QLabel *addLabel(QWidget *parent, const QString &text, const QRect &geometry, int pixelSize = 12, bool bold = false);

// The picture and big title at the top of a module's menu: the picture
// `size` square at `at`, the title beside it in `colour`.
QLabel *addMenuTitle(QWidget *panel, const QString &svg, const QString &title, const QColor &colour, QPoint at, int size);

// The corner pictures of a menu or start face, `y` from its top: help at
// the left, exit at the right.
struct Corners {
    ClickPicture *guida;
    ClickPicture *esci;
};
Corners addHelpAndExit(QWidget *panel, int y);
// The year field of a menu or start face: large, centred.
QLineEdit *addYearField(QWidget *panel, const QString &name, const QRect &geometry);

// An editable drop-down whose value can only be picked from its list: Enter
// moves on, Backspace and Delete empty it, Left and Right act, every other
// key is swallowed. Taking the focus resets the picked item; leaving it
// with a text that is not one of the items empties it. Owned by the combo.
class QComboBox;
class ListOnly : public QObject
{
public:
    // `letterCase`: whether a text must match an item's letter case too.
    ListOnly(QComboBox *combo, const QStringList &items, Qt::CaseSensitivity letterCase = Qt::CaseInsensitive);
    void empty();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_combo;
    QStringList m_items;
    Qt::CaseSensitivity m_case;
};

// Status line band at the bottom of a panel.
QLabel *addStatusLine(QWidget *panel, const QString &ready, const QRect &geometry);
