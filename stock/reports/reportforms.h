#pragma once
// The report forms of every document type, one design configured by the descriptor: daily and
// monthly (Tsp_<doc>rbb_frm, Tsp_<doc>ybb_frm) with their date find forms, detail and summary
// (Tsp_<doc>mx_frm, Tsp_<doc>hz_frm) with their seventeen-filter find forms. The statements come
// from ReportQueries; the forms only show what they return.

#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "shell/gridkit/listform.h"
#include "shell/rights.h"
#include "stock/reports/reportqueries.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class GridPrint;
class ListKit;
class QueryExtension;

class DocumentReportForm : public MdiListForm, public ListPane {
    Q_OBJECT
public:
    DocumentReportForm(const DocumentType &type, ReportKind kind, Database &db, QWidget *parent = nullptr);
    ~DocumentReportForm() override;

    const DocumentType &type() const { return m_type; }
    const ReportSpec &spec() const { return m_spec; }
    Database &db() { return m_db; }

    // Runs a report statement into the grid. A refused filter shows its message and keeps the last
    // result; a failed query shows "查询过程中出现错误!" and leaves the grid empty. False for both.
    bool runQuery(const ReportSql &q, QWidget *messageParent);
    // 查询: the find form, modal, freed afterwards.
    void find();
    // The named find form of a named report form; the generic one otherwise.
    std::function<QDialog *(DocumentReportForm &)> findFactory;
    QDialog *createFindForm();

    static QList<GridColumn> perGoodsColumns();
    static QList<GridColumn> perGoodsColumns(const DocumentType &type);
    static QList<GridColumn> detailColumns(const DocumentType &type);
    // The stock-take's four quantities (with dj when prefix is empty) and four amounts, footed.
    static QList<GridColumn> stockTakeFigures(const QString &prefix);

private:
    const DocumentType &m_type;
    ReportSpec m_spec;
    Database &m_db;
};

// What the find forms share: caption 查询, Enter confirms (in a combo box only while its list is
// closed) and Escape closes; 确定 takes a date still being typed and runs the form's statement into
// the report, the form staying open for the next query.
class ReportFindForm : public QDialog {
    Q_OBJECT
public:
    ReportFindForm(DocumentReportForm *report, QWidget *parent = nullptr);
    ~ReportFindForm() override;
    // The statement of the boxes as they are.
    virtual ReportSql query() const = 0;
    QPushButton *okButton = nullptr, *quitButton = nullptr;
public slots:
    bool confirm();
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // 确定 and 退出 under the boxes, on the right or centred.
    void addButtons(QVBoxLayout *top, bool centred);
    DocumentReportForm *m_report;
};

// Daily and monthly: warehouse, type and the day (or month).
class PeriodFindForm : public ReportFindForm {
    Q_OBJECT
public:
    PeriodFindForm(DocumentReportForm *report, QWidget *parent = nullptr);
    ~PeriodFindForm() override;
    QComboBox *warehouseCombo = nullptr, *typeCombo = nullptr;  // ComboBox3, ComboBox4
    QPushButton *warehousesButton = nullptr, *typesButton = nullptr;
    QDateEdit *date;  // DateTimePicker1
    ReportSql query() const override;
protected:
    void showEvent(QShowEvent *e) override;
};

// Detail and summary: the seventeen filters.
class CriteriaFindForm : public ReportFindForm {
    Q_OBJECT
public:
    CriteriaFindForm(DocumentReportForm *report, QWidget *parent = nullptr);
    ~CriteriaFindForm() override;
    ReportCriteria criteria() const;
    ReportSql query() const override;
    void setCategory(const QString &code, const QString &name);
    // Controls by the original names (Edit50, ComboBox51, DateTimePicker1, SpeedButton6, ...).
    QWidget *control(const QString &name) const;
    QLineEdit *edit(const QString &name) const;
    QComboBox *combo(const QString &name) const;
    QCheckBox *fromOn, *toOn;
    QDateEdit *fromDate, *toDate;
protected:
    void showEvent(QShowEvent *e) override;
    // The conditions of the type's own filters (none without them); a refusal stops the run.
    ReportConditions extensionConditions() const;
    // A date box with its tick box in front, Enter and Escape watched.
    QWidget *tickedDate(const QString &name, QCheckBox **tick, QDateEdit **date);
private:
    QHash<QString, QString> m_names;  // the type's own names of the shared boxes
    QString m_categoryCode;  // kept from the category picker until the next show
    GoodsPickerSlot m_goodsPicker;
    std::unique_ptr<QueryExtension> m_extension;
};

#define KV_REPORT_FORMS(prefix, code)                                                                      \
    class Tsp_##prefix##rbbfind_frm : public PeriodFindForm {                                              \
    public: using PeriodFindForm::PeriodFindForm; };                                                       \
    class Tsp_##prefix##ybbfind_frm : public PeriodFindForm {                                              \
    public: using PeriodFindForm::PeriodFindForm; };                                                       \
    class Tsp_##prefix##mxfind_frm : public CriteriaFindForm {                                             \
    public: using CriteriaFindForm::CriteriaFindForm; };                                                   \
    class Tsp_##prefix##hzfind_frm : public CriteriaFindForm {                                             \
    public: using CriteriaFindForm::CriteriaFindForm; };                                                   \
    template <typename Find> class Tsp_##prefix##Report : public DocumentReportForm {                      \
    public:                                                                                                \
        Tsp_##prefix##Report(ReportKind k, Database &db, QWidget *p)                                       \
            : DocumentReportForm(DocumentTypes::get(QStringLiteral(code)), k, db, p)                       \
        {                                                                                                  \
            findFactory = [](DocumentReportForm &r) -> QDialog * { return new Find(&r, &r); };             \
        }                                                                                                  \
    };                                                                                                     \
    class Tsp_##prefix##rbb_frm : public Tsp_##prefix##Report<Tsp_##prefix##rbbfind_frm> {                 \
    public: explicit Tsp_##prefix##rbb_frm(Database &db, QWidget *p = nullptr)                             \
        : Tsp_##prefix##Report(ReportKind::Daily, db, p) {} };                                             \
    class Tsp_##prefix##ybb_frm : public Tsp_##prefix##Report<Tsp_##prefix##ybbfind_frm> {                 \
    public: explicit Tsp_##prefix##ybb_frm(Database &db, QWidget *p = nullptr)                             \
        : Tsp_##prefix##Report(ReportKind::Monthly, db, p) {} };                                           \
    class Tsp_##prefix##mx_frm : public Tsp_##prefix##Report<Tsp_##prefix##mxfind_frm> {                   \
    public: explicit Tsp_##prefix##mx_frm(Database &db, QWidget *p = nullptr)                              \
        : Tsp_##prefix##Report(ReportKind::Detail, db, p) {} };                                            \
    class Tsp_##prefix##hz_frm : public Tsp_##prefix##Report<Tsp_##prefix##hzfind_frm> {                   \
    public: explicit Tsp_##prefix##hz_frm(Database &db, QWidget *p = nullptr)                              \
        : Tsp_##prefix##Report(ReportKind::Summary, db, p) {} };

KV_REPORT_FORMS(sprk, "sprk")
KV_REPORT_FORMS(spck, "spck")

// Registers the stock-in and stock-out report forms with the main menu (634-637, 639-642) and
// document printing with the document forms.
void registerStockReportForms();

} // namespace kv
