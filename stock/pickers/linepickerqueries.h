#pragma once
// The list statements of the line pickers and their query dialogs. Every value is bound; code and
// name comparisons ignore letter case, as the original server's collation did.

#include "platform/db.h"

#include <QString>
#include <QVariantList>

namespace kv {

struct PickerSql {
    QString sql;
    QVariantList params;
};

// Supplier or customer: the link table and its partner and part-number columns.
struct PartnerSide {
    QString linkTable;    // sp_sp_gysb / sp_sp_khb
    QString partnerColumn;  // gysbh / khbh
    QString partColumn;   // gyslh / khlh
    static const PartnerSide &supplier();
    static const PartnerSide &customer();
};

// Conditions of the partner pickers: the status and tree filter, the quick search and the dialog.
struct PartnerGoodsFilter {
    int status = 2;            // 0 正常, 1 停用, 2 全部
    QString categoryCode;      // tree node; "0000" or empty: every category
    QString spbh, spmc, sptxm, spgg, spbz, partNumber;  // spbh exact, the others contain
    QString categoryPrefix;    // the dialog's chosen category code (its name shown)
    bool dialogCategory = false;
};

struct StockPickerCriteria {
    QString spbh, spmc, sptxm, spgg, spdwmc, ckmc, spty, spbz;
    QString categoryCode;
    bool category = false;  // 分类名称 is filled
};

using LowStockCriteria = StockPickerCriteria;  // ckmc unused

class LinePickerQueries {
public:
    // The goods linked to a partner, one row per link row; limit 0 for all.
    static PickerSql partnerGoods(const SqlDialect &d, const PartnerSide &side, const QString &partnerCode,
                                  const PartnerGoodsFilter &f, int limit);
    // Stock rows of a warehouse (empty name: every warehouse); limit 0 for all.
    static PickerSql stockRows(const SqlDialect &d, const QString &warehouse, int limit);
    // The stock picker's dialog: every warehouse unless 仓库名称 is given, no limit.
    static PickerSql stockRowsFind(const SqlDialect &d, const StockPickerCriteria &c);
    // Goods whose stock over all warehouses is below the lower limit, and goods with a limit above 0
    // never stocked (quantity 0). The limit is tested before the first rows are taken.
    static PickerSql lowStock(const SqlDialect &d, const LowStockCriteria &c, int limit);
};

} // namespace kv
