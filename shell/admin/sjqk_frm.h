#pragma once
// 数据清空设置: the clearing tree over sp_sjqkb and the progress form that runs the clearing.

#include "platform/db.h"
#include "shell/admin/checktree.h"
#include "shell/admin/clearing.h"
#include "shell/admin/formkit.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace kv::admin {

class Tsp_sjqk_frm : public AdminMdiForm {
    Q_OBJECT
public:
    explicit Tsp_sjqk_frm(Database &db, QWidget *parent = nullptr);
    QPlainTextEdit *notes;
    CheckTreeView *tree;
    QPushButton *clearButton, *allButton, *noneButton, *expandButton, *collapseButton, *quitButton;
    void clearChosen();
private:
    Database &m_db;
    DataClearing m_clearing;
};

// 进度: runs the clearing as soon as it is shown, then closes itself.
class Tsp_scjd_frm : public QDialog {
    Q_OBJECT
public:
    Tsp_scjd_frm(DataClearing &clearing, const DataClearing::Plan &plan, QWidget *parent = nullptr);
    QLabel *label;
    QProgressBar *bar;
    bool failed() const { return m_failed; }
    // What stopped it: the failure of the statement, in the system's words.
    const DbError &error() const { return m_error; }
    // The work itself; called once when the form is first shown.
    void runClearing();
protected:
    void showEvent(QShowEvent *e) override;
private:
    DataClearing &m_clearing;
    DataClearing::Plan m_plan;
    bool m_started = false;
    bool m_failed = false;
    DbError m_error{QString()};
};

} // namespace kv::admin
