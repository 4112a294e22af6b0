#pragma once
// 添加往来单位信息, 修改往来单位信息 (with the contact buffer) and 查询往来单位信息: one dialog class
// each, aimed at the dataset of the form that opens them (the partner list or the partner picker).

#include "partnerrules.h"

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

namespace kv {
class NameSuggester;
}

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

class PartnerEditDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    PartnerEditDialog(Mode mode, PartnerDataset &target, QWidget *parent = nullptr);
    ~PartnerEditDialog() override;

    Mode mode() const { return m_mode; }
    // 确定: true when the partner (and its contacts) were stored.
    bool save();
    PartnerEntry entry() const;
    // The tree choices as the pickers leave them (the root: both empty).
    void setCategory(const QString &code, const QString &name);
    void setRegion(const QString &code, const QString &name);
    void setIndustry(const QString &code, const QString &name);
    void pickCategory();
    void pickRegion();
    void pickIndustry();

    QLabel *codeLabel, *nameLabel;
    QLineEdit *codeEdit, *nameEdit, *categoryEdit, *addressEdit, *phoneEdit, *faxEdit, *postcodeEdit, *regionEdit,
        *industryEdit;
    QToolButton *categoryButton, *regionButton, *industryButton;
    QComboBox *sizeCombo, *typeCombo, *settlementCombo, *tradingCombo;
    QPlainTextEdit *productsEdit, *remarkEdit;
    QCheckBox *stoppedCheck = nullptr;  // modify only
    QListWidget *suggestionList;
    QTabWidget *tabs;
    ContactEditor *contacts;
    QPushButton *okButton, *quitButton;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool autoNumber() const;
    void focusField(Field f);
    void clearEntries();
    Mode m_mode;
    PartnerDataset &m_target;
    PartnerRules m_rules;
    NameSuggester *m_suggester;
    QString m_flbh, m_dqbh, m_hybh;
    QList<Contact> m_original;  // modify: the contacts as loaded
    bool m_pickersUsed = false;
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

class Tsp_wldwfind_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_wldwfind_frm(PartnerDataset &target, QWidget *parent = nullptr);
    ~Tsp_wldwfind_frm() override;
    // 确定: replaces the target's rows; stays open. False when the query failed.
    bool runQuery();
    FindCriteria criteria() const;
    void setCategory(const QString &code, const QString &name);
    void setRegion(const QString &code, const QString &name);
    void setIndustry(const QString &code, const QString &name);

    QLineEdit *codeEdit, *nameEdit, *categoryEdit, *addressEdit, *phoneEdit, *faxEdit, *postcodeEdit, *regionEdit,
        *industryEdit, *productsEdit, *remarkEdit;
    QToolButton *categoryButton, *regionButton, *industryButton;
    QComboBox *sizeCombo, *typeCombo, *settlementCombo, *tradingCombo, *stoppedCombo;
    QPushButton *okButton, *quitButton;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    PartnerDataset &m_target;
    QString m_flbh, m_dqbh, m_hybh;
    bool m_pickersUsed = false;
};
using Tsp_wldwselectfind_frm = Tsp_wldwfind_frm;

} // namespace kv::partners
