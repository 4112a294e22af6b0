#pragma once
// A master list as an MDI child (人员信息, 往来单位信息): the button bar 全部 导入 添加 修改 删除 查询
// 打印 导出 网格列 退出 over the pane, the layout file, export and column chooser through the grid
// kit, the rights, and the dialogs of the member's ListActions aimed at the list's rows. A member
// adds its print templates (and anything else of its own) in its constructor.

#include "masterdata/masterlist/listactions.h"
#include "masterdata/masterlist/masterpane.h"

#include <QWidget>
#include <memory>

class QToolBar;
class QToolButton;

namespace kv {
class ListKit;
class RightsGating;
}

namespace kv::masterlist {

class MasterListForm : public QWidget {
    Q_OBJECT
public:
    ~MasterListForm() override;

    QToolButton *allButton, *importButton, *addButton, *modifyButton, *deleteButton, *queryButton, *printButton,
        *exportButton, *columnsButton, *quitButton;
    ListKit *kit() const { return m_kit; }
    GridDataset &rows() { return m_pane->rows(); }

    void openImport();
    void openAdd();
    void openModify();
    void deleteCurrent();
    void openQuery();
    void exportList();

protected:
    MasterPane *masterPane() const { return m_pane; }
    // The pane becomes the form's; its rows are opened at once.
    MasterListForm(MasterPane *pane, ListActions actions, QWidget *parent);
    QToolBar *toolBar() const { return m_bar; }
    RightsGating &gating() { return *m_gating; }
    void showEvent(QShowEvent *e) override;

private:
    MasterPane *m_pane;
    ListActions m_actions;
    QToolBar *m_bar;
    std::unique_ptr<RightsGating> m_gating;
    ListKit *m_kit;
};

} // namespace kv::masterlist
