#pragma once
// 人员信息 as a picker: the staff list without print, export and import, whose 选中 returns the
// current row in PickedPerson. Its add, modify and query dialogs are the list's, aimed at its rows.

#include "staffpane.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace kv {
class RightsGating;
}

namespace kv::staff {

class Tsp_ryselect_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_ryselect_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_ryselect_frm() override;

    StaffPane *pane;
    QPushButton *allButton, *addButton, *modifyButton, *deleteButton, *chooseButton, *queryButton, *quitButton;
    StaffDataset &dataset() { return pane->dataset(); }

    void openAdd();
    void openModify();
    void deleteCurrent();
    void openQuery();
    // 选中, double-click in the grid.
    void choose();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    Database &m_db;
    std::unique_ptr<RightsGating> m_gating;
};

} // namespace kv::staff
