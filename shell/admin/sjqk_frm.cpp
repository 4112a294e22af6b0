/*
 * Lets the user tick items in a tree and, after a confirmation, clears the ticked ones. The ticks
 * become a plan, the plan passes a rights check, and a modal progress dialog then carries it out
 * and closes itself. The work runs on the user interface thread, started by a short timer once the
 * dialog is shown. Both forms work on the same DataClearing object, owned by the first, which
 * reads the outcome from the dialog after exec() returns.
 */
#include "sjqk_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::admin {

Tsp_sjqk_frm::Tsp_sjqk_frm(Database &db, QWidget *parent) : AdminMdiForm(parent), m_db(db), m_clearing(db)
{
    setWindowTitle(QStringLiteral("数据清空设置"));
    setObjectName(QStringLiteral("sp_sjqk_frm"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    resize(760, 560);
    auto *top = new QVBoxLayout(this);
    const auto buttons = addButtonRow(top, this, {QStringLiteral("清空&A"), QStringLiteral("全选&T"), QStringLiteral("全空&W"),
                                                  QStringLiteral("展开&R"), QStringLiteral("收缩&M"), QStringLiteral("退出&Q")});
    clearButton = buttons[0];
    allButton = buttons[1];
    noneButton = buttons[2];
    expandButton = buttons[3];
    collapseButton = buttons[4];
    quitButton = buttons[5];
    auto *row = new QHBoxLayout;
    auto *noteBox = new QGroupBox(QStringLiteral("注意事项:"), this);
    auto *nl = new QVBoxLayout(noteBox);
    notes = new QPlainTextEdit(noteBox);
    notes->setReadOnly(true);
    notes->setPlainText(QStringLiteral("注意:请在右边的清空列表中打勾选择对应要\n"
                                       "清空的项目,一旦执行清空操作后,系统将会\n"
                                       "删除带勾的对应项目,数据将不能恢复,请在\n"
                                       "清空前备份好数据库,以防不小心清掉有用的\n"
                                       "数据时可以恢复!"));
    nl->addWidget(notes);
    auto *treeBox = new QGroupBox(QStringLiteral("清空列表:"), this);
    auto *tl = new QVBoxLayout(treeBox);
    tree = new CheckTreeView(treeBox);
    tl->addWidget(tree);
    row->addWidget(noteBox, 2);
    row->addWidget(treeBox, 3);
    top->addLayout(row, 1);

    // Every item starts ticked.
    tree->setRows(m_clearing.catalogue());
    tree->setEditable(true);
    collapseButton->setEnabled(false);

    connect(clearButton, &QPushButton::clicked, this, &Tsp_sjqk_frm::clearChosen);
    bindTreeButtons(tree, allButton, noneButton, expandButton, collapseButton);
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(tree, &CheckTreeView::escapePressed, this, &QWidget::close);
    // Qt::WidgetShortcut makes Esc act here only while the notes box has the focus; the tree
    // reports Esc through its own signal.
    closeOnEscape(notes, this, Qt::WidgetShortcut);
    // The items are ticked in the tree.
    openWithFocus(tree);
}

void Tsp_sjqk_frm::clearChosen()
{
    bool any = false;
    // Only the state On counts as chosen, and one such item is enough to go on.
    for (int i : tree->model().treeOrder())
        if (tree->model().state(i) == On) {
            any = true;
            break;
        }
    if (!any) {
        showInfo(QStringLiteral("至少要选择一项要清空的项目!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("清空后数据将不能恢复,真的要清空选择的项目吗?"), this))
        return;
    const QString failedText = QStringLiteral("数据清空时出现错误!");
    // Built once from the ticks and used for both the rights check and the run, so what was
    // checked is what gets cleared.
    const DataClearing::Plan plan = m_clearing.plan(tree->model());
    if (!plan.valid) {
        showInfo(failedText, this);
        return;
    }
    try {
        // An empty text means the plan may run, any other is the refusal to show. A DbError also
        // ends the action here, before the clearing has started.
        if (const QString refused = m_clearing.checkRights(plan); !refused.isEmpty()) {
            showInfo(refused, this);
            return;
        }
    } catch (const DbError &e) {
        showDbFailure(failedText, e, this);
        return;
    }
    // The dialog copies the plan but holds m_clearing by reference, so this form has to outlive
    // it; exec() blocks until the work is over.
    Tsp_scjd_frm progress(m_clearing, plan, this);
    progress.label->setText(QStringLiteral("正在清空数据"));
    progress.exec();
    // The result of exec() can't tell success from failure, because the dialog accepts itself in
    // both cases.
    if (progress.failed()) {
        showDbFailure(failedText, progress.error(), this);
        return;
    }
    showInfo(QStringLiteral("数据清空完毕!"), this);
}

// Customised window hints with only the title leave the dialog without a close button.
Tsp_scjd_frm::Tsp_scjd_frm(DataClearing &clearing, const DataClearing::Plan &plan, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_clearing(clearing), m_plan(plan)
{
    setWindowTitle(QStringLiteral("进度"));
    setObjectName(QStringLiteral("sp_scjd_frm"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(32, 32));
    label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    row->addWidget(label, 1);
    top->addLayout(row);
    bar = new QProgressBar(this);
    bar->setRange(0, 1);
    bar->setValue(0);
    top->addWidget(bar);
    resize(340, 0);
}

void Tsp_scjd_frm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A dialog can receive more than one show event; the flag keeps a later one from starting the
    // clearing again.
    if (m_started)
        return;
    m_started = true;
    // Let the form paint before the work blocks the user interface thread.
    QTimer::singleShot(70, this, [this] {
        runClearing();
        // Reached after a DbError too, since runClearing stores it instead of throwing.
        accept();
    });
}

void Tsp_scjd_frm::runClearing()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A plan with 5 entries in perNode gives the range 0 to 5. An empty one gives 0 to 1, because
    // QProgressBar shows a busy indicator for 0 to 0.
    bar->setRange(0, qMax(1, static_cast<int>(m_plan.perNode.size())));
    bar->setValue(0);
    try {
        m_clearing.run(m_plan, [this] { bar->setValue(bar->value() + 1); });
    } catch (const DbError &e) {
        // Keeping the error in the dialog stops it from travelling through Qt's event loop, and
        // lets the override cursor set above be restored.
        m_failed = true;
        m_error = e;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace kv::admin
