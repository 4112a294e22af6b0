#pragma once
// "查询商品信息": the goods query dialog aimed at a goods list (the picker's Tsp_spselectfind_frm;
// the goods list's own query form uses GoodsQuery the same way). Each 确定 replaces the list; the
// dialog stays open until 退出.

#include "masterdata/goods/picker/goodsforms.h"
#include "platform/db.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariantList>

class QLineEdit;
class QComboBox;

namespace kv {

// The criteria of the goods query, by field caption order; empty texts add nothing.
struct GoodsCriteria {
    QString spbh, spmc, sptxm, spgg, spkcxx, spkcsx, spdwmc;
    QString categoryName, categoryCode;  // the category counts while its name is shown
    QString khbh, khmc, khlh, gysbh, gysmc, gyslh, spty, spbz;
};

class GoodsQuery {
public:
    // Builds the statement; returns false with the message and the field ("spkcxx"/"spkcsx") to focus.
    static bool build(const GoodsCriteria &c, const SqlDialect &d, QString *sql, QVariantList *params,
                      QString *message, QString *field);
};

class Tsp_spselectfind_frm : public QDialog {
    Q_OBJECT
public:
    Tsp_spselectfind_frm(GoodsListTarget &target, QWidget *parent = nullptr);
    QWidget *control(const QString &field) const { return m_fields.value(field); }
    GoodsCriteria criteria() const;
public slots:
    void runQuery();  // 确定
protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    void pickCategory();
    void pickPartner(const QString &field);
    GoodsListTarget &m_target;
    QHash<QString, QWidget *> m_fields;
    QString m_categoryCode;
};

} // namespace kv
