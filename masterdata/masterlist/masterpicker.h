#pragma once
// A master list as a picker (Tsp_ryselect_frm, Tsp_wldwselect_frm): the list without import, print,
// export and layout file, with the buttons 全部 添加 修改 删除 选中 查询 退出, whose 选中 (or a
// double-click) leaves the current row in the member's result record under the PickStatus protocol.
// It hides when closed, so one instance serves every use by the same caller.

#include "masterdata/masterlist/listactions.h"
#include "masterdata/masterlist/masterpane.h"
#include "platform/dbfailure.h"
#include "shell/session.h"

#include <QDialog>
#include <memory>

class QHBoxLayout;
class QPushButton;

namespace kv {
class RightsGating;
class ToolRow;
}

namespace kv::masterlist {

class MasterPicker : public QDialog {
    Q_OBJECT
public:
    ~MasterPicker() override;

    QPushButton *allButton, *addButton, *modifyButton, *deleteButton, *chooseButton, *queryButton, *quitButton;
    GridDataset &rows() { return m_pane->rows(); }

    void openAdd();
    void openModify();
    void deleteCurrent();
    void openQuery();
    // 选中, Enter or a double-click in the grid.
    void choose();
    // The last use ended with 选中 (PickStatus 2).
    bool picked() { return pickStatus() == 2; }

protected:
    MasterPane *masterPane() const { return m_pane; }
    MasterPicker(MasterPane *pane, ListActions actions, QWidget *parent);
    // The member's result record: its PickStatus, and the chosen row copied into it.
    virtual int &pickStatus() = 0;
    virtual void take(const QVariantMap &row) = 0;
    QHBoxLayout *buttonBar() const { return m_bar; }
    // The member's quick search, after the buttons (on a row of its own when the picker is narrow).
    void setSearchStrip(QWidget *strip);
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    MasterPane *m_pane;
    ListActions m_actions;
    QHBoxLayout *m_bar;
    ToolRow *m_row;
    std::unique_ptr<RightsGating> m_gating;
};

// The callers' side, the same for every picker P: one picker per calling form, created on first use
// as the caller's child (on the session connection unless db is given), kept with its last query,
// status and tree selection between uses, and freed with the caller.
template <class P> P *callerPicker(QWidget *caller, Database *db)
{
    if (caller) {
        if (auto *p = caller->findChild<P *>(QString(), Qt::FindDirectChildrenOnly))
            return p;
    }
    return new P(db ? *db : SessionDb(), caller);
}

// Shows the caller's picker modally; true when a row was chosen. A database failure is told, other
// errors swallowed (false).
template <class P> bool pickThrough(QWidget *caller, Database *db)
{
    bool chosen = false;
    guarded(caller, [&] {
        P *p = callerPicker<P>(caller, db);
        p->exec();
        chosen = p->picked();
        if (!caller)
            delete p;
    });
    return chosen;
}

template <class P> void freeCallerPicker(QWidget *caller)
{
    if (caller)
        delete caller->findChild<P *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace kv::masterlist
