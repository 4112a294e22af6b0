#pragma once
// The goods forms that the picker (and the goods list) open: add, modify and query goods, each
// aimed at the list it serves through a GoodsListTarget. The add and modify forms belong to the
// goods master-data forms; they register their factories here, and the picker opens whatever is
// registered.

#include "platform/db.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace kv {

// The goods list a goods form works on (the picker's list, or the goods list's).
class GoodsListTarget {
public:
    virtual ~GoodsListTarget() = default;
    virtual Database &database() = 0;
    // Replaces the list by a query's rows (the query form); throws DbError.
    virtual void replaceList(const QString &sql, const QVariantList &params) = 0;
    // The current goods row; empty when the list is empty.
    virtual QVariantMap currentGoods() const = 0;
    // After an add or modify save: re-reads the goods row and makes it the current row, appending
    // it to the list when it is not there yet.
    virtual void goodsSaved(const QString &spbh) = 0;
};

// Shows a goods form modally over parent and frees it afterwards.
using GoodsFormOpener = std::function<void(QWidget *parent, GoodsListTarget &target)>;

struct GoodsForms {
    // 添加商品信息 (Tsp_spselectadd_frm / Tsp_spadd_frm) and 修改商品信息 (Tsp_spselectupdate_frm /
    // Tsp_spupdate_frm): filled by the goods master-data forms.
    static GoodsFormOpener &add();
    static GoodsFormOpener &modify();
    // Pickers the goods forms use (category, partner), registered by the lists' layer. The category
    // picker leaves its choice in PickedCategory, the partner picker in PickedPartner.
    static std::function<void(QWidget *parent)> &categoryPicker();
    static std::function<void(QWidget *parent)> &partnerPicker();
};

} // namespace kv
