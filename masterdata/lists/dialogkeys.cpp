#include "dialogkeys.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace kv {

namespace {

void readWidget(QWidget *w, QList<QWidget *> &out);

// A layout's items as the eye meets them.
void readLayout(QLayout *layout, QList<QWidget *> &out)
{
    struct Placed {
        int row, column;
        QLayoutItem *item;
    };
    QList<Placed> items;
    const auto *grid = qobject_cast<QGridLayout *>(layout);
    const auto *form = qobject_cast<QFormLayout *>(layout);
    const auto *box = qobject_cast<QBoxLayout *>(layout);
    const bool reversed = box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop);
    for (int i = 0; i < layout->count(); ++i) {
        int row = i, column = 0;
        if (grid) {
            int rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        } else if (form) {
            QFormLayout::ItemRole role;
            form->getItemPosition(i, &row, &role);
            column = int(role);
        } else if (reversed) {
            row = layout->count() - 1 - i;
        }
        items << Placed{row, column, layout->itemAt(i)};
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Placed &a, const Placed &b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    for (const Placed &p : items) {
        if (QWidget *w = p.item->widget())
            readWidget(w, out);
        else if (QLayout *l = p.item->layout())
            readLayout(l, out);
    }
}

void readWidget(QWidget *w, QList<QWidget *> &out)
{
    if (w->isWindow())
        return;
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        // The bar stands for the tab widget, which would hand Tab on to it from its own place. Qt
        // passes a focus policy on to the focus proxy, so the bar gets its own back: Tab stops on
        // it and the arrows turn the pages.
        tabs->setFocusPolicy(Qt::NoFocus);
        tabs->tabBar()->setFocusPolicy(Qt::TabFocus);
        out << tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            readWidget(tabs->widget(i), out);
        return;
    }
    if (auto *split = qobject_cast<QSplitter *>(w)) {
        for (int i = 0; i < split->count(); ++i)
            readWidget(split->widget(i), out);
        return;
    }
    // A box, a button or a grid: its own parts (a combo box's edit, a view's viewport) follow it.
    if (w->focusPolicy() & Qt::TabFocus) {
        // Tab leaves a grid for the next box; the arrows move in it.
        if (auto *view = qobject_cast<QAbstractItemView *>(w))
            view->setTabKeyNavigation(false);
        out << w;
        return;
    }
    if (w->layout()) {
        readLayout(w->layout(), out);
        return;
    }
    for (QObject *o : w->children())
        if (auto *child = qobject_cast<QWidget *>(o))
            readWidget(child, out);
}

class ReadingOrder : public QObject {
public:
    explicit ReadingOrder(QWidget *dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            apply();
        return false;
    }

private:
    void apply()
    {
        QList<QWidget *> order;
        if (m_dialog->layout())
            readLayout(m_dialog->layout(), order);
        QList<QWidget *> chain;
        for (QWidget *w : order)
            if (!chain.contains(w))
                chain << w;
        for (qsizetype i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    }
    QWidget *m_dialog;
};

} // namespace

void tabInReadingOrder(QWidget *dialog)
{
    new ReadingOrder(dialog);
}

QPlainTextEdit *dialogMemo(QWidget *parent, int height)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setFixedHeight(height);
    memo->setTabChangesFocus(true);
    // The frame a focused line edit has; the memo's own frame otherwise.
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #a0a0a0; padding: 1px; background: palette(base); }"
                                       "QPlainTextEdit:focus { border: 2px solid palette(highlight); padding: 0px; }"));
    return memo;
}

} // namespace kv
