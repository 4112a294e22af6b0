#pragma once
// 查询商品信息: sixteen criteria turned into one query that replaces the goods list's rows; the
// dialog stays open for the next query.

#include "goodsrules.h"
#include "masterdata/goods/picker/goodsforms.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv::goods {

class Tsp_spfind_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_spfind_frm(GoodsListTarget &target, QWidget *parent = nullptr);
    GoodsCriteria criteria() const;
    // 确定: true when the list was queried again.
    bool runQuery();
    void setCategory(const QString &code, const QString &name);

    QLineEdit *codeEdit, *nameEdit, *barcodeEdit, *specEdit, *lowerEdit, *upperEdit, *categoryEdit;
    QComboBox *unitCombo, *stoppedCombo;
    QLineEdit *customerCodeEdit, *customerNameEdit, *customerPartNoEdit;
    QLineEdit *supplierCodeEdit, *supplierNameEdit, *supplierPartNoEdit, *remarkEdit;
    QToolButton *categoryButton, *customerButton, *supplierButton;
    QPushButton *okButton, *quitButton;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    GoodsListTarget &m_target;
    QString m_categoryCode;
};

} // namespace kv::goods
