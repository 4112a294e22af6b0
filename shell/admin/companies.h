#pragma once
// Company information in sp_gsxxb: checks, writes and the query of the list's dialogs.

#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kv::admin {

// The nine fields in the dialogs' order.
const QStringList &companyFields();   // gsmc, frdb, lxdh, gscz, gsdz, yzbm, gswz, yhzh, bz
const QStringList &companyLabels();   // 公司名称, 法人代表, ...

struct CompanyCheck {
    int field = -1;  // index into companyFields(); -1 when accepted
    QString message;
};

class CompanyStore {
public:
    explicit CompanyStore(Database &db) : m_db(db) {}

    static QString openingSql() { return QStringLiteral("select * from sp_gsxxb order by ") + SqlDialect::ciOrder(QStringLiteral("gsmc")) + QStringLiteral(" limit 100"); }
    static QString allSql() { return QStringLiteral("select * from sp_gsxxb order by ") + SqlDialect::ciOrder(QStringLiteral("gsmc")); }

    // values: the nine fields in companyFields() order, as typed.
    CompanyCheck checkAdd(const QStringList &values);
    CompanyCheck add(const QStringList &values);
    CompanyCheck checkModify(const QString &oldName, const QStringList &values);
    CompanyCheck modify(const QString &oldName, const QStringList &values);
    void remove(const QString &gsmc);
    QStringList suggestions(const QString &text);

    struct Query { QString sql; QVariantList params; };
    // Each non-empty field matches any part of its column; the user's % and _ stay wildcards.
    Query query(const QStringList &values) const;

private:
    bool nameExists(const QString &gsmc);
    CompanyCheck checkLengths(const QStringList &values);
    Database &m_db;
};

} // namespace kv::admin
