/*
 * Keeps a goods grid in step with queries and saves, and fetches categories, partners and link
 * rows for goods forms. The last query and its parameters are remembered in the target, so the
 * list can be run again without the caller repeating them. A save does not rerun that query: the
 * one goods row is read again and merged into the loaded rows. The optional changed callback runs
 * after either kind of update.
 */
#include "goodstarget.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "platform/dbfailure.h"
#include "shell/session.h"

namespace kv::goods {

void GridGoodsTarget::replaceList(const QString &sql, const QVariantList &params)
{
    if (!m_grid)
        return;
    // Stored before the load, so reopen() repeats this query even if it fails now.
    m_sql = sql;
    m_params = params;
    try {
        m_grid->load(m_db, sql, params);
    } catch (const DbError &) {
        // The dataset stays closed (the grid empty) until the next query.
        if (changed)
            changed();
        throw;
    }
    if (changed)
        changed();
}

void GridGoodsTarget::reopen()
{
    // A failure goes no further than here; replaceList() has already called changed by then.
    try {
        replaceList(m_sql, m_params);
    } catch (const DbError &) {
    }
}

QVariantMap GridGoodsTarget::currentGoods() const
{
    QVariantMap out;
    if (!m_grid)
        return out;
    const int row = m_grid->currentRow();
    if (row < 0)
        return out;
    const RowSet &rows = m_grid->rows();
    // Keys are lower-cased, so callers can look up spbh whatever case the database reports.
    for (const QString &f : rows.fields)
        out.insert(f.toLower(), rows.value(row, f));
    return out;
}

void GridGoodsTarget::goodsSaved(const QString &spbh)
{
    if (!m_grid)
        return;
    QSqlQuery q = m_db.exec(QStringLiteral("select * from sp_spb where ") + m_db.dialect().ciEquals(QStringLiteral("spbh")), {spbh});
    const RowSet fresh = RowSet::fromQuery(q);
    if (fresh.size() == 0)
        return;
    RowSet &rows = m_grid->rowsRef();
    // With no fields yet, as when no query has filled the grid, the fresh row supplies the
    // columns.
    if (rows.fields.isEmpty())
        rows.fields = fresh.fields;
    int at = -1;
    for (int i = 0; i < rows.size() && at < 0; ++i)
        if (sameName(rows.value(i, QStringLiteral("spbh")).toString(), spbh))
            at = i;
    // A goods not in the list gets a new row, even if the list's filter would exclude it.
    if (at < 0)
        at = rows.append({});
    for (const QString &f : fresh.fields)
        rows.setValue(at, f, fresh.value(0, f));
    m_grid->refreshRows();
    m_grid->setCurrentRow(at);
    if (changed)
        changed();
}

bool pickCategory(QWidget *parent, QString *code, QString *name)
{
    if (!PickFromCodeTree(CodeTree::Category, parent))
        return false;
    *code = PickedCategory.code;
    *name = PickedCategory.name;
    // The root stands for no category, so its code is returned empty while its name is kept.
    if (*code == kRootCode)
        code->clear();
    return true;
}

bool pickPartner(QWidget *parent, QString *code, QString *name)
{
    auto &open = GoodsForms::partnerPicker();
    if (!open)
        return false;
    // The picker's guard: no choice when it cannot be shown.
    if (!guarded(parent, [&] { open(parent); }))
        return false;
    if (!pickAccepted(PickedPartner))
        return false;
    *code = PickedPartner.wldwbh();
    *name = PickedPartner.wldwmc();
    return true;
}

bool loadGoodsLinks(Database &db, const QString &spbh, LinkSet &customers, LinkSet &suppliers, LinkSet &units,
                    QString *message)
{
    struct Step { LinkSet *set; LinkKind kind; const char *text; };
    const Step steps[] = {{&customers, LinkKind::Customer, "加载客户--商品关联时出现错误!"},
                          {&suppliers, LinkKind::Supplier, "加载供应商--商品关联时出现错误!"},
                          {&units, LinkKind::Unit, "加载商品单位时出现错误!"}};
    // Stops at the first failure: if suppliers cannot be read, customers already hold the new rows
    // and units keep their former ones.
    for (const Step &s : steps) {
        try {
            const SqlText q = linkQuery(db.dialect(), s.kind, spbh);
            QSqlQuery r = db.exec(q.sql, q.params);
            *s.set = LinkSet(s.kind);
            s.set->load(RowSet::fromQuery(r));
        } catch (const DbError &) {
            if (message)
                *message = QString::fromUtf8(s.text);
            return false;
        }
    }
    return true;
}

} // namespace kv::goods
