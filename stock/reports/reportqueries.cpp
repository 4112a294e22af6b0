/*
 * Builds the SQL text and bound values of the document reports, and the names, numbers and rights
 * tokens that identify each report form; nothing is run here. A per-goods statement is
 * perGoodsSelect, a WHERE clause and perGoodsTail, while a detail statement is detailSelect, a
 * WHERE clause and its own ordering. Values are bound by position, so each piece must add its
 * values to q.params in the order its question marks stand in the finished text. A box or extra
 * condition that is refused sets ok to false with a message, and the ReportSql comes back without
 * a statement.
 */
#include "stock/reports/reportqueries.h"

#include "shell/session.h"
#include "platform/spelling.h"

namespace kv {

namespace {

// Bound by the daily and monthly reports, which leave voided documents out whatever the find form
// holds. Detail and summary don't use it: there the voided filter decides.
const QString kVoided = QStringLiteral("Y");

// The suffix goes into the class, instance, layout and template names that reportSpec builds, so
// changing one renames all of them. A value outside the four kinds gives an empty suffix.
QString suffixOf(ReportKind k)
{
    switch (k) {
    case ReportKind::Daily: return QStringLiteral("rbb");
    case ReportKind::Monthly: return QStringLiteral("ybb");
    case ReportKind::Detail: return QStringLiteral("mx");
    case ReportKind::Summary: return QStringLiteral("hz");
    }
    return {};
}

QString nounOf(ReportKind k)
{
    switch (k) {
    case ReportKind::Daily: return QStringLiteral("日报表");
    case ReportKind::Monthly: return QStringLiteral("月报表");
    case ReportKind::Detail: return QStringLiteral("明细表");
    case ReportKind::Summary: return QStringLiteral("汇总表");
    }
    return {};
}

// The warehouse and type boxes, in that order; false with the box's message.
bool appendMultiValues(const DocumentType &type, const SqlDialect &d, const QString &warehouse, const QString &docType,
                       ReportSql &q, QString &where)
{
    // An empty label or type column means the document type has no such box; its value is then
    // ignored and the column is not named in the SQL.
    if (!type.warehouseLabel.isEmpty()) {
        const MultiValueClause m = MultiValueClause::build(d, QStringLiteral("a.ckmc"), warehouse, q.params);
        if (!m.ok) {
            // Values may already be in q.params at this point, so a caller must stop on false and
            // not go on to build a statement from q.
            q.ok = false;
            q.message = type.warehouseLabel + QStringLiteral("不规范!");
            return false;
        }
        where += m.sql;
    }
    if (!type.typeColumn.isEmpty()) {
        const MultiValueClause m = MultiValueClause::build(d, QStringLiteral("a.") + type.typeColumn, docType, q.params);
        if (!m.ok) {
            q.ok = false;
            q.message = type.typeLabel + QStringLiteral("不规范!");
            return false;
        }
        where += m.sql;
    }
    return true;
}

// A stored stock quantity, or the line's quantity converted through the goods' unit table.
bool storesStockQuantity(const DocumentType &type) { return type.lineLayout != LineLayout::Plain; }

// The expression for the quantity in stock units. For Plain lines, 3 units with sntwo 12 and snone
// 1 give 3*12/1 = 36; a line whose unit has no row in the unit table counts with factor 1. It
// names the alias d only for Plain lines, and perGoodsSelect joins d under the same test.
QString stockQuantity(const DocumentType &type)
{
    return storesStockQuantity(type) ? QStringLiteral("b.kcsl")
                                     : QStringLiteral("b.sl*(CASE WHEN d.sntwo IS NULL THEN 1 ELSE d.sntwo END)"
                                                      "/(CASE WHEN d.snone IS NULL THEN 1 ELSE d.snone END)");
}

} // namespace

// The leading AND is added here, so the condition must come without one, and one containing OR
// needs its own parentheses. The values must follow the order of the condition's question marks.
void ReportConditions::add(const QString &condition, const QVariantList &values)
{
    sql += QStringLiteral(" AND ") + condition;
    params += values;
}

// The clause adds its own values to params while its text is appended, which keeps both in step
// with conditions added before and after.
void ReportConditions::addPeriod(const QString &column, const ReportPeriod &period) { sql += period.clause(column, params); }

// The order matters: reportSpec derives function and menu numbers from the position in this list.
QList<ReportKind> reportKinds(const DocumentType &type)
{
    if (type.dailyMonthly)
        return {ReportKind::Daily, ReportKind::Monthly, ReportKind::Detail, ReportKind::Summary};
    return {ReportKind::Detail, ReportKind::Summary};
}

ReportSpec reportSpec(const DocumentType &type, ReportKind kind)
{
    ReportSpec s;
    s.kind = kind;
    s.suffix = suffixOf(kind);
    s.formClass = type.formClass(s.suffix);
    s.instanceName = QStringLiteral("sp_") + type.code + s.suffix + QStringLiteral("_frm");
    s.findClass = type.formClass(s.suffix + QStringLiteral("find"));
    s.caption = type.caption + nounOf(kind);
    // With all four kinds, Summary is at position 3 and gets function 5 and menu listMenu + 4;
    // without daily and monthly, Detail is at position 0 and gets function 2 and menu listMenu +
    // 1. The kind must be one that reportKinds returns for the type, as a missing one would give
    // position -1.
    const int position = static_cast<int>(reportKinds(type).indexOf(kind));  // 0-based after the list
    s.function = position + 2;
    s.menuNumber = type.listMenu + position + 1;
    // Four tokens per report: function 2 in a rights group G gives Gf2k1z to Gf2k4z.
    for (int k = 1; k <= 4; ++k)
        s.tokens << type.rightsGroup + QStringLiteral("f%1k%2z").arg(s.function).arg(k);
    s.layoutKey = type.code + s.suffix;
    s.templateName = type.code + s.suffix;
    return s;
}

// The header columns in the order they are selected. Optional ones follow the descriptor, so a
// type is never asked for a column its descriptor doesn't announce.
QStringList ReportQueries::detailHeaderFields(const DocumentType &type)
{
    QStringList f{QStringLiteral("djbh"), QStringLiteral("kdrq"), QStringLiteral("jbrxm")};
    if (!type.partnerNoun.isEmpty())
        f << QStringLiteral("wldwbh") << QStringLiteral("wldwmc") << QStringLiteral("dz") << QStringLiteral("dh") << QStringLiteral("cz")
          << QStringLiteral("lxr_xm") << QStringLiteral("lxr_bm") << QStringLiteral("lxr_lxdh");
    f << QStringLiteral("sfsh") << QStringLiteral("sfzf");
    if (!type.termLabel.isEmpty())
        f << QStringLiteral("fkqx");
    if (!type.departmentLabel.isEmpty())
        f << QStringLiteral("bmmc");
    if (type.twoWarehouses)
        f << QStringLiteral("ckckmc") << QStringLiteral("rkckmc");
    if (!type.warehouseLabel.isEmpty())
        f << QStringLiteral("ckmc");
    if (!type.typeColumn.isEmpty())
        f << type.typeColumn;
    if (type.lineLayout == LineLayout::StockTake)
        f << QStringLiteral("shrq");
    return f;
}

// The stock-take has its own set of quantities and amounts in place of sl and je. The other
// layouts share ten columns, and Stock adds the stored stock quantity and its unit.
QStringList ReportQueries::detailLineFields(const DocumentType &type)
{
    if (type.lineLayout == LineLayout::StockTake)
        return {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"), QStringLiteral("spdwmc"),
                QStringLiteral("spflmc"), QStringLiteral("dj"), QStringLiteral("kcje"), QStringLiteral("pdje"), QStringLiteral("syje"),
                QStringLiteral("qcje"), QStringLiteral("qcsl"), QStringLiteral("kcsl"), QStringLiteral("pdsl"), QStringLiteral("sysl"),
                QStringLiteral("bz")};
    QStringList f{QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"), QStringLiteral("spdwmc"),
                  QStringLiteral("spflmc"), QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je"), QStringLiteral("bz")};
    if (type.lineLayout == LineLayout::Stock)
        f << QStringLiteral("kcsl") << QStringLiteral("kcdw");
    return f;
}

// Adds four values to params, or none for the stock-take, so it must be called before any WHERE
// value is bound.
QString ReportQueries::perGoodsSelect(const DocumentType &type, const SqlDialect &d, QVariantList &params)
{
    // A goods is one row whatever the letter case or trailing blanks of its lines' codes (as posting
    // keeps one stock row per goods); its code as the goods master writes it, or the lines' for a
    // goods deleted since (its first spelling in byte order). Codes and unit names meet their master rows as every look-up compares them.
    const QString code = QStringLiteral("coalesce(c.spbh, %1) AS spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz")
                             .arg(firstSpelling(d, QStringLiteral("b.spbh")));
    // A left join, so lines of a goods no longer in the master still count; their c columns are
    // NULL and the code falls back to the lines' spelling.
    const QString goods = QStringLiteral(" LEFT JOIN sp_spb c ON ") + d.ciSame(QStringLiteral("b.spbh"), QStringLiteral("c.spbh"));
    // The stock-take adds its quantities and amounts as stored, over lines that have a header.
    if (type.lineLayout == LineLayout::StockTake)
        return QStringLiteral("SELECT ") + code + QStringLiteral(", sum(b.qcsl) AS sumqcsl, "
                              "sum(b.kcsl) AS sumkcsl, sum(b.pdsl) AS sumpdsl, sum(b.sysl) AS sumsysl, sum(b.qcje) AS sumqcje, "
                              "sum(b.kcje) AS sumkcje, sum(b.pdje) AS sumpdje, sum(b.syje) AS sumsyje FROM ")
             + type.headerTable() + QStringLiteral(" a INNER JOIN ") + type.lineTable() + QStringLiteral(" b ON a.djbh = b.djbh") + goods;
    // Unlike the stock-take above, these types keep a header without lines, because the lines are
    // left joined; COALESCE turns its missing sums into 0.
    const QString q = stockQuantity(type);
    // The lines carry their header's number as the save wrote it.
    QString from = QStringLiteral(" FROM ") + type.headerTable() + QStringLiteral(" a LEFT JOIN ") + type.lineTable()
                 + QStringLiteral(" b ON a.djbh = b.djbh") + goods;
    if (!storesStockQuantity(type))
        from += QStringLiteral(" LEFT JOIN sp_sp_dwb d ON ") + d.ciSame(QStringLiteral("b.spbh"), QStringLiteral("d.spbh")) + QStringLiteral(" AND ")
              + d.ciSame(QStringLiteral("b.spdwmc"), QStringLiteral("d.dwmc"));
    // The average divides the amount by the quantity as their masks show them: a quantity that sums
    // to zero (lines of both signs) leaves it empty, never a quotient of binary residue, and a
    // quantity that sums to zero never fails the whole report.
    const int ze = SqlDialect::maskDecimals(SystemSettings.ze), sn = SqlDialect::maskDecimals(SystemSettings.sn);
    // Rounding comes before the division: 0.1 + 0.2 - 0.3 summed in binary leaves about 5.5e-17,
    // which rounds to 0, and NULLIF then makes the average NULL. The average itself is not rounded
    // here.
    const QString amount = d.roundedToMask(QStringLiteral("sum(b.je)")), quantity = d.roundedToMask(QStringLiteral("sum(%1)").arg(q));
    // One value for each rounding in the order of the SELECT: amount, quantity, then both again
    // inside the average. Reordering the columns means reordering these.
    params << ze << sn << ze << sn;
    return QStringLiteral("SELECT %1, COALESCE(%2, 0) AS sumwqsje, COALESCE(%3, 0) AS sumsl, %2 / NULLIF(%3, 0) AS avgwqsdj")
               .arg(code, amount, quantity)
         + from;
}

// Each c column that perGoodsSelect takes without an aggregate must be listed in this GROUP BY, so
// a column added there has to be added here too. The folded key brings different spellings of one
// code into one group, and the same key sorts the rows.
QString ReportQueries::perGoodsTail(const SqlDialect &d)
{
    const QString key = d.ciKey(QStringLiteral("b.spbh"));
    return QStringLiteral(" GROUP BY %1, c.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz ORDER BY %2").arg(key, SqlDialect::ciOrder(key));
}

QString ReportQueries::detailSelect(const DocumentType &type)
{
    // A document without lines is one row: its header, empty goods columns and 0 in every figure.
    static const QStringList figures{QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je"), QStringLiteral("kcsl"),
                                     QStringLiteral("qcsl"), QStringLiteral("pdsl"), QStringLiteral("sysl"), QStringLiteral("qcje"),
                                     QStringLiteral("kcje"), QStringLiteral("pdje"), QStringLiteral("syje")};
    QStringList cols;
    for (const QString &f : detailHeaderFields(type))
        cols << QStringLiteral("a.") + f;
    // The figures list covers every layout, but only fields the type really has are selected. Text
    // columns such as bz stay NULL for a document without lines.
    for (const QString &f : detailLineFields(type))
        cols << (figures.contains(f) ? QStringLiteral("COALESCE(b.%1, 0) AS %1").arg(f) : QStringLiteral("b.") + f);
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + type.headerTable()
         + QStringLiteral(" a LEFT JOIN ") + type.lineTable() + QStringLiteral(" b ON a.djbh = b.djbh");
}

// Any day of the month will do: 15 February 2024 gives 1 to 29 February.
ReportPeriod ReportQueries::monthPeriod(const QDate &day)
{
    return ReportPeriod::between(QDate(day.year(), day.month(), 1), QDate(day.year(), day.month(), day.daysInMonth()));
}

static ReportSql perGoodsOver(const DocumentType &type, const SqlDialect &d, const ReportPeriod &p, const QString &warehouse,
                              const QString &docType, const QString &tail)
{
    ReportSql q;
    // Comes first because it binds the rounding values, whose question marks stand ahead of those
    // in the WHERE clause.
    const QString select = ReportQueries::perGoodsSelect(type, d, q.params);
    // This condition is always present, so the clauses added after it can all begin with AND.
    QString where = QStringLiteral(" WHERE a.sfzf <> ?");
    q.params << kVoided;
    where += p.clause(QStringLiteral("a.kdrq"), q.params);
    if (!appendMultiValues(type, d, warehouse, docType, q, where))
        return q;
    q.sql = select + where + tail;
    return q;
}

ReportSql ReportQueries::daily(const DocumentType &type, const SqlDialect &d, const QDate &day, const QString &warehouse,
                               const QString &docType)
{
    return perGoodsOver(type, d, ReportPeriod::between(day, day), warehouse, docType, perGoodsTail(d));
}

ReportSql ReportQueries::monthly(const DocumentType &type, const SqlDialect &d, const QDate &day, const QString &warehouse,
                                 const QString &docType)
{
    return perGoodsOver(type, d, monthPeriod(day), warehouse, docType, perGoodsTail(d));
}

namespace {

// The filters shared by detail and summary, then the caller's; `g` is the alias the goods filters
// test (b: the line's copy, c: the goods' current master data).
bool criteriaWhere(const DocumentType &type, const SqlDialect &d, const ReportCriteria &c, const ReportConditions &extra,
                   bool summary, ReportSql &q, QString &where)
{
    // An empty box means no filter, so neither text nor value is added.
    auto equals = [&](const QString &column, const QString &value) {
        if (value.isEmpty())
            return;
        where += QStringLiteral(" AND ") + d.ciEquals(column);
        q.params << value;
    };
    // The user's own % and _ stay wildcards.
    auto like = [&](const QString &column, const QString &value) {
        if (value.isEmpty())
            return;
        where += QStringLiteral(" AND ") + d.ciLike(column);
        q.params << QStringLiteral("%") + value + QStringLiteral("%");
    };
    // In a summary, a filter on the master's columns also drops goods deleted from the master,
    // since their c columns are NULL. The code filter below tests the line in both reports and
    // still finds them.
    const QString g = summary ? QStringLiteral("c.") : QStringLiteral("b.");
    equals(QStringLiteral("b.spbh"), c.spbh);
    like(g + QStringLiteral("spmc"), c.spmc);
    like(g + QStringLiteral("sptxm"), c.sptxm);
    like(g + QStringLiteral("spgg"), c.spgg);
    // A prefix match, so a category brings its subcategories along: 01 becomes 01% and also finds
    // 0102.
    if (!c.categoryCode.isEmpty()) {
        where += QStringLiteral(" AND ") + d.ciLike(g + QStringLiteral("spflbh"));
        q.params << c.categoryCode + QStringLiteral("%");
    }
    equals(g + QStringLiteral("spdwmc"), c.unit);
    like(summary ? QStringLiteral("c.spbz") : QStringLiteral("b.bz"), c.remark);
    equals(QStringLiteral("a.djbh"), c.number);
    if (!type.partnerNoun.isEmpty()) {
        equals(QStringLiteral("a.wldwbh"), c.partnerCode);
        like(QStringLiteral("a.wldwmc"), c.partnerName);
    }
    equals(QStringLiteral("a.jbrbh"), c.handlerCode);
    equals(QStringLiteral("a.jbrxm"), c.handlerName);
    // The state flags hold the system's Y or N: one ASCII letter, either case, as two plain values, which
    // a server's planner can estimate (it cannot for kv_fold(flag)) and so keeps its joins hashed.
    auto flag = [&](const QString &column, const QString &value) {
        // Anything but a single ASCII letter goes through equals, where an empty value adds no
        // filter. A letter such as y is bound as y and Y.
        if (value.size() != 1 || value.at(0).unicode() > 127 || !value.at(0).isLetter())
            return equals(column, value);
        where += QStringLiteral(" AND ") + column + QStringLiteral(" IN (?, ?)");
        q.params << value.toLower() << value.toUpper();
    };
    flag(QStringLiteral("a.sfsh"), c.audited);
    flag(QStringLiteral("a.sfzf"), c.voided);
    if (!appendMultiValues(type, d, c.warehouse, c.type, q, where))
        return false;
    // A refusal from the type's own filters ends the build here, after the shared boxes, so a
    // malformed warehouse or type is reported first.
    if (!extra.refusal.isEmpty()) {
        q.ok = false;
        q.message = extra.refusal;
        return false;
    }
    where += c.period.clause(QStringLiteral("a.kdrq"), q.params);
    where += extra.sql;
    // Appended together with extra.sql and last of all, so the positions of the caller's values
    // fit.
    q.params += extra.params;
    // Every clause above begins with AND between two blanks, five characters that mid(5) cuts off
    // before WHERE is put in front. A clause that began otherwise would lose part of its text.
    // With no filters at all, the statement has no WHERE.
    if (!where.isEmpty())
        where = QStringLiteral(" WHERE ") + where.mid(5);
    return true;
}

} // namespace

ReportSql ReportQueries::detail(const DocumentType &type, const SqlDialect &d, const ReportCriteria &c,
                                const ReportConditions &extra)
{
    ReportSql q;
    QString where;
    if (!criteriaWhere(type, d, c, extra, false, q, where))
        return q;
    // Ordering by document number and then line id keeps the lines of a document together.
    q.sql = detailSelect(type) + where + QStringLiteral(" ORDER BY a.djbh, b.id");
    return q;
}

// The rounding values are bound before the filters, as in the daily report. Voided documents are
// counted unless the voided filter excludes them.
ReportSql ReportQueries::summary(const DocumentType &type, const SqlDialect &d, const ReportCriteria &c,
                                 const ReportConditions &extra)
{
    ReportSql q;
    const QString select = perGoodsSelect(type, d, q.params);
    QString where;
    if (!criteriaWhere(type, d, c, extra, true, q, where))
        return q;
    q.sql = select + where + perGoodsTail(d);
    return q;
}

// The impossible condition yields the report's columns with no rows; the GROUP BY matters here, as
// sums without one would still return a row. The rounding values are bound all the same, because
// the SELECT holds their question marks.
ReportSql ReportQueries::emptyPerGoods(const DocumentType &type, const SqlDialect &d)
{
    ReportSql q;
    q.sql = perGoodsSelect(type, d, q.params) + QStringLiteral(" WHERE 1 = 2") + perGoodsTail(d);
    return q;
}

// Needs no bound values, as detailSelect contains no question marks.
ReportSql ReportQueries::emptyDetail(const DocumentType &type)
{
    ReportSql q;
    q.sql = detailSelect(type) + QStringLiteral(" WHERE 1 = 2 ORDER BY a.djbh, b.id");
    return q;
}

} // namespace kv
