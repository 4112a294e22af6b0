#pragma once
// Tab and Shift+Tab through a shown dialog, the keys sent where X sends them (the focus widget):
// the boxes it stops at, whether they follow the screen as the eye reads it (row by row, left to
// right), and whether a memo shows the focus it holds.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QtTest>

namespace tabwalk {

// The control a focus widget belongs to (an editable combo box's edit stands for the box).
inline QWidget *controlOf(QWidget *w)
{
    if (w && w->parentWidget())
        if (auto *c = qobject_cast<QComboBox *>(w->parentWidget()); c && c->lineEdit() == w)
            return c;
    return w;
}

inline QRect placeIn(QWidget *dialog, QWidget *w)
{
    return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size());
}

inline QString nameOf(QWidget *dialog, QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
    const QRect r = placeIn(dialog, w);
    return QStringLiteral("%1 '%2' at %3,%4").arg(QString::fromLatin1(w->metaObject()->className()), text).arg(r.x()).arg(r.y());
}

// The controls Tab stops at from the focus widget until it comes back to it (at most `limit`).
inline QList<QWidget *> walk(Qt::Key key, int limit = 80)
{
    QList<QWidget *> seen;
    QWidget *start = controlOf(QApplication::focusWidget());
    if (!start)
        return seen;
    seen << start;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QWidget *now = controlOf(QApplication::focusWidget());
        if (!now || now == start)
            break;
        seen << now;
    }
    return seen;
}

// b comes after a as the eye reads: on a lower row, or on a row with it and to its right.
inline bool readsAfter(const QRect &a, const QRect &b)
{
    const int slack = 2;
    if (b.top() >= a.bottom() - slack)
        return true;
    const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
    return sameRow && b.left() >= a.right() - slack;
}

// The steps of a Tab cycle that go back against the reading order; a cycle in reading order has
// exactly one, from its last control to its first.
inline QStringList stepsBack(QWidget *dialog, const QList<QWidget *> &cycle)
{
    QStringList back;
    for (int i = 0; i < cycle.size(); ++i) {
        QWidget *a = cycle.at(i), *b = cycle.at((i + 1) % cycle.size());
        if (!readsAfter(placeIn(dialog, a), placeIn(dialog, b)))
            back << nameOf(dialog, a) + QStringLiteral(" -> ") + nameOf(dialog, b);
    }
    return back;
}

// The outermost ring of a widget's pixels: its frame.
inline QList<QRgb> frameRing(QWidget *w)
{
    const QImage img = w->grab().toImage();
    QList<QRgb> ring;
    for (int x = 0; x < img.width(); ++x)
        ring << img.pixel(x, 0) << img.pixel(x, img.height() - 1);
    for (int y = 0; y < img.height(); ++y)
        ring << img.pixel(0, y) << img.pixel(img.width() - 1, y);
    return ring;
}

// What walking a shown, active dialog found wrong: steps against the reading order, Shift+Tab not
// the reverse of Tab, a box `expected` lists that Tab never reaches, a memo whose frame looks the
// same focused as not. Empty when all is well. Starts from the focus widget and leaves it there.
inline QStringList check(QWidget *dialog, const QList<QWidget *> &expected = {})
{
    QStringList faults;
    QWidget *start = controlOf(QApplication::focusWidget());
    if (!start || !dialog->isAncestorOf(start))
        return {QStringLiteral("no focus in the dialog")};
    QHash<QWidget *, QList<QRgb>> unfocused;
    for (QPlainTextEdit *m : dialog->findChildren<QPlainTextEdit *>())
        if (m->isVisible())
            unfocused.insert(m, frameRing(m));
    const QList<QWidget *> forward = walk(Qt::Key_Tab);
    if (controlOf(QApplication::focusWidget()) != start)
        faults << QStringLiteral("Tab never came back to where it started");
    const QStringList back = stepsBack(dialog, forward);
    if (back.size() != 1)
        faults << QStringLiteral("Tab against the reading order: ") + back.join(QStringLiteral("; "));
    for (QWidget *w : expected)
        if (!forward.contains(w))
            faults << QStringLiteral("never reached: ") + nameOf(dialog, w);
    for (auto it = unfocused.cbegin(); it != unfocused.cend(); ++it) {
        if (!forward.contains(it.key()))
            continue;
        it.key()->setFocus(Qt::TabFocusReason);
        if (frameRing(it.key()) == it.value())
            faults << QStringLiteral("a memo shows no focus: ") + nameOf(dialog, it.key());
    }
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget *> backward = walk(Qt::Key_Backtab);
    if (backward.size() > 1)
        std::reverse(backward.begin() + 1, backward.end());
    if (backward != forward)
        faults << QStringLiteral("Shift+Tab is not Tab backwards");
    start->setFocus(Qt::TabFocusReason);
    if (!faults.isEmpty()) {
        QStringList names;
        for (QWidget *w : forward)
            names << nameOf(dialog, w);
        qWarning().noquote() << "Tab went:" << names.join(QStringLiteral("\n  "));
    }
    return faults;
}

} // namespace tabwalk
