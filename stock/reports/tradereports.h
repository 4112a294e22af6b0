#pragma once
// The reports of the members with a term or department (purchasing, sales, ...): the document
// reports' one design with what these types add to it: the payment-term range (fkqx) and the
// department prefix, as bound conditions after the shared filters, by the type's descriptor. The
// detail's term column comes with the shared design (the type's termLabel).

#include "stock/reports/reportforms.h"

namespace kv {

// The shared filters plus the trade types' own two.
struct TradeCriteria : ReportCriteria {
    QString departmentCode;  // 申请部门: the picked department's code, sub-departments included
    ReportPeriod term;       // 付款期限 / 收款期限 .. 到, each bound when ticked (unticked by default)
};

class TradeReportQueries {
public:
    // The shared statements with the trade conditions added through ReportConditions.
    static ReportSql detail(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c);
    static ReportSql summary(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c);
    // The detail's columns: the shared ones, the term after the contact's.
    static QList<GridColumn> detailColumns(const DocumentType &type);
    // The department prefix (request) and the ticked term bounds (the others) as bound conditions.
    static ReportConditions conditions(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c);
};

// Detail and summary find form: the shared filters, the department row (request) and the term
// range (order, receipt, sales order, shipment).
class TradeFindForm : public CriteriaFindForm {
    Q_OBJECT
public:
    TradeFindForm(DocumentReportForm *report, QWidget *parent = nullptr);
    TradeCriteria tradeCriteria() const;
    ReportSql query() const override;
    void setDepartment(const QString &code, const QString &name);
    QCheckBox *termFromOn = nullptr, *termToOn = nullptr;
    QDateEdit *termFrom = nullptr, *termTo = nullptr;  // DateTimePicker5, DateTimePicker6
    QLineEdit *department = nullptr;                    // Edit25
protected:
    void showEvent(QShowEvent *e) override;
private:
    QString m_departmentCode;
};

// Report form of a trade type: daily/monthly with the shared date find form, detail/summary with
// TradeFindForm.
class TradeReportForm : public DocumentReportForm {
    Q_OBJECT
public:
    TradeReportForm(const QString &code, ReportKind kind, Database &db, QWidget *parent = nullptr);
};

// Registers the report forms of one type by their menu numbers (two, or four with daily and
// monthly reports); each member registers its own types.
void registerTradeReportForms(const DocumentType &type);

} // namespace kv
