#pragma once
// 往来单位信息: the partner list with the category tree, the status choice, the quick search and the
// contact tab; its add, modify, query and import dialogs write into its dataset. Print (partners,
// partners with their contacts), export and the column layout go through the grid kit.

#include "partnerpane.h"

#include "platform/report/report.h"

#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QToolButton;

namespace kv {
class GridPrint;
class ListKit;
class RightsGating;
}

namespace kv::partners {

class Tsp_wldw_frm : public QWidget {
    Q_OBJECT
public:
    explicit Tsp_wldw_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_wldw_frm() override;

    PartnerPane *pane;
    QToolButton *allButton, *importButton, *addButton, *modifyButton, *deleteButton, *queryButton, *printButton,
        *exportButton, *columnsButton, *quitButton;
    QMenu *printMenu;
    // 往来单位打印, 往来单位设计; 往来单位-联系人打印, 往来单位-联系人设计.
    QAction *printAction, *designAction, *contactPrintAction, *contactDesignAction;
    GridPrint *print() const { return m_print; }
    GridPrint *contactPrint() const { return m_contactPrint; }
    ListKit *kit() const { return m_kit; }
    PartnerDataset &dataset() { return pane->dataset(); }

    void openImport();
    void openAdd();
    void openModify();
    void deleteCurrent();
    void openQuery();
    void exportList();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Database &m_db;
    std::unique_ptr<RightsGating> m_gating;
    ListKit *m_kit;
    GridPrint *m_print;
    GridPrint *m_contactPrint;
};

// The data of 往来单位-联系人打印: each partner in the grid's order followed by its contacts.
report::Data partnerContactData(Database &db, const ListGrid &grid);

} // namespace kv::partners
