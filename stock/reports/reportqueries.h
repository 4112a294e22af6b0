#pragma once
// The report statements of every document type: daily and monthly (one period, per goods), detail
// (every line with its header) and summary (per goods over the find form's filters). One design,
// configured by the type's descriptor; every value bound, every period a half-open ReportPeriod.

#include "platform/db.h"
#include "stock/docs/documentquery.h"
#include "stock/family/documenttype.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kv {

enum class ReportKind { Daily, Monthly, Detail, Summary };

// What names a report of a type: form classes, caption, menu number, rights, layout, template.
struct ReportSpec {
    ReportKind kind = ReportKind::Detail;
    QString suffix;        // rbb, ybb, mx, hz
    QString formClass;     // Tsp_sprkrbb_frm
    QString instanceName;  // sp_sprkrbb_frm
    QString findClass;     // Tsp_sprkrbbfind_frm
    QString caption;       // 商品入库日报表 (also the export title and the print noun)
    int menuNumber = 0;    // 634
    int function = 0;      // f2 .. f5 of the type's rights group
    QStringList tokens;    // k1z 查询, k2z print item, k3z design item, k4z 导出
    QString layoutKey;     // sprkrbb
    QString templateName;  // sprkrbb: report/sp_sprkrbb.frf
    bool perGoods() const { return kind != ReportKind::Detail; }
};

// The reports a type has, in menu order; a type without daily and monthly reports has two.
QList<ReportKind> reportKinds(const DocumentType &type);
ReportSpec reportSpec(const DocumentType &type, ReportKind kind);

// The seventeen filters of the detail and summary find forms; empty ones add no condition.
struct ReportCriteria {
    QString spbh;          // 商品编号, equal
    QString spmc;          // 商品名称%
    QString sptxm;         // 条形码%
    QString spgg;          // 商品规格%
    QString categoryCode;  // 分类名称: the picked category's code, sub-categories included
    QString unit;          // 单位 (summary: 库存单位), equal
    QString remark;        // 备注%
    QString number;        // 单据编号, equal
    QString partnerCode;   // 往来单位编号, equal
    QString partnerName;   // 往来单位名称%
    QString handlerCode;   // 经办人编号, equal
    QString handlerName;   // 经办人姓名, the whole name
    QString audited;       // 审核
    QString voided = QStringLiteral("N");  // 作废
    QString warehouse;     // multi-value text
    QString type;          // multi-value text
    ReportPeriod period;   // 入库日期 .. 到, each bound when ticked
};

// Conditions a caller adds to the shared filters of the detail and summary, each with its bound
// values: ANDed after them, before the grouping and order, so no statement is edited as text.
struct ReportConditions {
    QString sql;          // " AND ..." for each condition
    QVariantList params;  // their values, in order
    QString refusal;      // a malformed filter's message: nothing may run
    // One condition ("a.bmbh LIKE ?") with the values of its marks.
    void add(const QString &condition, const QVariantList &values);
    // The ticked bounds of a period on a column (ReportPeriod::clause).
    void addPeriod(const QString &column, const ReportPeriod &period);
};

struct ReportSql {
    bool ok = true;
    QString message;  // "入库仓库不规范!" and the like: nothing may run
    QString sql;
    QVariantList params;
};

class ReportQueries {
public:
    // Per goods over one day / the calendar month of `day`: unvoided documents, audited or not.
    static ReportSql daily(const DocumentType &type, const SqlDialect &d, const QDate &day, const QString &warehouse,
                           const QString &docType);
    static ReportSql monthly(const DocumentType &type, const SqlDialect &d, const QDate &day, const QString &warehouse,
                             const QString &docType);
    // The period of the monthly report: the first of the month up to the first of the next.
    static ReportPeriod monthPeriod(const QDate &day);
    // `extra`: the caller's own conditions after the shared filters.
    static ReportSql detail(const DocumentType &type, const SqlDialect &d, const ReportCriteria &c,
                            const ReportConditions &extra = {});
    static ReportSql summary(const DocumentType &type, const SqlDialect &d, const ReportCriteria &c,
                             const ReportConditions &extra = {});
    // The forms' empty start: the columns and no rows.
    static ReportSql emptyPerGoods(const DocumentType &type, const SqlDialect &d);
    static ReportSql emptyDetail(const DocumentType &type);

    // The header columns the detail lists for a type (djbh, kdrq, ... by the type's blocks; the
    // payment or collection term where the type has one).
    static QStringList detailHeaderFields(const DocumentType &type);
    static QStringList detailLineFields(const DocumentType &type);

    // The per-goods select list and tables; its rounded sums' marks go to `params`.
    static QString perGoodsSelect(const DocumentType &type, const SqlDialect &d, QVariantList &params);

private:
    static QString perGoodsTail(const SqlDialect &d);
    static QString detailSelect(const DocumentType &type);
};

} // namespace kv
