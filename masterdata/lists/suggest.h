#pragma once
// The name suggestions of the tree editors and the list dialogs: F1 in the name box lists up to five
// existing names like the typed one, so the operator sees near duplicates before saving.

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
    // While the view is shown, Enter, Up and Down in the box go into the view (Enter there takes);
    // otherwise Enter in the box takes at once and Up/Down move the current row.
    void setKeysGoIntoView(bool on) { m_keysIntoView = on; }
signals:
    void escapePressed();
    void enterPressed();  // Enter in the box while the view is hidden
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
private:
    void fill(const Rows &rows);
    int rowCount() const;
    void setCurrentRow(int row);
    QPointer<QLineEdit> m_edit;
    QPointer<QAbstractItemView> m_list;
    QPointer<QWidget> m_window;
    std::function<Rows(const QString &)> m_source;
    bool m_keysIntoView = false;
};

} // namespace kv
