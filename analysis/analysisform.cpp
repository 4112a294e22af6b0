/*
 * Shows one analysis in a read-only grid and lets a filter dialog build and run its statement.
 * AnalysisMember describes both forms: the columns, boxes, date ranges and print behaviour come
 * from it. The filter dialog turns its boxes into Conditions, makes the member's statement from
 * them and hands it to runQuery() of the analysis form, which reads the rows, fills the grid and
 * then calls queried(). Empty quantities and amounts are shown as zero, while m_empty remembers
 * which cells they were, so it must change together with the grid's rows.
 */
#include "analysis/analysisform.h"

#include "masterdata/lists/codetree_frm.h"
#include "masterdata/partners/partnerpick.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/report/report.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridkit.h"
#include "shell/gridkit/xslsz_frm.h"
#include "shell/session.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace kv::analysis {

namespace {

const QString kBlue = QStringLiteral("color: blue;");

} // namespace

// ---- analysis form ----

AnalysisForm::AnalysisForm(const AnalysisMember &member, Database &db, QWidget *parent)
    : MdiListForm(parent), m_member(member), m_db(db)
{
    setObjectName(member.instanceName());
    setWindowTitle(member.caption);
    setWithoutBorderIcons(this);
    buildPane(this, this, {member.name, member.caption, member.name, member.caption, false, 1, kBlue, QStringLiteral("DBGridEh1")},
              member.columns);
    // With a step of 125 the kit's own handler stays. For other steps it is disconnected first, as
    // otherwise one click would run both handlers.
    if (member.chooserStep != 125) {
        // The chooser is created here so that its box column step is set before it shows.
        QObject::disconnect(columnsButton, &QPushButton::clicked, kit, &ListKit::chooseColumns);
        connect(columnsButton, &QPushButton::clicked, this, [this] {
            if (!sp_xslsz_frm)
                sp_xslsz_frm = new Tsp_xslsz_frm(this);
            // Set at each click, since a chooser that already exists is reused.
            sp_xslsz_frm->BoxColumnStep = m_member.chooserStep;
            kit->chooseColumns();
        });
    }
    if (member.auditedBlue)
        grid->setRowColorizer([](const RowSet &rows, int row) {
            return rows.value(row, QStringLiteral("sfsh")).toString() == QLatin1String("Y") ? QColor(Qt::blue) : QColor();
        });
    // The print item of all but the four sales detail and summary forms reports its failure.
    QObject::disconnect(print->printAction(), &QAction::triggered, print, &GridPrint::print);
    connect(print->printAction(), &QAction::triggered, this, &AnalysisForm::printReport);
    connect(findButton, &QPushButton::clicked, this, &AnalysisForm::find);
    if (!member.isChart())  // the chart forms gate their export menu instead of the button
        gate(m_gating, member.tokens());
    // Opens with its columns and no rows (the chart forms: twelve empty months); a failure is ignored.
    try {
        // showResult() is called directly, not runQuery(), so opening shows no error message,
        // remembers no statement for a later read and does not call queried().
        showResult(designStatement());
    } catch (const DbError &) {
    }
}

AnalysisForm::~AnalysisForm() = default;

// never() adds a condition that no row meets, so the statement yields its columns without data.
// The current year is passed for the statements that need one.
AnalysisSql AnalysisForm::designStatement() const
{
    Conditions none(m_db.dialect());
    none.never();
    return analysisStatement(m_member.statement, none, QDate::currentDate().year());
}

bool AnalysisForm::runQuery(const AnalysisSql &q, QWidget *messageParent, int year)
{
    // The repeat holds copies of the statement and the year, and uses this form as message parent:
    // the filter dialog passed as messageParent is deleted when find() ends.
    rememberRead([this, q, year] { return runQuery(q, this, year); });
    try {
        showResult(q);
    } catch (const DbError &e) {
        // The marks go with the rows; otherwise measureWasEmpty() would answer for rows no longer
        // shown.
        m_empty.clear();
        grid->setRows(RowSet());
        showDbFailure(kQueryFailed, e, messageParent);
        return false;
    }
    queried(year);
    return true;
}

// Passing no map leaves m_empty alone, so the marks still belong to the rows in the grid.
RowSet AnalysisForm::resultRows(const AnalysisSql &q) { return readRows(q, nullptr); }

void AnalysisForm::showResult(const AnalysisSql &q)
{
    // Collected in a local map first: if the read throws, the grid and its marks both stay as they
    // were.
    QHash<QString, QSet<int>> empty;
    const RowSet rows = readRows(q, &empty);
    m_empty = std::move(empty);
    grid->setRows(rows);
}

RowSet AnalysisForm::readRows(const AnalysisSql &q, QHash<QString, QSet<int>> *empty)
{
    QSqlQuery result = m_db.exec(q.sql, q.params);
    RowSet rows = RowSet::fromQuery(result);
    // Quantities and amounts show an empty value as the mask's zero (a month without documents);
    // an empty average stays empty.
    QList<int> zeroed;
    // Works out the field positions once for all rows. A column whose field the statement does not
    // return is skipped.
    for (const GridColumn &c : m_member.columns)
        if ((c.kind == ColumnKind::Quantity || c.kind == ColumnKind::Amount) && rows.fieldIndex(c.field) >= 0)
            zeroed << rows.fieldIndex(c.field);
    for (int r = 0; r < rows.size(); ++r)
        for (int i : zeroed)
            if (rows.rows[r][i].isNull()) {
                // For example, a null amount in the third row becomes 0.0 and row 2 is noted under
                // the lower-cased field name, the form in which measureWasEmpty() looks it up.
                rows.rows[r][i] = 0.0;
                if (empty)
                    (*empty)[rows.fields.at(i).toLower()].insert(r);
            }
    return rows;
}

void AnalysisForm::printReport()
{
    if (m_member.silentPrint) {
        print->print();
        return;
    }
    try {
        report::TemplateFile &file = print->templateFile();
        // Read again at each print, so that a template changed on disk since the last one is used.
        file.reload();
        // An unreadable template becomes an exception, so it ends in the same message box as a
        // failure of the preview.
        if (!file.loaded())
            throw std::runtime_error(QStringLiteral("无法读取报表模板 %1").arg(file.readPath()).toStdString());
        report::showPreview(file.current(), print->printData(), this);
    } catch (const std::exception &e) {
        DialogService::instance().information(this, QString::fromStdString(e.what()), QCoreApplication::applicationName());
    }
}

QDialog *AnalysisForm::createFindForm()
{
    // findFactory, when set, replaces the standard filter dialog. The caller owns the result.
    return findFactory ? findFactory(*this) : new AnalysisFindForm(this, this);
}

void AnalysisForm::find()
{
    guarded(this, [&] {
        // Deleting the dialog here also takes it off its Qt parent's list of children, so it is
        // not deleted twice.
        std::unique_ptr<QDialog> f(createFindForm());
        f->exec();
    });
}

// ---- filter form ----

AnalysisFindForm::AnalysisFindForm(AnalysisForm *form, QWidget *parent) : ConfirmDialog(parent), m_form(form)
{
    setWindowTitle(QStringLiteral("查询"));
    // A fixed dialog: its title and close box only, the size its boxes take.
    setWindowFlags(kFixedDialogFlags);
    const AnalysisMember &m = form->member();
    auto *top = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    int row = 0;
    // Adds one grid row per date range and moves row on. It runs once, before or after the boxes
    // as datesFirst says. The numbers given to the controls are those tick() and date() look them
    // up by.
    auto dateRows = [&] {
        for (const FilterDates &d : m.dates) {
            const QDate today = QDate::currentDate();
            addCaptioned(g, row, 0, d.label, addTickedDate(d.fromNumber, today));
            addCaptioned(g, row, 2, QStringLiteral("到"), addTickedDate(d.toNumber, today));
            ++row;
        }
    };
    if (m.datesFirst)
        dateRows();
    // Boxes go two to a row, each taking a caption column and a control column. With three boxes
    // from row 0, they start at columns 0 and 2 of row 0 and column 0 of row 1.
    int side = 0;
    for (const FilterBox &b : m.boxes) {
        QLineEdit *e = addEdit(b.name);
        QToolButton *button = nullptr;
        if (b.kind != BoxKind::Text) {
            button = addDropButton(QString());
            // The box description is captured by value, because the loop's reference ends with the
            // loop.
            connect(button, &QToolButton::clicked, this, [this, b] { pick(b); });
        }
        if (b.kind == BoxKind::Category || b.kind == BoxKind::Region || b.kind == BoxKind::Industry) {
            // The text is only the name of a picked entry and its code is kept in m_codes; a typed
            // name would have no code to filter by.
            e->setReadOnly(true);
            e->setStyleSheet(QStringLiteral("background: aqua;"));
        }
        addCaptioned(g, row, side * 2, b.label, e, button);
        if (++side == 2) {
            side = 0;
            ++row;
        }
    }
    // An odd number of boxes leaves a half-filled row; step past it so that the next controls do
    // not land in it.
    if (side)
        ++row;
    if (!m.datesFirst)
        dateRows();
    if (m.yearBox) {
        m_year = new QDateEdit(this);
        m_year->setObjectName(QStringLiteral("DateTimePicker1"));
        m_year->setDisplayFormat(QStringLiteral("yyyy'年'"));
        m_year->installEventFilter(this);
        addControl(m_year);
        addCaptioned(g, row++, 0, QStringLiteral("年份"), m_year);
    }
    g->setColumnMinimumWidth(1, 170);
    if (g->columnCount() > 2)
        g->setColumnMinimumWidth(3, 170);
    top->addLayout(g);
    top->addLayout(addConfirmRow());
    top->setSizeConstraint(QLayout::SetFixedSize);
}

AnalysisFindForm::~AnalysisFindForm()
{
    // The pickers this form may have opened go with it.
    m_goodsPicker.free();
    for (CodeTree t : {CodeTree::Category, CodeTree::Region, CodeTree::Industry})
        FreeCodeTreePicker(t);
    partners::FreePartnerPicker(this);
}

QLineEdit *AnalysisFindForm::edit(const QString &name) const { return lineEdit(name); }
QCheckBox *AnalysisFindForm::tick(int n) const { return qobject_cast<QCheckBox *>(control(QStringLiteral("CheckBox%1").arg(n))); }
// The number must be one the constructor used. A missing control, or one of another class, gives
// null.
QDateEdit *AnalysisFindForm::date(int n) const
{
    return qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker%1").arg(n)));
}

void AnalysisFindForm::setPicked(const QString &box, const QString &code, const QString &name)
{
    // The code is stored under the box's name, where conditions() finds it again; the box itself
    // shows only the name.
    m_codes.insert(box, code);
    if (QLineEdit *e = edit(box))
        e->setText(name);
}

void AnalysisFindForm::pick(const FilterBox &b)
{
    // The pickers' guard.
    guarded(this, [&] {
        switch (b.kind) {
        case BoxKind::GoodsCode:
            m_goodsPicker.pickCodeInto(m_form->db(), this, edit(b.name));
            break;
        // The chosen partner is read from PickedPartner only after a successful pick, so
        // cancelling leaves the box as it was.
        case BoxKind::PartnerCode:
            if (partners::PickPartner(this, &m_form->db()))
                edit(b.name)->setText(PickedPartner.wldwbh());
            break;
        // The three tree kinds share this branch, Industry being what is left after Category and
        // Region. Text boxes have no button and do not get here.
        default: {
            const CodeTree tree = b.kind == BoxKind::Category ? CodeTree::Category : b.kind == BoxKind::Region ? CodeTree::Region : CodeTree::Industry;
            if (PickFromCodeTree(tree, this)) {
                const Tsp_fl &r = *codeTreeSpec(tree).result;
                setPicked(b.name, r.code, r.name);
            }
        }
        }
    });
}

void AnalysisFindForm::showEvent(QShowEvent *e)
{
    // Each showing starts without picked codes and on the current month (the year: this one).
    m_codes.clear();
    for (const FilterBox &b : m_form->member().boxes)
        if (b.kind == BoxKind::Category || b.kind == BoxKind::Region || b.kind == BoxKind::Industry)
            edit(b.name)->clear();
    const QDate today = QDate::currentDate();
    for (const FilterDates &d : m_form->member().dates) {
        // From the first to the last day of the month: on 14 February 2024 this gives 1 to 29
        // February.
        date(d.fromNumber)->setDate(QDate(today.year(), today.month(), 1));
        date(d.toNumber)->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
        tick(d.fromNumber)->setChecked(d.ticked);
        tick(d.toNumber)->setChecked(d.ticked);
    }
    if (m_year)
        m_year->setDate(QDate(today.year(), today.month(), 1));
    ConfirmDialog::showEvent(e);
}

// Reads the controls as they stand, so each run reflects the latest input. The boxes come first,
// in the member's order, then the date ranges.
Conditions AnalysisFindForm::conditions() const
{
    Conditions c(m_form->db().dialect());
    for (const FilterBox &b : m_form->member().boxes) {
        const QString t = edit(b.name)->text();
        switch (b.kind) {
        case BoxKind::GoodsCode:
        case BoxKind::PartnerCode: c.equals(b.column, t); break;
        case BoxKind::Text: c.contains(b.column, t); break;
        default:
            // The box's text decides; the value is the kept code (the root's empty code: no condition).
            if (!t.isEmpty())
                c.prefix(b.column, m_codes.value(b.name));
        }
    }
    for (const FilterDates &d : m_form->member().dates) {
        ReportPeriod p;
        p.from = date(d.fromNumber)->date();
        p.to = date(d.toNumber)->date();
        // Each end has its own tick, so a range may be limited on one side only; the dates are
        // handed over either way.
        p.hasFrom = tick(d.fromNumber)->isChecked();
        p.hasTo = tick(d.toNumber)->isChecked();
        c.period(d.column, p);
    }
    return c;
}

// Members without a year box get the current year.
int AnalysisFindForm::year() const
{
    return m_year ? m_year->date().year() : QDate::currentDate().year();
}

AnalysisSql AnalysisFindForm::statement() const
{
    return analysisStatement(m_form->member().statement, conditions(), year());
}

// Returns false without running anything when the typed date is not accepted. Failures of the
// query are shown over this dialog, and the date is selected again whether or not the query
// succeeded.
bool AnalysisFindForm::run()
{
    // A date or year being typed is taken before the statement is built.
    if (!commitTypedDate(this))
        return false;
    const bool ran = m_form->runQuery(statement(), this, year());
    selectTypedDate(this);
    return ran;
}

// The dialog is not closed, so the filter can be changed and run again. The result can be dropped
// because runQuery() has already told the user of a failure.
void AnalysisFindForm::confirmed(QObject *)
{
    run();
}

} // namespace kv::analysis
