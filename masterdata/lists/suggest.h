#pragma once
// The name suggestions of every dialog that offers them (the tree editors, the flat lists, roles,
// companies, staff, partners, goods names and barcodes): F1 in the name box lists the first five
// existing names like the typed one in the lists' name order, the code breaking ties (the same five
// on both engines), so the operator sees near duplicates before saving. One
// behaviour for all: while the list shows, Enter, Up and Down typed in the box act in the list
// (Enter takes its current row and hides it, confirming nothing); with the list hidden, Enter and
// Esc in the box are the dialog's.

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <functional>


namespace kv {

class NameSuggester : public QObject {
    Q_OBJECT
public:
    // One row per suggestion, the name first (the column that is copied), further columns after it.
    using Rows = QList<QStringList>;
    // The view (a QListWidget showing the names, or a QTableWidget with a column per field) is
    // placed by the dialog; it starts hidden. source: names like the text.
    NameSuggester(QLineEdit *edit, QAbstractItemView *view, std::function<Rows(const QString &)> source,
                  QObject *parent = nullptr);
    NameSuggester(QLineEdit *edit, QListWidget *list, std::function<QStringList(const QString &)> source,
                  QObject *parent = nullptr);
    bool visible() const;
    void hide();
    // F1: hidden for an empty box, else shown when something was found.
    void suggest();
    // Copies the view's current name into the box and hides the view.
    void take();
    // Places a floating view before it shows, given the number of rows found.
    void setPlacement(std::function<void(int rows)> place) { m_place = std::move(place); }
    // The box and the view; nullptr once they are being destroyed.
    QLineEdit *edit() const { return qobject_cast<QLineEdit *>(m_edit.data()); }
    QAbstractItemView *view() const { return qobject_cast<QAbstractItemView *>(m_list.data()); }
signals:
    void escapePressed();  // Esc in the box
    void enterPressed();   // Enter in the box while the view is hidden
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
private:
    void fill(const Rows &rows);
    int rowCount() const;
    void setCurrentRow(int row);
    // Held as objects: the dialog's children send events while they are destroyed one by one, when
    // a box is no longer a box (edit() and view() tell).
    QPointer<QObject> m_edit;
    QPointer<QObject> m_list;
    QPointer<QObject> m_window;
    std::function<Rows(const QString &)> m_source;
    std::function<void(int)> m_place;
};

} // namespace kv
