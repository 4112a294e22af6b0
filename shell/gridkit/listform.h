#pragma once
// What the MDI list and report forms share: the column helpers of their grids, the window that is
// maximised when activated and gated by rights when shown, and the tool bar over the grid (全部
// 查询 打印 导出 网格列 退出) with the grid's layout file, export, column chooser and print popup.
// Each form keeps its own columns, statements, captions and rights codes.

#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/rights.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kv {

class GridPrint;
class ListKit;
class ListPane;

namespace gridcol {

GridColumn column(const QString &field, const QString &title, int width, ColumnKind kind = ColumnKind::Text);
GridColumn column(const char *field, const char *title, int width, ColumnKind kind = ColumnKind::Text);
// A caption in the footer and, under it, the column's count or sum.
GridColumn footed(GridColumn c, const QString &caption, FooterKind second);
// "记录数" above the row count.
GridColumn counted(GridColumn c);
// Stopped goods (spty "Y") in red.
void colourStopped(ListGrid *grid);
// Document rows by their state: voided (sfzf "Y", audited too) red, audited (sfsh "Y") blue.
void colourDocumentStatus(ListGrid *grid);

} // namespace gridcol

// An MDI child list: freed when closed, 1000×600 (the main window maximises the child it activates),
// its gated controls set by the operator's rights when it is first shown. Being shown again (every
// activation of a maximised child) changes nothing in it. Read again, each of its panes runs its
// last read again; the form lacks the panes whose read failed (nothing when every read failed).
class MdiListForm : public QWidget, public ReadsAgain {
    Q_OBJECT
public:
    explicit MdiListForm(QWidget *parent = nullptr);
    Outcome readAgain() override;
    // A pane laid out for this form (ListPane::buildPane adds it).
    void addPane(ListPane *pane) { m_panes << pane; }
protected:
    void showEvent(QShowEvent *e) override;
    RightsGating m_gating;
private:
    bool m_shown = false;
    QList<ListPane *> m_panes;
};

// The tool bar and grid of a list or report: the buttons SpeedButton<n> in a row (全部 only where
// the form has one, numbered just before 查询), the grid under them; 退出 and Escape in the grid close
// the form.
class ListPane {
public:
    struct Spec {
        QString layoutKey, exportTitle, templateName, printNoun;
        bool allButton = false;
        int findNumber = 1;       // the n of 查询's SpeedButton<n>; the others follow it
        QString buttonStyle;      // the buttons' style sheet
        QString gridName;         // the grid's object name
    };

    QPushButton *allButton = nullptr, *findButton = nullptr, *printButton = nullptr, *exportButton = nullptr,
                *columnsButton = nullptr, *quitButton = nullptr;
    ListGrid *grid = nullptr;
    ListKit *kit = nullptr;
    GridPrint *print = nullptr;

    // Lays the bar and the grid out on `host` (margins 2); `form` is the window they serve.
    void buildPane(QWidget *host, QWidget *form, const Spec &spec, const QList<GridColumn> &columns);
    // The bar, its stretch last: a form's own controls go in before it.
    QHBoxLayout *bar() const { return m_bar; }
    // The four rights of a list: 查询 (with 全部), 打印, 设计, 导出.
    void gate(RightsGating &gating, const QStringList &codes) const;

    // How the grid was last filled (the form's statement run with its filter), made again by
    // readAgain; it tells its own failure.
    // The read returns false when it failed.
    void rememberRead(std::function<bool()> read) { m_read = std::move(read); }
    // The last read made again: its rows replace the shown ones in the grid's sort, the row that was
    // current current again while it is there (else the first). A pane never read stays as it is.
    // False when the read failed.
    bool readAgain();
    // Whether the grid was filled by a read (else it is as it was laid out).
    bool wasRead() const { return bool(m_read); }
    // The pane's name in the clerk's words where the form shows more than one ("“子仓库”页").
    QString partName;

private:
    QHBoxLayout *m_bar = nullptr;
    std::function<bool()> m_read;
};

// A tool button of the list forms and their find dialogs: no focus, not the default button.
QPushButton *listToolButton(const QString &caption, const QString &name, QWidget *parent, const QString &style = QString());

// 确定&Y (SpeedButton1) and 退出&Q (SpeedButton2) under a find dialog's boxes, at the right or centred;
// 退出 rejects the dialog, 确定 is the caller's to connect.
void addFindButtons(QDialog *dialog, QVBoxLayout *top, bool centred, QPushButton **ok, QPushButton **quit,
                    const QString &style = QString());

} // namespace kv
