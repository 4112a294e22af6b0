#pragma once
// 商品信息: the goods list with the category tree, the status choice, the quick search, the stock
// per warehouse and the link and unit tabs of the current goods.

#include "goodsrules.h"
#include "goodstarget.h"
#include "masterdata/masterlist/masterlistform.h"
#include "platform/dialogs.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QMenu;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QAction;

namespace kv {
class GridPrint;
class ListGrid;
class ListKit;
class RightsGating;
}

namespace kv::masterlist {
struct StatusChoice;
}

namespace kv::goods {

class Tsp_sp_frm : public QWidget, public masterlist::ListButtons, public ReadsAgain {
    Q_OBJECT
public:
    explicit Tsp_sp_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_sp_frm() override;
    // The goods of the last read and the category tree read again, the category and the goods that
    // were chosen chosen again while they are there (its stock and tabs follow); lacking the tree
    // when only it failed.
    Outcome readAgain() override;

    GridGoodsTarget &target() { return *m_target; }
    Database &database() { return m_db; }
    Status status() const;
    void setStatus(Status s);
    // The tree node's code that the filter uses ("0000" for the root; empty when nothing is selected).
    QString selectedCategory() const;
    bool selectCategory(const QString &code);

    // The actions of the tool bar and the panes.
    void showAll();            // 全部
    void applyFilter();        // status choice, double-click on a node
    bool quickSearch();        // 查询&Y
    void openAdd();            // 添加
    void openModify();         // 修改, double-click on the grid
    void deleteCurrent();      // 删除
    void openQuery();          // 查询
    void openImport();         // 导入
    void exportList();         // 导出
    void printList(bool design);
    void currentChanged();     // the current goods changed: stock and the shown tab follow
    void reloadTab(int index);

    ListGrid *goodsGrid, *stockGrid, *customerGrid, *supplierGrid, *unitGrid;
    QTreeWidget *tree;
    QTabWidget *linkTabs, *stockTabs;
    QRadioButton *inUseRadio, *stoppedRadio, *allRadio;
    QLineEdit *codeSearch, *nameSearch, *barcodeSearch;
    QToolButton *searchButton;
    QAction *printAction, *designAction;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void openList();
    Database &m_db;
    std::unique_ptr<GridGoodsTarget> m_target;
    std::unique_ptr<RightsGating> m_gating;
    bool m_shown = false;  // first show only: a re-show (every activation) keeps the focus where it is
    std::unique_ptr<masterlist::StatusChoice> m_status;
    ListKit *m_kit;
    GridPrint *m_print;
    QString m_shownGoods;
};

} // namespace kv::goods
