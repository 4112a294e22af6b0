#include "staffrules.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/mastercode.h"
#include "platform/grid/listgrid.h"
#include "schema/schema.h"

namespace kv::staff {

const QStringList &staffFields()
{
    static const QStringList f{QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"), QStringLiteral("rybm"),
                               QStringLiteral("ryzw"), QStringLiteral("ryty"), QStringLiteral("rybz")};
    return f;
}

QString staffLabel(const QString &field)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("rybh"), QStringLiteral("人员编号")}, {QStringLiteral("ryxm"), QStringLiteral("人员姓名")},
        {QStringLiteral("bmbh"), QStringLiteral("部门编号")}, {QStringLiteral("rybm"), QStringLiteral("所在部门")},
        {QStringLiteral("ryzw"), QStringLiteral("职位名称")}, {QStringLiteral("ryty"), QStringLiteral("停用")},
        {QStringLiteral("rybz"), QStringLiteral("备注")}};
    return labels.value(field);
}

namespace {

const QString kSelect = QStringLiteral("select rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz from sp_ryb");
const QString kOrder = QStringLiteral(" order by rybm, ryxm");
const QString kStopped = QStringLiteral("Y");

} // namespace

SqlText openingQuery()
{
    return {kSelect + QStringLiteral(" where ryty <> ?") + kOrder + QStringLiteral(" limit 100"), {kStopped}};
}

SqlText allQuery()
{
    return {kSelect + kOrder, {}};
}

SqlText filterQuery(const QString &departmentCode, Status status)
{
    QStringList conds;
    QVariantList params;
    if (!departmentCode.isEmpty() && departmentCode != kRootCode) {
        conds << QStringLiteral("bmbh like ?");
        params << departmentCode + QLatin1Char('%');
    }
    if (status == Status::InUse) {
        conds << QStringLiteral("ryty <> ?");
        params << kStopped;
    } else if (status == Status::Stopped) {
        conds << QStringLiteral("ryty = ?");
        params << kStopped;
    }
    QString sql = kSelect;
    if (!conds.isEmpty())
        sql += QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    return {sql + kOrder, params};
}

SqlText findQuery(const SqlDialect &d, const FindCriteria &c)
{
    QStringList conds;
    QVariantList params;
    auto like = [](const QString &s) { return QLatin1Char('%') + s + QLatin1Char('%'); };
    if (!c.rybh.isEmpty()) {
        conds << d.ciEquals(QStringLiteral("rybh"));
        params << c.rybh;
    }
    if (!c.ryxm.isEmpty()) {
        conds << d.ciLike(QStringLiteral("ryxm"));
        params << like(c.ryxm);
    }
    if (!c.department.isEmpty()) {
        conds << QStringLiteral("bmbh like ?");
        params << c.departmentCode + QLatin1Char('%');
    }
    if (!c.ryzw.isEmpty()) {
        conds << d.ciLike(QStringLiteral("ryzw"));
        params << like(c.ryzw);
    }
    if (!c.ryty.isEmpty()) {
        conds << d.ciEquals(QStringLiteral("ryty"));
        params << c.ryty;
    }
    if (!c.rybz.isEmpty()) {
        conds << d.ciLike(QStringLiteral("rybz"));
        params << like(c.rybz);
    }
    QString sql = kSelect;
    if (!conds.isEmpty())
        sql += QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    return {sql + kOrder, params};
}

QVariantMap rowOf(const StaffEntry &e)
{
    return {{QStringLiteral("rybh"), e.rybh},  {QStringLiteral("ryxm"), e.ryxm},
            {QStringLiteral("bmbh"), e.bmbh},  {QStringLiteral("rybm"), e.rybm},
            {QStringLiteral("ryzw"), e.ryzw},  {QStringLiteral("ryty"), e.stopped ? kStopped : QStringLiteral("N")},
            {QStringLiteral("rybz"), e.rybz}};
}

bool StaffRules::numberExists(const QString &rybh)
{
    return m_db.scalar(QStringLiteral("select 1 from sp_ryb where ") + m_db.dialect().ciEquals(QStringLiteral("rybh"))
                           + QStringLiteral(" limit 1"),
                       {rybh})
        .isValid();
}

bool StaffRules::departmentExists(const QString &bmbh)
{
    return m_db.scalar(QStringLiteral("select 1 from sp_bmb where ") + m_db.dialect().ciEquals(QStringLiteral("bmbh"))
                           + QStringLiteral(" limit 1"),
                       {bmbh})
        .isValid();
}

SaveResult StaffRules::checkLengths(const QVariantMap &row)
{
    QList<QPair<QString, QVariant>> values;
    for (const QString &f : staffFields())
        values << qMakePair(f, row.value(f));
    try {
        schema::checkTextLengths(QStringLiteral("sp_ryb"), values);
    } catch (const schema::TextTooLong &e) {
        static const QHash<QString, Field> focus{{QStringLiteral("rybh"), Field::Number}, {QStringLiteral("ryxm"), Field::Name},
                                                 {QStringLiteral("bmbh"), Field::Department}, {QStringLiteral("rybm"), Field::Department},
                                                 {QStringLiteral("ryzw"), Field::Post}, {QStringLiteral("rybz"), Field::Remark}};
        SaveResult r;
        r.message = e.message();
        r.focus = focus.value(e.column, Field::None);
        return r;
    }
    SaveResult ok;
    ok.ok = true;
    return ok;
}

namespace {
SaveResult refused(const QString &message, Field focus = Field::None)
{
    SaveResult r;
    r.message = message;
    r.focus = focus;
    return r;
}
} // namespace

SaveResult StaffRules::add(const StaffEntry &entry, bool autoNumber)
{
    StaffEntry e = entry;
    e.stopped = false;
    if (!autoNumber) {
        if (e.rybh.isEmpty())
            return refused(QStringLiteral("人员编号不能为空!"), Field::Number);
        if (numberExists(e.rybh))
            return refused(QStringLiteral("已经存在这个人员编号,请输入另外一个!"), Field::Number);
    }
    if (e.ryxm.isEmpty())
        return refused(QStringLiteral("人员名称不能为空!"), Field::Name);
    if (!e.rybm.isEmpty() && !departmentExists(e.bmbh))
        return refused(QStringLiteral("没有这个所在部门!"), Field::Department);
    {
        QVariantMap probe = rowOf(e);
        if (autoNumber)
            probe.remove(QStringLiteral("rybh"));  // drawn below
        if (SaveResult r = checkLengths(probe); !r.ok)
            return r;
    }
    try {
        Transaction t(m_db);
        if (autoNumber) {
            try {
                e.rybh = NextMasterCode(m_db, MasterCode::Staff);
            } catch (const MasterCodeError &m) {
                return refused(m.message());
            }
        }
        if (e.rybh == kAdminNumber)
            return refused(kAdminNumberMessage);  // the transaction rolls back
        const QVariantMap row = rowOf(e);
        QVariantList params;
        for (const QString &f : staffFields())
            params << row.value(f);
        m_db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) values (?, ?, ?, ?, ?, ?, ?)"), params);
        t.commit();
        SaveResult r;
        r.ok = true;
        r.row = row;
        return r;
    } catch (const DbError &) {
        return refused(kStaffSaveError);
    }
}

SaveResult StaffRules::modify(const QVariantMap &current, const StaffEntry &entry)
{
    const QString oldNumber = current.value(QStringLiteral("rybh")).toString();
    const QString oldName = current.value(QStringLiteral("ryxm")).toString();
    StaffEntry e = entry;
    if (e.ryxm.isEmpty())
        return refused(QStringLiteral("人员名称不能为空!"), Field::Name);
    if (!e.rybm.isEmpty() && !departmentExists(e.bmbh))
        return refused(QStringLiteral("没有这个所在部门!"), Field::Department);
    if (SaveResult r = checkLengths(rowOf(e)); !r.ok)
        return r;
    try {
        Transaction t(m_db);
        if (e.rybh != oldNumber || e.ryxm != oldName) {
            // The operator of the person's number keeps the staff name; none there, nothing changes.
            m_db.exec(QStringLiteral("update sp_czyb set czybh = ?, czyxm = ? where ") + m_db.dialect().ciEquals(QStringLiteral("czybh")),
                      {e.rybh, e.ryxm, oldNumber});
        }
        if (e.rybh == kAdminNumber)
            return refused(kAdminNumberMessage);
        const QVariantMap row = rowOf(e);
        QVariantList params;
        for (const QString &f : staffFields())
            params << row.value(f);
        params << oldNumber;
        // Decided by the stored row: a person another station deleted meanwhile is not written back.
        const int n = m_db.execAffected(QStringLiteral("update sp_ryb set rybh = ?, ryxm = ?, bmbh = ?, rybm = ?, ryzw = ?, ryty = ?, "
                                                       "rybz = ? where rybh = ?"),
                                        params);
        if (n != 1)
            return refused(kStaffSaveError);
        t.commit();
        SaveResult r;
        r.ok = true;
        r.row = row;
        return r;
    } catch (const DbError &) {
        return refused(kStaffSaveError);
    }
}

void StaffRules::remove(const QString &rybh)
{
    m_db.exec(QStringLiteral("delete from sp_ryb where rybh = ?"), {rybh});
}

QList<QPair<QString, QString>> StaffRules::suggestions(const QString &name)
{
    QList<QPair<QString, QString>> out;
    QSqlQuery q = m_db.exec(QStringLiteral("select ryxm, rybh from sp_ryb where ") + m_db.dialect().ciLike(QStringLiteral("ryxm"))
                                + QStringLiteral(" limit 5"),
                            {QLatin1Char('%') + name + QLatin1Char('%')});
    while (q.next())
        out << qMakePair(q.value(0).toString(), q.value(1).toString());
    return out;
}

// ---- dataset ----

} // namespace kv::staff
