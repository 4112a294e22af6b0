#pragma once
// 网格列: the column chooser of every list, over the grid in ColumnChooserGrid.

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTableView;

namespace kv {

class ListGrid;

class Tsp_xslsz_frm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxBoxes = 51;
    explicit Tsp_xslsz_frm(QWidget *parent = nullptr);
    // The distance of the columns of boxes; a caller may widen it before showing the chooser.
    int BoxColumnStep = 125;

    QList<QCheckBox *> boxes() const { return m_boxes; }
    QPushButton *selectAllButton() const { return m_all; }
    QPushButton *invertButton() const { return m_invert; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *exitButton() const { return m_exit; }
    QGroupBox *columnBox() const { return m_group; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ColumnChooserLayout();
    void confirm();
    QTableView *m_view = nullptr;
    QList<int> m_logical;  // the grid column of each box
    QGroupBox *m_group;
    QList<QCheckBox *> m_boxes;
    QPushButton *m_all, *m_invert, *m_ok, *m_exit;
    bool m_laidOut = false;
};

inline Tsp_xslsz_frm *sp_xslsz_frm = nullptr;

} // namespace kv
