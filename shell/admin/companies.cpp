/*
 * Checks and writes the company rows of sp_gsxxb and builds the SQL that searches them. Values
 * travel as a list in companyFields() order, and that order ties together the labels, the insert,
 * the update, the search and the index in CompanyCheck. add() and modify() run their check first
 * and write only if it names no field. Refused input comes back as a CompanyCheck, while a company
 * that vanished before an update is thrown as a DbError.
 */
#include "companies.h"

#include "schema/schema.h"
#include "platform/nextrow.h"

namespace kv::admin {

// These names are also the column names put into the SQL. A change here needs the same change in
// companyLabels() and in the number of placeholders in add().
const QStringList &companyFields()
{
    static const QStringList f = {QStringLiteral("gsmc"), QStringLiteral("frdb"), QStringLiteral("lxdh"),
                                  QStringLiteral("gscz"), QStringLiteral("gsdz"), QStringLiteral("yzbm"),
                                  QStringLiteral("gswz"), QStringLiteral("yhzh"), QStringLiteral("bz")};
    return f;
}

const QStringList &companyLabels()
{
    static const QStringList l = {QStringLiteral("公司名称"), QStringLiteral("法人代表"), QStringLiteral("联系电话"),
                                  QStringLiteral("公司传真"), QStringLiteral("公司地址"), QStringLiteral("公司邮编"),
                                  QStringLiteral("公司网址"), QStringLiteral("银行账号"), QStringLiteral("备注")};
    return l;
}

// Compares without regard to case through ciEquals; a valid value means a row was found.
bool CompanyStore::nameExists(const QString &gsmc)
{
    return m_db.scalar(QStringLiteral("select gsmc from sp_gsxxb where %1 limit 1")
                           .arg(m_db.dialect().ciEquals(QStringLiteral("gsmc"))),
                       {gsmc}).isValid();
}

// Turns the exception for the first text that is too long into the index of its field. A list
// shorter than the fields reads as empty texts, which pass.
CompanyCheck CompanyStore::checkLengths(const QStringList &values)
{
    QList<QPair<QString, QVariant>> pairs;
    for (int i = 0; i < companyFields().size(); ++i)
        pairs.append({companyFields()[i], values.value(i)});
    try {
        schema::checkTextLengths(QStringLiteral("sp_gsxxb"), pairs);
    } catch (const schema::TextTooLong &e) {
        return {static_cast<int>(companyFields().indexOf(e.column)), e.message()};
    }
    return {};
}

// The first failure wins: empty name, then a name already taken, then lengths.
CompanyCheck CompanyStore::checkAdd(const QStringList &values)
{
    const QString name = values.value(0);
    if (name.isEmpty())
        return {0, QStringLiteral("公司名称不能为空!")};
    if (nameExists(name))
        return {0, QStringLiteral("已经存在这个公司名称,请输入另外一个!")};
    return checkLengths(values);
}

CompanyCheck CompanyStore::add(const QStringList &values)
{
    CompanyCheck c = checkAdd(values);
    if (c.field >= 0)
        return c;
    QVariantList params;
    for (int i = 0; i < companyFields().size(); ++i)
        params.append(values.value(i));
    m_db.exec(QStringLiteral("insert into sp_gsxxb (%1) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(companyFields().join(QStringLiteral(", "))),
              params);
    return {};
}

CompanyCheck CompanyStore::checkModify(const QString &oldName, const QStringList &values)
{
    const QString name = values.value(0);
    if (name.isEmpty())
        return {0, QStringLiteral("公司名称不能为空!")};
    // An unchanged name skips the lookup, which would find the company's own row.
    if (name != oldName && nameExists(name))
        return {0, QStringLiteral("已经存在这个公司名称,请输入另外一个!")};
    return checkLengths(values);
}

CompanyCheck CompanyStore::modify(const QString &oldName, const QStringList &values)
{
    CompanyCheck c = checkModify(oldName, values);
    if (c.field >= 0)
        return c;
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < companyFields().size(); ++i) {
        sets.append(companyFields()[i] + QStringLiteral(" = ?"));
        params.append(values.value(i));
    }
    // Bound last because its placeholder follows the nine of the set list, which makes ten
    // parameters in all.
    params.append(oldName);
    // Another operator may have deleted or renamed the company since the list was read.
    if (m_db.execAffected(QStringLiteral("update sp_gsxxb set %1 where gsmc = ?").arg(sets.join(QStringLiteral(", "))),
                          params) == 0)
        throw DbError(QStringLiteral("公司 %1 已经不存在!").arg(oldName));
    return {};
}

// Unlike modify(), does not look at the number of rows, so removing a company that is already gone
// passes silently.
void CompanyStore::remove(const QString &gsmc)
{
    m_db.exec(QStringLiteral("delete from sp_gsxxb where gsmc = ?"), {gsmc});
}

// Finds the text anywhere in the name and returns at most five names. An empty text becomes "%%",
// which matches every name that is not null.
QStringList CompanyStore::suggestions(const QString &text)
{
    QStringList out;
    QSqlQuery q = m_db.exec(QStringLiteral("select gsmc from sp_gsxxb where %1 order by %2 limit 5")
                                .arg(m_db.dialect().ciLike(QStringLiteral("gsmc")), SqlDialect::ciOrder(QStringLiteral("gsmc"))),
                            {QLatin1Char('%') + text + QLatin1Char('%')});
    while (nextRow(q))
        out.append(q.value(0).toString());
    return out;
}

// Only builds the statement; the caller runs it. With "ab" as the name and the rest empty there is
// one condition, bound to "%ab%". Several filled fields must all match, and with none filled the
// where clause is left out and all companies are listed.
CompanyStore::Query CompanyStore::query(const QStringList &values) const
{
    QStringList conds;
    QVariantList params;
    for (int i = 0; i < companyFields().size(); ++i) {
        const QString v = values.value(i);
        if (v.isEmpty())
            continue;
        conds.append(m_db.dialect().ciLike(companyFields()[i]));
        params.append(QLatin1Char('%') + v + QLatin1Char('%'));
    }
    QString sql = QStringLiteral("select * from sp_gsxxb ");
    if (!conds.isEmpty())
        sql += QStringLiteral("where ") + conds.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by ") + SqlDialect::ciOrder(QStringLiteral("gsmc"));
    return {sql, params};
}

} // namespace kv::admin
