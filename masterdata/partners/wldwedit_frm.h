#pragma once
// 添加往来单位信息, 修改往来单位信息 (with the contact buffer) and 查询往来单位信息: one dialog class
// each, aimed at the dataset of the form that opens them (the partner list or the partner picker).

#include "partnerrules.h"
#include "masterdata/masterlist/masteredit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kv::partners {

// The contact tab: an editor at the left, the buffer's grid at the right. Nothing reaches the
// database before the partner is saved.
class ContactEditor : public QWidget {
    Q_OBJECT
public:
    explicit ContactEditor(QWidget *parent = nullptr);

    void setContacts(const QList<Contact> &contacts);
    const QList<Contact> &contacts() const { return m_buffer; }
    bool editing() const { return m_editing; }
    int currentIndex() const;   // -1 when the buffer is empty
    void setCurrentIndex(int i);

    void addContact();      // 添加
    void modifyContact();   // 修改
    void deleteContact();   // 删除
    bool saveContact();     // 保存; false with the message shown and the field focused
    void cancelContact();   // 取消

    QLabel *nameLabel;
    QLineEdit *nameEdit, *phoneEdit, *departmentEdit, *postEdit;
    QComboBox *sexCombo;
    QPlainTextEdit *remarkEdit;
    QPushButton *addButton, *modifyButton, *deleteButton, *saveButton, *cancelButton;
    ListGrid *grid;

signals:
    void escapePressed();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setEditing(bool on);
    void showCurrent();
    void refreshGrid(int current);
    QList<Contact> m_buffer;
    bool m_editing = false;
    int m_editIndex = -1;   // -1: a new contact
};

class PartnerEditDialog : public masterlist::MasterEditDialog {
    Q_OBJECT
public:
    PartnerEditDialog(Mode mode, PartnerDataset &target, QWidget *parent = nullptr);

    PartnerEntry entry() const { return entryOf(values()); }
    // The tree choices as the pickers leave them (the root: both empty).
    void setCategory(const QString &code, const QString &name) { m_category->set(code, name); }
    void setRegion(const QString &code, const QString &name) { m_region->set(code, name); }
    void setIndustry(const QString &code, const QString &name) { m_industry->set(code, name); }
    void pickCategory() { m_category->pick(); }
    void pickRegion() { m_region->pick(); }
    void pickIndustry() { m_industry->pick(); }

    QLabel *codeLabel, *nameLabel;
    QLineEdit *codeEdit, *nameEdit, *categoryEdit, *addressEdit, *phoneEdit, *faxEdit, *postcodeEdit, *regionEdit,
        *industryEdit;
    QToolButton *categoryButton, *regionButton, *industryButton;
    QComboBox *sizeCombo, *typeCombo, *settlementCombo, *tradingCombo;
    QPlainTextEdit *productsEdit, *remarkEdit;
    QCheckBox *stoppedCheck = nullptr;  // modify only
    QTabWidget *tabs;
    ContactEditor *contacts;

protected:
    masterlist::Stored store(const QVariantMap &values) override;
    bool readyToSave() override;
    void cleared() override;

private:
    PartnerRules m_rules;
    masterlist::TreeField *m_category, *m_region, *m_industry;
    QList<Contact> m_original;  // modify: the contacts as loaded
};

// The forms by their names: the picker's twins are the same classes aimed at the picker's dataset.
class Tsp_wldwadd_frm : public PartnerEditDialog {
public:
    explicit Tsp_wldwadd_frm(PartnerDataset &target, QWidget *parent = nullptr) : PartnerEditDialog(Mode::Add, target, parent) {}
};
class Tsp_wldwupdate_frm : public PartnerEditDialog {
public:
    explicit Tsp_wldwupdate_frm(PartnerDataset &target, QWidget *parent = nullptr)
        : PartnerEditDialog(Mode::Modify, target, parent) {}
};
using Tsp_wldwselectadd_frm = Tsp_wldwadd_frm;
using Tsp_wldwselectupdate_frm = Tsp_wldwupdate_frm;

class Tsp_wldwfind_frm : public masterlist::MasterFindDialog {
    Q_OBJECT
public:
    explicit Tsp_wldwfind_frm(PartnerDataset &target, QWidget *parent = nullptr);
    FindCriteria criteria() const;
    void setCategory(const QString &code, const QString &name) { m_category->set(code, name); }
    void setRegion(const QString &code, const QString &name) { m_region->set(code, name); }
    void setIndustry(const QString &code, const QString &name) { m_industry->set(code, name); }

    QLineEdit *codeEdit, *nameEdit, *categoryEdit, *addressEdit, *phoneEdit, *faxEdit, *postcodeEdit, *regionEdit,
        *industryEdit, *productsEdit, *remarkEdit;
    QToolButton *categoryButton, *regionButton, *industryButton;
    QComboBox *sizeCombo, *typeCombo, *settlementCombo, *tradingCombo, *stoppedCombo;

protected:
    SqlText query() const override;

private:
    Database &m_db;
    masterlist::TreeField *m_category, *m_region, *m_industry;
};
using Tsp_wldwselectfind_frm = Tsp_wldwfind_frm;

} // namespace kv::partners
