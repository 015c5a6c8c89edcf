#pragma once

#include <QColor>
#include <QFrame>
#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QToolButton>
#include <QVector>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QPushButton;

namespace FormKit {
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

// Every list and grid of a window: Tab leaves it for the next control, and
// the line the keyboard stands on is marked as a focused button is.
void fitListsForKeyboard(QWidget *window);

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

// A picture that acts as a button (hub tiles, corner pictures): Tab
// reaches it, Enter or the space bar press it, and the focus mark shows
// where the keyboard is. Its text is never drawn: it is the name a screen
// reader speaks, the tooltip's when none is given.
class ClickPicture : public QAbstractButton
{
    Q_OBJECT
public:
    ClickPicture(const QString &objectName, const QString &svg, QSize size, QWidget *parent);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void drawPicture();
    QString m_svg;
    QPixmap m_picture;
};

// Escape in a menu window does what its exit does.
void exitOnEscape(QWidget *window, QAbstractButton *exit);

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

// Link text: dark blue, orange while the mouse button is held on it;
// reached by Tab once it has something to say, and followed with Enter.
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
    void keyPressEvent(QKeyEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void setColour(const QColor &c);
};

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

// Enter (or Return) on the line of a list or grid the keyboard stands on
// does what a double click on it does: `open` gets that line.
void openOnEnter(QAbstractItemView *view, std::function<void(const QModelIndex &)> open);
QLabel *addLabel(QWidget *parent, const QString &text, const QRect &geometry, int pixelSize = 12, bool bold = false);
// A control of a dialog at `geometry` with its label just above it: the
// label's text, without its colon, is the name a screen reader speaks.
QWidget *addLabelled(QWidget *control, const char *name, const QString &label, const QRect &geometry);
template <typename T>
T *addLabelled(T *control, const char *name, const QString &label, const QRect &geometry)
{
    addLabelled(static_cast<QWidget *>(control), name, label, geometry);
    return control;
}
// A read-only grid of whole rows, one chosen at a time.
class QTableView;
QTableView *addGrid(QWidget *parent, const char *name, const QRect &geometry);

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

// Status line band at the bottom of a panel.
QLabel *addStatusLine(QWidget *panel, const QString &ready, const QRect &geometry);
