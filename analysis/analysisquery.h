#pragma once
// The statements of the purchase and sales analyses, each written once: the condition builder that
// every filter form fills (every value bound), and the generators of the detail and summary,
// ranking, price, month-split and year-table statements. Plain code: the forms only hand over the
// boxes and show the rows.

#include "platform/db.h"
#include "stock/docs/documentquery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kv::analysis {

// The conditions after the fixed opening on unvoided documents, in the order they were added.
class Conditions {
public:
    explicit Conditions(const SqlDialect &d) : m_d(d) {}
    // Each adds nothing for an empty text (blanks count as text; nothing is trimmed).
    void equals(const QString &column, const QString &value);    // letter case aside
    void contains(const QString &column, const QString &text);   // '%text%', the user's % and _ stay wildcards
    void prefix(const QString &column, const QString &code);     // 'code%': the code and everything below it
    // The ticked bounds of a half-open range: from 00:00 of the first day up to 00:00 after the last.
    void period(const QString &column, const ReportPeriod &p);
    // Matches nothing: the forms' empty start.
    void never();

    QString sql() const { return m_sql; }           // " AND ..." for each condition
    QVariantList params() const { return m_params; }
    const SqlDialect &dialect() const { return m_d; }

private:
    SqlDialect m_d;
    QString m_sql;
    QVariantList m_params;
};

struct AnalysisSql {
    QString sql;
    QVariantList params;
};

// What a statement is for.
enum class Statement {
    GoodsSalesDetail,      // 商品销售明细表
    CustomerSalesDetail,   // 客户销售明细表
    GoodsSalesSummary,     // 商品销售汇总表
    CustomerSalesSummary,  // 客户销售汇总表
    GoodsQuantityRanking,  // 商品销售量排行榜
    GoodsAmountRanking,    // 商品销售额排行榜
    GoodsProfitRanking,    // 商品销售利润排行榜
    CustomerAmountRanking, // 客户销售额排行榜
    CustomerProfitRanking, // 客户销售利润排行榜
    PurchasePrices,        // 采购价格分析表
    PriceHistory,          // 商品历史价格表
    SalesByMonth,          // 年份销售额表
    ProfitByMonth,         // 年份销售利润表
    PurchasesByMonth,      // 年份采购额表
    GoodsSalesQuantityYear,   // 商品年份销售量表
    GoodsSalesAmountYear,     // 商品年份销售额表
    GoodsSalesProfitYear,     // 商品年份销售利润表
    CustomerSalesAmountYear,  // 客户年份销售额表
    CustomerSalesProfitYear,  // 客户年份销售利润表
    GoodsPurchaseYear,        // 商品年份采购额表
    SupplierPurchaseYear,     // 供应商年份采购额表
};

bool isMonthSplit(Statement s);
bool isYearTable(Statement s);

// The measure of a month-split or year-table statement (sumsl, sumwqsje or xsmlwqs).
QString measureField(Statement s);

// The statement with the filter's conditions; `year` for the month-split and year-table ones.
AnalysisSql analysisStatement(Statement s, const Conditions &filter, int year = 0);

// The month bounds of a year: [first day of month m, first day of month m+1), December ending on
// 1 January of the next year; index 0 is the whole year.
struct MonthBounds {
    QDate from, to;
};
QList<MonthBounds> yearBounds(int year);

// The sales and purchase tables the statements read, with the aliases the filter columns use.
namespace terms {
// The line's quantity in the goods' stock unit (factor 1 without a unit row).
QString stockQuantity(const QString &units = QStringLiteral("d"));
// The goods' current cost price, 0 when it has none.
QString unitCost();
} // namespace terms

} // namespace kv::analysis
