#pragma once
// A master list as an MDI child (人员信息, 往来单位信息): the button bar 全部 导入 添加 修改 删除 查询
// 打印 导出 网格列 退出 over the pane, the layout file, export and column chooser through the grid
// kit, the rights, and the dialogs of the member's ListActions aimed at the list's rows. A member
// adds its print templates (and anything else of its own) in its constructor.

#include "masterdata/masterlist/listactions.h"
#include "masterdata/masterlist/masterpane.h"
#include "shell/formregistry.h"

#include <QWidget>
#include <functional>
#include <memory>

class QToolBar;
class QToolButton;

namespace kv {
class ListKit;
class RightsGating;
class ToolRow;
}

namespace kv::masterlist {

// The button bar of a master list and of the goods list: 全部 导入 添加 修改 删除 查询 打印 导出
// 网格列 退出, and their rights by number (right(4) 全部 and 查询, 1 导入 and 添加, 2 修改, 3 删除,
// 7 导出; the print and design items are the member's, 5 and 6).
struct ListButtons {
    void addTo(QToolBar *bar);
    void gate(RightsGating &gating, const std::function<QString(int)> &right) const;
    QToolButton *allButton = nullptr, *importButton = nullptr, *addButton = nullptr, *modifyButton = nullptr,
                *deleteButton = nullptr, *queryButton = nullptr, *printButton = nullptr, *exportButton = nullptr,
                *columnsButton = nullptr, *quitButton = nullptr;
};
// A text-only, flat button at the end of the bar.
QToolButton *listBarButton(QToolBar *bar, const QString &text);

class MasterListForm : public QWidget, public ListButtons, public ReadsAgain {
    Q_OBJECT
public:
    ~MasterListForm() override;
    // The pane's rows and tree read again in place.
    Outcome readAgain() override;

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
    // The member's quick search, after the buttons (on a row of its own when the window is narrow).
    void setSearchStrip(QWidget *strip);
    RightsGating &gating() { return *m_gating; }
    void showEvent(QShowEvent *e) override;
    // Runs once, at the first show (the gating is applied then).
    virtual void opened() {}

private:
    MasterPane *m_pane;
    ListActions m_actions;
    QToolBar *m_bar;
    ToolRow *m_row;
    std::unique_ptr<RightsGating> m_gating;
    bool m_shown = false;  // opened() runs at the first show only, never on a re-show
    ListKit *m_kit;
};

} // namespace kv::masterlist
