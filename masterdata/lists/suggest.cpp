/*
 * Drives a suggestion list for a text box through one event filter installed on the box, the view
 * and their window. F1 leads to suggest(), which asks the source for rows, fills the view, makes
 * the first row current, has it placed and shows it; Enter or a double click leads to take(),
 * which copies the current row's first column back. Whether the view is hidden decides if Enter,
 * Up and Down act on it. Box, view and window are held in guarded pointers, as they may be
 * destroyed before this object.
 */
#include "suggest.h"

#include "platform/db.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace kv {

NameSuggester::NameSuggester(QLineEdit *edit, QAbstractItemView *view, std::function<Rows(const QString &)> source,
                             QObject *parent)
    : QObject(parent), m_edit(edit), m_list(view), m_source(std::move(source))
{
    view->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    edit->installEventFilter(this);
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { take(); });
    // The window is looked up once, so the box must already sit in its dialog; a later move to
    // another window is not followed.
    if (QWidget *window = edit->window()) {
        window->installEventFilter(this);
        m_window = window;
    }
}

// Wraps each name as a one-column row; the cast picks the other constructor instead of this one.
NameSuggester::NameSuggester(QLineEdit *edit, QListWidget *list, std::function<QStringList(const QString &)> source,
                             QObject *parent)
    : NameSuggester(edit, static_cast<QAbstractItemView *>(list), [source = std::move(source)](const QString &text) {
          Rows rows;
          for (const QString &name : source(text))
              rows << QStringList{name};
          return rows;
      }, parent)
{
}

bool NameSuggester::visible() const
{
    // isHidden() reports the view's own state, so a view shown inside a window that is not yet on
    // screen counts as visible.
    const QAbstractItemView *list = view();
    return list && !list->isHidden();
}

void NameSuggester::hide()
{
    if (QAbstractItemView *list = view())
        list->hide();
}

void NameSuggester::fill(const Rows &rows)
{
    if (auto *list = qobject_cast<QListWidget *>(m_list.data())) {
        list->clear();
        for (const QStringList &r : rows)
            list->addItem(r.value(0));
    } else if (auto *table = qobject_cast<QTableWidget *>(m_list.data())) {
        // Headers and column count stay as the dialog set them; value(c) gives an empty cell where
        // a row is shorter than the table.
        table->clearContents();
        table->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                table->setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
    }
}

int NameSuggester::rowCount() const
{
    const QAbstractItemView *list = view();
    return list && list->model() ? list->model()->rowCount() : 0;
}

void NameSuggester::setCurrentRow(int row)
{
    QAbstractItemView *list = view();
    list->setCurrentIndex(list->model()->index(row, 0));
}

void NameSuggester::suggest()
{
    QLineEdit *box = edit();
    QAbstractItemView *list = view();
    if (!box || !list)
        return;
    if (box->text().isEmpty()) {
        list->hide();
        return;
    }
    Rows rows;
    // A failed look-up counts as nothing found: the view hides without a message and typing goes
    // on.
    try {
        rows = m_source(box->text());
    } catch (const DbError &) {
        rows.clear();
    }
    fill(rows);
    if (rows.isEmpty()) {
        list->hide();
        return;
    }
    // With the first row current, Enter takes it at once. Placement runs before show(), so the
    // view appears in its final position.
    setCurrentRow(0);
    if (m_place)
        m_place(static_cast<int>(rows.size()));
    list->show();
    list->raise();
}

void NameSuggester::take()
{
    QLineEdit *box = edit();
    QAbstractItemView *list = view();
    if (!box || !list)
        return;
    // Without a current row the typed text stays, but the view still hides.
    const QModelIndex current = list->currentIndex();
    if (current.isValid())
        box->setText(list->model()->index(current.row(), 0).data().toString());
    list->hide();
    box->setFocus();
}

bool NameSuggester::eventFilter(QObject *o, QEvent *e)
{
    // Children go one by one when the dialog is destroyed: a box or list in destruction, or gone,
    // is left alone.
    if (!edit() || !view() || e->type() == QEvent::DeferredDelete)
        return QObject::eventFilter(o, e);
    if (o == m_edit && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_F1: suggest(); return true;
        case Qt::Key_F2: hide(); return true;
        // Sent even while the list shows; F2 is the key that only hides it.
        case Qt::Key_Escape: emit escapePressed(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Shown, the Enter is the list's: it takes the row and confirms nothing.
            if (visible()) take();
            else emit enterPressed();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (visible()) {
                const int step = k->key() == Qt::Key_Up ? -1 : 1;
                // Stops at both ends: with five rows, Down on row 4 stays at 4 and Up on row 0
                // stays at 0.
                setCurrentRow(std::clamp(view()->currentIndex().row() + step, 0, rowCount() - 1));
                return true;
            }
            break;
        default: break;
        }
    } else if (o == m_edit && e->type() == QEvent::FocusOut) {
        // Focus moving into the view itself, as on a click, must not hide it, or no row could be
        // double-clicked.
        if (QApplication::focusWidget() != view())
            hide();
    } else if (o == m_list && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            take();
            return true;
        }
        // In the list after a click: F2 and Esc hide it and go back to the box.
        if (k->key() == Qt::Key_F2 || k->key() == Qt::Key_Escape) {
            hide();
            edit()->setFocus();
            return true;
        }
    } else if (o == m_window && e->type() == QEvent::MouseButtonPress) {
        // The press is not consumed, so the window still handles it.
        hide();
    }
    return QObject::eventFilter(o, e);
}

} // namespace kv
