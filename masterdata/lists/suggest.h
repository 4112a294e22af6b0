#pragma once
// The name suggestions of the tree editors and the list dialogs: F1 in the name box lists up to five
// existing names like the typed one, so the operator sees near duplicates before saving.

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
    // The list widget is placed by the dialog; it starts hidden. source: names like the text.
    NameSuggester(QLineEdit *edit, QListWidget *list, std::function<QStringList(const QString &)> source,
                  QObject *parent = nullptr);
    bool visible() const;
    void hide();
    // F1: hidden for an empty box, else shown when something was found.
    void suggest();
    // Copies the list's current name into the box and hides the list.
    void take();
signals:
    void escapePressed();
    void enterPressed();  // Enter in the box while the list is hidden
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
private:
    QPointer<QLineEdit> m_edit;
    QPointer<QListWidget> m_list;
    QPointer<QWidget> m_window;
    std::function<QStringList(const QString &)> m_source;
};

} // namespace kv
