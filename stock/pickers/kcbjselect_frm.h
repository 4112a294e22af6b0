#pragma once
// "库存报警信息" (Tsp_kcbjselect_frm): the goods whose stock over all warehouses is below their lower
// limit, and those with a limit that were never stocked; 选中 appends the goods to the purchase
// document of CallerCode[1] with a price by PriceSource (the purchase price outside "1".."4").

#include "platform/db.h"
#include "stock/pickers/linepick.h"
#include "stock/pickers/linepickerqueries.h"

#include <QDialog>
#include <QHash>

class QCheckBox;

namespace kv {

class ListGrid;

class Tsp_kcbjselect_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_kcbjselect_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_kcbjselect_frm() override;

    LinePick &pick() { return m_pick; }
    ListGrid *grid() const { return m_grid; }
    QWidget *control(const QString &name) const { return m_controls.value(name); }
    void setList(const PickerSql &sql);  // throws DbError

public slots:
    void showAll();      // 全部
    void choose();       // 选中
    void queryDialog();  // 查询&F

private:
    void load(int limit);
    Database &m_db;
    LinePick m_pick{LinePickerKind::LowStock};
    ListGrid *m_grid = nullptr;
    QCheckBox *m_continuous = nullptr;
    QHash<QString, QWidget *> m_controls;
};

} // namespace kv
