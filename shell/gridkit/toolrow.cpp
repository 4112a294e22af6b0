#include "shell/gridkit/toolrow.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

namespace kv {

namespace {

// Two items, the buttons and the search strip: side by side (the strip at the right end) when the
// width holds both at their preferred widths, else the strip under the buttons at the left.
class ToolRowLayout : public QLayout {
public:
    explicit ToolRowLayout(QWidget *parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(2);
    }
    ~ToolRowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items << item; }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        const QSize b = buttonsHint(), s = searchHint();
        return oneRow(width) ? qMax(b.height(), s.height()) : b.height() + spacing() + searchHeight(width);
    }

    QSize sizeHint() const override
    {
        const QSize b = buttonsHint(), s = searchHint();
        if (s.isEmpty())
            return b;
        return {b.width() + spacing() + s.width(), qMax(b.height(), s.height())};
    }

    QSize minimumSize() const override
    {
        // The buttons shrink into the bar's overflow; the strip to its widest caption and box.
        const QLayoutItem *b = item(0), *s = item(1);
        const int width = qMax(b ? b->minimumSize().width() : 0, s ? s->minimumSize().width() : 0);
        return {width, heightForWidth(width)};
    }

    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        QLayoutItem *b = item(0), *s = item(1);
        const QSize bh = buttonsHint(), sh = searchHint();
        if (!s) {
            if (b)
                b->setGeometry(r);
            return;
        }
        if (oneRow(r.width())) {
            const int h = qMax(bh.height(), sh.height());
            if (b)
                b->setGeometry(QRect(r.x(), r.y(), r.width() - sh.width() - spacing(), h));
            s->setGeometry(QRect(r.right() + 1 - sh.width(), r.y() + (h - sh.height()) / 2, sh.width(), sh.height()));
        } else {
            if (b)
                b->setGeometry(QRect(r.x(), r.y(), r.width(), bh.height()));
            // A strip that wraps takes the row's width; any other keeps its own (in a window
            // narrower than it, its end is cut off, its boxes never drawn over each other).
            const int w = s->hasHeightForWidth() ? r.width() : sh.width();
            s->setGeometry(QRect(r.x(), r.y() + bh.height() + spacing(), w, searchHeight(w)));
        }
    }

    bool oneRow(int width) const
    {
        const QSize s = searchHint();
        return s.isEmpty() || buttonsHint().width() + spacing() + s.width() <= width;
    }

private:
    // Hidden items take no room.
    QLayoutItem *item(int i) const
    {
        QLayoutItem *it = m_items.value(i);
        return it && !it->isEmpty() ? it : nullptr;
    }
    QSize buttonsHint() const { return item(0) ? item(0)->sizeHint() : QSize(); }
    QSize searchHint() const { return item(1) ? item(1)->sizeHint() : QSize(); }
    int searchHeight(int width) const
    {
        const QLayoutItem *s = item(1);
        if (!s)
            return 0;
        return s->hasHeightForWidth() ? s->heightForWidth(width) : s->sizeHint().height();
    }

    QList<QLayoutItem *> m_items;
};

// A wrapping row's items in units (a search strip's caption with its box, or a button) laid out
// like words: along a row while it holds them, then on the next.
class StripLayout : public QLayout {
public:
    StripLayout(QWidget *parent, int spacing) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(spacing);
    }
    ~StripLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override
    {
        m_items << item;
        m_glued << false;
    }
    // The item added last stays on one row with the next.
    void glueLast() { m_glued.last() = true; }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override
    {
        if (i < 0 || i >= m_items.size())
            return nullptr;
        m_glued.removeAt(i);
        return m_items.takeAt(i);
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }

    QSize sizeHint() const override
    {
        int width = 0, height = 0;
        for (const QSize &u : units()) {
            width += (width ? spacing() : 0) + u.width();
            height = qMax(height, u.height());
        }
        return grown(QSize(width, height));
    }
    QSize minimumSize() const override
    {
        QSize widest;
        for (const QSize &u : units())
            widest = widest.expandedTo(u);
        return grown(widest);
    }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        place(r, true);
    }

private:
    QSize grown(const QSize &s) const
    {
        const QMargins m = contentsMargins();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    // Each unit's items (the shown ones), with its size.
    template <typename F>
    void eachUnit(F &&f) const
    {
        QList<QLayoutItem *> unit;
        QSize size;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            QLayoutItem *it = m_items.at(i);
            if (!it->isEmpty()) {
                const QSize h = it->sizeHint();
                size = QSize(size.width() + (unit.isEmpty() ? 0 : spacing()) + h.width(), qMax(size.height(), h.height()));
                unit << it;
            }
            if (!m_glued.at(i) && !unit.isEmpty()) {
                f(unit, size);
                unit.clear();
                size = QSize();
            }
        }
        if (!unit.isEmpty())
            f(unit, size);
    }
    QList<QSize> units() const
    {
        QList<QSize> out;
        eachUnit([&out](const QList<QLayoutItem *> &, const QSize &size) { out << size; });
        return out;
    }
    // Lays the units out in `r` (when `apply`); the height they take.
    int place(const QRect &r, bool apply) const
    {
        const QMargins m = contentsMargins();
        const QRect area = r.marginsRemoved(m);
        int x = area.x(), y = area.y(), line = 0;
        eachUnit([&](const QList<QLayoutItem *> &unit, const QSize &size) {
            if (x > area.x() && x + size.width() > area.x() + area.width()) {
                x = area.x();
                y += line + kRowGap;
                line = 0;
            }
            if (apply) {
                int ux = x;
                for (QLayoutItem *it : unit) {
                    const QSize h = it->sizeHint();
                    it->setGeometry(QRect(ux, y + (size.height() - h.height()) / 2, h.width(), h.height()));
                    ux += h.width() + spacing();
                }
            }
            x += size.width() + spacing();
            line = qMax(line, size.height());
        });
        return y + line - r.y() + m.bottom();
    }

    static constexpr int kRowGap = 2;
    QList<QLayoutItem *> m_items;
    QList<bool> m_glued;
};

// A button the bar has put into its overflow (hidden there, its action still shown).
bool inOverflow(const QAction *action, const QWidget *button)
{
    return action->isVisible() && button->isHidden();
}

// Keeps a menu item enabled exactly as its button is, for as long as the item lives.
class EnabledAsButton : public QObject {
public:
    EnabledAsButton(QAction *item, QAbstractButton *button) : QObject(item), m_item(item)
    {
        item->setEnabled(button->isEnabled());
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::EnabledChange)
            m_item->setEnabled(static_cast<QWidget *>(o)->isEnabled());
        return false;
    }

private:
    QAction *m_item;
};

// A button's Alt key while the button is in the overflow: Qt matches no key of a hidden widget.
// Off while the button shows (its own key serves then, and the two never clash) or is disabled.
class OverflowKey : public QShortcut {
public:
    OverflowKey(QToolBar *bar, QAction *action, QAbstractButton *button)
        : QShortcut(QKeySequence::mnemonic(button->text()), bar), m_action(action), m_button(button)
    {
        button->installEventFilter(this);
        connect(action, &QAction::changed, this, &OverflowKey::update);
        connect(this, &QShortcut::activated, button, &QAbstractButton::click);
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::EnabledChange:
            update();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void update() { setEnabled(m_action && m_button && inOverflow(m_action, m_button) && m_button->isEnabled()); }

    QPointer<QAction> m_action;
    QPointer<QAbstractButton> m_button;
};

// Opens the menu of the hidden buttons in place of the tool bar's own expansion.
class OverflowOpener : public QObject {
public:
    OverflowOpener(QToolBar *bar, QToolButton *extension) : QObject(extension), m_bar(bar) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            open(static_cast<QToolButton *>(o));
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::EnabledChange:
            // Qt disables the » of a bar outside a main window's tool-bar area, and a disabled »
            // is drawn too faint to be seen in a maximised list; it opens this menu, so it stays on.
            if (auto *extension = static_cast<QWidget *>(o); !extension->isEnabled() && extension->parentWidget()->isEnabled())
                extension->setEnabled(true);
            return false;
        default:
            return false;
        }
    }

private:
    void open(QToolButton *extension)
    {
        if (!m_bar)
            return;
        auto *menu = new QMenu(extension);
        menu->setObjectName(QStringLiteral("kv_overflowMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction *a : m_bar->actions()) {
            auto *button = qobject_cast<QAbstractButton *>(m_bar->widgetForAction(a));
            if (!button || !inOverflow(a, button))
                continue;
            QAction *item = menu->addAction(button->text());
            new EnabledAsButton(item, button);
            QPointer<QAbstractButton> target = button;
            QObject::connect(item, &QAction::triggered, button, [target] {
                if (target)
                    target->click();
            });
        }
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(extension->mapToGlobal(QPoint(0, extension->height())));
    }

    QPointer<QToolBar> m_bar;
};

} // namespace

ToolRow::ToolRow(QWidget *buttons, QWidget *parent) : QWidget(parent), m_buttons(buttons)
{
    setObjectName(QStringLiteral("kv_toolRow"));
    auto *lay = new ToolRowLayout(this);
    buttons->setParent(this);
    lay->addWidget(buttons);
    // Its height follows its width (one row or two): the grid under it takes the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ToolRow::setSearch(QWidget *search)
{
    if (m_search || !search)
        return;
    m_search = search;
    search->setParent(this);
    layout()->addWidget(search);
    search->show();
}

bool ToolRow::searchOnOwnRow() const
{
    return m_search && !static_cast<const ToolRowLayout *>(layout())->oneRow(width());
}

WrapRow::WrapRow(int spacing, QWidget *parent) : QWidget(parent)
{
    new StripLayout(this, spacing);
}

void WrapRow::add(QWidget *widget)
{
    layout()->addWidget(widget);
}

SearchStrip::SearchStrip(int spacing, QWidget *parent) : WrapRow(spacing, parent) {}

void SearchStrip::addBox(QWidget *caption, QWidget *box)
{
    auto *lay = static_cast<StripLayout *>(layout());
    lay->addWidget(caption);
    lay->glueLast();
    lay->addWidget(box);
}

void SearchStrip::addButton(QWidget *button)
{
    add(button);
}

void overflowMenu(QToolBar *bar)
{
    if (auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly)) {
        extension->installEventFilter(new OverflowOpener(bar, extension));
        extension->setEnabled(true);
    }
    for (QAction *a : bar->actions())
        if (auto *button = qobject_cast<QAbstractButton *>(bar->widgetForAction(a)); button && !QKeySequence::mnemonic(button->text()).isEmpty())
            new OverflowKey(bar, a, button);
}

void popUnder(QMenu *menu, QWidget *button)
{
    QWidget *under = button;
    if (auto *bar = qobject_cast<QToolBar *>(button->parentWidget()); bar && button->isHidden())
        under = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    if (under)
        menu->popup(under->mapToGlobal(QPoint(0, under->height())));
}

} // namespace kv
