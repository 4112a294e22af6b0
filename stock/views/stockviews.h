#pragma once
// The three stock views: 商品库存信息 (Tsp_spkc_frm), 库存报警信息 (Tsp_kcbj_frm) and 库存结存单
// (Tsp_kcjcd_frm), with their search forms. Read-only: the rows come from stockviewqueries.h.

#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "shell/gridkit/listform.h"
#include "shell/rights.h"
#include "stock/views/stockviewqueries.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace kv {

class GridPrint;
class ListKit;

namespace stockviews {

// One tab (or the sheet): tool bar 全部 查询 打印 导出 网格列 退出, grid, layout, export and print.
class ViewPage : public QWidget, public ListPane {
    Q_OBJECT
public:
    struct Spec {
        QString layoutKey, exportTitle, templateName, printNoun;
        bool allButton = true;
        bool quantityFilter = false;
    };
    ViewPage(const Spec &spec, const QList<GridColumn> &columns, QWidget *form);

    QComboBox *quantityFilter = nullptr;  // 库存数量: "  ", ">0", ">=0", "=0", "<=0", "<0"

    // Runs a statement into the grid, the quantity filter switched off; false after
    // "查询过程中出现错误!" (the grid is then empty).
    bool run(Database &db, const SqlText &q, QWidget *messageParent);
    // The same for a statement still to be made: a refused filter shows its message and runs nothing.
    bool runChecked(Database &db, const std::function<SqlText()> &make, QWidget *messageParent);
    bool opened() const { return m_opened; }
    // Keeps the fetched rows whose sumkcsl passes the chosen item ("  " shows them all).
    void applyQuantityFilter();

private:
    RowSet m_fetched;  // the rows of the last statement, before the quantity filter
    bool m_opened = false;
};

// What the views' search forms share: the 商品编号 and 分类名称 pickers, Enter as 确定 (for the
// boxes that install the form as their event filter) and freeing the pickers with the form.
class ViewFindForm : public QDialog {
    Q_OBJECT
public:
    ~ViewFindForm() override;
    void setCategory(const QString &code, const QString &name);

    QLineEdit *codeEdit = nullptr, *categoryEdit = nullptr;

public slots:
    virtual bool confirm() = 0;
    void pickGoods();
    void pickCategory();

protected:
    ViewFindForm(Database &db, QWidget *parent);
    bool eventFilter(QObject *o, QEvent *e) override;
    // Each showing starts without a category; prepareShow adds the form's own resets.
    void showEvent(QShowEvent *e) override;
    virtual void prepareShow() {}
    // The picked category's code while its name is still in the box.
    QString categoryCode() const;

private:
    Database &m_db;
    QString m_categoryCode;
    GoodsPickerSlot m_goodsPicker;
};

// The goods fields of a search form; each view adds what its Part names.
class GoodsFindForm : public ViewFindForm {
    Q_OBJECT
public:
    struct Options {
        bool stopped = false;    // 停用 (alarm searches)
        bool warehouse = false;  // 仓库名称 with 多仓库 (子仓库)
    };
    // run: the view's search; true when the view was queried again.
    GoodsFindForm(Database &db, const Options &o, std::function<bool(const GoodsCriteria &)> run, QWidget *parent = nullptr);
    GoodsCriteria criteria() const;

    QLineEdit *nameEdit, *barcodeEdit, *specEdit, *remarkEdit;
    QComboBox *unitCombo, *stoppedCombo = nullptr, *warehouseCombo = nullptr;
    QPushButton *goodsButton, *categoryButton, *warehousesButton = nullptr, *okButton, *quitButton;

public slots:
    bool confirm() override;
    void pickWarehouses();

private:
    std::function<bool(const GoodsCriteria &)> m_run;
};

#define KV_GOODS_FIND_FORM(cls)                                                                           \
    class cls : public GoodsFindForm {                                                                    \
    public:                                                                                               \
        cls(Database &db, const Options &o, std::function<bool(const GoodsCriteria &)> run, QWidget *p)  \
            : GoodsFindForm(db, o, std::move(run), p) {}                                                  \
    };
KV_GOODS_FIND_FORM(Tsp_spkc1_find_frm)
KV_GOODS_FIND_FORM(Tsp_spkc2_find_frm)
KV_GOODS_FIND_FORM(Tsp_kcbj1_find_frm)
KV_GOODS_FIND_FORM(Tsp_kcbj2_find_frm)
#undef KV_GOODS_FIND_FORM

// A view form: one-instance MDI child, maximised when activated.
class StockViewForm : public MdiListForm {
    Q_OBJECT
public:
    StockViewForm(Database &db, QWidget *parent);
    Database &db() { return m_db; }
    QTabWidget *tabs = nullptr;
protected:
    // Caption, object name and the layout the pages go in; with `withTabs` the tab widget in it.
    QVBoxLayout *frame(const QString &caption, const QString &name, bool withTabs);
    // A page as a tab, its caption padded as the original's.
    void addTab(ViewPage *page, const QString &caption);
    Database &m_db;
};

// 商品库存信息: 总仓库 (per goods) and 子仓库 (per stock row).
class Tsp_spkc_frm : public StockViewForm {
    Q_OBJECT
public:
    explicit Tsp_spkc_frm(Database &db, QWidget *parent = nullptr);
    ViewPage *whole, *perWarehouse;
    bool searchWhole(const GoodsCriteria &c);
    bool searchPerWarehouse(const GoodsCriteria &c);
    void showAllWhole();
    void showAllPerWarehouse();
};

// 库存报警信息: below the lower limit, above the upper limit.
class Tsp_kcbj_frm : public StockViewForm {
    Q_OBJECT
public:
    explicit Tsp_kcbj_frm(Database &db, QWidget *parent = nullptr);
    ViewPage *low, *high;
    bool searchLow(const GoodsCriteria &c);
    bool searchHigh(const GoodsCriteria &c);
    void showAllLow();
    void showAllHigh();
};

class Tsp_kcjcd_frm;

// 库存结存单's query form.
class Tsp_kcjcdfind_frm : public ViewFindForm {
    Q_OBJECT
public:
    Tsp_kcjcdfind_frm(Tsp_kcjcd_frm *sheet, QWidget *parent = nullptr);
    BalanceCriteria criteria() const;

    QLineEdit *nameEdit, *barcodeEdit, *specEdit, *remarkEdit;
    QComboBox *unitCombo, *auditCombo, *stockInCombo, *stockOutCombo, *warehouseCombo;
    QCheckBox *fromOn, *toOn;
    QDateEdit *fromDate, *toDate;
    QPushButton *goodsButton, *categoryButton, *stockInButton, *stockOutButton, *warehousesButton, *okButton, *quitButton;

public slots:
    bool confirm() override;

protected:
    void prepareShow() override;

private:
    Tsp_kcjcd_frm *m_sheet;
};

// 库存结存单: opening, receipts, issues and closing per goods.
class Tsp_kcjcd_frm : public StockViewForm {
    Q_OBJECT
public:
    explicit Tsp_kcjcd_frm(Database &db, QWidget *parent = nullptr);
    ViewPage *sheet;
    // Runs the sheet's statement; false after the message (a malformed filter or a failed query).
    bool runQuery(const BalanceCriteria &c, QWidget *messageParent);
    void find();
};

} // namespace stockviews

// Registers the three views with the main menu (646, 647, 648), and stock posting with the lists.
void registerStockViewForms();

} // namespace kv
