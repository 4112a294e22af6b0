#pragma once
// 操作日志: the operation log, newest first, with its query dialog.

#include "platform/db.h"
#include "shell/admin/formkit.h"
#include "shell/admin/oplog.h"
#include "shell/formregistry.h"
#include "shell/rights.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QDateEdit;

namespace kv {
class ListGrid;
class ListKit;
}

namespace kv::admin {

class Tsp_ryselect02_frm;

class Tsp_czrz_frm : public AdminMdiForm, public ReadsAgain {
    Q_OBJECT
public:
    explicit Tsp_czrz_frm(Database &db, QWidget *parent = nullptr);
    // The rows of the last read (the opening's, 全部 or the last query) read again, the entry that was
    // current current again while it is there.
    Outcome readAgain() override;
    ListGrid *grid;
    QPushButton *allButton, *findButton, *columnsButton, *exportButton, *quitButton;
    Database &db() { return m_db; }

    void reloadAll();
    void find();
    // Runs a query of the dialog on the list; false (after the message) when it failed.
    bool runQuery(const LogCriteria &c);

private:
    // Loads the statement into the grid, kept for readAgain; throws DbError (the grid then empty).
    void load(const QString &sql, const QVariantList &params, const QString &failed);
    Database &m_db;
    ListKit *m_kit;
    QString m_sql, m_failed;  // the last read and its message
    QVariantList m_params;
};

class Tsp_czrzfind_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_czrzfind_frm(Tsp_czrz_frm *list, QWidget *parent = nullptr);
    ~Tsp_czrzfind_frm() override;
    QLineEdit *operatorNumber, *operatorName, *content, *computer, *address;
    QPushButton *pickButton, *okButton, *quitButton;
    QDateEdit *fromDate, *toDate;
    QCheckBox *fromOn, *toOn;
    LogCriteria criteria() const;
    void confirm();
    void pickOperator();
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
private:
    Tsp_czrz_frm *m_list;
    QPointer<Tsp_ryselect02_frm> m_picker;
};

} // namespace kv::admin
