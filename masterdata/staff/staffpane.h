#pragma once
// What the staff list and the staff pickers share: the status choice (正常/停用/全部) above the
// department tree, and the staff grid with its dataset and filters.

#include "staffrules.h"

#include <QWidget>
#include <memory>

class QRadioButton;
class QTreeWidget;

namespace kv {
class ListGrid;
}

namespace kv::staff {

class StaffPane : public QWidget {
    Q_OBJECT
public:
    // layoutless: the grid's columns; the list's layout file is kept by its kit.
    StaffPane(Database &db, QWidget *parent = nullptr);
    ~StaffPane() override;

    StaffDataset &dataset() { return *m_dataset; }
    Database &db() { return m_db; }

    // Opening: the first 100 staff in use, the department tree read, its root selected, expanded.
    void openList();
    void showAll();       // 全部: everybody; the root selected, the status choice kept
    void applyFilter();   // status click, double-click on a node
    Status status() const;
    void setStatus(Status s);
    QString selectedDepartment() const;  // the root's is kRootCode; empty when nothing is selected
    bool selectDepartment(const QString &code);

    QRadioButton *inUseRadio, *stoppedRadio, *allRadio;
    QTreeWidget *tree;
    ListGrid *grid;

signals:
    void escapePressed();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    Database &m_db;
    std::unique_ptr<StaffDataset> m_dataset;
};


} // namespace kv::staff
