#pragma once
// The goods add and modify dialogs: one design aimed at the goods list it serves (the goods
// list's or the picker's), with the link and unit tabs in the lower half.

#include "goodslinktabs.h"
#include "goodsrules.h"
#include "masterdata/goods/picker/goodsforms.h"
#include "masterdata/lists/suggest.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kv::goods {

// F1 in a name or barcode box lists up to five goods like the text below the box; picking one only
// copies its text.
class GoodsLookup : public QObject {
    Q_OBJECT
public:
    enum Kind { Name, Barcode };
    GoodsLookup(Kind kind, QLineEdit *edit, Database &db, QWidget *host);
    bool visible() const;
    void hide();
    void show();  // F1
    QTableWidget *table() const { return m_table; }
    void take();
    NameSuggester *keys() const { return m_keys; }
private:
    NameSuggester::Rows rows(const QString &text) const;
    void place(int rows);
    Kind m_kind;
    QLineEdit *m_edit;
    Database &m_db;
    QTableWidget *m_table;
    NameSuggester *m_keys;
};

class GoodsEditDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Add, Modify };
    // Modify reads the target's current goods; the three sets are what the opener loaded for it.
    GoodsEditDialog(Mode mode, GoodsListTarget &target, QWidget *parent = nullptr);
    Mode mode() const { return m_mode; }
    void setLinks(const LinkSet &customers, const LinkSet &suppliers, const LinkSet &units);

    // 确定: true when the goods was stored.
    bool save();
    bool autoNumber() const { return m_autoNumber; }
    QString categoryCode() const { return m_categoryCode; }
    void setCategory(const QString &code, const QString &name);

    QLineEdit *codeEdit, *nameEdit, *barcodeEdit, *specEdit, *categoryEdit;
    QLineEdit *lowerEdit, *upperEdit, *costEdit, *purchaseEdit, *saleEdit;
    QComboBox *unitCombo;
    QToolButton *categoryButton;
    QPlainTextEdit *remarkEdit;
    QCheckBox *stoppedCheck = nullptr;
    QLabel *codeLabel;
    GoodsLinkTabs *tabs;
    QPushButton *okButton, *quitButton;
    GoodsLookup *nameLookup, *barcodeLookup;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    GoodsFields fields() const;
    void showNumbers(const GoodsFields &f);
    void focusField(int field);
    void clearForNext();
    void fillFromTarget();
    void pickCategory();
    Mode m_mode;
    GoodsListTarget &m_target;
    Database &m_db;
    QStringList m_units;
    QString m_categoryCode;
    bool m_autoNumber = false;
    bool m_shownOnce = false;
    GoodsFields m_opened;  // the modify form's fields as it opened, so a save writes only its changes
};

class Tsp_spadd_frm : public GoodsEditDialog {
    Q_OBJECT
public:
    explicit Tsp_spadd_frm(GoodsListTarget &target, QWidget *parent = nullptr);
};

class Tsp_spupdate_frm : public GoodsEditDialog {
    Q_OBJECT
public:
    explicit Tsp_spupdate_frm(GoodsListTarget &target, QWidget *parent = nullptr);
};

// The picker's dialogs: the same forms aimed at the picker's list.
class Tsp_spselectadd_frm : public Tsp_spadd_frm {
    Q_OBJECT
public:
    explicit Tsp_spselectadd_frm(GoodsListTarget &target, QWidget *parent = nullptr);
};

class Tsp_spselectupdate_frm : public Tsp_spupdate_frm {
    Q_OBJECT
public:
    explicit Tsp_spselectupdate_frm(GoodsListTarget &target, QWidget *parent = nullptr);
};

// The modify sequence of the list and the picker: with no goods "没有要修改的数据!", otherwise the
// links are loaded (a failure shows its message and opens nothing) and the dialog is shown.
// selectVariant: the picker's class. Returns the dialog's result (Accepted when stored).
int openGoodsModify(QWidget *parent, GoodsListTarget &target, bool selectVariant);
int openGoodsAdd(QWidget *parent, GoodsListTarget &target, bool selectVariant);

} // namespace kv::goods
