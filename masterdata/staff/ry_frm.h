#pragma once
// 人员信息: the staff list with the department tree and the status choice; its add, modify, query
// and import dialogs write into its dataset. Print, export and the column layout go through the kit.

#include "staffpane.h"

#include <QWidget>
#include <memory>

class QAction;
class QToolButton;

namespace kv {
class GridPrint;
class ListKit;
class RightsGating;
}

namespace kv::staff {

class Tsp_ry_frm : public QWidget {
    Q_OBJECT
public:
    explicit Tsp_ry_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_ry_frm() override;

    StaffPane *pane;
    QToolButton *allButton, *importButton, *addButton, *modifyButton, *deleteButton, *queryButton, *printButton,
        *exportButton, *columnsButton, *quitButton;
    QAction *printAction, *designAction;
    GridPrint *print() const { return m_print; }
    ListKit *kit() const { return m_kit; }
    StaffDataset &dataset() { return pane->dataset(); }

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
};

} // namespace kv::staff
