#include "suggest.h"

#include "platform/db.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace kv {

NameSuggester::NameSuggester(QLineEdit *edit, QListWidget *list,
                             std::function<QStringList(const QString &)> source, QObject *parent)
    : QObject(parent), m_edit(edit), m_list(list), m_source(std::move(source))
{
    m_list->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_edit->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { take(); });
    m_window = m_edit->window();
    if (m_window)
        m_window->installEventFilter(this);
}

bool NameSuggester::visible() const { return m_list && !m_list->isHidden(); }

void NameSuggester::hide()
{
    if (m_list)
        m_list->hide();
}

void NameSuggester::suggest()
{
    if (m_edit->text().isEmpty()) {
        m_list->hide();
        return;
    }
    QStringList names;
    try {
        names = m_source(m_edit->text());
    } catch (const DbError &) {
        names.clear();
    }
    m_list->clear();
    m_list->addItems(names);
    if (names.isEmpty()) {
        m_list->hide();
        return;
    }
    m_list->setCurrentRow(0);
    m_list->show();
    m_list->raise();
}

void NameSuggester::take()
{
    if (QListWidgetItem *it = m_list->currentItem())
        m_edit->setText(it->text());
    m_list->hide();
    m_edit->setFocus();
}

bool NameSuggester::eventFilter(QObject *o, QEvent *e)
{
    // Children go one by one when the dialog is destroyed.
    if (!m_edit || !m_list || e->type() == QEvent::DeferredDelete)
        return QObject::eventFilter(o, e);
    if (o == m_edit && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_F1: suggest(); return true;
        case Qt::Key_F2: hide(); return true;
        case Qt::Key_Escape: emit escapePressed(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (visible()) take();
            else emit enterPressed();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (visible()) {
                const int step = k->key() == Qt::Key_Up ? -1 : 1;
                m_list->setCurrentRow(std::clamp(m_list->currentRow() + step, 0, m_list->count() - 1));
                return true;
            }
            break;
        default: break;
        }
    } else if (o == m_edit && e->type() == QEvent::FocusOut) {
        if (QApplication::focusWidget() != m_list)
            hide();
    } else if (o == m_list && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            take();
            return true;
        }
    } else if (o == m_window && e->type() == QEvent::MouseButtonPress) {
        hide();
    }
    return QObject::eventFilter(o, e);
}

} // namespace kv
