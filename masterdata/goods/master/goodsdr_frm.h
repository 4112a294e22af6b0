#pragma once
// 导入商品信息: goods from the first worksheet of an .xls workbook, all rows or none.

#include "goodsimport.h"
#include "shell/importdlg.h"

#include <functional>

namespace kv::goods {

class Tsp_spdr_frm : public ImportDialog {
    Q_OBJECT
public:
    explicit Tsp_spdr_frm(Database &db, QWidget *parent = nullptr);
    bool runImport() override;

    // The list's part: rows stored by a run are appended to it; after a refused run it reopens
    // its current statement. suspend(true/false) holds the list's redraws during a run.
    std::function<void(const QList<QVariantMap> &rows)> appended;
    std::function<void()> reopen;
    std::function<void(bool on)> suspend;

private:
    Database &m_db;
};

} // namespace kv::goods
