#pragma once
// The stock-take's warehouse picker 选择盘点仓库: an editable list of every warehouse name; 确定
// leaves the name in PickedWarehouse with PickStatus 2, closing without a choice leaves 1.

#include "platform/db.h"

#include <QDialog>

class QComboBox;

namespace kv {

class Tsp_ckselect_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_ckselect_frm(Database &db, QWidget *parent = nullptr);
    QComboBox *combo() const { return m_combo; }
    int exec() override;

public slots:
    bool confirm();  // 确定

protected:
    void done(int r) override;

private:
    void readList();
    Database &m_db;
    QComboBox *m_combo;
    bool m_listRead = false;
};

} // namespace kv
