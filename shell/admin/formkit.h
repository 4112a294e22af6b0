#pragma once
// Small pieces the administration forms share.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace kv::admin {

QPushButton *makeButton(const QString &caption, QWidget *parent);
// A field caption: red for required fields, blue for optional ones.
QLabel *makeCaption(const QString &text, bool required, QWidget *parent);

// An MDI list form: maximizes its sub-window whenever it is activated and frees itself on close.
class AdminMdiForm : public QWidget {
    Q_OBJECT
public:
    explicit AdminMdiForm(QWidget *parent = nullptr);
protected:
    void changeEvent(QEvent *e) override;
};

// The suggestion list under a name edit: F1 fills it with up to five names, Enter/Up/Down go into
// it while visible, Enter or a double-click copies the chosen name, F2 or leaving hides it.
class SuggestionList : public QListWidget {
    Q_OBJECT
public:
    SuggestionList(QLineEdit *edit, std::function<QStringList(const QString &)> lookup, QWidget *parent);
    bool eventFilter(QObject *o, QEvent *e) override;
    void showFor(const QString &text);
protected:
    void keyPressEvent(QKeyEvent *e) override;
private:
    void take();
    QLineEdit *m_edit;
    std::function<QStringList(const QString &)> m_lookup;
};

} // namespace kv::admin
