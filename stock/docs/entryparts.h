#pragma once
// What every entry form of the document family shares, whatever its lines: its named controls and
// how they are made (tool bar, date, handler and number boxes, goods bar), the handler's look-up and
// picker, goods typed by code or barcode, the goods picker, removing lines, the keys, and leaving
// with unsaved lines. The shared entry form and the stock-take's own form both call these steps;
// each keeps its own rules (a duplicate asked or refused, a typed line's price, errors shown or
// passed over) and hands them in.

#include "stock/family/goodslineinsert.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <functional>

class QDateEdit;
class QDialog;
class QEvent;
class QHBoxLayout;
class QLineEdit;
class QObject;
class QSqlRecord;
class QTableView;
class QToolButton;
class QWidget;

namespace kv {

class Database;
class EntryCellEditor;
class EntryGridModel;
class GoodsPickerSlot;

class EntryParts {
public:
    EntryParts(QDialog &form, Database &db, const DocumentType &type, bool modifyForm);

    // Controls by the names of the original forms (Edit1, SpeedButton2, Label6, ...).
    QWidget *control(const QString &name) const { return m_controls.value(name); }
    QWidget *remember(QWidget *w);  // under its object name
    void remember(const QString &name, QWidget *w) { m_controls.insert(name, w); }

    // A flat, text-only tool button, remembered.
    QToolButton *toolButton(QWidget *parent, const QString &text, const QString &name);
    // The tool bar: the first button where a caption is given (SpeedButton1), then 保存, 打印 and
    // 退出 (SpeedButton2-4), pushed to the left.
    struct ToolBar {
        QWidget *bar = nullptr;
        QToolButton *first = nullptr, *save = nullptr, *print = nullptr, *quit = nullptr;
    };
    ToolBar toolBar(const QString &firstCaption);
    // The header's boxes, remembered, their keys seen by the form: the date (DateTimePicker1), a
    // line edit (a read-only one on aqua), the document number (Edit6) and a box with its ▼ picker.
    QDateEdit *dateBox(QWidget *parent);
    QLineEdit *lineEdit(QWidget *parent, const QString &name, bool readOnly);
    QLineEdit *numberBox(QWidget *parent);
    QWidget *pickBox(QWidget *parent, QLineEdit *box, const QString &buttonName);
    // The goods bar: 商品编号 (Edit5), 条形码% (Edit7) and the given buttons (caption, name) in order;
    // the form adds what follows them.
    struct GoodsBar {
        QWidget *bar = nullptr;
        QHBoxLayout *layout = nullptr;
        QList<QToolButton *> buttons;
    };
    GoodsBar goodsBar(const QList<QPair<QString, QString>> &buttons);

    // Leaving 经办人编号 (Edit1): the staff member's name in Edit2, empty for an unknown code.
    // Throws DbError.
    void lookUpHandler();
    // The ▼ of 经办人编号: the person picker's choice into Edit1 and Edit2; failures stay silent.
    void pickPerson();

    // 增行 on what was typed: the code wins over the barcode, and its duplicate step (true: go on)
    // comes before the look-up; a barcode held by several goods opens the goods picker on exactly
    // those, freed at once. `append` gets the goods found and the box to select, and whether it came
    // by barcode. A failed read is told here: "查询过程中出现错误!" and its cause.
    using DuplicateStep = std::function<bool(const QString &spbh, QLineEdit *select)>;
    void addTypedGoods(GoodsLineInsert &insert, const DuplicateStep &duplicate,
                       const std::function<void(const QSqlRecord &goods, QLineEdit *select, bool byBarcode)> &append);
    // A typed goods as a new line: its duplicate step where given, then a stopped goods or a line
    // that the rules refuse are refused with their messages. `typedPrice`: the price comes from the
    // type's own column for typed entry.
    bool appendGoods(LineSet &lines, const QSqlRecord &goods, QLineEdit *select, bool typedPrice, const DuplicateStep &duplicate);
    // 商品信息: the form's goods picker in the form's button mode.
    void openGoodsPicker(GoodsPickerSlot &slot, GoodsLineInsert &insert);

    // 删行 and 删除全部: nothing to remove is said; otherwise the question decides.
    bool removalConfirmed(int lines, const QString &question);
    // 删行: the grid's current line, else the lines' current one, else the last.
    template <class Lines> void removeCurrentLine(QTableView *grid, Lines &lines);

    // The line grid (DBGridEh1) over the model, edited through the one cell editor: each column at
    // its width, the whole current row white on RGB(64,0,128), the form's keys; remembered.
    struct LineGrid {
        QTableView *view = nullptr;
        EntryCellEditor *cells = nullptr;
    };
    LineGrid lineGrid(EntryGridModel *model);
    // The grid's cell being edited is posted: false when the rules refused it (the message shown,
    // the cell still in edit). Every step below that uses the lines runs this first and stops there.
    bool commitCell();
    // The keys: Esc closes the form, Enter in 商品编号 or 条形码% adds the line, keys typed into an empty grid are ignored but Tab and Shift+Tab, which leave it. True
    // when the key was taken.
    bool keyPress(QObject *watched, QEvent *event, QTableView *grid, int lines, const std::function<void()> &addLine);
    // Closing: the cell being edited is posted and unsaved lines ask first (false: the user stays);
    // then the goods picker is let go.
    bool mayClose(int lines, GoodsPickerSlot &slot, GoodsLineInsert &insert);

    // A stored header's number, date and handler in their boxes (columns in lower case).
    void showHeader(const QVariantMap &header);
    // After a committed save, add or modify, the form shows and prints the document as stored, not
    // as typed: a modify save merges other operators' changes, names follow their master rows and
    // figures their masks. `lock` puts the form in its saved state and "数据保存成功!" is said; then
    // the stored header and lines are read (`readLines` throws DbError) and shown, the grid's current
    // line (found again by `key`, else at its row), column and both scrolls kept. A document that
    // cannot be read is said with the type's load message and leaves 打印 off; one that another
    // session deleted meanwhile is said to be gone: its number leaves the form, and `gone` clears
    // its lines and takes it off the list behind. True when it was shown.
    struct SavedDocument {
        std::function<void()> lock;
        std::function<QString(int row)> key;  // "" for a line found again by its row
        std::function<void(const QString &djbh)> gone;  // the lines cleared, the list told
        std::function<void(const QString &djbh)> readLines;
        std::function<void(const QVariantMap &header)> show;  // the stored header and the lines read
    };
    bool showSaved(const QString &djbh, QTableView *grid, LineSet &lines, const SavedDocument &saved);
    // A modify save that found its document deleted by another session: the form as after a
    // reload that finds it gone (`lock`ed, no number, no lines, 打印 off), and said. Only `lock` and
    // `gone` of `saved` are used.
    void showGone(const SavedDocument &saved);
    // A modify form's opening: the document as stored, read here and never taken from a list's grids
    // (they hold what the list read before), shown by `show`. "" when shown; otherwise what the form
    // tells as it closes: `failed` and the cause, or that another session deleted the document (`gone`
    // then takes it off the list). Only `readLines`, `show` and `gone` of `saved` are used; a read
    // that `show` itself makes throws DbError.
    QString openStored(const QString &djbh, const SavedDocument &saved, const QString &failed);

private:
    static int currentRow(QTableView *grid);
    // addTypedGoods but for its message; throws DbError.
    void lookUpTypedGoods(GoodsLineInsert &insert, const DuplicateStep &duplicate,
                          const std::function<void(const QSqlRecord &goods, QLineEdit *select, bool byBarcode)> &append);
    // The number leaves the form, then `gone` runs with it.
    void forgetNumber(const SavedDocument &saved);
    // The stored header (empty when the document is no longer stored), its lines read by `readLines`
    // first; throws DbError.
    QVariantMap readStored(const QString &djbh, const SavedDocument &saved);

    QDialog &m_form;
    Database &m_db;
    const DocumentType &m_type;
    bool m_modify;
    QHash<QString, QWidget *> m_controls;
    EntryCellEditor *m_cells = nullptr;
};

template <class Lines> void EntryParts::removeCurrentLine(QTableView *grid, Lines &lines)
{
    if (!removalConfirmed(lines.size(), QStringLiteral("真的要删除这条数据吗?")))
        return;
    int row = currentRow(grid);
    if (row < 0)
        row = lines.currentLine();
    if (row < 0 || row >= lines.size())
        row = lines.size() - 1;
    lines.remove(row);
}

} // namespace kv
