/*
 * Shows the operation log in a grid, with a dialog that narrows it by criteria. Every read goes
 * through load(), which remembers the statement, its parameters and its failure text, so that
 * readAgain() can repeat the one last asked for. The dialog gathers a LogCriteria and hands it to
 * the list's runQuery(), where the SQL is built and the rows are read. Failures of later reads are
 * reported by the method that started them, while the first read in the constructor lets its
 * exception out to the code that opens the window.
 */
#include "czrz_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/grid/listgrid.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/gridkit/gridkit.h"
#include "shell/session.h"

#include <QTableView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace kv::admin {

Tsp_czrz_frm::Tsp_czrz_frm(Database &db, QWidget *parent) : AdminMdiForm(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("操作日志"));
    setObjectName(QStringLiteral("sp_czrz_frm"));
    resize(980, 560);
    auto *top = new QVBoxLayout(this);
    const auto buttons = addButtonRow(top, this, {QStringLiteral("全部&A"), QStringLiteral("查询&F"), QStringLiteral("网格列&T"),
                                                  QStringLiteral("导出&C"), QStringLiteral("退出&Q")});
    // Taken by position, so this order has to follow the captions above.
    allButton = buttons[0];
    findButton = buttons[1];
    columnsButton = buttons[2];
    exportButton = buttons[3];
    quitButton = buttons[4];
    grid = new ListGrid(this);
    top->addWidget(grid, 1);
    grid->setColumns({{QStringLiteral("id"), QStringLiteral("自动编号"), 70, ColumnKind::Integer},
                      {QStringLiteral("czrq"), QStringLiteral("操作日期"), 140, ColumnKind::DateTime},
                      {QStringLiteral("czybh"), QStringLiteral("操作员编号"), 90},
                      {QStringLiteral("czyxm"), QStringLiteral("操作员姓名"), 90},
                      {QStringLiteral("nrms"), QStringLiteral("内容描述"), 120},
                      {QStringLiteral("jsjmc"), QStringLiteral("计算机名称"), 120},
                      {QStringLiteral("ipdz"), QStringLiteral("IP地址"), 120}});
    // Layout file "czrz" (read now, written on close), 导出 and 网格列.
    m_kit = new ListKit(this, grid, QStringLiteral("czrz"), QStringLiteral("操作日志"), 2);

    // 全部 and 查询 share one key and 导出 has its own; 网格列 and 退出 are not registered here.
    gating().add(QStringLiteral("09a8f1z"), {allButton, findButton}).add(QStringLiteral("09a8f2z"), {exportButton});
    load(logOpeningSql(), {}, QStringLiteral("加载操作日志时出现错误!"));

    connect(allButton, &QPushButton::clicked, this, &Tsp_czrz_frm::reloadAll);
    connect(findButton, &QPushButton::clicked, this, &Tsp_czrz_frm::find);
    connect(exportButton, &QPushButton::clicked, m_kit, &ListKit::exportRows);
    connect(columnsButton, &QPushButton::clicked, m_kit, &ListKit::chooseColumns);
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
    closeOnEscape(grid, this);
    openWithFocus(grid->view());
}

// The statement is stored before the grid reads, so after a failed read readAgain() tries the
// failed statement again, not the one before it.
void Tsp_czrz_frm::load(const QString &sql, const QVariantList &params, const QString &failed)
{
    m_sql = sql;
    m_params = params;
    m_failed = failed;
    grid->load(m_db, sql, params);
}

// Finds the selected row again by its id, since its position may shift when rows are added or
// removed. If the id is no longer in the result, no row is selected here.
ReadsAgain::Outcome Tsp_czrz_frm::readAgain()
{
    // Without a current row this stays invalid, and the search loop below is not entered.
    const QVariant current = grid->currentRow() >= 0 ? grid->currentValue(QStringLiteral("id")) : QVariant();
    try {
        load(m_sql, m_params, m_failed);
    } catch (const DbError &e) {
        showDbFailure(m_failed, e, this);
        return Outcome::nothing();
    }
    for (int row = 0; current.isValid() && row < grid->rowCount(); ++row)
        if (grid->value(row, QStringLiteral("id")).toLongLong() == current.toLongLong()) {
            grid->setCurrentRow(row);
            break;
        }
    return {};
}

// Also replaces the remembered query, so a later readAgain() repeats the full list and no longer
// the last criteria.
void Tsp_czrz_frm::reloadAll()
{
    try {
        load(logAllSql(), {}, QStringLiteral("加载操作日志时出现错误!"));
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("加载操作日志时出现错误!"), e, this);
    }
}

void Tsp_czrz_frm::find()
{
    guarded(this, [&] {
        // The dialog lives on the stack and exec() returns only once it is closed, so the list it
        // points to outlives it.
        Tsp_czrzfind_frm dlg(this, this);
        dlg.exec();
    });
}

// The dialect is passed along because the text of the conditions depends on the engine. On failure
// the message has already been shown when false is returned.
bool Tsp_czrz_frm::runQuery(const LogCriteria &c)
{
    try {
        const LogQuery q = logQuery(c, m_db.dialect());
        load(q.sql, q.params, QStringLiteral("查询过程中出现错误!"));
        return true;
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
        return false;
    }
}

// ---- query dialog ----

Tsp_czrzfind_frm::Tsp_czrzfind_frm(Tsp_czrz_frm *list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("查询"));
    setObjectName(QStringLiteral("sp_czrzfind_frm"));
    openAtFirstBox(this);
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Builds a labelled box whose key presses go through eventFilter(). It spans two columns, to
    // line up with the operator number and its button in row 0.
    auto edit = [&](const QString &caption, int row) {
        auto *e = new QLineEdit(this);
        e->installEventFilter(this);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(e, row, 1, 1, 2);
        return e;
    };
    operatorNumber = new QLineEdit(this);
    operatorNumber->installEventFilter(this);
    pickButton = new QPushButton(QStringLiteral("▼"), this);
    pickButton->setFixedWidth(28);
    // Push buttons in a QDialog are auto-default, so without this Enter could open the picker.
    pickButton->setAutoDefault(false);
    pickerKeys(operatorNumber, pickButton);
    grid->addWidget(new QLabel(QStringLiteral("操作员编号"), this), 0, 0);
    grid->addWidget(operatorNumber, 0, 1);
    grid->addWidget(pickButton, 0, 2);
    operatorName = edit(QStringLiteral("操作员姓名"), 1);
    content = edit(QStringLiteral("内容描述%"), 2);
    computer = edit(QStringLiteral("计算机名称%"), 3);
    address = edit(QStringLiteral("IP地址%"), 4);
    // The proposed period is the whole current year, 1 January to 31 December, with both ends
    // unticked at first.
    const int year = QDate::currentDate().year();
    // Takes pointers to the member pointers because it creates both widgets itself and stores them
    // there.
    auto dateRow = [&](const QString &caption, int row, QCheckBox **tick, QDateEdit **date, const QDate &d) {
        *tick = new QCheckBox(caption, this);
        *date = new QDateEdit(d, this);
        (*date)->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        (*date)->setCalendarPopup(true);
        (*date)->installEventFilter(this);
        (*tick)->installEventFilter(this);  // Enter on a tick box runs 确定 like every other field
        (*tick)->setChecked(false);
        tickOnChosenDate(*tick, *date);
        grid->addWidget(*tick, row, 0);
        grid->addWidget(*date, row, 1, 1, 2);
    };
    dateRow(QStringLiteral("操作日期"), 5, &fromOn, &fromDate, QDate(year, 1, 1));
    dateRow(QStringLiteral("到"), 6, &toOn, &toDate, QDate(year, 12, 31));
    top->addLayout(grid);
    addOkQuitBar(this, top, &okButton, &quitButton);
    // A height of 0 lets the layout's minimum decide how tall the dialog is.
    resize(360, 0);
    connect(okButton, &QPushButton::clicked, this, &Tsp_czrzfind_frm::confirm);
    connect(pickButton, &QPushButton::clicked, this, &Tsp_czrzfind_frm::pickOperator);
}

// The picker is made on first use, so there may be none; delete accepts a null pointer.
Tsp_czrzfind_frm::~Tsp_czrzfind_frm()
{
    delete m_picker;
}

// Enter, on the main keys or the keypad, runs the query from any watched field, and Escape closes
// the dialog. Returning true stops the key there, so QDialog does not handle it a second time
// through its default button.
bool Tsp_czrzfind_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            confirm();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// The dates are filled in even when their boxes are unticked; fromOn and toOn carry the ticks.
LogCriteria Tsp_czrzfind_frm::criteria() const
{
    LogCriteria c;
    c.czybh = operatorNumber->text();
    c.czyxm = operatorName->text();
    c.nrms = content->text();
    c.jsjmc = computer->text();
    c.ipdz = address->text();
    c.fromOn = fromOn->isChecked();
    c.from = fromDate->date();
    c.toOn = toOn->isChecked();
    c.to = toDate->date();
    return c;
}

void Tsp_czrzfind_frm::confirm()
{
    // A date being typed is taken before the query runs.
    if (!commitTypedDate(this))
        return;
    // Nothing closes the dialog here, so the criteria can be changed and run again with the list
    // behind it. The result is not needed, since runQuery() reports its own failure.
    m_list->runQuery(criteria());
}

void Tsp_czrzfind_frm::pickOperator()
{
    // A picker that cannot read its staff says so; the query dialog stays with what was typed.
    guarded(this, [this] {
        // Created once and kept for later openings of the same dialog.
        if (!m_picker)
            m_picker = new Tsp_ryselect02_frm(m_list->db(), nullptr, this);
        m_picker->exec();
        // The choice is left in PickedPerson, outside this class, so it is read right after
        // exec(). A picker closed without a choice leaves the typed number as it was, and the name
        // box is not filled in either case.
        if (pickAccepted(PickedPerson))
            operatorNumber->setText(PickedPerson.rybh);
    });
}

} // namespace kv::admin
