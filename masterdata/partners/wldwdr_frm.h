#pragma once
// 导入往来单位信息: partners (each with at most one contact) from the first worksheet of an .xls
// workbook into the list's dataset, all rows or none, behind the progress window.

#include "partnerimport.h"
#include "partnerrules.h"

namespace kv::partners {

class Tsp_wldwdr_frm : public masterlist::MasterImportDialog {
    Q_OBJECT
public:
    explicit Tsp_wldwdr_frm(PartnerDataset &target, QWidget *parent = nullptr);
};

} // namespace kv::partners
