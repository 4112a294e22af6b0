/*
 * Turns the goods row chosen in a picker into a line of an open entry form. A mode number is
 * resolved twice: the document descriptors give its type and whether it is an add or modify form,
 * and the bound targets give the form itself; pick() goes on only if both agree. Targets are held
 * as plain pointers and not owned, so a form must be unbound with clearTarget before it is
 * destroyed.
 */
#include "stock/pickers/linepick.h"

#include "platform/dialogs.h"
#include "shell/session.h"

namespace kv {

namespace {

// The add and modify modes of a type for a picker; 0 where the type has none.
QPair<int, int> modesOf(LinePickerKind kind, const DocumentType &t)
{
    // Both partner pickers share one pair of mode fields, and partnerGoodsKind says whose they
    // are, so a type serves at most one of the two.
    switch (kind) {
    case LinePickerKind::Supplier:
        return t.partnerGoodsKind == QLatin1String("supplier") ? qMakePair(t.partnerGoodsAdd, t.partnerGoodsModify) : qMakePair(0, 0);
    case LinePickerKind::Customer:
        return t.partnerGoodsKind == QLatin1String("customer") ? qMakePair(t.partnerGoodsAdd, t.partnerGoodsModify) : qMakePair(0, 0);
    case LinePickerKind::Stock:
        return qMakePair(t.stockPickerAdd, t.stockPickerModify);
    case LinePickerKind::LowStock:
        return qMakePair(t.lowStockAdd, t.lowStockModify);
    }
    return qMakePair(0, 0);
}

bool isPartnerKind(LinePickerKind kind) { return kind == LinePickerKind::Supplier || kind == LinePickerKind::Customer; }

} // namespace

// Modes of 0 or less are refused first because modesOf uses 0 for "none": a search for 0 would
// otherwise match the first type without this picker. The row keeps the descriptor's address,
// which pick() compares, so a target must return that same object and not a copy.
LinePickMode LinePickModes::find(LinePickerKind kind, int mode)
{
    if (mode <= 0)
        return {};
    for (const DocumentType &t : DocumentTypes::all()) {
        const auto m = modesOf(kind, t);
        if (m.first == mode)
            return {mode, &t, false};
        if (m.second == mode)
            return {mode, &t, true};
    }
    return {};
}

QList<LinePickMode> LinePickModes::all(LinePickerKind kind)
{
    QList<LinePickMode> out;
    for (const DocumentType &t : DocumentTypes::all()) {
        const auto m = modesOf(kind, t);
        if (m.first > 0)
            out << LinePickMode{m.first, &t, false};
        if (m.second > 0)
            out << LinePickMode{m.second, &t, true};
    }
    // The descriptors need not be in mode order, and one type can contribute two rows.
    std::sort(out.begin(), out.end(), [](const LinePickMode &a, const LinePickMode &b) { return a.mode < b.mode; });
    return out;
}

int LinePickModes::modeOf(LinePickerKind kind, const DocumentType &type, bool modifyForm)
{
    const auto m = modesOf(kind, type);
    return modifyForm ? m.second : m.first;
}

void LinePick::setTarget(int mode, LinePickTarget *target)
{
    if (target)
        m_targets.insert(mode, target);
    else
        m_targets.remove(mode);
}

// One form may be bound under several modes, so the whole table is walked. erase() already returns
// the next entry, hence the advance only in the other branch.
void LinePick::clearTarget(LinePickTarget *target)
{
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        if (it.value() == target)
            it = m_targets.erase(it);
        else
            ++it;
    }
}

QString LinePick::duplicateQuestion(const DocumentType &type)
{
    return type.caption + QStringLiteral("中已经添加了这个商品编号,是否还要添加?");
}

LineSet::Fields LinePick::lineFields(LinePickerKind kind, const LinePickMode &mode, const GoodsRow &row,
                                     const QString &priceSource, const QString &documentNumber)
{
    const EntryKind entry = mode.modify ? EntryKind::ModifyButton : EntryKind::AddButton;
    if (!isPartnerKind(kind))
        return GoodsLineInsert::lineFields(*mode.type, entry, row, priceSource, documentNumber);
    // The partner pickers take the link's unit and agreed price; PriceSource is not consulted.
    LineSet::Fields f = GoodsLineInsert::lineFields(*mode.type, entry, row, QStringLiteral("4"), documentNumber);
    // Values are replaced in place, so the field order of the line layout stays. A row with jydw
    // "箱" and spdj 12.5 gives spdwmc "箱" and dj 12.5, whatever stock unit the goods have. A layout
    // without these fields gains none.
    for (auto &p : f) {
        if (p.first == QLatin1String("spdwmc"))
            p.second = row.text(QStringLiteral("jydw"));
        else if (p.first == QLatin1String("dj"))
            p.second = row.text(QStringLiteral("spdj"));
    }
    return f;
}

// The empty-list message comes before the mode check, so it appears even when no form is bound;
// the parent is then null.
LinePick::Result LinePick::pick(int mode, bool hasRows, const GoodsRow &current, bool continuousVisible,
                                bool continuousChecked)
{
    Result r;
    LinePickTarget *t = target(mode);
    QWidget *parent = t ? t->window() : nullptr;
    if (!hasRows) {
        showInfo(QStringLiteral("没有选中数据!"), parent);
        return r;
    }
    const LinePickMode m = LinePickModes::find(m_kind, mode);
    // A mode outside the table, or one whose form is not open (no target bound), does nothing.
    if (!m.valid() || !t || &t->documentType() != m.type || t->isModifyForm() != m.modify)
        return r;
    // The stock picker takes stopped goods like any other; the others refuse them.
    if (m_kind != LinePickerKind::Stock && current.stopped()) {
        showInfo(QStringLiteral("此商品信息已停用!!"), parent);
        return r;
    }
    LineSet &lines = t->lineSet();
    const int found = lines.locateGoods(current.text(QStringLiteral("spbh")));
    if (found >= 0) {
        // The existing line becomes current before the question, and stays current if the answer
        // is no.
        lines.setCurrentLine(found);
        if (!askYesNo(duplicateQuestion(*m.type), parent))
            return r;
    }
    const LineSet::Fields fields = lineFields(m_kind, m, current, CallerCode.PriceSource,
                                              m.modify ? lines.documentNumber() : QString());
    try {
        lines.appendLine(fields);
    } catch (const LineRefused &e) {
        // The target's line rules refused the row: nothing was appended.
        showInfo(e.message(), parent);
        return r;
    }
    r.inserted = true;
    // Asks to close only when the continuous box is shown and unchecked; where it is hidden, the
    // picker stays open after an insert.
    r.close = continuousVisible && !continuousChecked;
    return r;
}

} // namespace kv
