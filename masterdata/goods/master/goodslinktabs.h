#pragma once
// The lower half of the goods add and modify dialogs: customer links, supplier links and extra
// units, each a read-only grid over an in-memory row set with an entry panel that edits one row.
// Nothing here reaches the database; the owning dialog applies the sets in its save.

#include "goodsrules.h"

#include <QTabWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kv {
class ListGrid;
}

namespace kv::goods {

// The columns of a link or unit grid (partner code and name, unit, price, part number, remark; or
// 数量1, 单位, 数量2), with 记录数 and the count; the list's unit tab is narrower than the dialogs'.
QList<GridColumn> linkGridColumns(LinkKind kind, int unitNumberWidth = 80, int unitNameWidth = 100);

class LinkTabPage : public QWidget {
    Q_OBJECT
public:
    LinkTabPage(LinkKind kind, Database &db, QWidget *parent = nullptr);
    LinkKind kind() const { return m_kind; }
    LinkSet &set() { return m_set; }
    void setSet(const LinkSet &set);
    void setUnits(const QStringList &units);
    void setStockUnit(const QString &unit);
    // The tab is editing exactly while its 保存 is enabled.
    bool editing() const;
    // Empties the set and the entry fields (after a saved goods).
    void reset();

    // The buttons and fields, for the dialog's keys and for tests.
    QPushButton *addButton, *modifyButton, *deleteButton, *saveButton, *cancelButton;
    QToolButton *pickButton = nullptr;
    QLineEdit *partnerEdit = nullptr, *partnerNameEdit = nullptr, *priceEdit = nullptr, *partNoEdit = nullptr;
    QPlainTextEdit *remarkEdit = nullptr;
    QLineEdit *qty1Edit = nullptr, *qty2Edit = nullptr;
    QComboBox *unitCombo;
    QLabel *stockUnitLabel = nullptr;
    ListGrid *grid;

    void add();
    void modify();
    void remove();
    bool save();
    void cancel();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setEditing(bool on);
    void showRow(int row);
    void clearEntry();
    void refreshGrid(int current);
    // Puts the entry into the edited row (or a new one) and leaves editing; true.
    bool store(const QVariantMap &values);
    void focusField(int field);
    void pickPartner();
    LinkKind m_kind;
    Database &m_db;
    LinkSet m_set;
    QStringList m_units;
    QString m_stockUnit;
    int m_editRow = -1;   // the row being modified; -1 while adding
    bool m_editing = false;
};

class GoodsLinkTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit GoodsLinkTabs(Database &db, QWidget *parent = nullptr);
    LinkTabPage *customers() const { return m_pages[0]; }
    LinkTabPage *suppliers() const { return m_pages[1]; }
    LinkTabPage *units() const { return m_pages[2]; }
    void setUnits(const QStringList &units);
    void setStockUnit(const QString &unit);
    // The message of the first tab still editing (customers, suppliers, units), or empty.
    QString editingMessage(LinkTabPage **page = nullptr) const;
    void reset();
private:
    LinkTabPage *m_pages[3];
};

} // namespace kv::goods
