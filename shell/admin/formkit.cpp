/*
 * Builds the small widgets the administration forms share and the base class of their list
 * windows. The helpers create each widget under the parent they are given, so Qt frees it with the
 * form and callers must not delete it. A derived form registers its gated buttons while it is
 * constructed; the base class applies the gating at the first show, after that constructor has
 * finished.
 */
#include "formkit.h"

#include "platform/focus.h"
#include "shell/gridkit/toolrow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QShortcut>
#include <QKeyEvent>
#include <QLabel>
#include <QApplication>

namespace kv::admin {

QPushButton *makeButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    // A push button inside a dialog is auto-default unless told otherwise, and Enter in a line
    // edit would then click it on top of the dialog's own handling of Enter.
    b->setAutoDefault(false);
    b->setMinimumWidth(72);
    return b;
}

QList<QPushButton *> addButtonRow(QBoxLayout *into, QWidget *parent, const QStringList &captions)
{
    // Wrapped onto a second row in a window narrower than the buttons, so none is cut off.
    auto *row = new WrapRow(6, parent);
    QList<QPushButton *> out;
    for (const QString &c : captions) {
        out << makeButton(c, row);
        // A tool row: its buttons never take the focus from the form's grid, tree or memo.
        noFocus({out.last()});
        row->add(out.last());
    }
    into->addWidget(row);
    return out;
}

void addOkQuitBar(QDialog *dlg, QBoxLayout *top, QPushButton **ok, QPushButton **quit)
{
    auto *bar = new QHBoxLayout;
    *ok = makeButton(QStringLiteral("确定&Y"), dlg);
    *quit = makeButton(QStringLiteral("退出&Q"), dlg);
    bar->addStretch();
    bar->addWidget(*ok);
    bar->addWidget(*quit);
    top->addLayout(bar);
    // Only the quit button is wired here. The caller must connect the other one, since each dialog
    // confirms in its own way.
    QObject::connect(*quit, &QPushButton::clicked, dlg, &QDialog::reject);
}

void closeOnEscape(QWidget *area, QWidget *form, Qt::ShortcutContext context)
{
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), area);
    esc->setContext(context);
    QObject::connect(esc, &QShortcut::activated, form, &QWidget::close);
}

QLabel *makeCaption(const QString &text, bool required, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(required ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    return l;
}

AdminMdiForm::AdminMdiForm(QWidget *parent) : QWidget(parent)
{
    // close() therefore destroys the form, and a plain pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

void AdminMdiForm::showEvent(QShowEvent *e)
{
    // A form can be shown again after being hidden; the flag keeps later shows from running the
    // gating once more.
    if (!m_shown) {
        m_shown = true;
        m_gating.apply();
    }
    QWidget::showEvent(e);
}

SuggestionList::SuggestionList(QLineEdit *edit, std::function<QStringList(const QString &)> lookup, QWidget *parent)
    : QListWidget(parent), m_edit(edit)
{
    setMaximumHeight(100);
    m_keys = new NameSuggester(edit, this, std::move(lookup), this);
    m_keys->setPlacement([this](int) {
        // Right under the edit, over whatever lies below it.
        if (parentWidget()) {
            // mapTo needs the parent to be an ancestor of the edit.
            const QPoint p = m_edit->mapTo(parentWidget(), QPoint(0, m_edit->height()));
            // The height is 5 * 18 + 4 = 94, which stays under the maximum of 100 set above.
            setGeometry(p.x(), p.y(), m_edit->width(), 5 * 18 + 4);
        }
    });
}

} // namespace kv::admin
