#pragma once
// 往来单位信息 as a picker (Tsp_wldwselect_frm): the partner list without import, print, export and
// layout file, whose 选中 leaves the current partner in PickedPartner. Its add, modify and query
// dialogs are the list's, aimed at the picker's dataset.

#include "partnerpane.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace kv {
class RightsGating;
}

namespace kv::partners {

class Tsp_wldwselect_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_wldwselect_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_wldwselect_frm() override;

    PartnerPane *pane;
    QPushButton *allButton, *addButton, *modifyButton, *deleteButton, *chooseButton, *queryButton, *quitButton;
    PartnerDataset &dataset() { return pane->dataset(); }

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

// The delete of the list and the picker: messages, question, the rules' delete, the row removed.
void deletePartner(PartnerDataset &dataset, QWidget *parent);

} // namespace kv::partners
