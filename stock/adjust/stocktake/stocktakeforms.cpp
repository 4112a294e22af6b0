/*
 * Wires the stock-take's screens into the program and adds an audit-date range to its list query
 * and report filters. Registration runs once through registerStockTakeForms, which hands factories
 * to the shared form, document and print registries; the forms themselves are made later, when a
 * factory is called. Both audit ranges are built from a tick box and a date box per bound and
 * turned into a ReportPeriod by the same helper, so an unticked bound is treated alike in the list
 * and in the reports.
 */
#include "stock/adjust/stocktake/stocktakeforms.h"

#include "platform/focus.h"
#include "stock/docs/documenthooks.h"
#include "stock/posting/stocktakereplace.h"
#include "stock/reports/documentprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace kv {

namespace {

// The key under which this file looks up the document type and registers its forms, extensions and
// print memos, so they have to agree on it.
const QString kCode = QStringLiteral("sppd");

// A date with its tick box in front.
QWidget *datedBox(QWidget *parent, const QString &name, QCheckBox **tick, QDateEdit **date)
{
    // The tick box takes its name from the date box: the 14 letters of DateTimePicker are cut off,
    // so DateTimePicker5 gives CheckBox5. A name with another prefix would yield a wrong tick
    // name. The caller receives both boxes through the out pointers, but the returned box owns
    // them.
    auto *box = new QWidget(parent);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    *tick = new QCheckBox(box);
    (*tick)->setObjectName(QStringLiteral("CheckBox") + name.mid(14));
    *date = new QDateEdit(box);
    (*date)->setObjectName(name);
    (*date)->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    (*date)->setCalendarPopup(true);
    tickOnChosenDate(*tick, *date);
    h->addWidget(*tick);
    h->addWidget(*date, 1);
    return box;
}

// Both dates are copied even when unticked; hasFrom and hasTo tell whether a bound counts.
ReportPeriod periodOf(const QCheckBox *fromOn, const QDateEdit *from, const QCheckBox *toOn, const QDateEdit *to)
{
    ReportPeriod p;
    p.hasFrom = fromOn->isChecked();
    p.hasTo = toOn->isChecked();
    p.from = from->date();
    p.to = to->date();
    return p;
}

// The list query's audit-date range (" AND shrq >= ? AND shrq < ?"), unticked on every showing.
class AuditDateQuery : public QueryExtension {
public:
    void build(QWidget *form, const AddRow &addRow) override
    {
        // The member pointers are null until this has run, so build must come before reset and
        // apply.
        addRow(QStringLiteral("审核日期"), datedBox(form, QStringLiteral("DateTimePicker5"), &m_fromOn, &m_from));
        addRow(QStringLiteral("到"), datedBox(form, QStringLiteral("DateTimePicker6"), &m_toOn, &m_to));
    }
    void reset() override
    {
        // The whole current year is preset, 1 January to 31 December. The ticks are cleared after
        // the dates are set, so both end unticked whatever the date change did to them.
        const int year = QDate::currentDate().year();
        m_from->setDate(QDate(year, 1, 1));
        m_to->setDate(QDate(year, 12, 31));
        m_fromOn->setChecked(false);
        m_toOn->setChecked(false);
    }
    void apply(DocumentCriteria &c) const override
    {
        // The clause is appended, so conditions already in extraSql stay, and its values go to
        // extraParams in the same call, which keeps placeholders and values in step.
        c.extraSql += periodOf(m_fromOn, m_from, m_toOn, m_to).clause(QStringLiteral("shrq"), c.extraParams);
    }

private:
    QCheckBox *m_fromOn = nullptr, *m_toOn = nullptr;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
};

template <typename Form> void addReport(ReportKind kind)
{
    // The menu number and form class come from the report's spec. The factory captures nothing and
    // calls SessionDb() at each opening, not at registration.
    const ReportSpec s = reportSpec(DocumentTypes::get(kCode), kind);
    FormRegistry::instance().add(s.menuNumber, s.formClass, OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Form(SessionDb(), parent); });
}

} // namespace

Tsp_sppdglfind_frm::Tsp_sppdglfind_frm(Database &db, DocumentListForm *list, QWidget *parent)
    : DocumentQueryForm(DocumentTypes::get(kCode), db, list, parent)
{
    // Known by both names: the shared form reads its criteria as Edit2.
    if (QWidget *remark = control(QStringLiteral("Edit2"))) {
        // The rename comes first because addControl is handed just the widget and no name.
        remark->setObjectName(QStringLiteral("Edit12"));
        addControl(remark);
    }
}

StockTakeFindForm::StockTakeFindForm(DocumentReportForm *report, QWidget *parent) : CriteriaFindForm(report, parent)
{
    // Under the count dates, the same way: label, date, label, date.
    auto *g = qobject_cast<QGridLayout *>(layout()->itemAt(0)->layout());
    // rowCount is read before anything is added, so it is the first row below the existing ones.
    // Column 2 stays empty between the two pairs, and the grid must be the first item of the base
    // form's layout.
    const int row = g->rowCount();
    g->addWidget(new QLabel(QStringLiteral("审核日期"), this), row, 0);
    g->addWidget(tickedDate(QStringLiteral("DateTimePicker5"), &auditFromOn, &auditFrom), row, 1);
    g->addWidget(new QLabel(QStringLiteral("到"), this), row, 3);
    g->addWidget(tickedDate(QStringLiteral("DateTimePicker6"), &auditToOn, &auditTo), row, 4);
    // A count's lines hold the stock unit only: both filters caption the unit box 库存单位.
    int r = 0, c = 0, rs = 0, cs = 0;
    // The unit box is found by its grid position and its caption is taken from the cell directly
    // to its left, so a box in column 4 has its label in column 3.
    g->getItemPosition(g->indexOf(static_cast<QWidget *>(combo(QStringLiteral("ComboBox50")))), &r, &c, &rs, &cs);
    if (auto *label = qobject_cast<QLabel *>(g->itemAtPosition(r, c - 1)->widget()))
        label->setText(QStringLiteral("库存单位"));
}

void StockTakeFindForm::showEvent(QShowEvent *e)
{
    // The base handler runs first, so that the audit dates copy what fromDate and toDate hold
    // after it.
    CriteriaFindForm::showEvent(e);
    // The same month as the count dates, but unticked: it excludes nothing until asked.
    auditFrom->setDate(fromDate->date());
    auditTo->setDate(toDate->date());
    auditFromOn->setChecked(false);
    auditToOn->setChecked(false);
}

ReportPeriod StockTakeFindForm::auditPeriod() const { return periodOf(auditFromOn, auditFrom, auditToOn, auditTo); }

ReportSql StockTakeFindForm::query() const
{
    const DocumentType &t = m_report->type();
    const SqlDialect &d = m_report->db().dialect();
    ReportConditions audit;
    // The audit range travels beside the shared criteria as an extra condition. The column carries
    // the alias a here, unlike the bare shrq of the list query.
    audit.addPeriod(QStringLiteral("a.shrq"), auditPeriod());
    return m_report->spec().kind == ReportKind::Summary ? ReportQueries::summary(t, d, criteria(), audit)
                                                        : ReportQueries::detail(t, d, criteria(), audit);
}

Tsp_sppdmx_frm::Tsp_sppdmx_frm(Database &db, QWidget *parent) : DocumentReportForm(DocumentTypes::get(kCode), ReportKind::Detail, db, parent)
{
    // The report is passed twice, as the report to filter and as the Qt parent that owns the
    // dialog.
    findFactory = [](DocumentReportForm &r) -> QDialog * { return new Tsp_sppdmxfind_frm(&r, &r); };
}

Tsp_sppdhz_frm::Tsp_sppdhz_frm(Database &db, QWidget *parent) : DocumentReportForm(DocumentTypes::get(kCode), ReportKind::Summary, db, parent)
{
    findFactory = [](DocumentReportForm &r) -> QDialog * { return new Tsp_sppdhzfind_frm(&r, &r); };
}

void registerStockTakeForms()
{
    registerDocumentForms<Tsp_sppdgl_frm, Tsp_sppdgladd_frm, Tsp_sppdglupdate_frm, Tsp_sppdglfind_frm, Tsp_sppdglsz_frm>(kCode);
    DocumentExtensions e = DocumentExtensions::forType(DocumentTypes::get(kCode));
    // Each call makes a new AuditDateQuery, so two query forms never share their date boxes.
    e.query = [](const DocumentType &) -> QueryExtension * { return new AuditDateQuery; };
    // The report filters name their boxes as the list's query form does.
    e.reportFindNames = {{QStringLiteral("Edit62"), QStringLiteral("Edit12")},    {QStringLiteral("Edit61"), QStringLiteral("Edit1")},
                         {QStringLiteral("Edit57"), QStringLiteral("Edit5")},     {QStringLiteral("Edit58"), QStringLiteral("Edit6")},
                         {QStringLiteral("ComboBox51"), QStringLiteral("ComboBox1")}, {QStringLiteral("ComboBox52"), QStringLiteral("ComboBox2")}};
    // The changes to e are made before this call, which is what hands them to the registry.
    DocumentExtensions::registerFor(kCode, e);
    addReport<Tsp_sppdmx_frm>(ReportKind::Detail);
    addReport<Tsp_sppdhz_frm>(ReportKind::Summary);
    posting::setReplaceStrategy(std::make_shared<posting::StockTakeReplace>());
    // The entry forms name their remark and warehouse boxes Edit8 and Edit3.
    using S = DocumentMemo;
    // Each entry gives the memo's name, its kind, the stored column and the entry form's box; the
    // company and capitals memos need neither column nor box.
    DocumentMemoMaps::registerFor(kCode, {{QStringLiteral("Memo100"), S::Company, {}, {}},
                                          {QStringLiteral("Memo18"), S::Operator, QStringLiteral("czyxm"), {}},
                                          {QStringLiteral("Memo22"), S::Field, QStringLiteral("djbh"), QStringLiteral("Edit6")},
                                          {QStringLiteral("Memo15"), S::Date, QStringLiteral("kdrq"), QStringLiteral("DateTimePicker1")},
                                          {QStringLiteral("Memo23"), S::Field, QStringLiteral("jbrxm"), QStringLiteral("Edit2")},
                                          {QStringLiteral("Memo26"), S::Field, QStringLiteral("bz"), QStringLiteral("Edit8")},
                                          {QStringLiteral("Memo14"), S::Field, QStringLiteral("ckmc"), QStringLiteral("Edit3")},
                                          {QStringLiteral("Memo88"), S::Capitals, {}, {}}});
}

} // namespace kv
