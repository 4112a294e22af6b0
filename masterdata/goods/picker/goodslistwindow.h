#pragma once
// The window the goods picker and the supplier- and customer-goods pickers share: the tool bar with
// the picker's buttons, 连续选择, the quick-search boxes and 查询&Y; at the left the status radio
// (正常, 停用, 全部), the category tree and the stock per warehouse of the current goods; the goods
// grid. Each picker gives its buttons, boxes, columns and statements, and wires its buttons.

#include "platform/db.h"
#include "shell/gridkit/pickerwindow.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QTreeWidget;

namespace kv {

// The thirteen columns of a goods grid (sp_spb), as the goods list and the goods picker show them;
// they differ in the widths of the name and of the prices and limits.
QList<GridColumn> goodsGridColumns(int nameWidth, int numberWidth);

// The stock per warehouse in a narrow panel: 库存数量 keeps the width its title and figures need
// and the warehouse's name takes what is left beside it, the row numbers and the scroll bar, so
// the quantities stand whole without scrolling sideways; a long name gives way.
void fitStockColumns(ListGrid *stock);

class GoodsListWindow : public PickerWindow {
    Q_OBJECT
public:
    // What a picker configures.
    struct Search {
        QString caption;
        int width;
    };
    struct Layout {
        QList<PickerBar::Button> buttons;
        int continuousGap = 0;      // between the last button and 连续选择
        QList<Search> searches;     // Edit1, Edit2, ...
        int stockNameWidth = 0, stockQuantityWidth = 0;
        int treeStretch = 1;        // the tree's share of the left column's height
        int stockStretch = 0;       // the stock page's share; 0 with a fixed stockHeight
        int stockHeight = 0;
        QList<GridColumn> columns;  // of the goods grid
    };

    ListGrid *goodsGrid() const { return m_goods; }
    ListGrid *stockGrid() const { return m_stock; }
    QTreeWidget *tree() const { return m_tree; }

public slots:
    // 查询&Y and Enter in a search box.
    virtual void quickSearch() = 0;

protected:
    GoodsListWindow(Database &db, const QString &objectName, const QString &title, const Layout &layout, QWidget *parent);

    // A status radio click or a double-click in the tree.
    virtual void treeFilterRequested() = 0;
    // The statement of the stock per warehouse of one goods: every warehouse, the largest quantity
    // first, those without stock last; codes compared letter case aside.
    virtual void stockStatement(const QString &spbh, QString *sql, QVariantList *params) const;
    // The stock of the current goods (none for no goods, or when the statement fails).
    void loadStock();
    // Reads the goods list and the stock of its current goods; throws DbError, both then empty.
    void readGoods(const QString &sql, const QVariantList &params);
    // The opening: `readList` reads the goods (throwing DbError, the list then empty), then the
    // category tree is read. One failure is one message, kGoodsLoadFailed and its cause.
    void openWithTree(const std::function<void()> &readList);
    // Enter in a search box searches; Escape closes.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Each show starts in the name search, so what is typed at once searches.
    void showEvent(QShowEvent *e) override;

    Database &m_db;
    ListGrid *m_goods = nullptr;
    ListGrid *m_stock = nullptr;
    QTreeWidget *m_tree = nullptr;
    QButtonGroup *m_status = nullptr;
    QCheckBox *m_continuous = nullptr;
    QList<QLineEdit *> m_search;
};

} // namespace kv
