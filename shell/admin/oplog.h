#pragma once
// The operation log's queries.

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kv::admin {

struct LogCriteria {
    QString czybh;   // exact
    QString czyxm;   // exact
    QString nrms;    // any part
    QString jsjmc;   // any part
    QString ipdz;    // any part
    bool fromOn = false;
    QDate from;
    bool toOn = false;
    QDate to;        // the whole day is included
};

struct LogQuery { QString sql; QVariantList params; };

inline QString logOpeningSql() { return QStringLiteral("select * from sp_czrzb order by id desc limit 100"); }
inline QString logAllSql() { return QStringLiteral("select * from sp_czrzb order by id desc"); }
LogQuery logQuery(const LogCriteria &c, const SqlDialect &dialect);

} // namespace kv::admin
