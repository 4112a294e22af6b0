#pragma once
// The reports of the purchasing and sales types (request, order, receipt; sales order, shipment):
// the document reports' one design with what these types add to it, the payment-term range (fkqx)
// and the request's department prefix, and the term column of the detail.

#include "stock/reports/reportforms.h"

namespace kv {

// The shared filters plus the trade types' own two.
struct TradeCriteria : ReportCriteria {
    QString departmentCode;  // 申请部门: the picked department's code, sub-departments included
    ReportPeriod term;       // 付款期限 / 收款期限 .. 到, each bound when ticked (unticked by default)
};

class TradeReportQueries {
public:
    // The five types this covers.
    static QStringList typeCodes();
    static ReportSql detail(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c);
    static ReportSql summary(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c);
    static ReportSql emptyDetail(const DocumentType &type);
    // The detail's columns: the shared ones with the term after the contact's.
    static QList<GridColumn> detailColumns(const DocumentType &type);
};

// Detail and summary find form: the shared filters, the department row (request) and the term
// range (order, receipt, sales order, shipment).
class TradeFindForm : public CriteriaFindForm {
    Q_OBJECT
public:
    TradeFindForm(DocumentReportForm *report, QWidget *parent = nullptr);
    TradeCriteria tradeCriteria() const;
    ReportSql tradeQuery() const;
    void setDepartment(const QString &code, const QString &name);
    QCheckBox *termFromOn = nullptr, *termToOn = nullptr;
    QDateEdit *termFrom = nullptr, *termTo = nullptr;  // DateTimePicker5, DateTimePicker6
    QLineEdit *department = nullptr;                    // Edit25
public slots:
    bool confirmTrade();
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
private:
    DocumentReportForm *m_trade;
    QString m_departmentCode;
};

// Report form of a trade type: daily/monthly with the shared date find form, detail/summary with
// TradeFindForm.
class TradeReportForm : public DocumentReportForm {
    Q_OBJECT
public:
    TradeReportForm(const QString &code, ReportKind kind, Database &db, QWidget *parent = nullptr);
};

// Registers the fourteen report forms by their menu numbers.
void registerTradeReportForms();

} // namespace kv
