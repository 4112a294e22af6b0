#pragma once
// 导入往来单位信息: partners (each with at most one contact) from the first worksheet of an .xls
// workbook into the list's dataset, all rows or none, behind the progress window.

#include "partnerimport.h"
#include "partnerrules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv::partners {

class Tsp_wldwdr_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_wldwdr_frm(PartnerDataset &target, QWidget *parent = nullptr);
    // 确定: true when rows were stored.
    bool runImport();

    QLineEdit *pathEdit;
    QToolButton *browseButton;
    QCheckBox *autoNumberCheck, *duplicateNameCheck;
    QPushButton *okButton, *quitButton;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void browse();
    PartnerDataset &m_target;
};

} // namespace kv::partners
