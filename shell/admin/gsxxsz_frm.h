/*
 * The list form owns the store and the grid, and each dialog reaches both through the list pointer
 * it is given, so the list must outlive the dialog. Three thin subclasses only fix the mode of the
 * shared dialog class; the mode decides the captions, what Enter does in the remark and how
 * confirm() ends.
 */
#pragma once
// 公司信息设置: the company list with its add, modify and query dialogs.

#include "platform/db.h"
#include "shell/admin/companies.h"
#include "shell/admin/formkit.h"
#include "shell/rights.h"

#include <QDialog>

class QPlainTextEdit;

namespace kv {
class ListGrid;
}

namespace kv::admin {

class Tsp_gsxxsz_frm : public AdminMdiForm {
    Q_OBJECT
public:
    explicit Tsp_gsxxsz_frm(Database &db, QWidget *parent = nullptr);
    ListGrid *grid;
    QPushButton *allButton, *addButton, *modifyButton, *deleteButton, *findButton, *quitButton;
    CompanyStore &store() { return m_store; }
    Database &db() { return m_db; }

    void reloadAll();
    void addCompany();
    void modifyCompany();
    void deleteCompany();
    void findCompanies();

private:
    // Held by reference: the database must outlive the form.
    Database &m_db;
    CompanyStore m_store;
};

// The three dialogs share one layout: nine fields in the dialogs' order.
class CompanyDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Add, Modify, Find };
    CompanyDialog(Mode mode, Tsp_gsxxsz_frm *list, QWidget *parent = nullptr);
    QList<QLineEdit *> edits;   // the eight edits
    // The ninth field, at index 8 in values() and setValues().
    QPlainTextEdit *remark;
    // Stays null in Find mode, so test it before use.
    SuggestionList *suggestions = nullptr;
    QPushButton *okButton, *quitButton;
    QStringList values() const;
    void setValues(const QStringList &v);
    void confirm();
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
private:
    void focusField(int field);
    Mode m_mode;
    Tsp_gsxxsz_frm *m_list;
    // The name before editing, set in Modify mode only.
    QString m_oldName;
    // The grid row being changed; -1 in the other modes.
    int m_row = -1;
};

class Tsp_gsxxszadd_frm : public CompanyDialog {
    Q_OBJECT
public:
    explicit Tsp_gsxxszadd_frm(Tsp_gsxxsz_frm *list) : CompanyDialog(Add, list, list) {}
};
class Tsp_gsxxszupdate_frm : public CompanyDialog {
    Q_OBJECT
public:
    explicit Tsp_gsxxszupdate_frm(Tsp_gsxxsz_frm *list) : CompanyDialog(Modify, list, list) {}
};
class Tsp_gsxxszfind_frm : public CompanyDialog {
    Q_OBJECT
public:
    explicit Tsp_gsxxszfind_frm(Tsp_gsxxsz_frm *list) : CompanyDialog(Find, list, list) {}
};

} // namespace kv::admin
