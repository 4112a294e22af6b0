/*
 * Runs the one dialog that edits or picks from a code tree. The constructor builds the widgets and
 * loads the tree once. After that the buttons act on the current node and go through a short-lived
 * CodeTreeEditor, and the visible tree is changed only after the database work has succeeded. In
 * picker mode the chosen code and name go into the result record that the spec points to, which
 * PickFromCodeTree reads once the modal loop has ended. Pickers are kept in a static table and
 * reused until FreeCodeTreePicker.
 */
#include "codetree_frm.h"
#include "dialogkeys.h"
#include "suggest.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/rights.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>

namespace kv {

namespace {

// Esc in the tree closes the dialog (the name box has its own handling).
class TreeKeys : public QObject {
public:
    using QObject::QObject;
    // Must be set before the filter is installed: calling an empty std::function throws. The
    // constructor assigns it first.
    std::function<void()> onEscape;
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Returning true consumes the key, so neither the tree nor the dialog handles the same Esc
        // again.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            onEscape();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
};

// One slot per tree, indexed by the CodeTree value: Department is the fourth enumerator, so it
// uses slot 3. The array size has to grow with the enum. QPointer turns null by itself when a
// dialog is destroyed elsewhere, so a slot never dangles.
std::array<QPointer<CodeTreeDialog>, 5> &pickers()
{
    static std::array<QPointer<CodeTreeDialog>, 5> p;
    return p;
}

} // namespace

// m_spec is the dialog's own copy, but its result pointer still leads to the record shared with
// the callers. CodeTreeEditor keeps only a reference to m_spec, so an editor must not outlive the
// dialog.
CodeTreeDialog::CodeTreeDialog(CodeTree tree, bool picker, QWidget *parent, Database *db)
    : QDialog(parent), m_spec(codeTreeSpec(tree)), m_picker(picker), m_db(db)
{
    setObjectName(picker ? m_spec.pickerClass : m_spec.editorClass);
    setWindowTitle(m_spec.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setMinimumSize(300, 380);
    auto *keys = new TreeKeys(this);
    keys->onEscape = [this] { reject(); };
    m_tree->installEventFilter(keys);

    m_label = new QLabel(m_spec.nameLabel, this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_suggestList = new QListWidget(this);
    m_suggestList->setObjectName(QStringLiteral("DBGrid1"));
    m_suggestList->setFixedHeight(100);

    auto mk = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog, push buttons are auto-default, so Enter in the name box would otherwise
        // press one of them, perhaps an add or a delete.
        b->setAutoDefault(false);
        return b;
    };
    m_sibling = mk(QStringLiteral("添加同极&J"), "BitBtn1");
    m_child = mk(QStringLiteral("添加子极&K"), "BitBtn2");
    m_rename = mk(QStringLiteral("修改&E"), "BitBtn3");
    m_delete = mk(QStringLiteral("删除&D"), "BitBtn4");
    if (m_picker)
        m_choose = mk(QStringLiteral("选中&S"), "BitBtn6");
    m_close = mk(QStringLiteral("退出&Q"), "BitBtn5");

    auto *right = new QVBoxLayout;
    right->addWidget(m_label);
    right->addWidget(m_name);
    right->addWidget(m_suggestList);
    right->addSpacing(8);
    // m_choose is null in an editor, hence the test.
    for (QPushButton *b : {m_sibling, m_child, m_rename, m_delete, m_choose, m_close})
        if (b)
            right->addWidget(b);
    right->addStretch();
    auto *main = new QHBoxLayout(this);
    main->addWidget(m_tree, 1);
    main->addLayout(right);
    setFixedSize(520, 420);
    tabInReadingOrder(this);

    // The editor is built anew for each lookup, so db() is resolved at that moment and not when
    // the dialog is made.
    m_suggester = new NameSuggester(m_name, m_suggestList, [this](const QString &text) {
        return CodeTreeEditor(this->db(), m_spec).suggestions(text);
    }, this);
    connect(m_suggester, &NameSuggester::escapePressed, this, &QDialog::reject);

    connect(m_sibling, &QPushButton::clicked, this, &CodeTreeDialog::addSibling);
    connect(m_child, &QPushButton::clicked, this, &CodeTreeDialog::addChild);
    connect(m_rename, &QPushButton::clicked, this, &CodeTreeDialog::renameSelected);
    connect(m_delete, &QPushButton::clicked, this, &CodeTreeDialog::deleteSelected);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    if (m_picker) {
        connect(m_choose, &QPushButton::clicked, this, &CodeTreeDialog::choose);
        connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CodeTreeDialog::choose);
    }
    reload();
}

CodeTreeDialog::~CodeTreeDialog() = default;

Database &CodeTreeDialog::db() const
{
    return m_db ? *m_db : SessionDb();
}

void CodeTreeDialog::reload()
{
    // A bad row makes LoadCodeTree show its own message and return false, so the result is not
    // needed here; only a DbError is reported below.
    try {
        LoadCodeTree(m_tree, db(), m_spec);
    } catch (const DbError &e) {
        // The tree stays empty, but never passes for an empty table.
        m_tree->clear();
        showDbFailure(m_spec.loadError, e, this);
    }
    // With an empty tree there is no current item, and adding, renaming and deleting then return
    // without doing anything.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_tree->expandAll();
}

// Rights are applied at each show, not in the constructor, because a picker lives across uses.
void CodeTreeDialog::showEvent(QShowEvent *e)
{
    RightsGating()
        .add(m_spec.rightsPrefix + QStringLiteral("f1z"), {m_sibling, m_child})
        .add(m_spec.rightsPrefix + QStringLiteral("f2z"), {m_rename})
        .add(m_spec.rightsPrefix + QStringLiteral("f3z"), {m_delete})
        .apply();
    if (m_picker) {
        pickShown(*m_spec.result);
        if (m_spec.tree == CodeTree::Region)
            m_tree->expandAll();
    }
    QDialog::showEvent(e);
    m_tree->setFocus();
    m_name->setFocus();
}

void CodeTreeDialog::done(int r)
{
    // Both accept() and reject() arrive here. The visibility test has to come before
    // QDialog::done, which hides the dialog; closing a picker that isn't shown leaves the result
    // record alone.
    if (m_picker && isVisible())
        pickClosing(*m_spec.result);
    QDialog::done(r);
}

QTreeWidgetItem *CodeTreeDialog::findCode(const QString &code) const
{
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it)
        if (treeItemCode(*it) == code)
            return *it;
    return nullptr;
}

// When the code is not found, the current selection stays as it was.
bool CodeTreeDialog::selectCode(const QString &code)
{
    QTreeWidgetItem *item = findCode(code);
    if (item)
        m_tree->setCurrentItem(item);
    return item;
}

void CodeTreeDialog::addSibling() { addNode(true); }
void CodeTreeDialog::addChild() { addNode(false); }

void CodeTreeDialog::addNode(bool sibling)
{
    QTreeWidgetItem *sel = m_tree->currentItem();
    if (!sel)
        return;
    const QString name = m_name->text();
    CodeTreeEditor::Result r =
        CodeTreeEditor(db(), m_spec).add(treeItemCode(sel), treeItemLevel(sel), sibling, name);
    // A refused name stays in the box so that it can be corrected.
    if (!r.ok) {
        showInfo(r.message, this);
        if (name.isEmpty())
            m_name->setFocus();
        return;
    }
    // The new node is appended under the same parent that the editor used and takes the code it
    // returned. The selection does not move, so several children can be added below one node in a
    // row.
    QTreeWidgetItem *parent = sibling ? sel->parent() : sel;
    auto *item = new QTreeWidgetItem(parent, QStringList{name});
    item->setData(0, kTreeCodeRole, r.code);
    m_tree->expandAll();
    m_name->clear();
    m_name->setFocus();
}

void CodeTreeDialog::renameSelected()
{
    QTreeWidgetItem *sel = m_tree->currentItem();
    if (!sel)
        return;
    CodeTreeEditor::Result r = CodeTreeEditor(db(), m_spec).rename(treeItemCode(sel), sel->text(0), m_name->text());
    if (!r.ok) {
        showInfo(r.message, this);
        m_name->setFocus();
        return;
    }
    sel->setText(0, m_name->text());
    m_name->clear();
    m_name->setFocus();
}

void CodeTreeDialog::deleteSelected()
{
    QTreeWidgetItem *sel = m_tree->currentItem();
    if (!sel)
        return;
    const QString code = treeItemCode(sel);
    CodeTreeEditor editor(db(), m_spec);
    try {
        // Usage is tested before the question, because removeSubtree does no such test itself.
        if (editor.inUse(code)) {
            showInfo(m_spec.inUseMessage, this);
            return;
        }
        if (!askYesNo(QStringLiteral("指定的数据与它的子极都将被删除,真的要删除吗?"), this))
            return;
        editor.removeSubtree(code);
    } catch (const DbError &e) {
        // The nodes are still untouched here, so after a failure the tree shows what it showed
        // before.
        showDbFailure(kDeleteErrorMessage, e, this);
        return;
    }
    // Deleting an item also destroys its children. The root has no parent and stays, losing only
    // what is below it.
    if (sel->parent()) {
        delete sel;
    } else {
        qDeleteAll(sel->takeChildren());
    }
}

void CodeTreeDialog::choose()
{
    if (!m_picker)
        return;
    QTreeWidgetItem *sel = m_tree->currentItem();
    const QString code = treeItemCode(sel);
    // Choosing the root counts as a confirmed choice with an empty code and name, which lets a
    // caller clear its field.
    if (sel && code != kRootCode) {
        m_spec.result->code = code;
        m_spec.result->name = sel->text(0);
    } else {
        m_spec.result->code.clear();
        m_spec.result->name.clear();
    }
    // Confirm before accept(), since accept() runs done() and with it pickClosing on the same
    // record.
    pickConfirmed(*m_spec.result);
    accept();
}

CodeTreeDialog *codeTreePicker(CodeTree tree)
{
    return pickers()[static_cast<size_t>(tree)];
}

bool PickFromCodeTree(CodeTree tree, QWidget *parent)
{
    // The pickers' guard: no choice when the picker cannot be shown.
    bool chosen = false;
    guarded(parent, [&] {
        // The dialog gets no parent, so it outlives the calling window and must be freed
        // explicitly. A reused picker keeps the nodes it loaded when it was built, unless reload()
        // is called.
        QPointer<CodeTreeDialog> &p = pickers()[static_cast<size_t>(tree)];
        if (!p)
            p = new CodeTreeDialog(tree, true, nullptr);
        p->exec();
        chosen = pickAccepted(*codeTreeSpec(tree).result);
    });
    return chosen;
}

void FreeCodeTreePicker(CodeTree tree)
{
    QPointer<CodeTreeDialog> &p = pickers()[static_cast<size_t>(tree)];
    // Deleting null does nothing, so this may be called for a picker that was never opened.
    delete p.data();
    p = nullptr;
}

} // namespace kv
