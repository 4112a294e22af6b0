#pragma once
// 系统初始设置: decimals of quantities, unit prices and amounts, and automatic codes.

#include "platform/db.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kv::admin {

class Tsp_xtcssz_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_xtcssz_frm(Database &db, QWidget *parent = nullptr);
    QLineEdit *quantity, *price, *amount;
    QCheckBox *autoCodes;
    QPushButton *okButton, *quitButton;
    void save();
private:
    Database &m_db;
};

} // namespace kv::admin
