/*
 * Decides what happens to the goods row a user picks, by the caller's mode number. Mode 5 copies
 * code and name into the shared PickedGoods; a document mode passes the row to the GoodsLineTarget
 * bound to that mode. The result tells the window whether something was taken and whether to
 * close, so a target has to be bound before its mode is used.
 */
#include "masterdata/goods/picker/goodslinetarget.h"

#include "platform/dialogs.h"
#include "shell/session.h"

namespace kv {

QString GoodsRow::text(const QString &field) const
{
    // A field the row lacks yields an invalid QVariant, which counts as null and reads as empty
    // text.
    const QVariant v = values.value(field);
    return v.isNull() ? QString() : v.toString();
}

// Returns 1 to show 连续选择, 0 to hide it and -1 for no ruling: 11 gives 1, 12 gives 0, while 0, 7
// and 101 give -1.
int GoodsPick::continuousVisibleFor(int mode)
{
    if (mode == 1 || mode == 3 || (mode >= 11 && mode <= 99 && mode % 2 == 1))
        return 1;
    if (mode == 2 || mode == 4 || mode == 5 || (mode >= 12 && mode <= 100 && mode % 2 == 0))
        return 0;
    return -1;
}

void GoodsPick::setTarget(int mode, GoodsLineTarget *target)
{
    if (target)
        m_targets.insert(mode, target);
    else
        m_targets.remove(mode);
}

void GoodsPick::clearTarget(GoodsLineTarget *target)
{
    // One target may serve several modes, so the walk goes on after a match; erase hands back the
    // next valid iterator.
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        if (it.value() == target)
            it = m_targets.erase(it);
        else
            ++it;
    }
}

GoodsPick::Result GoodsPick::pick(int mode, bool hasRows, const GoodsRow &current, bool continuousVisible,
                                  bool continuousChecked)
{
    Result r;
    if (!hasRows) {
        showInfo(QStringLiteral("没有选中数据!"));
        return r;
    }
    if (mode == 5) {
        PickedGoods.spbh = current.text(QStringLiteral("spbh"));
        PickedGoods.spmc = current.text(QStringLiteral("spmc"));
        pickConfirmed(PickedGoods);
        r.inserted = r.close = true;
        return r;
    }
    if (!isDocumentMode(mode))
        return r;
    GoodsLineTarget *t = target(mode);
    if (!t || !t->insertGoods(mode, current))
        return r;
    r.inserted = true;
    // Barcode kinds (b+1, b+3) always close; button kinds close unless 连续选择 is ticked.
    const bool barcodeKind = continuousVisibleFor(mode) == 0;
    r.close = barcodeKind || (continuousVisible && !continuousChecked);
    return r;
}

} // namespace kv
