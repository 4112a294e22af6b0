#pragma once
// The LinePicker family (supplier goods, customer goods, goods in stock, low-stock goods): what their
// 选中 writes, without a window. Like the goods picker, a picker never reaches into another form:
// each entry form hands over one explicit LinePickTarget, bound for the modes it opens a picker
// with, and the mode read at 选中 selects that target and its line layout.

#include "masterdata/goods/picker/goodslinetarget.h"
#include "stock/family/documenttype.h"
#include "stock/family/goodslineinsert.h"

#include <QHash>
#include <QList>
#include <QString>

class QWidget;

namespace kv {

enum class LinePickerKind { Supplier, Customer, Stock, LowStock };

// An open add or modify form as the line pickers see it; one object serves all four pickers.
class LinePickTarget {
public:
    virtual ~LinePickTarget() = default;
    virtual const DocumentType &documentType() const = 0;
    virtual bool isModifyForm() const = 0;
    // ClientDataSet1 and Edit6.
    virtual LineSet &lineSet() = 0;
    // ComboBox1, the document's warehouse (the one goods leave on a transfer); empty when none.
    virtual QString warehouseName() const = 0;
    // The partner code box (Edit3); empty when none.
    virtual QString partnerCode() const = 0;
    // Parent for the picker's own messages; may be null.
    virtual QWidget *window() const { return nullptr; }
};

// One row of a picker's mode table.
struct LinePickMode {
    int mode = 0;
    const DocumentType *type = nullptr;
    bool modify = false;
    bool valid() const { return type != nullptr; }
};

class LinePickModes {
public:
    // The mode table of a picker, built from the document descriptors; the row for a mode, or an
    // invalid row when the mode is not in the table.
    static LinePickMode find(LinePickerKind kind, int mode);
    static QList<LinePickMode> all(LinePickerKind kind);
    // The modes a document type's add or modify form opens the picker with; 0 when it has none.
    static int modeOf(LinePickerKind kind, const DocumentType &type, bool modifyForm);
};

// The picker's targets by mode and its 选中.
class LinePick {
public:
    explicit LinePick(LinePickerKind kind) : m_kind(kind) {}
    LinePickerKind kind() const { return m_kind; }

    void setTarget(int mode, LinePickTarget *target);
    void clearTarget(LinePickTarget *target);
    LinePickTarget *target(int mode) const { return m_targets.value(mode); }

    struct Result {
        bool inserted = false;
        bool close = false;
    };
    // 选中 on the current row. hasRows false: "没有选中数据!". A mode outside the table, or one whose
    // form is not open, does nothing. The partner pickers write the link's unit (jydw) and agreed
    // price (spdj); the stock and low-stock pickers the stock unit and a price by PriceSource.
    Result pick(int mode, bool hasRows, const GoodsRow &current, bool continuousVisible, bool continuousChecked);

    // The fields 选中 writes for a mode's row, in order (the descriptor's line layout).
    static LineSet::Fields lineFields(LinePickerKind kind, const LinePickMode &mode, const GoodsRow &row,
                                      const QString &priceSource, const QString &documentNumber);
    // The question asked for a goods already among the lines.
    static QString duplicateQuestion(const DocumentType &type);

private:
    LinePickerKind m_kind;
    QHash<int, LinePickTarget *> m_targets;
};

} // namespace kv
