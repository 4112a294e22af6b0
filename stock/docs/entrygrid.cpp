#include "stock/docs/entrygrid.h"

#include "platform/db.h"
#include "platform/grid/columnfit.h"
#include "platform/dialogs.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/family/goodslineinsert.h"

#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>

namespace kv {

namespace {

// What a Chinese input method types for a number, in ASCII: full-width digits, point and minus.
QString asciiNumber(const QString &typed)
{
    QString s = typed.trimmed();
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QChar(char16_t(u'0' + (u - 0xFF10)));
        else if (u == 0xFF0E)
            c = QLatin1Char('.');
        else if (u == 0xFF0D)
            c = QLatin1Char('-');
    }
    return s;
}

QString editorText(QWidget *editor)
{
    if (auto *c = qobject_cast<QComboBox *>(editor))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        return e->text();
    return {};
}

QLineEdit *textBox(QWidget *editor)
{
    if (auto *c = qobject_cast<QComboBox *>(editor))
        return c->lineEdit();
    return qobject_cast<QLineEdit *>(editor);
}

// `typed`: the text is the user's, to be posted however it compares with what the cell shows.
void setEditorText(QWidget *editor, const QString &text, bool typed = false)
{
    if (auto *c = qobject_cast<QComboBox *>(editor))
        c->setCurrentText(text);
    else if (auto *e = qobject_cast<QLineEdit *>(editor))
        e->setText(text);
    if (QLineEdit *box = textBox(editor))
        box->setModified(typed);
}

// Whether the user typed into the editor since it was filled (even the very text it showed).
bool typedInto(QWidget *editor)
{
    const QLineEdit *box = textBox(editor);
    return box && box->isModified();
}

} // namespace

// ---------------------------------------------------------------------------------------------
EntryGridModel::EntryGridModel(QList<Column> columns, QObject *parent) : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

int EntryGridModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field == field)
            return i;
    return -1;
}

QString EntryGridModel::maskOf(int column) const
{
    const QString &f = m_columns.at(column).field;
    if (f == QLatin1String("dj"))
        return SystemSettings.dj;
    if (f.endsWith(QLatin1String("je")))
        return SystemSettings.ze;
    return SystemSettings.sn;
}

int EntryGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : lineCount(); }
int EntryGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : static_cast<int>(m_columns.size()); }

QVariant EntryGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lineCount())
        return {};
    const bool number = isNumber(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant v = lineValue(index.row(), index.column());
        if (!number)
            return v.toString();
        return v.isNull() ? QString() : FormatWithMask(v.toDouble(), maskOf(index.column()));
    }
    case Qt::TextAlignmentRole:
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        if (m_columns.at(index.column()).editable && !m_readOnly)
            return QColor(250, 252, 203);
        return {};
    default:
        return {};
    }
}

bool EntryGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || m_readOnly || !index.isValid() || index.row() >= lineCount() || !m_columns.at(index.column()).editable)
        return false;
    QString message;
    try {
        post(index.row(), index.column(), value);
        return true;
    } catch (const LineRefused &e) {
        message = e.message();
    } catch (const DbError &e) {
        message = e.message();
    }
    if (refused)
        refused(index, message, value);
    return false;
}

QVariant EntryGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role == Qt::DisplayRole && o == Qt::Horizontal && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title;
    if (role == Qt::ForegroundRole && o == Qt::Horizontal)
        return QColor(Qt::blue);
    if (role == FixedFormRole && o == Qt::Horizontal && section >= 0 && section < m_columns.size())
        return isFixedFormField(m_columns.at(section).field);
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags EntryGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly && m_columns.at(index.column()).editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------------------------------------
EntryCellEditor::EntryCellEditor(QTableView *grid)
    : QStyledItemDelegate(grid), m_grid(grid), m_model(qobject_cast<EntryGridModel *>(grid->model()))
{
    Q_ASSERT(m_model);
    grid->setItemDelegate(this);
    m_model->refused = [this](const QModelIndex &index, const QString &message, const QVariant &typed) { refuse(index, message, typed); };
}

QWidget *EntryCellEditor::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    QWidget *editor = nullptr;
    if (const QStringList *items = m_choices.value(m_model->columns().at(index.column()).field)) {
        auto *c = new QComboBox(parent);
        c->setEditable(true);
        c->setFrame(false);
        c->addItems(*items);
        editor = c;
    } else {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        if (m_model->isNumber(index.column()))
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor = e;
    }
    // Opaque over the whole cell, so the value being replaced never shows beside it.
    editor->setAutoFillBackground(true);
    m_open = editor;
    m_openCell = index;
    return editor;
}

void EntryCellEditor::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    setEditorText(editor, index.data(Qt::EditRole).toString());
}

void EntryCellEditor::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (m_posting)
        return;
    m_typed = editorText(editor);
    const QString text = m_model->isNumber(index.column()) ? asciiNumber(m_typed) : m_typed;
    // A cell left as it shows is no edit: nothing is posted, nothing computed again. What the user
    // typed is posted even when it reads as the cell shows it: the shown text may be the stored
    // value rounded to a shorter mask.
    if (!typedInto(editor) && text == index.data(Qt::EditRole).toString())
        return;
    const QScopedValueRollback<bool> posting(m_posting, true);
    model->setData(index, text, Qt::EditRole);
}

void EntryCellEditor::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void EntryCellEditor::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_grid->hasFocus() || index != m_grid->currentIndex()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    QStyledItemDelegate::paint(painter, cell, index);
    painter->save();
    painter->setPen(QPen(QColor(64, 0, 128), 2));
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

QWidget *EntryCellEditor::openEditor() const
{
    // The last editor made, while the grid still holds it for its cell.
    if (!m_open || !m_openCell.isValid() || m_grid->indexWidget(m_openCell) != m_open)
        return nullptr;
    return m_open;
}

bool EntryCellEditor::commit()
{
    QWidget *editor = openEditor();
    if (!editor)
        return true;
    m_refused = false;
    emit commitData(editor);
    if (m_refused)
        return false;
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void EntryCellEditor::refuse(const QModelIndex &index, const QString &message, const QVariant &typed)
{
    m_refused = true;
    showInfo(message, m_grid->window());
    // The cell stays in edit with what was typed (opened again where leaving it closed the editor),
    // so the next leave or action tries again.
    const QPersistentModelIndex cell(index);
    const QString text = m_posting ? m_typed : typed.toString();  // as the user typed it
    QTimer::singleShot(0, this, [this, cell, text] {
        if (!cell.isValid())
            return;
        QWidget *editor = m_grid->indexWidget(cell);
        if (!editor) {
            m_grid->setCurrentIndex(cell);
            m_grid->edit(cell);
            editor = m_grid->indexWidget(cell);
        }
        if (!editor)
            return;
        setEditorText(editor, text, true);
        editor->setFocus();
    });
}

bool EntryCellEditor::eventFilter(QObject *editor, QEvent *event)
{
    // The message of a refusal takes the focus; that is not the user leaving the cell.
    if (m_posting && event->type() == QEvent::FocusOut)
        return false;
    // Esc in a cell being edited closes the form, as everywhere in the grid: the cell's edit is
    // dropped, then the form's close runs (with its question for unsaved lines).
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        const bool taken = QStyledItemDelegate::eventFilter(editor, event);
        QMetaObject::invokeMethod(m_grid->window(), "reject", Qt::QueuedConnection);
        return taken;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

} // namespace kv
