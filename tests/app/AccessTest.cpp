// Pointer events go through the window system layer, as a real mouse's do.
#define QTEST_QPA_MOUSE_HANDLING

#include "GuiHarness.h"

#include "agenda/TfrmPromemoria.h"
#include "core/ArchiveFile.h"
#include "fleet/VehicleRecord.h"
#include "kit/FormKit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>

namespace {

// What a screen reader offers the keyboard to act on.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Link:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

QString plain(QString text)
{
    return text.section(QLatin1Char(':'), 0, 0).simplified().toCaseFolded();
}

// The caption the eye reads for an edit field: the nearest text standing
// above it or on its left, in the same parent.
const QLabel *labelSeenFor(const QWidget *field)
{
    const QRect r = field->geometry();
    const QLabel *best = nullptr;
    int bestDistance = 60;
    for (const QLabel *l : field->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (!l->isVisible() || l->text().trimmed().isEmpty() || l->pixmap().isNull() == false)
            continue;
        const QRect g = l->geometry();
        int distance = -1;
        if (g.bottom() <= r.top() + 2 && std::abs(g.left() - r.left()) <= 8)
            distance = r.top() - g.bottom();
        else if (g.right() <= r.left() + 2 && std::abs(g.center().y() - r.center().y()) <= 8)
            distance = r.left() - g.right();
        if (distance >= 0 && distance < bestDistance) {
            best = l;
            bestDistance = distance;
        }
    }
    return best;
}

// Walks what the accessibility interface exposes of a window and notes
// every control the keyboard reaches that a screen reader cannot name.
void walk(QAccessibleInterface *node, const QString &window, QStringList &faults, QSet<QObject *> &seen)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *c = node->child(i);
        if (!c || !c->isValid())
            continue;
        auto *w = qobject_cast<QWidget *>(c->object());
        if (w && (!w->isVisible() || w->isWindow()))
            continue;
        if (w && seen.contains(w))
            continue;
        if (w)
            seen.insert(w);
        const QString name = c->text(QAccessible::Name).trimmed();
        const QString what = QStringLiteral("%1 › %2").arg(window, w ? w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className()) + QLatin1String(" in ")
                                                          + QLatin1String(w->parentWidget()->metaObject()->className()) + QLatin1Char(' ') + w->parentWidget()->objectName()
                                                        : QStringLiteral("?"));
        if (isControl(c->role()) && name.isEmpty())
            faults << what + QStringLiteral(": no name");
        if (c->role() == QAccessible::ComboBox && !name.isEmpty() && name == c->text(QAccessible::Value).trimmed()
            && !qobject_cast<QComboBox *>(w)->currentText().isEmpty())
            faults << what + QStringLiteral(": named by its value «%1»").arg(name);
        if (c->state().focusable && isControl(c->role())) {
            if (w && (w->width() < 4 || w->height() < 4))
                faults << what + QStringLiteral(": takes the focus unseen");
        }
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (edit && c->state().focusable && !qobject_cast<QComboBox *>(w->parentWidget()) && !w->parentWidget()->inherits("QAbstractSpinBox")) {
            // A row of a grid: its column's heading and the row's number.
            const auto rowOf = [](const QString &name, const QString &label) {
                return name.back().isDigit() && name.section(QLatin1Char(' '), 0, 0) == label.section(QLatin1Char(' '), 0, 0);
            };
            if (const QLabel *label = labelSeenFor(w);
                label && !plain(name).startsWith(plain(label->text())) && !rowOf(plain(name), plain(label->text())))
                faults << what + QStringLiteral(": named «%1», its label reads «%2»").arg(name, label->text());
        }
        walk(c, window, faults, seen);
    }
}

// A window and the face it shows (a module's start face or its card).
QString faceOf(QWidget *window)
{
    QString face = QLatin1String(window->metaObject()->className());
    for (QFrame *f : window->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (f->isVisible() && f->objectName().startsWith(QLatin1String("pan")))
            face += QLatin1Char('/') + f->objectName();
    return face;
}

void walkWindow(QWidget *window, QStringList &faults, QSet<QString> &walked)
{
    const QString title = faceOf(window);
    if (walked.contains(title))
        return;
    walked.insert(title);
    QSet<QObject *> seen;
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    QVERIFY(root);
    if (root->text(QAccessible::Name).trimmed() != window->windowTitle().trimmed())
        faults << title + QStringLiteral(": window named «%1»").arg(root->text(QAccessible::Name));
    if (root->role() != QAccessible::Window && root->role() != QAccessible::Dialog)
        faults << title + QStringLiteral(": exposed as role %1, not as a window").arg(int(root->role()));
    walk(root, title, faults, seen);
}

// Buttons whose press would end the run or leave the program.
bool endsTheRun(QWidget *window, QAbstractButton *b)
{
    const QString n = b->objectName();
    return (window->objectName() == QLatin1String("TfrmAvvio") && n == QLatin1String("imgEsci")) || n == QLatin1String("cmdEsci")
        || n == QLatin1String("btnEsci") || n == QLatin1String("imgEsci") || n == QLatin1String("cmdElimina")
        || n == QLatin1String("imgSito") || n == QLatin1String("icoSito");
}

} // namespace

// Every window of the program, as a screen reader reads it.
class AccessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FormKit::applyFormats(); }

    void everyControlTheKeyboardReachesHasAName()
    {
        GuiHarness h;
        {
            ArchiveFile f;
            f.openOrCreate(h.file(QStringLiteral("Parco_Automezzi.pro")), VehicleRecord::layout().size());
            Record r(VehicleRecord::layout());
            r.setText("txtTarga", QStringLiteral("AB123CD"));
            r.setText("txtTipo", QStringLiteral("Furgone"));
            f.append(r.bytes());
        }
        QStringList faults;
        QSet<QString> walked;
        QWidget *hub = h.login([&](QWidget *login) { walkWindow(login, faults, walked); });
        const char *modules[] = {"TfrmAvvio",       "TfrmAnagrafica",   "TfrmAutoparco",   "TfrmMenuScadenze",
                                 "TfrmMenuRegistro", "TfrmRegistro",     "TfrmScadenzario", "TfrmChilometrico",
                                 "TfrmServizi",     "TfrmMenuRiepCosti", "TfrmStatistiche"};
        // Every dialog a button of a window opens is walked as it shows.
        h.script.onModal = [&](QDialog *d) {
            GuiHarness::activate(d);
            walkWindow(d, faults, walked);
        };
        for (const char *name : modules) {
            QWidget *window = h.form(name);
            QVERIFY2(window, name);
            Forms::showInstead(window, hub);
            GuiHarness::activate(window);
            walkWindow(window, faults, walked);
            const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
            for (QAbstractButton *b : buttons) {
                if (!b->isVisible() || !b->isEnabled() || endsTheRun(window, b) || b->inherits("QCheckBox") || b->inherits("QRadioButton"))
                    continue;
                b->click();
                if (window->isVisible())
                    walkWindow(window, faults, walked);
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top != window)
                        walkWindow(top, faults, walked);
                if (!window->isVisible()) {
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (top != window && top != hub && top->isVisible())
                            top->hide();
                    Forms::showInstead(window, hub);
                    GuiHarness::activate(window);
                }
            }
            window->hide();
        }
        hub->show();
        // The reminders' settings, opened from the agenda.
        {
            TfrmPromemoria reminders(hub);
            GuiHarness::activate(&reminders);
            walkWindow(&reminders, faults, walked);
        }
        // The date picker opens on a key.
        QWidget *card = h.form("TfrmAutoparco");
        Forms::showInstead(card, hub);
        GuiHarness::activate(card);
        child(card, "txtScadBollo")->setFocus();
        QTest::keyClick(child(card, "txtScadBollo"), Qt::Key_1);
        // A good part of the program was reached.
        QVERIFY2(walked.size() >= 50, qPrintable(QStringList(walked.begin(), walked.end()).join(QLatin1String(", "))));
        for (const QString &f : std::as_const(faults))
            qWarning("%s", qPrintable(f));
        QCOMPARE(faults.size(), 0);
    }

    // A day's work with no mouse: a vehicle with its five dates typed
    // through the picker, faster than it shows; found again with Trova; the
    // agenda and the copies opened from the hub.
    void aVehicleIsEnteredAndFoundByKeysAlone()
    {
        GuiHarness h;
        QWidget *hub = h.login();
        const struct {
            const char *field;
            const char *date;
        } dates[] = {{"txtLettura", "01032026"},        {"txtScadRevisione", "02042026"}, {"txtScadTagliando", "03052026"},
                     {"txtScadAssicurazione", "04062026"}, {"txtScadBollo", "05072026"}};
        QVERIFY(tabTo(hub, "btnFlotta"));
        press(hub, Qt::Key_Return);
        auto *card = h.form<QWidget>("TfrmAutoparco");
        QTRY_VERIFY(card->isVisible());
        GuiHarness::activate(card);
        for (const auto &[name, text] : {std::pair{"txtTipo", "Furgone"}, {"txtMarca", "Fiat"}, {"txtModello", "Ducato"},
                                         {"txtTarga", "AB123CD"}}) {
            QVERIFY2(tabTo(card, name), name);
            typeKeys(card, QLatin1String(text));
        }
        for (const auto &d : dates) {
            QVERIFY2(tabTo(card, d.field), d.field);
            // The first digit opens the picker; the others and Enter follow
            // at once, still to the card's window.
            h.script.onModal = [&](QDialog *) {
                typeKeys(card, QLatin1String(d.date).mid(1));
                press(card, Qt::Key_Return);
            };
            typeKeys(card, QLatin1String(d.date).left(1));
        }
        h.script.onModal = {};
        QVERIFY(tabTo(card, "cmdSalva"));
        press(card, Qt::Key_Return);
        QVERIFY(tabTo(card, "cmdNuovo"));
        press(card, Qt::Key_Return);
        QVERIFY(field(card, "txtTarga")->text().isEmpty());

        // Trova: Cerca with no criteria, then the line by the arrows and Enter.
        h.script.onModal = [&](QDialog *d) {
            GuiHarness::activate(d);
            QVERIFY(tabTo(d, "btnCerca"));
            press(d, Qt::Key_Return);
            QVERIFY(tabTo(d, "lstRecords"));
            press(d, Qt::Key_Down);
            press(d, Qt::Key_Return);
        };
        QVERIFY(tabTo(card, "cmdTrova"));
        press(card, Qt::Key_Return);
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("AB123CD"));
        for (const auto &d : dates)
            QCOMPARE(field(card, d.field)->text(),
                     QStringLiteral("%1/%2/%3").arg(QLatin1String(d.date).left(2), QLatin1String(d.date).mid(2, 2), QLatin1String(d.date).mid(4)));

        // Back to the hub, then the agenda and the copies.
        h.script.onModal = {};
        GuiHarness::activate(card);   // the window manager hands the card back its keyboard
        QVERIFY(tabTo(card, "cmdEsci"));
        press(card, Qt::Key_Return);
        QTRY_VERIFY(hub->isVisible());
        GuiHarness::activate(hub);
        QStringList opened;
        h.script.onModal = [&](QDialog *d) { opened << d->objectName(); };
        for (const char *picture : {"imgAgenda", "imgCopie"}) {
            QVERIFY2(tabTo(hub, picture), picture);
            press(hub, Qt::Key_Return);
            GuiHarness::activate(hub);
        }
        QCOMPARE(opened, (QStringList{QStringLiteral("TfrmAgenda"), QStringLiteral("TfrmCopie")}));
    }
};

QTEST_MAIN(AccessTest)
#include "AccessTest.moc"
