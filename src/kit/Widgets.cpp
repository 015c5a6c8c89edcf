/*
 * Gives the program's windows their shared look and keyboard behaviour: gradient windows with
 * centred panels that can be swapped, picture and link buttons, and helpers that place labelled
 * controls, grids, status lines and corner pictures at fixed geometries. Buttons, pictures, links
 * and list lines all draw the same yellow focus frame through paintFocusFrame. Keyboard and hover
 * behaviour is added by event filters that are children of the form or view they watch, so each
 * lives as long as its target. Those filters make Enter open a list line, Escape click an exit,
 * and hovering write hints into a status label.
 */
#include "kit/Widgets.h"

#include "core/SafeFile.h"
#include "kit/FieldTable.h"
#include "kit/FormKit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QTableView>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QShortcut>

// Fills the whole widget from `top` at its top edge to white at its bottom edge. It opens a
// QPainter on `w`, so it belongs in that widget's own paintEvent.
void paintGradient(QWidget *w, const QColor &top)
{
    QPainter p(w);
    QLinearGradient g(0, 0, 0, w->height());
    g.setColorAt(0, top);
    g.setColorAt(1, Qt::white);
    p.fillRect(w->rect(), g);
}

// The minimum size leaves 10 px round the panel and the starting size 40 px: a 600×400 panel gives
// a 620×420 minimum and a 680×480 window. The first panel goes into m_panels so that showPanel and
// resizeEvent treat it like the added ones.
FormWindow::FormWindow(const QString &objectName, const QColor &top, QSize panelSize, QWidget *parent)
    : QWidget(parent), m_top(top), m_panel(new QFrame(this))
{
    FormKit::applyFormats();
    setObjectName(objectName);
    setFont(FormKit::verdana());
    m_panel->setObjectName(QStringLiteral("panContainer"));
    m_panel->setFixedSize(panelSize);
    m_panel->setStyleSheet(QStringLiteral(
        "QFrame#panContainer { background: rgba(255,255,255,215); border: 1px solid #9DB9D3; border-radius: 10px; }"));
    m_panels.append(m_panel);
    setMinimumSize(panelSize + QSize(20, 20));
    resize(panelSize + QSize(80, 80));
}

// Each added panel raises the minimum only as far as the largest panel needs for its 10 px margin.
// resizeEvent is called directly so that the new panel is centred at once, before any real resize.
// The style sheet picks the frame by its object name, so that name should be unique within the
// window.
QFrame *FormWindow::addPanel(const QString &objectName, QSize size)
{
    auto *pan = new QFrame(this);
    pan->setObjectName(objectName);
    pan->setFixedSize(size);
    pan->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255,255,255,215); border: 1px solid #9DB9D3; border-radius: 10px; }")
                           .arg(objectName));
    pan->hide();
    m_panels.append(pan);
    setMinimumSize(minimumSize().expandedTo(size + QSize(20, 20)));
    resizeEvent(nullptr);
    return pan;
}

// A panel that was never added, or null, leaves every panel hidden.
void FormWindow::showPanel(QFrame *panel)
{
    for (QFrame *p : std::as_const(m_panels))
        p->setVisible(p == panel);
}

void FormWindow::paintEvent(QPaintEvent *)
{
    paintGradient(this, m_top);
}

// Centres every panel, hidden ones included, with integer halves: a 700-wide window and a 600-wide
// panel put the panel at x 50. addPanel calls this with null, and the event is never read.
void FormWindow::resizeEvent(QResizeEvent *)
{
    for (QFrame *p : std::as_const(m_panels))
        p->move((width() - p->width()) / 2, (height() - p->height()) / 2);
}

// The picture is rendered at twice the icon size so that it stays sharp when scaled. With an empty
// svg no icon is set, and the text-only style overrides the choice made just before it.
PictureButton::PictureButton(const QString &objectName, const QString &caption, const QString &svg,
                             QWidget *parent, QSize iconSize)
    : QToolButton(parent), m_svg(svg)
{
    setObjectName(objectName);
    setText(caption);
    if (!svg.isEmpty())
        setIcon(QIcon(FormKit::picture(svg, iconSize * 2)));
    setIconSize(iconSize);
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    if (svg.isEmpty())
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFont(FormKit::verdana(11));
    setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 2px; color: #1B3A5C; }"
        "QToolButton:hover { background: #E3F0FB; border-color: #87CEEB; }"
        "QToolButton:pressed { background: #C9E2F7; }"
        "QToolButton:disabled { color: #A0A8B0; }"));
}

// For a 32×32 icon the gap is max(8, 10) = 8. The pixmap is 80×64, the picture fills its left
// 64×64, and the new icon size is 40×32.
void PictureButton::setCaptionBeside()
{
    // The picture drawn with a transparent band on its right keeps the
    // caption off it.
    const QSize s = iconSize();
    const int gap = std::max(8, s.width() / 3);
    QPixmap pm((s + QSize(gap, 0)) * 2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.drawPixmap(0, 0, FormKit::picture(m_svg, s * 2));
    p.end();
    setIcon(QIcon(pm));
    setIconSize(s + QSize(gap, 0));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void PictureButton::paintEvent(QPaintEvent *e)
{
    QToolButton::paintEvent(e);
    if (hasFocus())
        paintFocusMark(this);
}

namespace {

// Two nested rounded frames are inset by half their pen widths so that the strokes stay inside
// `rect`: a 3 px dark outer line and a 2 px yellow inner line.
void paintFocusFrame(QPainter &p, const QRect &rect)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(QColor(0x8A, 0x6D, 0x00), 3));
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QPen(FormKit::kYellow, 2));
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
}

// The focus mark of a list: round the line the keyboard stands on, or
// round the whole list when it has no line. Drawn over the list, which
// it leaves to the mouse.
class CurrentLineMark : public QWidget
{
public:
    // The mark is a child of the view laid over the viewport. It is transparent to the mouse, so
    // clicks still reach the list, and it never takes focus. It watches both the view and its
    // viewport.
    explicit CurrentLineMark(QAbstractItemView *view)
        : QWidget(view), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        follow();
        show();
    }

protected:
    // A resize, move or layout request fits the overlay to the viewport again. Focus changes and
    // every viewport paint (scrolling, a new current line) repaint it, so the frame follows the
    // keyboard. It always returns false, so the view handles each event as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
            follow();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Paint:
            update();
            break;
        default:
            break;
        }
        return false;
    }

    // With a current index, the frame is a band across the full viewport width, 2 px taller above
    // and below the line's visual rect. visualRect is in viewport coordinates, and these match the
    // overlay's because the overlay covers the viewport exactly. The band is clipped to the
    // overlay.
    void paintEvent(QPaintEvent *) override
    {
        if (!m_view->hasFocus())
            return;
        QRect line = m_view->rect();
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid()) {
            const QRect r = m_view->visualRect(current);
            line = QRect(0, r.top(), m_view->viewport()->width(), r.height()).adjusted(0, -2, 0, 2);
        }
        QPainter p(this);
        paintFocusFrame(p, line.intersected(rect()));
    }

private:
    // raise keeps the overlay above the viewport, which is its sibling inside the view.
    void follow()
    {
        setGeometry(m_view->viewport()->geometry());
        raise();
    }

    QAbstractItemView *m_view;
};

} // namespace

// It opens a painter on `button`, so it works only inside that widget's paintEvent, after the
// widget has painted itself.
void paintFocusMark(QWidget *button)
{
    QPainter p(button);
    paintFocusFrame(p, button->rect());
}

// Views whose top-level window is another window are skipped. The "lineMark" property keeps a
// repeated call from adding a second overlay. Each overlay is owned by its view.
void fitListsForKeyboard(QWidget *window)
{
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        // A calendar marks its own day.
        if (view->window() != window || view->property("lineMark").toBool() || view->parentWidget()->inherits("QCalendarWidget"))
            continue;
        view->setProperty("lineMark", true);
        // Tab goes on to the next control; the arrows move within.
        view->setTabKeyNavigation(false);
        new CurrentLineMark(view);
    }
}

namespace {
// The dialogs' plain button, with the focus mark.
class KitButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPushButton::paintEvent(e);
        if (hasFocus())
            paintFocusMark(this);
    }
};
} // namespace

// drawPicture renders the svg at the fixed size once, here and again when the enabled state
// changes.
ClickPicture::ClickPicture(const QString &objectName, const QString &svg, QSize size, QWidget *parent)
    : QAbstractButton(parent), m_svg(svg)
{
    setObjectName(objectName);
    setFixedSize(size);
    // Tab reaches it; a click does not take the focus from the field.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    drawPicture();
}

// A tooltip becomes the text only while the text is empty, so the tooltip supplies the screen
// reader's name. A text already given wins.
bool ClickPicture::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTipChange && text().isEmpty())
        setText(toolTip());
    return QAbstractButton::event(e);
}

// The picture is centred by its device-independent size, so a high-density pixmap is not placed by
// its pixel count.
void ClickPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QSize shown = m_picture.deviceIndependentSize().toSize();
    p.drawPixmap((width() - shown.width()) / 2, (height() - shown.height()) / 2, m_picture);
    p.end();
    if (hasFocus())
        paintFocusMark(this);
}

void ClickPicture::keyPressEvent(QKeyEvent *e)
{
    // Return or Enter with no modifier except the keypad clicks the picture. Any other key, space
    // included, is left to QAbstractButton.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

// When disabled, each pixel turns grey at its own grey level and its alpha drops to 2/5: alpha 255
// becomes 102. The result is cached in m_picture so that painting converts nothing.
void ClickPicture::drawPicture()
{
    QPixmap pm = FormKit::picture(m_svg, size());
    if (!isEnabled()) {
        QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int g = qGray(line[x]);
                line[x] = qRgba(g, g, g, qAlpha(line[x]) * 2 / 5);
            }
        }
        pm = QPixmap::fromImage(img);
    }
    m_picture = pm;
    update();
}

void ClickPicture::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        drawPicture();
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAbstractButton::changeEvent(e);
}

// The shortcut is a child of `window` and lives with it. Using `exit` as the context disconnects
// the lambda if `exit` is destroyed. A hidden or disabled exit is not clicked, for example one on
// a face not shown.
void exitOnEscape(QWidget *window, QAbstractButton *exit)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, exit, [exit] {
        if (exit->isVisible() && exit->isEnabled())
            exit->click();
    });
}

PictureBox::PictureBox(const QString &objectName, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
}

// With an image 8000×6000 the reader delivers 4096×3072. If the header gives no valid size, the
// image is read at full size. setAutoTransform applies the orientation stored in the file, and a
// failed read returns a null image.
QImage FormKit::readPicture(const QString &path)
{
    // Only a regular file: a pipe named like a picture would never answer.
    if (path.isEmpty() || !SafeFile::isRegularOrMissing(path))
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Enough for any screen; larger pictures are read scaled, which JPEG
    // does cheaply while decoding.
    constexpr int kMaxSide = 4096;
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    return reader.read();
}

void PictureBox::setImage(const QImage &image, bool enlarge)
{
    m_image = image;
    m_enlarge = enlarge;
    update();
}

// A 200×100 image in a 400×400 box scales to 400×200. With enlarge false, 400 exceeds 200, so the
// image is drawn at 200×100 at (100, 150). Comparing widths alone is enough because the
// proportions are kept.
void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize s = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    if (!m_enlarge && s.width() > m_image.width())
        s = m_image.size();
    const QRect r(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.drawImage(r, m_image);
}

// Any button released anywhere over the box emits clicked.
void PictureBox::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}

LinkLabel::LinkLabel(const QString &objectName, const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont f = FormKit::verdana(12);
    f.setUnderline(true);
    setFont(f);
    setColour(FormKit::kDarkBlue);
}

void LinkLabel::setColour(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void LinkLabel::mousePressEvent(QMouseEvent *)
{
    setColour(FormKit::kOrange);
}

// The colour goes back on every release, but activated is emitted only when the release falls
// inside the label, so dragging off cancels the click.
void LinkLabel::mouseReleaseEvent(QMouseEvent *e)
{
    setColour(FormKit::kDarkBlue);
    if (rect().contains(e->position().toPoint()))
        emit activated();
}

void LinkLabel::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    // Return, Enter or space with no modifier except the keypad follows the link.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && !(e->modifiers() & ~Qt::KeypadModifier)) {
        emit activated();
        return;
    }
    QLabel::keyPressEvent(e);
}

void LinkLabel::paintEvent(QPaintEvent *e)
{
    QLabel::paintEvent(e);
    if (hasFocus())
        paintFocusMark(this);
}

namespace {

// A hint as a name: its first sentence, without the stop, cut at a word
// when long.
QString shortHint(const QString &hint)
{
    // A hint "Opens the report. Double click to edit" becomes "Opens the report". A name longer
    // than 48 characters is cut at its last space at or before 48, or at 48 when no such space
    // exists, and an ellipsis is appended.
    constexpr int kLongest = 48;
    QString name = hint.section(QLatin1String(". "), 0, 0).trimmed();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.size() > kLongest) {
        const qsizetype cut = name.lastIndexOf(QLatin1Char(' '), kLongest);
        name = name.left(cut > 0 ? cut : kLongest) + QChar(0x2026);
    }
    return name;
}

// Maps each hinted control to its text and keeps the set of background widgets. It is a child of
// the form, so it lives with it.
class HintController : public QObject
{
public:
    HintController(QWidget *form, QLabel *panInfo)
        : QObject(form), m_panInfo(panInfo)
    {
    }
    QHash<QObject *, QString> hints;
    QSet<QObject *> background;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Entering a hinted control writes its hint. Leaving does nothing, so the hint stays until
        // another control is entered or the mouse moves over a background.
        if (event->type() == QEvent::Enter && hints.contains(watched)) {
            m_panInfo->setText(hints.value(watched));
        } else if (event->type() == QEvent::MouseMove && background.contains(watched)) {
            // Moves over a control without mouse tracking reach the panel
            // behind it too: only a move over the background itself clears.
            auto *bg = static_cast<QWidget *>(watched);
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QString hint = hintAt(bg, bg->childAt(at));
            if (hint.isNull())
                m_panInfo->clear();
            else
                m_panInfo->setText(hint);
        }
        return false;
    }

private:
    // The hint of `w` or of the nearest hinted parent below `bg`; null if none.
    QString hintAt(QWidget *bg, QWidget *w) const
    {
        // The walk goes up the parents from the widget under the mouse and stops at `bg`, so that
        // a part inside a hinted control shows that control's hint.
        for (; w && w != bg; w = w->parentWidget()) {
            const auto it = hints.constFind(w);
            if (it != hints.constEnd())
                return *it;
        }
        return {};
    }

    QLabel *m_panInfo;
};

} // namespace

// Controls are found by object name anywhere under `form`. A name with no match is skipped without
// notice. Each background widget gets mouse tracking so that moves arrive without a button held.
void installHints(QWidget *form, QLabel *panInfo, const QVector<Hint> &hints, const QList<QWidget *> &background)
{
    auto *controller = new HintController(form, panInfo);
    for (const Hint &h : hints) {
        if (QWidget *w = form->findChild<QWidget *>(QLatin1String(h.control))) {
            controller->hints.insert(w, h.text);
            w->installEventFilter(controller);
            // What the status line shows the mouse, a screen reader speaks;
            // a picture alone is named by it.
            w->setAccessibleDescription(h.text);
            auto *button = qobject_cast<QAbstractButton *>(w);
            // Only a button with no text and no accessible name of its own is named from its
            // shortened hint.
            if (button && button->text().isEmpty() && button->accessibleName().isEmpty())
                button->setAccessibleName(shortHint(h.text));
        }
    }
    for (QWidget *w : background) {
        controller->background.insert(w);
        w->setMouseTracking(true);
        w->installEventFilter(controller);
    }
}

namespace {

class EnterOpensLine : public QObject
{
public:
    EnterOpensLine(QAbstractItemView *view, std::function<void(const QModelIndex &)> open)
        : QObject(view), m_view(view), m_open(std::move(open))
    {
    }

protected:
    // Plain Return or Enter selects the current row alone, calls `open` with it, and consumes the
    // key so the view does nothing more with it. Without a current index or a selection model, the
    // key passes on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // The line the keyboard stands on is the one meant, selected or not
        // yet (Tab into a list gives it a current line, not a selection).
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid() || !m_view->selectionModel())
            return false;
        m_view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_open(current);
        return true;
    }

private:
    QAbstractItemView *m_view;
    std::function<void(const QModelIndex &)> m_open;
};

} // namespace

void openOnEnter(QAbstractItemView *view, std::function<void(const QModelIndex &)> open)
{
    // The filter is a child of the view, so it is destroyed with the view.
    view->installEventFilter(new EnterOpensLine(view, std::move(open)));
}

QPushButton *addButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *b = new KitButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // Without auto-default, Enter in a dialog does not press whichever button merely holds the
    // focus.
    b->setAutoDefault(false);
    return b;
}

QLabel *addLabel(QWidget *parent, const QString &text, const QRect &geometry, int pixelSize, bool bold)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setFont(FormKit::verdana(pixelSize, bold));
    l->setStyleSheet(QStringLiteral("color: #1B3A5C; background: transparent;"));
    return l;
}

// The caption goes 20 px above the control, 18 px high and 60 px wider: a control at (100, 80,
// 200, 24) gets a caption at (100, 60, 260, 18). The caption shares the control's parent, so the
// control needs a parent first. setBuddy lets the caption's mnemonic focus the control.
QWidget *addLabelled(QWidget *control, const char *name, const QString &label, const QRect &geometry)
{
    QWidget *parent = control->parentWidget();
    QLabel *caption = addLabel(parent, label, QRect(geometry.x(), geometry.y() - 20, geometry.width() + 60, 18));
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    // Only one trailing colon is dropped: "Name:" becomes "Name".
    control->setAccessibleName(label.chopped(label.endsWith(QLatin1Char(':')) ? 1 : 0));
    caption->setBuddy(control);
    return control;
}

QTableView *addGrid(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *t = new QTableView(parent);
    t->setObjectName(QLatin1String(name));
    t->setGeometry(geometry);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setFont(FormKit::tahoma(11));
    return t;
}

// Both pictures are 48×48, the left one at x 24 and the right one at width − 72, so each has a 24
// px margin. Their texts are never drawn and serve as screen-reader names.
Corners addHelpAndExit(QWidget *panel, int y)
{
    auto *guida = new ClickPicture(QStringLiteral("imgGuida"), QStringLiteral("guida"), QSize(48, 48), panel);
    guida->move(24, y);
    guida->setText(QStringLiteral("Guida"));
    auto *esci = new ClickPicture(QStringLiteral("imgEsci"), QStringLiteral("esci"), QSize(48, 48), panel);
    esci->move(panel->width() - 72, y);
    esci->setText(QStringLiteral("Esci"));
    return {guida, esci};
}

QLineEdit *addYearField(QWidget *panel, const QString &name, const QRect &geometry)
{
    auto *year = new QLineEdit(panel);
    year->setObjectName(name);
    year->setGeometry(geometry);
    year->setAlignment(Qt::AlignCenter);
    year->setFont(FormKit::verdana(15, true));
    year->setStyleSheet(fieldStyleSheet());
    return year;
}

QLabel *addMenuTitle(QWidget *panel, const QString &svg, const QString &title, const QColor &colour, QPoint at, int size)
{
    auto *pic = new QLabel(panel);
    pic->setObjectName(QStringLiteral("imgTitolo"));
    pic->setGeometry(at.x(), at.y(), size, size);
    pic->setPixmap(FormKit::picture(svg, QSize(size, size)));
    // The title starts 20 px right of the picture and 6 px lower. Its width ends 20 px before the
    // panel's right edge. The style sheet then replaces addLabel's so that only the colour
    // changes.
    QLabel *label = addLabel(panel, title, QRect(at.x() + size + 20, at.y() + 6, panel->width() - at.x() - size - 40, 36), 24, true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

// The label is inset 10 px on each side of the band, at its full height. It is returned so that it
// can serve as the `panInfo` of installHints.
QLabel *addStatusLine(QWidget *panel, const QString &ready, const QRect &geometry)
{
    auto *band = new QFrame(panel);
    band->setObjectName(QStringLiteral("bkgInfo"));
    band->setGeometry(geometry);
    band->setStyleSheet(QStringLiteral("QFrame#bkgInfo { background: #EEF5FB; border: 1px solid #8DB3D6; border-radius: 4px; }"));
    auto *info = new QLabel(ready, band);
    info->setObjectName(QStringLiteral("panInfo"));
    info->setFont(FormKit::tahoma(12));
    info->setGeometry(10, 0, geometry.width() - 20, geometry.height());
    info->setStyleSheet(QStringLiteral("color: #1B3A5C; background: transparent; border: none;"));
    return info;
}
