#pragma once
// Small pieces the administration forms share.

#include "masterdata/lists/suggest.h"
#include "shell/rights.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QBoxLayout>
#include <QDialog>
#include <QWidget>
#include <functional>

namespace kv::admin {

QPushButton *makeButton(const QString &caption, QWidget *parent);
// A tool row of buttons with these captions, left-aligned and wrapped where the width runs short,
// added to `into`, taking no focus; the buttons in caption order.
QList<QPushButton *> addButtonRow(QBoxLayout *into, QWidget *parent, const QStringList &captions);
// The dialog's 确定 and 退出 buttons, right-aligned, added to `top`; 退出 rejects the dialog.
void addOkQuitBar(QDialog *dlg, QBoxLayout *top, QPushButton **ok, QPushButton **quit);
// Esc within `area` (and its children) closes `form`.
void closeOnEscape(QWidget *area, QWidget *form, Qt::ShortcutContext context = Qt::WidgetWithChildrenShortcut);
// A field caption: red for required fields, blue for optional ones.
QLabel *makeCaption(const QString &text, bool required, QWidget *parent);

// An MDI list form (the main window maximises the child it activates): frees itself on close and
// runs its rights gating for the logged-in operator when it is first shown.
class AdminMdiForm : public QWidget {
    Q_OBJECT
public:
    explicit AdminMdiForm(QWidget *parent = nullptr);
    void applyRights() { m_gating.apply(); }
protected:
    RightsGating &gating() { return m_gating; }
    void showEvent(QShowEvent *e) override;
private:
    RightsGating m_gating;
    bool m_shown = false;
};

// The suggestion list under a name edit, floating over what lies below it; its keys are those of
// every suggestion list (NameSuggester): F1 fills it with up to five names, Enter, Up and Down in
// the edit act in it while it shows, F2 or leaving hides it.
class SuggestionList : public QListWidget {
    Q_OBJECT
public:
    SuggestionList(QLineEdit *edit, std::function<QStringList(const QString &)> lookup, QWidget *parent);
    NameSuggester *keys() const { return m_keys; }
private:
    QLineEdit *m_edit;
    NameSuggester *m_keys;
};

} // namespace kv::admin
