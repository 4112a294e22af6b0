#pragma once
// What the partner list and the partner picker share: the quick search (往来单位编号, 往来单位名称%,
// 查询&Y), the status choice above the partner-category tree, the partner grid with its colours and
// the contact tab under it that follows the current partner.

#include "partnerrules.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace kv::partners {

class PartnerPane : public QWidget {
    Q_OBJECT
public:
    PartnerPane(Database &db, QWidget *parent = nullptr);
    ~PartnerPane() override;

    PartnerDataset &dataset() { return *m_dataset; }
    Database &db() { return m_db; }

    // Opening: the first 100 partners in use, no contacts, the tree read, its root selected, expanded.
    void openList();
    void showAll();       // 全部: every partner; the root selected, the status choice kept
    void applyFilter();   // status click, double-click on a node
    // 查询&Y; false (after "查询过程中出现错误!") when the query failed.
    bool quickSearch();
    Status status() const;
    void setStatus(Status s);
    QString selectedCategory() const;  // the root's is kRootCode; empty when nothing is selected
    bool selectCategory(const QString &code);

    // The search fields and their button, placed by the form in its toolbar.
    QWidget *searchBar;
    QLineEdit *codeSearch, *nameSearch;
    QPushButton *searchButton;
    QRadioButton *inUseRadio, *stoppedRadio, *allRadio;
    QTreeWidget *tree;
    ListGrid *grid;
    QTabWidget *contactTabs;
    ListGrid *contactGrid;

signals:
    void escapePressed();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    Database &m_db;
    std::unique_ptr<PartnerDataset> m_dataset;
};

// The grid's text colour of a partner row: 成交 blue, 终止 green, stopped red (the last match wins).
QColor partnerRowColour(const RowSet &rows, int row);

} // namespace kv::partners
