/*
 * Lets the user choose the account set the session will run on. Each show reads the list through
 * the start-up connection, which must be open on the master database, and places the cursor on the
 * saved choice. ok opens the session connection on the chosen database, remembers the choice and
 * shows the login. m_leftThroughOk separates the two ways of closing: while it is false,
 * closeEvent ends the program.
 */
#include "zt_select_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/settings.h"
#include "schema/schema.h"
#include "shell/session.h"
#include "userenter_frm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

Tsp_zt_select_frm::Tsp_zt_select_frm(QWidget *parent) : startup::PreLoginDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("账套信息"));

    m_grid = new ListGrid;
    GridColumn name, remark;
    name.field = QStringLiteral("ztmc");
    name.title = QStringLiteral("账套名称");
    name.width = 120;
    remark.field = QStringLiteral("bz");
    remark.title = QStringLiteral("备注");
    remark.width = 250;
    m_grid->setColumns({name, remark});
    m_grid->view()->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #87CEEB; }"));
    m_dontShow = new QCheckBox(QStringLiteral("下次启动不显示"));
    m_ok = new QPushButton(QStringLiteral("确定&Y"));
    m_quit = new QPushButton(QStringLiteral("退出&Q"));
    m_ok->setDefault(true);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_dontShow);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_quit);
    auto *top = new QVBoxLayout(this);
    top->addWidget(m_grid);
    top->addLayout(bottom);
    setFixedSize(430, 300);

    // Ticked only when a settings file exists and its showing value is exactly N; without a file
    // the box stays clear.
    if (SettingsFile::exists() && SettingsFile::load().showing == QLatin1String("N"))
        m_dontShow->setChecked(true);

    connect(m_ok, &QPushButton::clicked, this, &Tsp_zt_select_frm::ok);
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_grid, &ListGrid::activated, this, &Tsp_zt_select_frm::ok);
}

Tsp_zt_select_frm::~Tsp_zt_select_frm() = default;

void Tsp_zt_select_frm::showEvent(QShowEvent *e)
{
    startup::PreLoginDialog::showEvent(e);
    reload();
    m_grid->view()->setFocus();
}

void Tsp_zt_select_frm::reload()
{
    try {
        // The bound values follow the order of the question marks, yycx and then bbh. sjkmc has no
        // visible column but must be selected, because ok reads it from the current row to open
        // the database.
        m_grid->load(startup::StartupDb(),
                     QStringLiteral("select sjkmc, ztmc, yycx, bbh, bz from sp_qrn_ztxxb where yycx = ? and bbh = ? "
                                    "order by ") + SqlDialect::ciOrder(QStringLiteral("sjkmc")),
                     {schema::kApplicationId, schema::kApplicationVersion});
    } catch (const DbError &) {
        // Without the account-set table the list stays empty; OK then says so.
        showInfo(QStringLiteral("查询数据表sp_qrn_ztxxb失败!"), this);
        return;
    }
    if (m_grid->rowCount() == 0)
        return;
    int current = m_grid->rowCount() - 1;  // a saved name no longer listed leaves the last row current
    // With five rows and no saved name the current row is index 4; a saved name found at index 1
    // makes it 1. The comparison is exact, letter case included, and the first match wins.
    if (startup::settingsValueExists(QStringLiteral("Initial Catalog"))) {
        const QString saved = SettingsFile::load().initialCatalog;
        for (int i = 0; i < m_grid->rowCount(); ++i)
            if (m_grid->value(i, QStringLiteral("ztmc")).toString() == saved) {
                current = i;
                break;
            }
    }
    m_grid->setCurrentRow(current);
}

void Tsp_zt_select_frm::ok()
{
    // Covers both an empty list, as after a failed query, and a list without a current row.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0) {
        showInfo(QStringLiteral("没有要选择的账套,请先创建账套!"), this);
        return;
    }
    const QString sjkmc = m_grid->currentValue(QStringLiteral("sjkmc")).toString();
    const QString ztmc = m_grid->currentValue(QStringLiteral("ztmc")).toString();
    QString error;
    if (!startup::connectAccountSet(SessionDb(), sjkmc, &error)) {
        // Only the NameOrder failure shows its own text; other failures get the general message.
        // In both cases the form stays open for another choice.
        showInfo(SessionDb().openFailure() == OpenFailure::NameOrder ? error : QStringLiteral("账套连接失败!"), this);
        return;
    }
    if (const QString kept = SessionDb().setAsideNotice(); !kept.isEmpty())
        showInfo(kept, this);
    // Comes after the connection has succeeded, so an account set that cannot be opened is never
    // remembered.
    startup::rememberAccountSet(ztmc, m_dontShow->isChecked());
    startup::showLogin();
    // Must be set before close, because closeEvent reads it during that call and would otherwise
    // end the program with the login already showing.
    m_leftThroughOk = true;
    close();
}

void Tsp_zt_select_frm::closeEvent(QCloseEvent *e)
{
    e->accept();
    if (!m_leftThroughOk)
        startup::endProgram();
}

} // namespace kv
