#pragma once
// The line grid of every entry form, the stock-take's included: a model that shows the lines through
// their masks and posts each edit through the form's line rules, and the one editor of its cells.
// A cell edits as text. What the user typed is posted as typed (full-width digits, "．" and "－", as
// a Chinese input method types them, read as their ASCII forms) and the rules round it to its mask
// or refuse it; a refused value shows the rule's message and the cell stays in edit with the text.
// Every action of a form that uses its lines calls commit() first.

#include <QAbstractTableModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QTableView;

namespace kv {

class EntryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column { QString field, title; int width; bool editable; };
    explicit EntryGridModel(QList<Column> columns, QObject *parent = nullptr);

    const QList<Column> &columns() const { return m_columns; }
    int columnOf(const QString &field) const;
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool readOnly() const { return m_readOnly; }
    // A number column is shown and edited through its mask: the price mask for dj, the amount mask
    // for the amounts (je, qcje, ...), the quantity mask for the rest.
    virtual bool isNumber(int column) const = 0;
    QString maskOf(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display and edit: the text the cell shows; an empty value shows nothing.
    QVariant data(const QModelIndex &index, int role) const override;
    // Posts the value through the rules; a refusal goes to `refused` and changes nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A refused post: the rule's message and the value typed.
    std::function<void(const QModelIndex &, const QString &message, const QVariant &typed)> refused;

protected:
    virtual int lineCount() const = 0;
    virtual QVariant lineValue(int row, int column) const = 0;
    // One edit through the line rules; throws LineRefused with the rule's message, or DbError.
    virtual void post(int row, int column, const QVariant &typed) = 0;

private:
    QList<Column> m_columns;
    bool m_readOnly = false;
};

// The one editor of the entry grids' cells. It fills its cell; Esc drops what was typed and then
// closes the form, as Esc does everywhere in the grid.
class EntryCellEditor : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The editor of the grid over an EntryGridModel; it takes the model's refusals.
    explicit EntryCellEditor(QTableView *grid);
    // A column edited through a drop-down of these items, any text allowed (the unit names).
    void setChoices(const QString &field, const QStringList *items) { m_choices.insert(field, items); }

    // Posts the cell being edited: true when none is or its value was taken; false when the rules
    // refused it, the message shown and the cell still in edit with what was typed.
    bool commit();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // While the grid has the focus its current cell, where typing goes, is drawn as its editor shows
    // it (dark on the base colour) and framed, apart from the rest of the current row.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    void refuse(const QModelIndex &index, const QString &message, const QVariant &typed);
    QWidget *openEditor() const;

    QTableView *m_grid;
    EntryGridModel *m_model;
    QHash<QString, const QStringList *> m_choices;
    mutable QPointer<QWidget> m_open;  // the editor last made, and its cell
    mutable QPersistentModelIndex m_openCell;
    mutable bool m_posting = false;  // a post and its message are under way
    mutable QString m_typed;         // the editor's text of that post
    bool m_refused = false;
};

} // namespace kv
