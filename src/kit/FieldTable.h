#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QWidget;

namespace FormKit {
// Puts a value the program worked out (a total, a normalised number) into
// a field. It is never cut to the field's length: the field holds it whole,
// and a save refuses what the record cannot keep (overflowText).
void setValue(QLineEdit *field, const QString &text);
// The caption a user knows a field by: its label, without the colon.
QString fieldCaption(const QWidget *field);
// Gives every control of a window that a screen reader could not name the
// text of its label; a list or text area with none, the window's title.
void nameControls(QWidget *window);
// False when the field holds a value put there by setValue that does not
// fit `capacity` bytes of a record whole.
bool fitsRecord(const QWidget *field, int capacity);
// The warning for a field whose value does not fit its record.
QString overflowText(const QWidget *field);

} // namespace FormKit

// Where a field sits on its panel: its label above it, the field `w` wide.
struct FieldPlace {
    int x = 0, y = 0, w = 0;
};

// One row of a form's field table: the control, where Enter goes next,
// what the field does with what is put in it, and, for the fields the
// table itself builds, its label and place.
struct FieldRow {
    enum Rule : unsigned {
        // Which keys the field takes: one of these.
        AnyKey = 0,
        DigitKeys = 1,
        AmountKeys = 2,          // digits and the comma
        PlateKeys = 3,           // what a number plate may hold
        // What happens to the text on leaving the field: one of these.
        KeepOnLeaving = 0,
        WholeKm = 1 << 2,        // whole kilometres
        FourDecimals = 2 << 2,   // an amount with four decimals
        TwoDecimals = 3 << 2,    // an amount with two decimals
        EmptyUnlessDigits = 4 << 2,
        ZeroWhenEmpty = 5 << 2,  // "0"
        // Flags.
        UpperCase = 1 << 5,      // trimmed, a to z upper-cased on every change
        Trimmed = 1 << 6,        // trimmed on every change
        WhiteAtRest = 1 << 7,    // white at rest instead of alice blue
        PickedDate = 1 << 8,     // read-only: a key opens the date picker
        Computed = 1 << 9,       // read-only result, read by Tab
        PasteWhole = 1 << 10,    // a paste holding a character the keys refuse
                                 // is refused whole: nothing later reads it as a number
        Centred = 1 << 11,
        RightAligned = 1 << 12,
    };
    static constexpr unsigned kKeys = 3;
    static constexpr unsigned kOnLeaving = 7 << 2;

    const char *control;
    const char *next = nullptr;     // null: Enter stays (a date field then opens its picker)
    unsigned rules = 0;
    const char *label = nullptr;    // built with its label at `at`; null: the form builds the control
    FieldPlace at = {};
    const char *dateToken = nullptr;
    int capacity = 0;               // 0: that of the record field of the same name
};

// The row of a year typed as four digits, as the menus ask for it.
inline FieldRow yearRow(const char *control, const char *next)
{
    return {.control = control, .next = next, .rules = FieldRow::DigitKeys, .capacity = 4};
}

enum class FieldStyle { PaintedBackground, HighlightFrame };

// How the fields a table builds look: the label's font size and height
// above a field of `fieldHeight`, `gap` pixels apart.
struct FieldLook {
    int labelSize = 12;
    int labelHeight = 18;
    int gap = 0;
    int fieldHeight = 26;
    FieldStyle style = FieldStyle::HighlightFrame;
};

class RecordLayout;

// Applies a field table to the controls of `form` (edit fields, drop-downs;
// other controls only take their place in the tab order): maximum lengths (from
// `layout` where a row names none), tab and Enter order, focus colours or
// frames, key filters, text rules, date keys. `openPicker` is called with
// the row's token and the text of the key when a date field wants the
// picker; the picker finds the field again by its token (dateTarget).
using OpenPicker = std::function<void(QWidget *form, const QString &token, const QString &typed)>;
void installFields(QWidget *form, const QVector<FieldRow> &table, FieldStyle style, OpenPicker openPicker = {},
                   const RecordLayout *layout = nullptr);
// Creates the label and the field of each row that has a label, on `panel`.
void buildFields(QWidget *panel, const QVector<FieldRow> &table, const FieldLook &look);

// The date field that asked the picker for `token`, or null.
QLineEdit *dateTarget(const QString &token);

// The look of an edit field at rest: a light blue border on `rest`; with
// `focusYellow` yellow while it has the focus.
QString fieldStyleSheet(const QColor &rest = Qt::white, bool focusYellow = false, const char *padding = "1px 3px");

// Highlight frame `eff...` behind a field: shown while it has the focus.
QFrame *addHighlightFrame(QWidget *field, const QString &frameName);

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

