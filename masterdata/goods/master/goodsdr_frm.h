#pragma once
// 导入商品信息: goods from the first worksheet of an .xls workbook, all rows or none.

#include "goodsimport.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv::goods {

class Tsp_spdr_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_spdr_frm(Database &db, QWidget *parent = nullptr);
    // 确定: true when rows were stored.
    bool runImport();

    // The list's part: rows stored by a run are appended to it; after a refused run it reopens
    // its current statement. suspend(true/false) holds the list's redraws during a run.
    std::function<void(const QList<QVariantMap> &rows)> appended;
    std::function<void()> reopen;
    std::function<void(bool on)> suspend;

    QLineEdit *pathEdit;
    QToolButton *browseButton;
    QCheckBox *autoNumberCheck, *duplicateNameCheck;
    QPushButton *okButton, *quitButton;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void browse();
    Database &m_db;
};

} // namespace kv::goods
