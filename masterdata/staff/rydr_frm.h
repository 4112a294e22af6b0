#pragma once
// 导入人员信息: staff from the first worksheet of an .xls workbook into the list's dataset, all rows
// or none, with the progress window.

#include "staffimport.h"
#include "staffrules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv::staff {

class Tsp_rydr_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_rydr_frm(StaffDataset &target, QWidget *parent = nullptr);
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
    StaffDataset &m_target;
};

} // namespace kv::staff
