#pragma once
// What the line pickers' windows share beyond the picker frame and the dialog frame of the grid kit
// (shell/gridkit/pickerwindow.h, confirmdialog.h): 选中 on the current row, the one-grid window of
// the stock and low-stock pickers, and the category box of their 查询 dialogs.

#include "platform/db.h"
#include "shell/gridkit/confirmdialog.h"
#include "shell/gridkit/pickerwindow.h"
#include "stock/pickers/linepick.h"
#include "stock/pickers/linepickerqueries.h"

class QCheckBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kv {

// 选中 of a line picker on its grid's current row in `mode`; true when the picker closes.
bool pickCurrent(LinePick &pick, int mode, const ListGrid *grid, const QCheckBox *continuous);

// The stock and low-stock pickers: 全部, 选中, 查询 and 退出 with 连续选择 over one goods grid
// (stopped goods red, two frozen columns, the record count); 选中 goes by CallerCode[1].
class GoodsGridPicker : public PickerWindow {
    Q_OBJECT
public:
    ~GoodsGridPicker() override;

    LinePick &pick() { return m_pick; }
    ListGrid *grid() const { return m_grid; }
    void setList(const PickerSql &sql);  // throws DbError, the list then empty

public slots:
    virtual void showAll() = 0;      // 全部
    void choose();                   // 选中
    virtual void queryDialog() = 0;  // 查询&F

protected:
    // The names of the 选中, 查询 and 退出 buttons and of the grid (全部 is SpeedButton1).
    struct Names {
        const char *choose, *query, *quit, *grid;
    };
    GoodsGridPicker(LinePickerKind kind, Database &db, const QString &objectName, const QString &title, QWidget *parent);
    // The tool bar and the grid, in `layout` of `host` (the window or a page).
    void build(QWidget *host, QVBoxLayout *layout, const Names &names, QList<GridColumn> columns);

    Database &m_db;
    LinePick m_pick;
    ListGrid *m_grid = nullptr;
    QCheckBox *m_continuous = nullptr;
};

// The 查询 dialogs of the line pickers: a read-only, aqua 分类名称 box whose ▼ picks a category from
// the code tree. The box shows the category's name and the dialog holds its code, which each showing
// of the dialog forgets; the category picker goes with the dialog.
class GoodsFindDialog : public ConfirmDialog {
    Q_OBJECT
public:
    ~GoodsFindDialog() override;

public slots:
    void pickCategory();

protected:
    explicit GoodsFindDialog(QWidget *parent) : ConfirmDialog(parent) {}
    // Makes `box` the category box.
    void setCategoryBox(QLineEdit *box);
    // Its ▼, named `name`.
    QToolButton *addCategoryButton(const QString &name);
    bool categoryChosen() const;  // a name is shown
    QString categoryCode() const { return m_categoryCode; }
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *m_categoryBox = nullptr;
    QString m_categoryCode;
};

} // namespace kv
