/*
 * Lets an administrator edit the rights of operators and roles on two tab pages, with dialogs to
 * pick a staff member, enter a first password and name a new role. The current item of a list
 * decides what its tree shows: the stored rights string is read through OperatorAdmin and applied
 * to the tree's model. Modifying unlocks the tree and locks the list; saving writes the model's
 * string back. Creating an operator runs from the picker through the password dialog and returns
 * to the editor, which goes straight into editing. The enabled state of each save button doubles
 * as that page's editing flag.
 */
#include "qxsz_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/grid/listgrid.h"
#include "platform/screenfit.h"
#include "shell/admin/mmxg_frm.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "shell/staffforms.h"
#include "platform/nextrow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::admin {

namespace {
// No message of the editor's own for a failed write: the general ones, with the cause below.
const QString kSaveFailed = QStringLiteral("保存数据时出现错误!");
const QString kDeleteFailed = QStringLiteral("删除数据时出现错误!");
const QString kRightsFailed = QStringLiteral("加载权限信息时出现错误!");

QTreeWidget *makeList(QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    t->setRootIsDecorated(false);
    return t;
}

// Adding the content to the box's layout makes the box its parent, so the parent it was created
// with is only temporary.
QGroupBox *boxed(const QString &title, QWidget *content, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(content);
    return box;
}

// A caption without the prefix comes back whole; "角色:收银" with the prefix "角色:" gives "收银".
QString afterPrefix(const QString &caption, const QString &prefix)
{
    return caption.startsWith(prefix) ? caption.mid(prefix.size()) : caption;
}
} // namespace

// Declared ahead because readContents uses it before its definition.
static QTreeWidgetItem *findItem(QTreeWidget *list, const QString &text, int role);

// The lists are read here without a guard, so a DbError from them leaves the constructor and
// reaches whoever opens the form. A failure to read one operator's or role's rights is handled
// inside showRights instead.
Tsp_qxsz_frm::Tsp_qxsz_frm(Database &db, QWidget *parent) : AdminMdiForm(parent), m_db(db), m_admin(db)
{
    setWindowTitle(QStringLiteral("权限设置"));
    setObjectName(QStringLiteral("sp_qxsz_frm"));
    resize(980, 640);
    auto *top = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    top->addWidget(pages);

    // Operators page.
    auto *p1 = new QWidget(pages);
    auto *l1 = new QVBoxLayout(p1);
    // The bar both pages share; the operators page adds 修改密码 before 退出.
    const QStringList editing{QStringLiteral("添加&N"), QStringLiteral("修改&E"), QStringLiteral("删除&D"), QStringLiteral("保存&S"),
                              QStringLiteral("取消&C"), QStringLiteral("全选&T"), QStringLiteral("全空&W"), QStringLiteral("展开&R"),
                              QStringLiteral("收缩&M")};
    const auto b1 = addButtonRow(l1, p1, editing + QStringList{QStringLiteral("修改密码&T"), QStringLiteral("退出&Q")});
    // Buttons are taken by position, so these indexes must follow the captions. The shared bar
    // fills 0 to 8; here 9 is 修改密码 and 10 is 退出, while on the roles page 9 is already 退出.
    opAdd = b1[0];
    opModify = b1[1];
    opDelete = b1[2];
    opSave = b1[3];
    opCancel = b1[4];
    opAll = b1[5];
    opNone = b1[6];
    opExpand = b1[7];
    opCollapse = b1[8];
    opPassword = b1[9];
    opQuit = b1[10];
    auto *row1 = new QHBoxLayout;
    opList = makeList(p1);
    opTree = new CheckTreeView(p1);
    opRoleList = makeList(p1);
    opRoleTree = new CheckTreeView(p1);
    opAssign = makeButton(QStringLiteral("分配"), p1);
    opBox = boxed(QStringLiteral("操作员:"), opList, p1);
    opRightsBox = boxed(QStringLiteral("操作员权限列表:"), opTree, p1);
    opRoleBox = boxed(QStringLiteral("角色:"), opRoleList, p1);
    opRoleRightsBox = boxed(QStringLiteral("角色权限列表:"), opRoleTree, p1);
    auto *assignCol = new QVBoxLayout;
    assignCol->addStretch();
    assignCol->addWidget(opAssign);
    assignCol->addStretch();
    row1->addWidget(opBox, 2);
    row1->addWidget(opRightsBox, 3);
    row1->addLayout(assignCol);
    row1->addWidget(opRoleBox, 2);
    row1->addWidget(opRoleRightsBox, 3);
    l1->addLayout(row1, 1);
    pages->addTab(p1, QStringLiteral("操作员权限设置"));

    // Roles page.
    auto *p2 = new QWidget(pages);
    auto *l2 = new QVBoxLayout(p2);
    const auto b2 = addButtonRow(l2, p2, editing + QStringList{QStringLiteral("退出&Q")});
    roleAdd = b2[0];
    roleModify = b2[1];
    roleDelete = b2[2];
    roleSave = b2[3];
    roleCancel = b2[4];
    roleAll = b2[5];
    roleNone = b2[6];
    roleExpand = b2[7];
    roleCollapse = b2[8];
    roleQuit = b2[9];
    auto *row2 = new QHBoxLayout;
    roleList = makeList(p2);
    roleTree = new CheckTreeView(p2);
    roleBox = boxed(QStringLiteral("角色:"), roleList, p2);
    roleRightsBox = boxed(QStringLiteral("角色权限列表:"), roleTree, p2);
    row2->addWidget(roleBox, 2);
    row2->addWidget(roleRightsBox, 5);
    l2->addLayout(row2, 1);
    pages->addTab(p2, QStringLiteral("角色权限设置"));

    // Empty keys select the first entry of each list.
    readContents(QString(), QString(), QString());
    // Must follow readContents: the modify buttons depend on m_operatorShown and m_roleShown,
    // which are set while the rights are shown.
    setOperatorEditing(false);
    setRoleEditing(false);
    // readContents sets these buttons only when the catalogue differs from the one held, so with
    // an empty catalogue this is the only place that turns them off at the start.
    opCollapse->setEnabled(false);
    roleCollapse->setEnabled(false);

    // A null current item, as when a list empties, is handled by showOperatorRights, which resets
    // the caption; the two role handlers simply return and leave their caption as it was.
    connect(opList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) { showOperatorRights(cur); });
    connect(opRoleList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        if (!cur) return;
        opRoleBox->setTitle(QStringLiteral("角色:") + cur->text(0));
        showRights(opRoleTree, cur->text(0), true);
    });
    connect(roleList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        if (!cur) return;
        roleBox->setTitle(QStringLiteral("角色:") + cur->text(0));
        showRoleRights(cur->text(0));
    });
    connect(opAdd, &QPushButton::clicked, this, &Tsp_qxsz_frm::addOperator);
    connect(opModify, &QPushButton::clicked, this, &Tsp_qxsz_frm::modifyOperator);
    connect(opDelete, &QPushButton::clicked, this, &Tsp_qxsz_frm::deleteOperator);
    connect(opSave, &QPushButton::clicked, this, &Tsp_qxsz_frm::saveOperator);
    connect(opCancel, &QPushButton::clicked, this, &Tsp_qxsz_frm::cancelOperator);
    connect(opAssign, &QPushButton::clicked, this, &Tsp_qxsz_frm::assignRole);
    connect(opPassword, &QPushButton::clicked, this, &Tsp_qxsz_frm::changePassword);
    connect(roleAdd, &QPushButton::clicked, this, &Tsp_qxsz_frm::addRole);
    connect(roleModify, &QPushButton::clicked, this, &Tsp_qxsz_frm::modifyRole);
    connect(roleDelete, &QPushButton::clicked, this, &Tsp_qxsz_frm::deleteRole);
    connect(roleSave, &QPushButton::clicked, this, &Tsp_qxsz_frm::saveRole);
    connect(roleCancel, &QPushButton::clicked, this, &Tsp_qxsz_frm::cancelRole);
    bindTreeButtons(opTree, opAll, opNone, opExpand, opCollapse);
    bindTreeButtons(roleTree, roleAll, roleNone, roleExpand, roleCollapse);
    connect(opQuit, &QPushButton::clicked, this, &QWidget::close);
    connect(roleQuit, &QPushButton::clicked, this, &QWidget::close);
    for (CheckTreeView *t : {opTree, opRoleTree, roleTree})
        connect(t, &CheckTreeView::escapePressed, this, &QWidget::close);
    closeOnEscape(this, this);
    // Each page opens in its list, where the arrows choose an operator or a role.
    pagesWithFocus(pages, {opList, roleList});
}

Tsp_qxsz_frm::~Tsp_qxsz_frm()
{
    // Deletes the picker while this form's own members still exist, before the base class removes
    // the remaining child widgets. If the picker was never opened the pointer is null and nothing
    // happens.
    delete m_picker;
}

// Fills the three lists and trees and restores the selection by key: operator number for op, role
// names for the other two. A key that is empty or no longer listed falls back to the built-in
// first entry. All three reads come before any widget is touched, so a failing one throws with the
// old contents still in place.
void Tsp_qxsz_frm::readContents(const QString &op, const QString &opRole, const QString &role)
{
    const QList<OperatorRow> operators = m_admin.operators();
    const QStringList roles = m_admin.roles();
    const QList<CheckTreeModel::Row> rows = m_admin.catalogue();
    const auto sameRow = [](const CheckTreeModel::Row &a, const CheckTreeModel::Row &b) {
        return a.pxbh == b.pxbh && a.key == b.key && a.text == b.text;
    };
    // Trees of the same rights are kept as they are shown (opened or closed).
    if (m_catalogue.size() != rows.size() || !std::equal(rows.begin(), rows.end(), m_catalogue.begin(), sameRow)) {
        m_catalogue = rows;
        for (CheckTreeView *tree : {opTree, opRoleTree, roleTree})
            tree->setRows(rows);
        // The expand and collapse buttons must match trees that have just been given new rows.
        // When the catalogue is unchanged, trees and buttons both stay as they are.
        opExpand->setEnabled(true);
        opCollapse->setEnabled(false);
        roleExpand->setEnabled(true);
        roleCollapse->setEnabled(false);
    }
    // Held until the end of the function. Otherwise clearing, filling and selecting would each run
    // the selection handlers and read rights for entries that are only passing through.
    const QSignalBlocker quiet1(opList), quiet2(opRoleList), quiet3(roleList);
    opList->clear();
    // The queries leave out the built-in operator and role, so both are added by hand, first in
    // their lists. This also guarantees that topLevelItem(0) below exists.
    auto *admin = new QTreeWidgetItem(opList, {QStringLiteral("[00000]管理员")});
    admin->setData(0, Qt::UserRole, kAdministrator);
    for (const OperatorRow &o : operators) {
        auto *it = new QTreeWidgetItem(opList, {QLatin1Char('[') + o.czybh + QLatin1Char(']') + o.czyxm});
        it->setData(0, Qt::UserRole, o.czybh);
    }
    for (QTreeWidget *list : {opRoleList, roleList}) {
        list->clear();
        new QTreeWidgetItem(list, {kAdminRole});
        for (const QString &r : roles)
            new QTreeWidgetItem(list, {r});
    }
    QTreeWidgetItem *opItem = op.isEmpty() ? nullptr : findItem(opList, op, Qt::UserRole);
    opList->setCurrentItem(opItem ? opItem : admin);
    QTreeWidgetItem *opRoleItem = opRole.isEmpty() ? nullptr : findItem(opRoleList, opRole, Qt::DisplayRole);
    opRoleList->setCurrentItem(opRoleItem ? opRoleItem : opRoleList->topLevelItem(0));
    QTreeWidgetItem *roleItem = role.isEmpty() ? nullptr : findItem(roleList, role, Qt::DisplayRole);
    roleList->setCurrentItem(roleItem ? roleItem : roleList->topLevelItem(0));
    // The handlers are blocked, so captions and trees are brought up to date by hand. The captions
    // are more than decoration: selectedOperator, selectedRole and shownRole read them.
    showOperatorRights(opList->currentItem());
    opRoleBox->setTitle(QStringLiteral("角色:") + opRoleList->currentItem()->text(0));
    showRights(opRoleTree, opRoleList->currentItem()->text(0), true);
    roleBox->setTitle(QStringLiteral("角色:") + roleList->currentItem()->text(0));
    showRoleRights(roleList->currentItem()->text(0));
}

// Reloads everything while keeping the selection where the rows still exist. Unsaved ticks are
// dropped, and the returned outcome carries a note about it if either page was being edited.
ReadsAgain::Outcome Tsp_qxsz_frm::readAgain()
{
    // Has to be read before setOperatorEditing and setRoleEditing below, since they disable the
    // very buttons that hold this flag.
    const bool editing = opSave->isEnabled() || roleSave->isEnabled();
    const auto key = [](QTreeWidget *list, int role) {
        QTreeWidgetItem *it = list->currentItem();
        return it ? it->data(0, role).toString() : QString();
    };
    // Keys are copied out now because readContents clears the lists and deletes their items.
    const QString op = key(opList, Qt::UserRole), opRole = key(opRoleList, Qt::DisplayRole), role = key(roleList, Qt::DisplayRole);
    // Editing ends before the reload, so that showOperatorRights and showRoleRights are free to
    // update the modify buttons.
    setOperatorEditing(false);
    setRoleEditing(false);
    // The staff picker is made afresh when next wanted, reading the staff then.
    delete m_picker.data();
    const bool read = guarded(this, [&] { readContents(op, opRole, role); }, kRightsFailed);
    if (!read) {
        // Nothing read: nothing shown, nothing to modify until the form is opened again.
        for (QTreeWidget *list : {opList, opRoleList, roleList}) {
            // Without the blocker, clearing would run the selection handlers and could start more
            // reads against a database that has just failed.
            const QSignalBlocker quiet(list);
            list->clear();
        }
        // A bare caption is how selectedOperator recognises that no operator is shown.
        opBox->setTitle(QStringLiteral("操作员:"));
        opRoleBox->setTitle(QStringLiteral("角色:"));
        roleBox->setTitle(QStringLiteral("角色:"));
        for (CheckTreeView *tree : {opTree, opRoleTree, roleTree})
            tree->setNodesShown(false);
        // Cleared before the two calls that follow, which work out from these flags whether
        // modifying is allowed; both modify buttons end up disabled.
        m_operatorShown = m_roleShown = false;
        setOperatorEditing(false);
        setRoleEditing(false);
    }
    return {read ? Outcome::Whole : Outcome::Nothing, {}, editing ? droppedEditsNote(windowTitle()) : QString()};
}

// Returns the number stored with the item, not its "[number]name" text. The result is empty when
// there is no current item or the caption is bare.
QString Tsp_qxsz_frm::selectedOperator() const
{
    QTreeWidgetItem *it = opList->currentItem();
    return it && opBox->title() != QStringLiteral("操作员:") ? it->data(0, Qt::UserRole).toString() : QString();
}

// Taken from the caption, not from the list. The caption is not reset when the list loses its
// current item, so modifyRole and deleteRole test currentItem first.
QString Tsp_qxsz_frm::selectedRole() const
{
    return afterPrefix(roleBox->title(), QStringLiteral("角色:"));
}

QString Tsp_qxsz_frm::shownRole() const
{
    return afterPrefix(opRoleBox->title(), QStringLiteral("角色:"));
}

// Returns the first item whose text or stored data equals the given text exactly, case included,
// or null when there is none.
static QTreeWidgetItem *findItem(QTreeWidget *list, const QString &text, int role)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = list->topLevelItem(i);
        if ((role == Qt::DisplayRole ? it->text(0) : it->data(0, role).toString()) == text)
            return it;
    }
    return nullptr;
}

// Making another item current fires currentItemChanged, which loads that operator's rights. When
// the number is not listed the selection stays and the result is false.
bool Tsp_qxsz_frm::selectOperator(const QString &czybh)
{
    QTreeWidgetItem *it = findItem(opList, czybh, Qt::UserRole);
    if (it) opList->setCurrentItem(it);
    return it != nullptr;
}

bool Tsp_qxsz_frm::selectRole(const QString &jsmc)
{
    QTreeWidgetItem *it = findItem(roleList, jsmc, Qt::DisplayRole);
    if (it) roleList->setCurrentItem(it);
    return it != nullptr;
}

bool Tsp_qxsz_frm::selectOpRole(const QString &jsmc)
{
    QTreeWidgetItem *it = findItem(opRoleList, jsmc, Qt::DisplayRole);
    if (it) opRoleList->setCurrentItem(it);
    return it != nullptr;
}

// Loads one operator's or role's rights into a tree; the role flag tells how to read the key. The
// built-in administrator and the role 管理员 get every tick without a query, the others get their
// stored string. On a failed read the result is false and the tree's nodes are hidden, unless
// keepOnFailure asks for the tree to stay untouched.
bool Tsp_qxsz_frm::showRights(CheckTreeView *tree, const QString &key, bool role, bool keepOnFailure)
{
    const bool all = role ? key == kAdminRole : IsAdministrator(key);
    QString rights;
    if (!all && !guarded(this, [&] { rights = role ? m_admin.roleRights(key) : m_admin.operatorRights(key); }, kRightsFailed)) {
        if (!keepOnFailure)
            tree->setNodesShown(false);
        return false;
    }
    if (all)
        tree->model().setAll(On);
    else
        tree->model().applyRights(rights);
    // An earlier failure may have hidden the nodes, so they are shown again before the view is
    // synchronised with the changed model.
    tree->setNodesShown(true);
    tree->sync();
    return true;
}

// Follows the operator list and records in m_operatorShown whether the rights really were read;
// modifyOperator refuses to start without that.
void Tsp_qxsz_frm::showOperatorRights(QTreeWidgetItem *item)
{
    if (!item) {
        opBox->setTitle(QStringLiteral("操作员:"));
        return;
    }
    opBox->setTitle(QStringLiteral("操作员:") + item->text(0));
    m_operatorShown = showRights(opTree, item->data(0, Qt::UserRole).toString(), false);
    // During editing the modify button must stay off. cancelOperator arrives here with the save
    // button still enabled, and its setOperatorEditing(false) then sets the button from the fresh
    // flag.
    if (!opSave->isEnabled())
        opModify->setEnabled(m_operatorShown);
}

void Tsp_qxsz_frm::showRoleRights(const QString &jsmc)
{
    m_roleShown = showRights(roleTree, jsmc, true);
    if (!roleSave->isEnabled())
        roleModify->setEnabled(m_roleShown);
}

// Switches the operators page between browsing and editing. Add, modify, delete and the list are
// off while save, cancel, assign and the tick buttons are on. Locking the list keeps the selected
// operator and the ticks in the tree together, so a save goes to the operator whose rights were
// opened. readAgain, showOperatorRights and assignRole read opSave's enabled state as the editing
// flag.
void Tsp_qxsz_frm::setOperatorEditing(bool on)
{
    opAdd->setEnabled(!on);
    opModify->setEnabled(!on && m_operatorShown);
    opDelete->setEnabled(!on);
    opList->setEnabled(!on);
    for (QPushButton *b : {opSave, opCancel, opAssign, opAll, opNone})
        b->setEnabled(on);
    opTree->setEditable(on);
}

// The same switch for the roles page, with roleSave as its flag. The role list on the operators
// page stays usable meanwhile, which is why saveRole compares names before it refreshes the tree
// there.
void Tsp_qxsz_frm::setRoleEditing(bool on)
{
    roleAdd->setEnabled(!on);
    roleModify->setEnabled(!on && m_roleShown);
    roleDelete->setEnabled(!on);
    roleList->setEnabled(!on);
    for (QPushButton *b : {roleSave, roleCancel, roleAll, roleNone})
        b->setEnabled(on);
    roleTree->setEditable(on);
}

void Tsp_qxsz_frm::addOperator()
{
    // Opened over this form, on its screen. A picker that cannot read its staff says so; this form
    // stays as it was.
    guarded(this, [this] {
        // One picker is kept and reused until readAgain deletes it. If its constructor throws,
        // m_picker is never assigned and the next click tries again.
        if (!m_picker)
            m_picker = new Tsp_ryselect02_frm(m_db, this, this);
        m_picker->exec();
    });
}

// Called by the picker once the operator is stored. The new entry goes to the end of the list and
// takes its sorted place at the next readContents. Selecting it comes first, because the handler
// runs at once and sets m_operatorShown, which modifyOperator needs.
void Tsp_qxsz_frm::operatorAdded(const QString &czybh, const QString &czyxm)
{
    auto *it = new QTreeWidgetItem(opList, {QLatin1Char('[') + czybh + QLatin1Char(']') + czyxm});
    it->setData(0, Qt::UserRole, czybh);
    opList->setCurrentItem(it);  // shows its rights
    modifyOperator();
}

void Tsp_qxsz_frm::modifyOperator()
{
    // Rights that could not be read are never edited, so never saved over the stored ones.
    if (!m_operatorShown)
        return;
    const QString refused = m_admin.checkModifyOperator(selectedOperator());
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    setOperatorEditing(true);
}

void Tsp_qxsz_frm::deleteOperator()
{
    // The key is copied before anything is deleted.
    const QString key = selectedOperator();
    if (key.isEmpty() || IsAdministrator(key)) {
        // With nothing selected or the administrator selected, deleteOperator is called just for
        // its refusal text, and the confirmation question is skipped.
        showInfo(m_admin.deleteOperator(key), this);
        return;
    }
    if (!askYesNo(QStringLiteral("是否真的要删除这个操作员?"), this))
        return;
    if (!guarded(this, [&] { m_admin.deleteOperator(key); }, kDeleteFailed))
        return;
    // Reached only when the database call did not fail. Removing the current item makes Qt choose
    // a neighbour, whose rights the selection handler then loads.
    delete opList->currentItem();
}

// Writes the ticks of the tree as a rights string. Editing ends only after an accepted write;
// answering no, a failed write or a refusal leaves the page in editing with its ticks intact, so
// the save can be repeated.
void Tsp_qxsz_frm::saveOperator()
{
    if (!askYesNo(QStringLiteral("是否真的要保存?"), this))
        return;
    QString refused;
    if (!guarded(this, [&] { refused = m_admin.saveOperatorRights(selectedOperator(), opTree->model().rightsString()); },
                 kSaveFailed))
        return;
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    setOperatorEditing(false);
}

// No copy of the old ticks is kept: the stored rights are read again. The reading comes first so
// that leaving the editing state uses the new m_operatorShown; if it fails, the nodes are hidden
// and modifying stays off.
void Tsp_qxsz_frm::cancelOperator()
{
    showOperatorRights(opList->currentItem());
    setOperatorEditing(false);
}

// Applies the selected role's rights to the operator's tree while that operator is being edited.
// Nothing is stored until the save, and the save passes only the resulting rights string, not the
// role's name. m_operatorShown is left alone, because the tree still belongs to the operator.
void Tsp_qxsz_frm::assignRole()
{
    if (!opSave->isEnabled())
        return;
    opRoleList->setFocus();
    QTreeWidgetItem *role = opRoleList->currentItem();
    if (!role)
        return;
    // A role whose rights cannot be read leaves the operator's being edited as they are.
    showRights(opTree, role->text(0), true, true);
}

void Tsp_qxsz_frm::changePassword()
{
    // A failure on the way to the dialog is of no consequence to the editor; one of the database
    // is told.
    guarded(this, [&] {
        QTreeWidgetItem *it = opList->currentItem();
        if (!it)
            return;
        const QString key = it->data(0, Qt::UserRole).toString();
        // The name is the item's text without its number: "[00012]收银" with key "00012" gives "收银".
        const QString name = afterPrefix(it->text(0), QLatin1Char('[') + key + QLatin1Char(']'));
        Tsp_mmxg03_frm dlg(m_db, key, name, this);
        dlg.exec();
    });
}

void Tsp_qxsz_frm::addRole()
{
    Tsp_jsadd_frm dlg(this, this);
    dlg.exec();
}

// Called by the add dialog once the role is stored. Both role lists must receive it, since each
// page has its own. Each setCurrentItem loads the new role's rights, so m_roleShown is up to date
// when modifyRole starts the editing; the operators page also moves to the new role.
void Tsp_qxsz_frm::roleAdded(const QString &jsmc)
{
    auto *it = new QTreeWidgetItem(roleList, {jsmc});
    roleList->setCurrentItem(it);
    auto *op = new QTreeWidgetItem(opRoleList, {jsmc});
    opRoleList->setCurrentItem(op);
    modifyRole();
}

void Tsp_qxsz_frm::modifyRole()
{
    if (!m_roleShown)
        return;
    // An empty name stands for no selection, as the caption may still show the last role.
    const QString refused = m_admin.checkModifyRole(roleList->currentItem() ? selectedRole() : QString());
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    setRoleEditing(true);
}

void Tsp_qxsz_frm::deleteRole()
{
    const QString name = roleList->currentItem() ? selectedRole() : QString();
    if (name.isEmpty() || name == kAdminRole) {
        // As with operators, a call that serves only to obtain the refusal text, without asking
        // first.
        showInfo(m_admin.deleteRole(name), this);
        return;
    }
    if (!askYesNo(QStringLiteral("是否真的要删除这个角色?"), this))
        return;
    if (!guarded(this, [&] { m_admin.deleteRole(name); }, kDeleteFailed))
        return;
    // The role leaves the operators page as well, so it can no longer be assigned there. findItem
    // may return null, and deleting null does nothing.
    delete findItem(opRoleList, name, Qt::DisplayRole);
    delete roleList->currentItem();
}

// As in saveOperator, editing continues with the ticks intact unless the write is accepted.
void Tsp_qxsz_frm::saveRole()
{
    if (!askYesNo(QStringLiteral("是否真的要保存?"), this))
        return;
    const QString name = selectedRole();
    QString refused;
    if (!guarded(this, [&] { refused = m_admin.saveRoleRights(name, roleTree->model().rightsString()); }, kSaveFailed))
        return;
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    // When the operators page shows this same role, its tree takes over the saved ticks directly
    // from the model, with no second read. Without this it would show the old rights, while
    // assignRole would apply the new ones. Showing the nodes covers a tree hidden by an earlier
    // failed read.
    if (shownRole() == name) {
        opRoleTree->model().copyStatesFrom(roleTree->model());
        opRoleTree->setNodesShown(true);
        opRoleTree->sync();
    }
    setRoleEditing(false);
}

void Tsp_qxsz_frm::cancelRole()
{
    // The caption still names the role being edited, because the list was locked throughout. The
    // stored rights replace the abandoned ticks.
    showRoleRights(selectedRole());
    setRoleEditing(false);
}

// ---- staff picker ----

Tsp_ryselect02_frm::Tsp_ryselect02_frm(Database &db, Tsp_qxsz_frm *editor, QWidget *parent)
    : QDialog(parent), m_db(db), m_editor(editor)
{
    // The picker serves two uses. With an editor it turns the chosen person into an operator; with
    // a null editor it only hands the choice over through PickedPerson.
    setWindowTitle(QStringLiteral("人员信息"));
    setObjectName(QStringLiteral("sp_ryselect02_frm"));
    auto *top = new QVBoxLayout(this);
    const auto buttons = addButtonRow(top, this, {QStringLiteral("全部&A"), QStringLiteral("添加&N"), QStringLiteral("修改&E"),
                                                  QStringLiteral("删除&D"), QStringLiteral("选中&S"), QStringLiteral("查询&F"),
                                                  QStringLiteral("退出&Q")});
    allButton = buttons[0];
    addButton = buttons[1];
    modifyButton = buttons[2];
    deleteButton = buttons[3];
    chooseButton = buttons[4];
    findButton = buttons[5];
    quitButton = buttons[6];
    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *statusRow = new QHBoxLayout;
    statusNormal = new QRadioButton(QStringLiteral("正常"), left);
    statusStopped = new QRadioButton(QStringLiteral("停用"), left);
    statusAll = new QRadioButton(QStringLiteral("全部"), left);
    statusNormal->setChecked(true);
    statusRow->addWidget(statusNormal);
    statusRow->addWidget(statusStopped);
    statusRow->addWidget(statusAll);
    ll->addLayout(statusRow);
    deptTree = new QTreeWidget(left);
    deptTree->setHeaderHidden(true);
    ll->addWidget(deptTree);
    grid = new ListGrid(split);
    split->addWidget(left);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 640});
    top->addWidget(split, 1);

    grid->setColumns({{QStringLiteral("rybh"), QStringLiteral("人员编号"), 90},
                      {QStringLiteral("ryxm"), QStringLiteral("人员姓名"), 90},
                      {QStringLiteral("bmbh"), QStringLiteral("部门编号"), 90},
                      {QStringLiteral("rybm"), QStringLiteral("所在部门"), 100},
                      {QStringLiteral("ryzw"), QStringLiteral("职位名称"), 90},
                      {QStringLiteral("ryty"), QStringLiteral("停用"), 50},
                      {QStringLiteral("rybz"), QStringLiteral("备注"), 150}});
    grid->setFrozenColumns(2);
    grid->setRowColorizer([](const RowSet &rows, int r) {
        return rows.value(r, QStringLiteral("ryty")).toString() == QLatin1String("Y") ? QColor(Qt::red) : QColor();
    });
    m_rows = std::make_unique<GridDataset>(grid, m_db,
                                           QStringList{QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"),
                                                       QStringLiteral("rybm"), QStringLiteral("ryzw"), QStringLiteral("ryty"),
                                                       QStringLiteral("rybz")});
    // A read that fails here fails the opening, which its opener tells once.
    m_rows->open({QStringLiteral("select * from sp_ryb where ryty <> ? order by %1, %2 limit 100").arg(SqlDialect::ciOrder(QStringLiteral("rybm")), SqlDialect::ciOrder(QStringLiteral("ryxm"))), {QStringLiteral("Y")}});

    // Department tree: the root "0000" is not stored; a node's parent is its code without the last four digits.
    auto *root = new QTreeWidgetItem(deptTree, {QStringLiteral("部门信息")});
    root->setData(0, Qt::UserRole, QStringLiteral("0000"));
    // A failure here is caught, unlike that of the staff read above: the picker still opens, with
    // only the root in its department tree.
    try {
        QHash<QString, QTreeWidgetItem *> byCode;
        byCode.insert(QStringLiteral("0000"), root);
        QSqlQuery q = m_db.exec(QStringLiteral("select bmbh, bmmc from sp_bmb order by ") + SqlDialect::ciOrder(QStringLiteral("bmbh")));
        while (nextRow(q)) {
            const QString code = q.value(0).toString();
            // "00000001" is looked up under "0000", and "000000010002" under "00000001". The
            // ordering by code matters: a prefix sorts before the longer codes built on it, so a
            // parent is already in the map when its children arrive.
            QTreeWidgetItem *parentItem = byCode.value(code.left(code.size() - 4), nullptr);
            // A code shorter than eight characters or without a known parent is left out. It never
            // enters the map, so departments below it are left out too.
            if (code.size() < 8 || !parentItem)
                continue;
            auto *it = new QTreeWidgetItem(parentItem, {q.value(1).toString()});
            it->setData(0, Qt::UserRole, code);
            byCode.insert(code, it);
        }
    } catch (const DbError &e) {
        // Removes the departments already read, so that a partial tree is not taken for the whole
        // one.
        qDeleteAll(root->takeChildren());
        showDbFailure(QStringLiteral("加载部门信息时出现错误!"), e, this);
    }
    deptTree->setCurrentItem(root);
    deptTree->expandAll();

    // Only ties the buttons to their right codes; the rights are applied in showEvent, each time
    // the picker is shown.
    m_gating.add(QStringLiteral("03a2f1z"), {addButton})
        .add(QStringLiteral("03a2f2z"), {modifyButton})
        .add(QStringLiteral("03a2f3z"), {deleteButton});

    connect(allButton, &QPushButton::clicked, this, &Tsp_ryselect02_frm::reloadAll);
    connect(addButton, &QPushButton::clicked, this, &Tsp_ryselect02_frm::addStaff);
    connect(modifyButton, &QPushButton::clicked, this, &Tsp_ryselect02_frm::modifyStaff);
    connect(deleteButton, &QPushButton::clicked, this, &Tsp_ryselect02_frm::deleteStaff);
    connect(findButton, &QPushButton::clicked, this, &Tsp_ryselect02_frm::findStaff);
    connect(chooseButton, &QPushButton::clicked, this, &Tsp_ryselect02_frm::choose);
    connect(grid, &ListGrid::activated, this, [this] { choose(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes only from the user and once per choice, whereas toggled would also fire for
    // the button being switched off and read the list twice.
    for (QRadioButton *r : {statusNormal, statusStopped, statusAll})
        connect(r, &QRadioButton::clicked, this, &Tsp_ryselect02_frm::filter);
    connect(deptTree, &QTreeWidget::itemDoubleClicked, this, [this] { filter(); });
    fitToScreen(this, QSize(860, 520));
}

Tsp_ryselect02_frm::~Tsp_ryselect02_frm() = default;

void Tsp_ryselect02_frm::loadStaff(const SqlText &q)
{
    // 全部 or a filter whose read fails leaves the list empty and is told; the picker stays open.
    try {
        m_rows->open(q);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("加载人员信息时出现错误!"), e, this);
    }
}

// Lists all staff, stopped ones included and without the limit of 100 rows that the opening read
// has.
void Tsp_ryselect02_frm::reloadAll()
{
    loadStaff({QStringLiteral("select * from sp_ryb order by %1, %2").arg(SqlDialect::ciOrder(QStringLiteral("rybm")), SqlDialect::ciOrder(QStringLiteral("ryxm"))), {}});
    // Moving to the root does not filter again, because the tree is connected through its
    // double-click only.
    if (deptTree->topLevelItemCount() > 0)
        deptTree->setCurrentItem(deptTree->topLevelItem(0));
}

// Builds the staff query from the current department and the status buttons. Conditions and values
// are appended in pairs, so the placeholders stay in step with the parameters.
void Tsp_ryselect02_frm::filter()
{
    QTreeWidgetItem *node = deptTree->currentItem();
    if (!node)
        return;
    const QString code = node->data(0, Qt::UserRole).toString();
    QStringList conds;
    QVariantList params;
    // The root stands for all departments and adds no condition. Any other node matches by prefix:
    // "00000001%" also finds staff of "000000010002".
    if (code != QLatin1String("0000")) {
        conds << QStringLiteral("bmbh like ?");
        params << code + QLatin1Char('%');
    }
    // With 全部 checked neither branch applies and the status is not restricted.
    if (statusNormal->isChecked()) {
        conds << QStringLiteral("ryty <> ?");
        params << QStringLiteral("Y");
    } else if (statusStopped->isChecked()) {
        conds << QStringLiteral("ryty = ?");
        params << QStringLiteral("Y");
    }
    QString sql = QStringLiteral("select * from sp_ryb ");
    if (!conds.isEmpty())
        sql += QStringLiteral("where ") + conds.join(QStringLiteral(" and ")) + QLatin1Char(' ');
    loadStaff({sql + QStringLiteral("order by %1, %2").arg(SqlDialect::ciOrder(QStringLiteral("rybm")), SqlDialect::ciOrder(QStringLiteral("ryxm"))), params});
}

namespace {
// Runs a registered staff form over the picker's rows; a form that is not registered does nothing.
void runStaffForm(const RowsForm &form, QWidget *parent, GridDataset &rows)
{
    if (form)
        form(parent, rows);
}
} // namespace

void Tsp_ryselect02_frm::addStaff() { runStaffForm(StaffForms::add(), this, *m_rows); }
void Tsp_ryselect02_frm::modifyStaff() { runStaffForm(StaffForms::modify(), this, *m_rows); }
void Tsp_ryselect02_frm::deleteStaff() { runStaffForm(StaffForms::remove(), this, *m_rows); }
void Tsp_ryselect02_frm::findStaff() { runStaffForm(StaffForms::query(), this, *m_rows); }

void Tsp_ryselect02_frm::showEvent(QShowEvent *e)
{
    // 添加, 修改 and 删除 by the operator's rights, 查询 always; each only while its form is there.
    m_gating.apply();
    // Checked after the gating, so that the gating cannot turn a button back on whose form is not
    // registered.
    const QList<QPair<QPushButton *, const RowsForm *>> forms{{addButton, &StaffForms::add()},
                                                             {modifyButton, &StaffForms::modify()},
                                                             {deleteButton, &StaffForms::remove()},
                                                             {findButton, &StaffForms::query()}};
    for (const auto &f : forms)
        if (!*f.second)
            f.first->setEnabled(false);
    if (!m_editor)
        pickShown(PickedPerson);
    QDialog::showEvent(e);
    // Its keys (arrows, Esc, 选中 by a double-click) are the grid's.
    grid->view()->setFocus(Qt::OtherFocusReason);
}

// accept, reject and closing the window all end here, so the closing of a standalone pick is
// reported whichever way it happens. After a confirmed choice it follows pickConfirmed.
void Tsp_ryselect02_frm::done(int r)
{
    if (!m_editor)
        pickClosing(PickedPerson);
    QDialog::done(r);
}

// Handles the chosen row. Standalone, it fills PickedPerson and closes. For the editor it checks
// the person, asks for a password, creates the operator and hands the new entry back; a refusal, a
// failure or a cancelled password leaves the picker open for another choice.
void Tsp_ryselect02_frm::choose()
{
    // Forgets any password from an earlier attempt before a new one can be entered.
    OperatorPassword.clear();
    const int row = grid->currentRow();
    if (grid->rowCount() == 0 || row < 0) {
        showInfo(QStringLiteral("没有选中数据!"), this);
        return;
    }
    StaffRow staff{grid->value(row, QStringLiteral("rybh")).toString(), grid->value(row, QStringLiteral("ryxm")).toString(),
                   grid->value(row, QStringLiteral("rybm")).toString(), grid->value(row, QStringLiteral("ryzw")).toString(),
                   grid->value(row, QStringLiteral("ryty")).toString()};
    if (!m_editor) {
        PickedPerson.rybh = staff.rybh;
        PickedPerson.ryxm = staff.ryxm;
        PickedPerson.rybm = staff.rybm;
        PickedPerson.ryzw = staff.ryzw;
        // The fields are complete before the choice is announced, and accept comes last because it
        // leads to done, which announces the closing.
        pickConfirmed(PickedPerson);
        accept();
        return;
    }
    OperatorAdmin &admin = m_editor->admin();
    QString refused;
    // Checked before the password dialog, so nobody types a password for a person who is refused
    // anyway.
    if (!guarded(this, [&] { refused = admin.checkStaffForOperator(staff); }, kSaveFailed))
        return;
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    {
        // The block destroys the dialog before its result is used; the answer survives in this
        // picker's OperatorPassword and PasswordStatus.
        Tsp_mmsrjm_frm entry(this, this);
        entry.exec();
    }
    // The dialog sets the status to 0 when shown. A confirmed password adds 1 and the closing adds
    // another, giving 2; quitting only closes and gives 1, which ends the attempt here.
    if (PasswordStatus != 2)
        return;
    try {
        const QString again = admin.createOperator(staff, OperatorPassword);
        // The password is cleared as soon as the call returns, before the answer is looked at, and
        // again in the handler for a call that throws.
        OperatorPassword.clear();
        if (!again.isEmpty()) {
            showInfo(again, this);
            return;
        }
    } catch (const DbError &e) {
        OperatorPassword.clear();
        showDbFailure(kSaveFailed, e, this);
        return;
    }
    // The editor selects the new operator and starts editing its rights while the picker is still
    // open; accept then closes the picker.
    m_editor->operatorAdded(staff.rybh, staff.ryxm);
    accept();
}

// ---- password entry ----

Tsp_mmsrjm_frm::Tsp_mmsrjm_frm(Tsp_ryselect02_frm *picker, QWidget *parent) : QDialog(parent), m_picker(picker)
{
    setWindowTitle(QStringLiteral("密码输入界面"));
    setObjectName(QStringLiteral("sp_mmsrjm_frm"));
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    password = new QLineEdit(this);
    confirm = new QLineEdit(this);
    makePasswordBox(password);
    makePasswordBox(confirm);
    grid->addWidget(new QLabel(QStringLiteral("密码"), this), 0, 0);
    grid->addWidget(password, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("确认密码"), this), 1, 0);
    grid->addWidget(confirm, 1, 1);
    top->addLayout(grid);
    addOkQuitBar(this, top, &okButton, &quitButton);
    // The button and Enter in either box run the same check, so Enter in the first box with the
    // second still empty is judged as a pair like any other.
    connect(okButton, &QPushButton::clicked, this, &Tsp_mmsrjm_frm::confirmPassword);
    connect(password, &QLineEdit::returnPressed, this, &Tsp_mmsrjm_frm::confirmPassword);
    connect(confirm, &QLineEdit::returnPressed, this, &Tsp_mmsrjm_frm::confirmPassword);
}

void Tsp_mmsrjm_frm::showEvent(QShowEvent *e)
{
    // Restarts the count that choose evaluates, so a result from an earlier entry cannot carry
    // over.
    m_picker->PasswordStatus = 0;
    QDialog::showEvent(e);
}

// Checks the pair without touching the database. A refusal leaves the dialog open and the count
// unchanged.
void Tsp_mmsrjm_frm::confirmPassword()
{
    const QString refused = OperatorAdmin::checkPasswordPair(password->text(), confirm->text());
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    // Both members are set before accept, which runs done and adds the second step to the count.
    m_picker->OperatorPassword = password->text();
    m_picker->PasswordStatus += 1;
    accept();
}

// Runs for confirming and quitting alike, so this step alone means that the dialog was closed
// without a password.
void Tsp_mmsrjm_frm::done(int r)
{
    m_picker->PasswordStatus += 1;
    QDialog::done(r);
}

// ---- role add ----

Tsp_jsadd_frm::Tsp_jsadd_frm(Tsp_qxsz_frm *editor, QWidget *parent) : QDialog(parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("添加角色"));
    setObjectName(QStringLiteral("sp_jsadd_frm"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(makeCaption(QStringLiteral("角色名称"), true, this));
    name = new QLineEdit(this);
    row->addWidget(name, 1);
    top->addLayout(row);
    // The suggestions are fetched through the editor's OperatorAdmin, so the editor must outlive
    // this dialog; addRole creates it on the stack with the editor as parent.
    suggestions = new SuggestionList(name, [this](const QString &t) { return m_editor->admin().roleSuggestions(t); }, this);
    addOkQuitBar(this, top, &okButton, &quitButton);
    resize(360, 110);
    connect(okButton, &QPushButton::clicked, this, &Tsp_jsadd_frm::confirmRole);
    // Enter with the list shown takes a name; with it hidden, Enter adds the role.
    connect(suggestions->keys(), &NameSuggester::enterPressed, this, &Tsp_jsadd_frm::confirmRole);
    connect(suggestions->keys(), &NameSuggester::escapePressed, this, &QDialog::reject);
}

// Adds the role and passes it to the editor. A database failure is turned into message text, so it
// takes the same path as a refusal: the message is shown, the focus returns to the name and the
// dialog stays open.
void Tsp_jsadd_frm::confirmRole()
{
    QString refused;
    try {
        refused = m_editor->admin().addRole(name->text());
    } catch (const DbError &e) {
        refused = dbFailureText(kSaveFailed, e);
    }
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        name->setFocus();
        return;
    }
    // Only reached after an accepted insert. The editor lists the role and starts editing its
    // rights before this dialog closes.
    m_editor->roleAdded(name->text());
    accept();
}

} // namespace kv::admin
