/*
 * Turns a goods chosen in the picker into a new line of an entry form. bindTo() registers the
 * object for two goods modes; a pick then reaches insertGoods(), which filters out stopped and
 * duplicate goods, has lineFields() build the field list for the type's layout and passes it to
 * the form's LineSet.
 */
#include "stock/family/goodslineinsert.h"

#include "platform/dialogs.h"
#include "shell/session.h"

namespace kv {

GoodsLineInsert::GoodsLineInsert(const DocumentType &type, bool modifyForm, LineSet &lines)
    : m_type(type), m_modify(modifyForm), m_lines(lines)
{
}

// Ownership is tested first so that the cast only sees offsets belonging to this type.
bool GoodsLineInsert::serves(int mode) const
{
    if (!m_type.ownsGoodsMode(mode))
        return false;
    return isModifyKind(static_cast<EntryKind>(mode - m_type.goodsBase)) == m_modify;
}

// With a goodsBase of 10, an add form registers 10 and 11 and a modify form 12 and 13.
void GoodsLineInsert::bindTo(GoodsPick &pick)
{
    const int first = m_type.goodsBase + (m_modify ? 2 : 0);
    pick.setTarget(first, this);
    pick.setTarget(first + 1, this);
}

void GoodsLineInsert::unbindFrom(GoodsPick &pick)
{
    pick.clearTarget(this);
}

// Matches the exact text. "4" returns an empty column name, meaning zero, while empty or unknown
// text takes the fallback.
QString GoodsLineInsert::priceColumn(const QString &priceSource, const QString &fallback)
{
    if (priceSource == QLatin1String("1")) return QStringLiteral("spcbj");
    if (priceSource == QLatin1String("2")) return QStringLiteral("spjj");
    if (priceSource == QLatin1String("3")) return QStringLiteral("spsj");
    if (priceSource == QLatin1String("4")) return QString();
    return fallback;
}

QVariant GoodsLineInsert::priceOf(const GoodsRow &goods, const QString &priceSource, const QString &fallback)
{
    const QString column = priceColumn(priceSource, fallback);
    if (column.isEmpty())
        return QStringLiteral("0");
    // An empty goods price arrives as an empty field; the target's rules decide what is stored.
    return goods.text(column);
}

// The order of the list matters, because appendLine() writes the fields in that order. For a Stock
// line with source "2", dj holds the goods' spjj, and sl, kcsl and je start at "0".
LineSet::Fields GoodsLineInsert::lineFields(const DocumentType &type, EntryKind kind, const GoodsRow &goods,
                                            const QString &priceSource, const QString &documentNumber)
{
    LineSet::Fields f;
    auto copy = [&](const char *field) {
        const QString name = QString::fromLatin1(field);
        f << qMakePair(name, QVariant(goods.text(name)));
    };
    const QVariant zero = QStringLiteral("0");
    const QVariant price = priceOf(goods, priceSource, type.pickerFallback);
    copy("spbh"); copy("spmc"); copy("sptxm"); copy("spgg"); copy("spdwmc");
    switch (type.lineLayout) {
    case LineLayout::Plain:
        copy("spflbh"); copy("spflmc");
        f << qMakePair(QStringLiteral("sl"), zero) << qMakePair(QStringLiteral("dj"), price)
          << qMakePair(QStringLiteral("je"), zero);
        break;
    case LineLayout::Stock:
        // The stock unit starts as the goods' own unit name.
        f << qMakePair(QStringLiteral("kcdw"), QVariant(goods.text(QStringLiteral("spdwmc"))));
        copy("spflbh"); copy("spflmc");
        f << qMakePair(QStringLiteral("sl"), zero) << qMakePair(QStringLiteral("kcsl"), zero)
          << qMakePair(QStringLiteral("dj"), price) << qMakePair(QStringLiteral("je"), zero);
        break;
    case LineLayout::StockTake:
        copy("spflbh"); copy("spflmc");
        for (const char *n : {"qcsl", "kcsl", "pdsl", "sysl"})
            f << qMakePair(QString::fromLatin1(n), zero);
        f << qMakePair(QStringLiteral("dj"), price);
        for (const char *n : {"qcje", "kcje", "pdje", "syje"})
            f << qMakePair(QString::fromLatin1(n), zero);
        break;
    }
    if (isModifyKind(kind))
        f << qMakePair(QStringLiteral("djbh"), QVariant(documentNumber));
    return f;
}

// Returns true only when a line was appended; the checks run from mode to stopped goods to
// duplicates.
bool GoodsLineInsert::insertGoods(int mode, const GoodsRow &goods)
{
    if (!serves(mode))
        return false;
    if (goods.stopped()) {
        showInfo(QStringLiteral("此商品信息已停用!!"));
        return false;
    }
    const int found = m_lines.locateGoods(goods.text(QStringLiteral("spbh")));
    if (found >= 0) {
        // The cursor moves before the message, so the user sees the existing line, and it stays
        // there if the pick is refused or declined.
        m_lines.setCurrentLine(found);
        if (m_type.refusesDuplicates) {
            showInfo(m_type.duplicateText());
            return false;
        }
        if (!askYesNo(m_type.duplicateText()))
            return false;
    }
    const auto kind = static_cast<EntryKind>(mode - m_type.goodsBase);
    // The price source is read from the shared CallerCode at each pick, so applyPriceSource() must
    // have run for this form beforehand.
    const LineSet::Fields fields = lineFields(m_type, kind, goods, CallerCode.PriceSource,
                                              isModifyKind(kind) ? m_lines.documentNumber() : QString());
    try {
        m_lines.appendLine(fields);
    } catch (const LineRefused &e) {
        showInfo(e.message());
        return false;
    }
    return true;
}

} // namespace kv
