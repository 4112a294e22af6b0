/*
 * Adds a department prefix and a term period to the shared detail and summary reports, together
 * with the find form that collects them. The type's descriptor decides: an empty departmentLabel
 * or termLabel removes both the control and its condition. The form's query() gathers
 * tradeCriteria() and picks the summary or detail statement by the report's kind, while
 * conditions() supplies the extra filters with bound values. TradeReportForm installs the find
 * form through findFactory, and registerTradeReportForms() makes each report available by its menu
 * number.
 */
#include "stock/reports/tradereports.h"

#include "masterdata/lists/codetree_frm.h"
#include "platform/dialogs.h"
#include "shell/formregistry.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

ReportConditions TradeReportQueries::conditions(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c)
{
    ReportConditions x;
    // A prefix match takes in the sub-departments: code 01 is bound as 01%, which matches 01 and
    // 0102. The label is tested too, so a code left in the criteria of a type without departments
    // adds nothing.
    if (!type.departmentLabel.isEmpty() && !c.departmentCode.isEmpty())
        x.add(d.ciLike(QStringLiteral("a.bmbh")), {c.departmentCode + QStringLiteral("%")});
    if (!type.termLabel.isEmpty())
        x.addPeriod(QStringLiteral("a.fkqx"), c.term);
    return x;
}

ReportSql TradeReportQueries::detail(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c)
{
    // The criteria pass as their ReportCriteria base here, so the department and term reach the
    // statement only through conditions().
    return ReportQueries::detail(type, d, c, conditions(type, d, c));
}

ReportSql TradeReportQueries::summary(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c)
{
    return ReportQueries::summary(type, d, c, conditions(type, d, c));
}

QList<GridColumn> TradeReportQueries::detailColumns(const DocumentType &type) { return DocumentReportForm::detailColumns(type); }

// ---- find form ----

TradeFindForm::TradeFindForm(DocumentReportForm *report, QWidget *parent) : CriteriaFindForm(report, parent)
{
    const DocumentType &t = report->type();
    // The added rows go under the shared ones, in their columns (label, control, button; twice).
    auto *top = qobject_cast<QVBoxLayout *>(layout());
    // The shared grid is found by position: it must be the first item of the outer box layout.
    // Otherwise the added rows get a grid of their own.
    auto *shared = top && top->count() > 0 ? qobject_cast<QGridLayout *>(top->itemAt(0)->layout()) : nullptr;
    QGridLayout *g = shared ? shared : new QGridLayout;
    // rowCount() is the first free row. With 9 shared rows, first is 9: the department takes row
    // 8, the dates move to row 9 and the term goes to row 10.
    const int first = shared ? shared->rowCount() : 0;
    if (!t.departmentLabel.isEmpty()) {
        // The department row stands before the date rows, which move down one row.
        if (shared) {
            QList<QPair<QWidget *, int>> dates;
            for (int col = 0; col < g->columnCount(); ++col)
                if (QLayoutItem *item = g->itemAtPosition(first - 1, col); item && item->widget())
                    dates << qMakePair(item->widget(), col);
            for (const auto &[w, col] : dates) {
                g->removeWidget(w);
                g->addWidget(w, first, col);
            }
        }
        const int at = shared ? first - 1 : first;
        department = new QLineEdit(this);
        department->setObjectName(QStringLiteral("Edit25"));
        // Read-only because the box shows just the name; the code used by the filter sits in
        // m_departmentCode, and typed text would part the two.
        department->setReadOnly(true);
        department->setStyleSheet(QStringLiteral("background: aqua; color: blue;"));
        department->installEventFilter(this);
        auto *pick = new QPushButton(QStringLiteral("▼"), this);
        pick->setObjectName(QStringLiteral("SpeedButton7"));
        pick->setToolTip(QStringLiteral("选择"));
        // A push button in a dialog is auto-default, so without this Enter could open the picker.
        pick->setAutoDefault(false);
        pick->setFixedWidth(28);
        g->addWidget(new QLabel(t.departmentLabel, this), at, 0);
        g->addWidget(department, at, 1);
        g->addWidget(pick, at, 2);
        // In the tab order after 作废, before the dates.
        if (QWidget *voided = control(QStringLiteral("ComboBox52"))) {
            // setTabOrder() puts its second widget behind its first, so the pairs must run in
            // chain order.
            setTabOrder(voided, department);
            setTabOrder(department, pick);
        }
        // PickedDepartment is read only after a successful pick; a cancelled one leaves the filter
        // as it was. Exceptions end here because Qt does not support letting them escape a slot.
        connect(pick, &QPushButton::clicked, this, [this] {
            try {
                if (PickFromCodeTree(CodeTree::Department, this))
                    setDepartment(PickedDepartment.code, PickedDepartment.name);
            } catch (...) {
            }
        });
    }
    if (!t.termLabel.isEmpty()) {
        g->addWidget(new QLabel(t.termLabel, this), first + 1, 0);
        // tickedDate() receives the member pointers. They stay null for a type without a term,
        // which is what showEvent() and tradeCriteria() test.
        g->addWidget(tickedDate(QStringLiteral("DateTimePicker5"), &termFromOn, &termFrom), first + 1, 1);
        g->addWidget(new QLabel(QStringLiteral("到"), this), first + 1, 3);
        g->addWidget(tickedDate(QStringLiteral("DateTimePicker6"), &termToOn, &termTo), first + 1, 4);
    }
    if (top && !shared)
        top->insertLayout(1, g);
}

void TradeFindForm::setDepartment(const QString &code, const QString &name)
{
    m_departmentCode = code;
    if (department)
        department->setText(name);
}

void TradeFindForm::showEvent(QShowEvent *e)
{
    CriteriaFindForm::showEvent(e);
    setDepartment(QString(), QString());
    if (termFrom) {
        // The current month offered, the term itself not applied until ticked.
        const QDate today = QDate::currentDate();
        termFrom->setDate(QDate(today.year(), today.month(), 1));
        // In February 2024 the range offered is the 1st to the 29th, as daysInMonth() knows leap
        // years.
        termTo->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
        termFromOn->setChecked(false);
        termToOn->setChecked(false);
    }
}

TradeCriteria TradeFindForm::tradeCriteria() const
{
    TradeCriteria c;
    // Assigns the base part only; the department and term keep their defaults until filled below.
    static_cast<ReportCriteria &>(c) = criteria();
    // The visible name decides: with an empty box the stored code is not applied.
    if (department && !department->text().isEmpty())
        c.departmentCode = m_departmentCode;
    if (termFrom) {
        c.term.from = termFrom->date();
        c.term.to = termTo->date();
        c.term.hasFrom = termFromOn->isChecked();
        c.term.hasTo = termToOn->isChecked();
    }
    return c;
}

ReportSql TradeFindForm::query() const
{
    const DocumentType &t = m_report->type();
    const SqlDialect &d = m_report->db().dialect();
    return m_report->spec().kind == ReportKind::Summary ? TradeReportQueries::summary(t, d, tradeCriteria())
                                                        : TradeReportQueries::detail(t, d, tradeCriteria());
}

// ---- report form ----

TradeReportForm::TradeReportForm(const QString &code, ReportKind kind, Database &db, QWidget *parent)
    : DocumentReportForm(DocumentTypes::get(code), kind, db, parent)
{
    // Daily and monthly keep the shared date find form.
    if (kind == ReportKind::Detail || kind == ReportKind::Summary)
        findFactory = [](DocumentReportForm &r) -> QDialog * { return new TradeFindForm(&r, &r); };
}

void registerTradeReportForms(const DocumentType &t)
{
    const QString code = t.code;
    for (ReportKind kind : reportKinds(t)) {
        const ReportSpec s = reportSpec(t, kind);
        // Code and kind are captured by value and the type is looked up again on opening, so the
        // entry holds no reference to t. SessionDb() is likewise called on opening, not at
        // registration.
        FormRegistry::instance().add(s.menuNumber, s.formClass, OpenKind::MdiChild, [code, kind](QWidget *parent) -> QWidget * {
            return new TradeReportForm(code, kind, SessionDb(), parent);
        });
    }
}

} // namespace kv
