#pragma once
// The document query form's rules: the criteria turned into one statement over the header table,
// every value bound; the multi-value texts of the warehouse and type boxes; ReportPeriod.

#include "platform/db.h"
#include "stock/family/documenttype.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace kv {

// The half-open range [A, B) of kdrq: A the from-day at 00:00, B the day after the to-day at 00:00.
struct ReportPeriod {
    QDate from, to;
    bool hasFrom = false, hasTo = false;
    static ReportPeriod between(const QDate &from, const QDate &to) { return {from, to, true, true}; }
    QDateTime a() const { return QDateTime(from, QTime(0, 0)); }
    QDateTime b() const { return QDateTime(to.addDays(1), QTime(0, 0)); }
    // " AND kdrq >= ?" / " AND kdrq < ?" with their values.
    QString clause(const QString &column, QVariantList &params) const;
};

// One box's multi-value text T on a column: "/A/B/" any of them, "\A\B\" none of them, "A" equal.
// A text holding the separator must begin and end with it; `ok` false then (the box's message).
struct MultiValueClause {
    bool ok = true;
    QString sql;  // "" for no condition, else " AND (...)"
    static MultiValueClause build(const SqlDialect &d, const QString &column, const QString &text, QVariantList &params);
};

struct DocumentCriteria {
    QString number, remark, partnerCode, partnerName, handlerCode, handlerName;
    QString audited, voided;     // sfsh, sfzf
    QString warehouse, type;     // multi-value texts
    ReportPeriod period;
    // A member's own conditions (" AND ..."), appended after the date range with their values.
    QString extraSql;
    QVariantList extraParams;
    const SqlDialect *dialect = nullptr;  // the engine's, for those conditions
    // Set by a member's field whose text is malformed: nothing may run, the message is shown.
    QString refusal;
};

struct DocumentQueryText {
    bool ok = true;
    QString message;  // a malformed multi-value text
    QString sql;
    QVariantList params;
};

class DocumentQuery {
public:
    // The query form's statement: every matching header, newest number first.
    static DocumentQueryText build(const DocumentType &type, const SqlDialect &d, const DocumentCriteria &c);
    // The list's statements: the newest 100 headers, all headers, the lines of one header.
    static QString newestSql(const DocumentType &type);
    static QString allSql(const DocumentType &type);
    static QString linesSql(const DocumentType &type);
    static QString headerSql(const DocumentType &type);  // one header by number
    // Numbers sort as the original collation compared them, which the number index serves.
    static QString orderByNumber() { return QStringLiteral(" ORDER BY kv_fold(djbh) DESC"); }
};

} // namespace kv
