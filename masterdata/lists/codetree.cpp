/*
 * Handles five code trees (goods categories, regions, industries, departments, partner categories)
 * with one set of functions, each tree described by a CodeTreeSpec. A node's place is in its code:
 * the root's code, then four digits for each level, so a parent's code is the beginning of its
 * children's codes. LoadCodeTree builds the widget from rows sorted by code. CodeTreeEditor
 * changes the table: add draws a free code through nextTreeCode, rename also updates the name
 * copied into the dependent table, and inUse and removeSubtree work on a whole branch by its code
 * prefix.
 */
#include "codetree.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "schema/schema.h"
#include "platform/nextrow.h"

#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <array>

namespace kv {

namespace {

// The arguments are plain texts told apart by position alone, so a swapped pair compiles and shows
// up only at run time. Three messages are put together from a word and a fixed ending: 分类名称
// becomes 分类名称不能为空!
CodeTreeSpec makeSpec(CodeTree t, const char *table, const char *code, const char *name, const char *caption,
                      const char *loadError, const char *editor, const char *picker, const char *label,
                      const char *prefix, const char *word, const char *levelWord, const char *countWord,
                      const char *inUse, const char *depTable, const char *depCode, const char *depName, int menu,
                      Tsp_fl *result)
{
    CodeTreeSpec s;
    s.tree = t;
    s.table = QString::fromUtf8(table);
    s.codeColumn = QString::fromUtf8(code);
    s.nameColumn = QString::fromUtf8(name);
    s.caption = QString::fromUtf8(caption);
    s.loadError = QString::fromUtf8(loadError);
    s.editorClass = QString::fromUtf8(editor);
    s.pickerClass = QString::fromUtf8(picker);
    s.nameLabel = QString::fromUtf8(label);
    s.rightsPrefix = QString::fromUtf8(prefix);
    s.emptyNameMessage = QString::fromUtf8(word) + QStringLiteral("不能为空!");
    s.levelMessage = QString::fromUtf8(levelWord) + QStringLiteral("的级别太多,不符合实际,本次操作失败!");
    s.countMessage = QString::fromUtf8(countWord) + QStringLiteral("数太多,不符合实际,本次操作失败!");
    s.inUseMessage = QString::fromUtf8(inUse);
    s.dependentTable = QString::fromUtf8(depTable);
    s.dependentCodeColumn = QString::fromUtf8(depCode);
    s.dependentNameColumn = QString::fromUtf8(depName);
    s.menuNumber = menu;
    s.result = result;
    return s;
}

// Built once, at the first call. codeTreeSpec uses the enum value as index, so the entries must
// stand in the order of CodeTree, and a new tree needs its entry at the matching place. Each spec
// also points at the shared Picked variable of its tree.
const std::array<CodeTreeSpec, 5> &specs()
{
    static const std::array<CodeTreeSpec, 5> s = {
        makeSpec(CodeTree::Category, "sp_flb", "flbh", "flmc", "商品分类信息", "加载商品分类信息时出现错误!",
                 "Tsp_fl_frm", "Tsp_flselect_frm", "分类名称", "03b4", "分类名称", "商品分类", "商品分类",
                 "商品表中已经存在这类商品了,不能删除!", "sp_spb", "spflbh", "spflmc", 312, &PickedCategory),
        makeSpec(CodeTree::Region, "sp_dqb", "dqbh", "dqmc", "地区信息", "加载地区信息时出现错误!", "Tsp_dq_frm",
                 "Tsp_dqselect_frm", "地区名称", "03a9", "地区名称", "地区", "地区",
                 "这个地区已经有往来单位信息了,不能删除!", "sp_wldwb", "dqbh", "dqmc", 308, &PickedRegion),
        makeSpec(CodeTree::Industry, "sp_hyb", "hybh", "hymc", "行业信息", "加载行业信息时出现错误!", "Tsp_hy_frm",
                 "Tsp_hyselect_frm", "行业名称", "03b1", "行业名称", "行业", "行业",
                 "这个行业已经有往来单位信息了,不能删除!", "sp_wldwb", "hybh", "hymc", 309, &PickedIndustry),
        makeSpec(CodeTree::Department, "sp_bmb", "bmbh", "bmmc", "部门信息", "加载部门信息时出现错误!",
                 "Tsp_bm_frm", "Tsp_bmselect_frm", "部门名称", "03a1", "部门名称", "部门", "部门",
                 "这个部门已经有人员信息了,不能删除!", "sp_ryb", "bmbh", "rybm", 300, &PickedDepartment),
        makeSpec(CodeTree::PartnerCategory, "sp_wldwflb", "flbh", "flmc", "往来单位分类", "加载分类时出现错误!",
                 "Tsp_wldwfl_frm", "Tsp_wldwflselect_frm", "分类名称", "03b2", "分类名称", "分类", "分类",
                 "这个分类已经在往来单位信息中使用了,不能删除!", "sp_wldwb", "flbh", "flmc", 310,
                 &PickedPartnerCategory),
    };
    return s;
}

} // namespace

const CodeTreeSpec &codeTreeSpec(CodeTree t)
{
    // Plain indexing without a range check: the value must be one of the five trees.
    return specs()[static_cast<size_t>(t)];
}

const QList<CodeTree> &allCodeTrees()
{
    static const QList<CodeTree> all = {CodeTree::Category, CodeTree::Region, CodeTree::Industry,
                                        CodeTree::Department, CodeTree::PartnerCategory};
    return all;
}

QString treeItemCode(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kTreeCodeRole).toString() : QString();
}

// Counts the parents up to the top, so the root is level 0 and a node below it level 1. No item
// gives 0 as well.
int treeItemLevel(const QTreeWidgetItem *item)
{
    int level = 0;
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// The order by code is what LoadCodeTree relies on: a code sorts before the longer codes that
// begin with it, so each parent is read before its children. With R for the root's code: R0001,
// R00010001, R0002.
QString codeTreeSelectSql(const CodeTreeSpec &spec)
{
    // Table and column names come from the fixed specs above, never from input.
    return QStringLiteral("select * from %1 order by %2").arg(spec.table, SqlDialect::ciOrder(spec.codeColumn));
}

// Builds the tree in one pass over rows sorted by code. It is all or nothing: a missing column or
// a single row that does not fit empties the tree, root included, shows the spec's message and
// returns false. No rows at all is fine and leaves just the root.
bool LoadCodeTree(QTreeWidget *tree, const RowSet &rows, const CodeTreeSpec &spec)
{
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList{spec.caption});
    root->setData(0, kTreeCodeRole, kRootCode);

    // The most recent node of each level; the root stands for level 0.
    std::array<QTreeWidgetItem *, kMaxTreeLevel + 1> recent{};
    recent[0] = root;
    const int codeCol = rows.fieldIndex(spec.codeColumn);
    const int nameCol = rows.fieldIndex(spec.nameColumn);
    bool failed = codeCol < 0 || nameCol < 0;
    for (int i = 0; !failed && i < rows.size(); ++i) {
        const QString code = rows.rows[i].value(codeCol).toString();
        const qsizetype len = code.size();
        // A valid length is 4 for the root plus 4 for each level, from level 1 (8) to
        // kMaxTreeLevel.
        if (len < 8 || len > 4 + 4 * kMaxTreeLevel || len % 4 != 0) {
            failed = true;
            break;
        }
        // A code of 12 characters gives (12 - 4) / 4 = level 2, so its parent is the latest node
        // of level 1.
        const int level = static_cast<int>((len - 4) / 4);
        QTreeWidgetItem *parent = recent[level - 1];
        // Entries of deeper levels are not cleared when a new branch starts, so the prefix is
        // compared too. After R0001, R00010001 and R0002, the code R000200010001 would meet the
        // old R00010001 as its parent and is refused.
        if (!parent || !code.startsWith(treeItemCode(parent))) {
            failed = true;
            break;
        }
        auto *item = new QTreeWidgetItem(parent, QStringList{rows.rows[i].value(nameCol).toString()});
        item->setData(0, kTreeCodeRole, code);
        recent[level] = item;
    }
    if (failed) {
        tree->clear();
        showInfo(spec.loadError, tree);
        return false;
    }
    return true;
}

bool LoadCodeTree(QTreeWidget *tree, Database &db, const CodeTreeSpec &spec)
{
    // The rows are read before the tree is touched, so when the query throws, the tree keeps its
    // old nodes.
    QSqlQuery q = db.exec(codeTreeSelectSql(spec));
    return LoadCodeTree(tree, RowSet::fromQuery(q), spec);
}

// ---- CodeTreeEditor ----

QString CodeTreeEditor::nextTreeCode(const QString &parent)
{
    // The exact length limits the search to direct children: for a parent of 8 characters it takes
    // codes of 12 and leaves out grandchildren of 16.
    const int childLength = static_cast<int>(parent.size()) + 4;
    QSqlQuery q = m_db.exec(QStringLiteral("select %1 from %2 where length(%1) = ? and substr(%1, 1, ?) = ?")
                                .arg(m_spec.codeColumn, m_spec.table),
                            {childLength, static_cast<int>(parent.size()), parent});
    QSet<int> used;
    int highest = 0;
    while (nextRow(q)) {
        bool ok = false;
        const int n = q.value(0).toString().right(4).toInt(&ok);
        // A sibling whose last four characters are no number stops the allocation, since the
        // highest segment could not be told.
        if (!ok)
            throw DbError(QString(), QStringLiteral("segment is not a number"));
        used.insert(n);
        highest = std::max(highest, n);
    }
    // Padded to four digits, 7 becoming 0007: the fixed width keeps text order equal to number
    // order and the length valid for LoadCodeTree.
    auto segment = [&](int n) { return parent + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); };
    // One above the highest sibling; once 9999 is given, the lowest free segment.
    if (highest < 9999)
        return segment(highest + 1);
    // Reached only when 9999 is taken. Siblings 0001, 0003 and 9999 give 0002, while 0001 and 0003
    // alone give 0004 above. Segment 0000 is not handed out.
    for (int n = 1; n <= 9999; ++n)
        if (!used.contains(n))
            return segment(n);
    // add recognises this case by its message text, so both must use the same constant.
    throw DbError(kSegmentsUsedMessage);
}

int CodeTreeEditor::rowCount()
{
    // Counts the whole table, not one branch; add compares it with kMaxTreeRows.
    return m_db.scalar(QStringLiteral("select count(%1) as count_%1 from %2").arg(m_spec.codeColumn, m_spec.table))
        .toInt();
}

// Adds a node below the selected one or, with sibling, beside it. Refusals and database failures
// come back as r.message with ok false; on success r.code holds the new code.
CodeTreeEditor::Result CodeTreeEditor::add(const QString &selectedCode, int selectedLevel, bool sibling,
                                           const QString &name)
{
    Result r;
    if (name.isEmpty()) {
        r.message = m_spec.emptyNameMessage;
        return r;
    }
    // A sibling stays on the selected level, so the deepest level is still allowed; a child goes
    // one level down, so the selected node must be above it.
    if (selectedLevel > (sibling ? kMaxTreeLevel : kMaxTreeLevel - 1)) {
        r.message = m_spec.levelMessage;
        return r;
    }
    try {
        if (rowCount() >= kMaxTreeRows) {
            r.message = m_spec.countMessage;
            return r;
        }
        // The tree has one root, and a sibling of it would have no parent to take a code from.
        if (sibling && selectedCode == kRootCode) {
            r.message = QStringLiteral("第一项只能添加子极!");
            return r;
        }
        schema::checkTextLengths(m_spec.table, {{m_spec.nameColumn, name}});
        // Cutting four characters gives the parent: a sibling of R00010002 goes under R0001. A
        // child goes under the selected code itself.
        const QString parent = sibling ? selectedCode.left(selectedCode.size() - 4) : selectedCode;
        // Allocation and insert in one transaction: SQLite serialises it, and on PostgreSQL a
        // code taken by another station at the same moment trips the unique key; then draw again.
        for (int attempt = 0;; ++attempt) {
            try {
                // Each attempt has its own transaction, which has left its scope before a handler
                // below runs, so the next attempt starts anew and reads the siblings again.
                Transaction t(m_db);
                const QString code = nextTreeCode(parent);
                m_db.exec(QStringLiteral("insert into %1 (%2, %3) values (?, ?)")
                              .arg(m_spec.table, m_spec.codeColumn, m_spec.nameColumn),
                          {code, name});
                t.commit();
                r.ok = true;
                r.code = code;
                return r;
            } catch (const schema::TextTooLong &) {
                // Another attempt would not make the text shorter, so this goes straight to the
                // outer handler.
                throw;
            } catch (const DbError &e) {
                // Used-up segments are an answer for the user, not a clash worth another attempt.
                if (e.message() == kSegmentsUsedMessage) {
                    r.message = kSegmentsUsedMessage;
                    return r;
                }
                // Attempts 0 and 1 are repeated whatever the database error was; the third failure
                // goes to the outer handler and becomes the message.
                if (attempt >= 2)
                    throw;
            }
        }
    } catch (const schema::TextTooLong &e) {
        r.message = schema::tooLongMessage(m_spec.nameLabel, e.limit);
    } catch (const DbError &e) {
        r.message = dbFailureText(kSaveErrorMessage, e);
    }
    return r;
}

CodeTreeEditor::Result CodeTreeEditor::rename(const QString &code, const QString &oldName, const QString &newName)
{
    Result r;
    if (code == kRootCode) {
        r.message = QStringLiteral("第一项不能修改!");
        return r;
    }
    if (newName.isEmpty()) {
        r.message = m_spec.emptyNameMessage;
        return r;
    }
    // Nothing is written for an unchanged name: ok is true, but changed stays false, so the caller
    // can tell the two apart.
    if (newName == oldName) {
        r.ok = true;
        return r;
    }
    try {
        schema::checkTextLengths(m_spec.table, {{m_spec.nameColumn, newName}});
        // The dependent table holds a copy of the name, so the new one must fit its column as
        // well.
        schema::checkTextLengths(m_spec.dependentTable, {{m_spec.dependentNameColumn, newName}});
        Transaction t(m_db);
        // Both updates stand in one transaction, so the copies and the tree's own name change
        // together. Only rows with exactly this code are touched; those of the nodes below carry
        // their own names.
        m_db.exec(QStringLiteral("update %1 set %2 = ? where %3 = ?")
                      .arg(m_spec.dependentTable, m_spec.dependentNameColumn, m_spec.dependentCodeColumn),
                  {newName, code});
        m_db.exec(QStringLiteral("update %1 set %2 = ? where %3 = ?")
                      .arg(m_spec.table, m_spec.nameColumn, m_spec.codeColumn),
                  {newName, code});
        t.commit();
        r.ok = true;
        r.changed = true;
    } catch (const schema::TextTooLong &e) {
        r.message = schema::tooLongMessage(m_spec.nameLabel, e.limit);
    } catch (const DbError &e) {
        r.message = dbFailureText(kSaveErrorMessage, e);
    }
    return r;
}

// Looks at the whole branch: with the % added, R0001 also finds a dependent row filed under
// R00010002. One hit is enough, hence the limit.
bool CodeTreeEditor::inUse(const QString &code)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select 1 from %1 where %2 like ? limit 1")
                                .arg(m_spec.dependentTable, m_spec.dependentCodeColumn),
                            {code + QLatin1Char('%')});
    return nextRow(q);
}

// Deletes the node and everything below it by the same prefix as inUse, which it does not ask
// itself. A DbError goes to the caller.
void CodeTreeEditor::removeSubtree(const QString &code)
{
    m_db.exec(QStringLiteral("delete from %1 where %2 like ?").arg(m_spec.table, m_spec.codeColumn),
              {code + QLatin1Char('%')});
}

QStringList CodeTreeEditor::suggestions(const QString &text)
{
    QStringList out;
    for (const QStringList &row : suggestionRows(text))
        out << row.value(0);
    return out;
}

QList<QStringList> CodeTreeEditor::suggestionRows(const QString &text)
{
    QList<QStringList> out;
    // An empty text would become %% and match any name, so it suggests nothing.
    if (text.isEmpty())
        return out;
    // At most five rows, each with the name first and the code second. The code as second sort key
    // gives equal names a fixed order.
    QSqlQuery q = m_db.exec(QStringLiteral("select %1, %2 from %3 where %4 order by %5, %6 limit 5")
                                .arg(m_spec.nameColumn, m_spec.codeColumn, m_spec.table, m_db.dialect().ciLike(m_spec.nameColumn),
                                     SqlDialect::ciOrder(m_spec.nameColumn), SqlDialect::ciOrder(m_spec.codeColumn)),
                            {QLatin1Char('%') + text + QLatin1Char('%')});
    while (nextRow(q))
        out << QStringList{q.value(0).toString(), q.value(1).toString()};
    return out;
}

} // namespace kv
