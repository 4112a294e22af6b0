/*
 * Turns the data of one DocumentType into the texts, template names, layout keys and rights tokens
 * its forms use, and searches the registry by code, goods-picker mode or number prefix. Results
 * are built anew on each call and nothing is cached. The searches walk DocumentTypes::all() in
 * registry order and hand out pointers or references into that one static list, so callers must
 * not delete them.
 */
#include "stock/family/documenttype.h"

#include <stdexcept>

namespace kv {

QString DocumentType::duplicateText() const
{
    if (refusesDuplicates)
        return caption + QStringLiteral("中已经添加了这个商品编号!");
    return caption + QStringLiteral("中已经添加了这个商品编号,是否还要添加?");
}

QList<FollowedMaster> DocumentType::followedMasters() const
{
    QList<FollowedMaster> m{{QStringLiteral("jbrbh"), QStringLiteral("sp_ryb"), QStringLiteral("rybh"), {{QStringLiteral("jbrxm"), QStringLiteral("ryxm")}}}};
    // An empty partnerNoun means the type has no partner block, so only the handler is followed.
    if (!partnerNoun.isEmpty())
        m << FollowedMaster{QStringLiteral("wldwbh"), QStringLiteral("sp_wldwb"), QStringLiteral("wldwbh"),
                            {{QStringLiteral("wldwmc"), QStringLiteral("wldwmc")}, {QStringLiteral("dz"), QStringLiteral("dz")},
                             {QStringLiteral("dh"), QStringLiteral("dh")}, {QStringLiteral("cz"), QStringLiteral("cz")}}};
    return m;
}

bool DocumentType::hasSettingsWord(const QString &word) const
{
    for (const SettingsWord &w : settingsWords)
        if (w.word == word)
            return true;
    return false;
}

QString DocumentType::settingsCaption(const QString &word) const
{
    for (const SettingsWord &w : settingsWords)
        if (w.word == word)
            return w.mc;
    return QString();
}

QStringList DocumentType::reportTemplates() const
{
    QStringList t;
    // The order matches the report functions: sprk gives sp_sprkrbb, sp_sprkybb, sp_sprkmx and
    // sp_sprkhz for functions 2 to 5.
    if (dailyMonthly)
        t << QStringLiteral("sp_") + code + QStringLiteral("rbb") << QStringLiteral("sp_") + code + QStringLiteral("ybb");
    t << QStringLiteral("sp_") + code + QStringLiteral("mx") << QStringLiteral("sp_") + code + QStringLiteral("hz");
    return t;
}

QStringList DocumentType::layoutKeys() const
{
    QStringList k{code + QStringLiteral("gl1"), code + QStringLiteral("gl2")};
    if (dailyMonthly)
        k << code + QStringLiteral("rbb") << code + QStringLiteral("ybb");
    k << code + QStringLiteral("mx") << code + QStringLiteral("hz");
    return k;
}

QStringList DocumentType::menuTokens() const
{
    QStringList t;
    const int n = dailyMonthly ? 5 : 3;
    // f1 is the list and the reports follow from f2, so group 06b3 gives 06b3f1z to 06b3f5z.
    for (int f = 1; f <= n; ++f)
        t << rightsGroup + QStringLiteral("f%1z").arg(f);
    return t;
}

QStringList DocumentType::listTokens() const
{
    QStringList t;
    for (int k = 1; k <= 9; ++k)
        t << rightsGroup + QStringLiteral("f1k%1z").arg(k);
    t << rightsGroup + QStringLiteral("f1l1z") << rightsGroup + QStringLiteral("f1l2z");
    return t;
}

QStringList DocumentType::reportTokens() const
{
    QStringList t;
    const int n = dailyMonthly ? 5 : 3;
    // Starts at 2 because f1 belongs to the list. This makes 16 tokens with daily and monthly
    // reports, otherwise 8.
    for (int f = 2; f <= n; ++f)
        for (int k = 1; k <= 4; ++k)
            t << rightsGroup + QStringLiteral("f%1k%2z").arg(f).arg(k);
    return t;
}

QStringList DocumentType::allTokens() const
{
    return menuTokens() + listTokens() + reportTokens();
}

const DocumentType *DocumentTypes::find(const QString &code)
{
    for (const DocumentType &t : all())
        if (t.code == code)
            return &t;
    return nullptr;
}

const DocumentType &DocumentTypes::get(const QString &code)
{
    if (const DocumentType *t = find(code))
        return *t;
    throw std::out_of_range(("unknown document type " + code).toStdString());
}

const DocumentType *DocumentTypes::forGoodsMode(int mode, EntryKind *kind)
{
    for (const DocumentType &t : all()) {
        if (t.ownsGoodsMode(mode)) {
            // Mode 89 lies in the run 87 to 90 of sprk, and 89 - 87 = 2 is ModifyButton. Without a
            // match, kind keeps the caller's value.
            if (kind)
                *kind = static_cast<EntryKind>(mode - t.goodsBase);
            return &t;
        }
    }
    return nullptr;
}

QList<const DocumentType *> DocumentTypes::byPrefix(const QString &prefix)
{
    QList<const DocumentType *> r;
    // KJ finds jrd and then sprk, which draw their numbers from the same counter row.
    for (const DocumentType &t : all())
        if (t.prefix == prefix)
            r << &t;
    return r;
}

} // namespace kv
