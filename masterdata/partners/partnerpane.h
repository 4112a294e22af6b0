#pragma once
// What the partner list and the partner picker share: the master-list pane over the partner-category
// tree and the partner grid with its colours, plus the quick search (往来单位编号, 往来单位名称%,
// 查询&Y) and the contact tab under the grid that follows the current partner.

#include "partnerrules.h"
#include "masterdata/masterlist/masterpane.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kv::partners {

// The partner list as a master list (往来单位信息, the partner-category tree, rights 03b3f1z to
// 03b3f7z).
const masterlist::MasterListSpec &partnerList();

class PartnerPane : public masterlist::MasterPane {
    Q_OBJECT
public:
    explicit PartnerPane(Database &db, QWidget *parent = nullptr);

    PartnerDataset &dataset() { return static_cast<PartnerDataset &>(rows()); }
    // 查询&Y; false (after "查询过程中出现错误!") when the query failed.
    bool quickSearch();
    QString selectedCategory() const { return selectedNode(); }
    bool selectCategory(const QString &code) { return selectNode(code); }

    // The search fields and their button, placed by the form in its toolbar.
    QWidget *searchBar;
    QLineEdit *codeSearch, *nameSearch;
    QPushButton *searchButton;
    QTabWidget *contactTabs;
    ListGrid *contactGrid;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

// The grid's text colour of a partner row: 成交 blue, 终止 green, stopped red (the last match wins).
QColor partnerRowColour(const RowSet &rows, int row);

} // namespace kv::partners
