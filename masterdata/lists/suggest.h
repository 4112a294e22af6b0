#pragma once
// The name suggestions of the tree editors and the list dialogs: F1 in the name box lists up to five
// existing names like the typed one, so the operator sees near duplicates before saving.

#include <QObject>
#include <QStringList>
#include <functional>

class QLineEdit;
class QListWidget;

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
    QLineEdit *m_edit;
    QListWidget *m_list;
    std::function<QStringList(const QString &)> m_source;
};

} // namespace kv
