/*
 * Both dialogs keep the database by reference, so it must outlive them. The first takes its
 * operator from the session; the second is told the number and name by its caller and has no box
 * for an old password.
 */
#pragma once
// 修改密码: the logged-in operator's own password, and the administrator's reset from 权限设置.

#include "platform/db.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kv::admin {

class Tsp_mmxg_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_mmxg_frm(Database &db, QWidget *parent = nullptr);
    QLineEdit *number, *name, *oldPassword, *newPassword, *confirm;
    QPushButton *okButton, *quitButton;
    void confirmChange();
private:
    Database &m_db;
};

class Tsp_mmxg03_frm : public QDialog {
    Q_OBJECT
public:
    Tsp_mmxg03_frm(Database &db, const QString &czybh, const QString &czyxm, QWidget *parent = nullptr);
    QLineEdit *number, *name, *newPassword, *confirm;
    QPushButton *okButton, *quitButton;
    void confirmChange();
private:
    Database &m_db;
};

} // namespace kv::admin
