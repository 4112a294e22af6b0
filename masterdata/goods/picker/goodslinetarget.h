#pragma once
// What the goods picker's 选中 does, without a window. A document mode names an entry form; the
// form hands the picker an explicit target object for its modes, and the picker writes the chosen
// goods row into that target (never into another form's instance variable).

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kv {

// The picker's current goods row: the sp_spb columns by name, as read from the list.
struct GoodsRow {
    QVariantMap values;
    QString text(const QString &field) const;  // the value's text form ("" for NULL)
    bool stopped() const { return text(QStringLiteral("spty")) == QLatin1String("Y"); }
};

// An entry form's line grid, as the goods picker sees it. The implementation (the family's
// GoodsLineInsert) applies the document type's rules: stopped goods, duplicates, layout, price.
class GoodsLineTarget {
public:
    virtual ~GoodsLineTarget() = default;
    // Appends the goods for the mode; true when a line was added (the picker may then close).
    // Refusals are shown by the target; the picker stays open.
    virtual bool insertGoods(int mode, const GoodsRow &goods) = 0;
};

// The pick operation and the picker's mode table: which target serves which mode.
class GoodsPick {
public:
    // Modes with a meaning: 0 browse, 5 report filter, 1-4 and 11-98 document modes.
    static bool isDocumentMode(int mode) { return (mode >= 1 && mode <= 4) || (mode >= 11 && mode <= 98); }
    // 连续选择 is shown in b and b+2 (1, 3 and odd 11..99), hidden in b+1, b+3, 5 (2, 4, 5, even 12..100);
    // other modes leave it as it was: returns -1 then.
    static int continuousVisibleFor(int mode);

    void setTarget(int mode, GoodsLineTarget *target);
    void clearTarget(GoodsLineTarget *target);
    GoodsLineTarget *target(int mode) const { return m_targets.value(mode); }

    struct Result {
        bool inserted = false;  // a line went to the target, or PickedGoods was filled
        bool close = false;     // the picker closes
    };
    // 选中 on the current row. hasRows false: "没有选中数据!". Mode 5 fills PickedGoods (stopped goods
    // too); a document mode goes to its target; any other mode does nothing.
    Result pick(int mode, bool hasRows, const GoodsRow &current, bool continuousVisible, bool continuousChecked);

private:
    QHash<int, GoodsLineTarget *> m_targets;
};

} // namespace kv
