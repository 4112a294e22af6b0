#pragma once
// The statements of the three stock views (stock on hand, stock alarms, stock balance sheet), built
// from the search forms' fields with every value bound. The forms only show what these return.

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kv::stockviews {

struct SqlText {
    QString sql;
    QVariantList params;
};

// Thrown for a malformed multi-value text; the text is the message to show ("仓库名称不规范!").
class FilterRefused : public std::runtime_error {
public:
    explicit FilterRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }
private:
    QString m_text;
};

// The goods fields every search form has; empty fields add no condition. Like fields keep the
// user's own % and _ as wildcards.
struct GoodsCriteria {
    QString spbh;          // 商品编号, equal
    QString spmc;          // 商品名称%
    QString sptxm;         // 条形码%
    QString spgg;          // 商品规格%
    QString categoryCode;  // 分类名称: the kept category code, sub-categories included
    QString spdwmc;        // 库存单位, equal
    QString spbz;          // 备注%
    QString spty;          // 停用 (alarm searches), equal
    QString warehouse;     // 仓库名称 (子仓库), the multi-value filter text
};

// Checks a multi-value text: one holding "/" begins and ends with "/", one holding "\" (and no "/")
// begins and ends with "\". Throws FilterRefused(message) otherwise.
void checkMultiValueText(const QString &text, const QString &message);
// The condition on a column for a checked multi-value text ("" for an empty text); a list without
// names compares with the empty text and so matches nothing.
QString multiValueCondition(const SqlDialect &d, const QString &column, const QString &text, QVariantList &params);

// 商品库存信息, 总仓库: one row per goods, kcsl summed over the warehouses. limit 0 = all rows.
SqlText wholeStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c = {});
// 子仓库: one row per stock row, with the warehouse name. Throws FilterRefused.
SqlText warehouseStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c = {});

// 库存报警信息: goods whose summed stock is below the lower limit (never-stocked goods with a
// positive lower limit as 0) and goods above an upper limit that is above 0. limit applies after
// the limit test, so no goods below its limit is left out of the first rows.
SqlText lowStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c = {});
SqlText highStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c = {});

// 库存结存单: the query form's fields.
struct BalanceCriteria {
    GoodsCriteria goods;
    QString sfsh = QStringLiteral("Y");  // 审核
    QString stockInTypes;                // 入库类别, multi-value
    QString stockOutTypes;               // 出库类别, multi-value
    QString warehouses;                  // 仓库名称, multi-value
    bool fromOn = true, toOn = true;
    QDate from, to;                      // the period covers the to-day whole
};
// Throws FilterRefused with "入库类别不规范!", "出库类别不规范!" or "仓库名称不规范!", in that order.
SqlText balanceQuery(const SqlDialect &d, const BalanceCriteria &c);
// The sheet's empty start: the statement's columns and no rows.
SqlText balanceEmptyQuery(const SqlDialect &d);

} // namespace kv::stockviews
