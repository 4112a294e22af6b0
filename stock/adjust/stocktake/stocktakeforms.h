#pragma once
// The stock-take's screens by their names: the list 商品盘点管理 (643) over the shared document list,
// its query form with the audit-date range besides the count dates, its entry settings, its own
// add and modify forms, and the detail and summary reports (644, 645) with the audit-date range in
// their filters.

#include "stock/adjust/stocktake/stocktakeentry.h"
#include "stock/docs/documentformnames.h"
#include "stock/reports/reportforms.h"

class QCheckBox;
class QDateEdit;

namespace kv {

KV_DOCUMENT_LIST(Tsp_sppdgl_frm, "sppd")
// 查询 of the list: the shared query form, whose remark box the stock-take names Edit12.
class Tsp_sppdglfind_frm : public DocumentQueryForm {
    Q_OBJECT
public:
    Tsp_sppdglfind_frm(Database &db, DocumentListForm *list, QWidget *parent = nullptr);
};
KV_DOCUMENT_SETTINGS(Tsp_sppdglsz_frm, "sppd")

// The filter of both reports: the family's seventeen filters and the audit date 审核日期 … 到
// (DateTimePicker5, DateTimePicker6), unticked at the start.
class StockTakeFindForm : public CriteriaFindForm {
    Q_OBJECT
public:
    StockTakeFindForm(DocumentReportForm *report, QWidget *parent = nullptr);
    ReportPeriod auditPeriod() const;
    ReportSql query() const override;
    QCheckBox *auditFromOn, *auditToOn;
    QDateEdit *auditFrom, *auditTo;

protected:
    void showEvent(QShowEvent *e) override;
};

class Tsp_sppdmxfind_frm : public StockTakeFindForm {
public:
    using StockTakeFindForm::StockTakeFindForm;
};
class Tsp_sppdhzfind_frm : public StockTakeFindForm {
public:
    using StockTakeFindForm::StockTakeFindForm;
};

class Tsp_sppdmx_frm : public DocumentReportForm {
public:
    explicit Tsp_sppdmx_frm(Database &db, QWidget *parent = nullptr);
};
class Tsp_sppdhz_frm : public DocumentReportForm {
public:
    explicit Tsp_sppdhz_frm(Database &db, QWidget *parent = nullptr);
};

// The list, the reports, the stock replacement of the posting and the print memos.
void registerStockTakeForms();

} // namespace kv
