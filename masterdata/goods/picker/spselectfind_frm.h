#pragma once
// "查询商品信息": the goods query dialog aimed at a goods list (the picker's Tsp_spselectfind_frm).
// Its statement is the goods list's query dialog's (goods::findQuery). Each 确定 replaces the list;
// the dialog stays open until 退出.

#include "masterdata/goods/picker/goodsforms.h"
#include "platform/db.h"
#include "shell/gridkit/confirmdialog.h"

#include <QString>
#include <QVariantList>

namespace kv {

// The criteria of the goods query, by field caption order; empty texts add nothing.
struct GoodsCriteria {
    QString spbh, spmc, sptxm, spgg, spkcxx, spkcsx, spdwmc;
    QString categoryName, categoryCode;  // the category counts while its name is shown
    QString khbh, khmc, khlh, gysbh, gysmc, gyslh, spty, spbz;
};

class GoodsQuery {
public:
    // Builds the goods list's statement (goods::checkCriteria, goods::findQuery); returns false with
    // the message and the field ("spkcxx"/"spkcsx") to focus.
    static bool build(const GoodsCriteria &c, const SqlDialect &d, QString *sql, QVariantList *params,
                      QString *message, QString *field);
};

// Its boxes are named by their fields (spbh, spmc, ...).
class Tsp_spselectfind_frm : public ConfirmDialog {
    Q_OBJECT
public:
    Tsp_spselectfind_frm(GoodsListTarget &target, QWidget *parent = nullptr);
    GoodsCriteria criteria() const;
public slots:
    void runQuery();  // 确定
protected:
    void confirmed(QObject *) override { runQuery(); }
private:
    void pickCategory();
    void pickPartner(const QString &field);
    GoodsListTarget &m_target;
    QString m_categoryCode;
};

} // namespace kv
