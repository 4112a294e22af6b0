/*
 * Holds the functions that other code plugs into the document forms, and works out which sources a
 * type's opener menus offer. Each registry is a static inside a function, so it is constructed on
 * first use and can be filled even during static initialisation. The menus are built in steps:
 * sources() finds the types that copy into the target, allMenus() sorts them into three groups,
 * and menus() drops those without a picker. Extensions are looked up by type code, with shared
 * behaviour as the fallback.
 */
#include "stock/docs/documenthooks.h"

#include "stock/docs/documentlines.h"

namespace kv {

namespace {

// The order in which the opener menus list their sources.
const QStringList &menuOrder()
{
    // A source type whose code is missing from this list appears in no menu, even if it copies
    // into the target.
    static const QStringList order{
        QStringLiteral("cgsq"), QStringLiteral("cgdd"), QStringLiteral("cgzh"), QStringLiteral("cgth"), QStringLiteral("cghh"),
        QStringLiteral("xsdd"), QStringLiteral("xsch"), QStringLiteral("xsth"), QStringLiteral("xshh"),
        QStringLiteral("lyd"), QStringLiteral("lyghd"), QStringLiteral("jrd"), QStringLiteral("jrghd"), QStringLiteral("jcd"),
        QStringLiteral("jcghd"), QStringLiteral("hzd"), QStringLiteral("zsd"), QStringLiteral("spdb"), QStringLiteral("spbs"),
        QStringLiteral("spby")};
    return order;
}

// The result is an index into the list that allMenus() builds, so the two must change together.
// For example cgdd gives 0, xsdd gives 1, and spdb, with neither prefix, gives 2.
int menuOf(const QString &code)
{
    if (code.startsWith(QLatin1String("cg"))) return 0;
    if (code.startsWith(QLatin1String("xs"))) return 1;
    return 2;
}

} // namespace

QHash<QString, SourcePickers::Opener> &SourcePickers::registry()
{
    static QHash<QString, Opener> r;
    return r;
}

SourcePickers::Opener &SourcePickers::stockPicker()
{
    static Opener o;
    return o;
}

// Registering the same code again replaces the earlier opener.
void SourcePickers::registerPicker(const QString &sourceCode, Opener opener) { registry().insert(sourceCode, std::move(opener)); }
bool SourcePickers::has(const QString &sourceCode) { return registry().contains(sourceCode); }
void SourcePickers::open(const QString &sourceCode, const SourcePickerCall &call)
{
    // Does nothing for an unregistered code. The second test covers an empty opener, whose call
    // would throw std::bad_function_call.
    if (const auto it = registry().constFind(sourceCode); it != registry().constEnd() && *it)
        (*it)(call);
}

void SourcePickers::registerStockPicker(Opener opener) { stockPicker() = std::move(opener); }
bool SourcePickers::hasStockPicker() { return static_cast<bool>(stockPicker()); }
void SourcePickers::openStockPicker(const SourcePickerCall &call)
{
    if (stockPicker())
        stockPicker()(call);
}

// Walks the menu order rather than the target's own data, since the link is stored on the source
// side in copiedInto. Codes that no known type has are skipped.
QList<SourcePickers::Item> SourcePickers::sources(const DocumentType &target)
{
    QList<Item> out;
    for (const QString &code : menuOrder()) {
        const DocumentType *source = DocumentTypes::find(code);
        if (!source)
            continue;
        for (const SourceTarget &t : source->copiedInto)
            if (t.target == target.code)
                out << Item{code, source->caption};
    }
    return out;
}

QList<SourcePickers::Menu> SourcePickers::allMenus(const DocumentType &target)
{
    QList<Menu> menus{{QStringLiteral("采购管理&C"), {}}, {QStringLiteral("销售管理&E"), {}}, {QStringLiteral("库存管理&F"), {}}};
    for (const Item &item : sources(target))
        menus[menuOf(item.sourceCode)].items << item;
    // The stock picker has no source type, so its item carries an empty code; menus() relies on
    // that to tell it from the others. It comes last in the third menu.
    if (target.stockPickerAdd > 0)
        menus[2].items << Item{QString(), QStringLiteral("商品库存信息")};
    return menus;
}

// A menu left without items stays in the result, so the three positions do not shift and callers
// must expect empty ones.
QList<SourcePickers::Menu> SourcePickers::menus(const DocumentType &target)
{
    QList<Menu> out = allMenus(target);
    for (Menu &m : out) {
        QList<Item> present;
        for (const Item &i : m.items)
            if (i.sourceCode.isEmpty() ? hasStockPicker() : has(i.sourceCode))
                present << i;
        m.items = present;
    }
    return out;
}

std::function<void(DocumentListForm &, bool)> &DocumentPrinting::list()
{
    static std::function<void(DocumentListForm &, bool)> f;
    return f;
}

std::function<void(DocumentEntryForm &)> &DocumentPrinting::entry()
{
    static std::function<void(DocumentEntryForm &)> f;
    return f;
}

std::function<void(DocumentEntryForm &)> &DocumentLinePickers::lowStock()
{
    static std::function<void(DocumentEntryForm &)> f;
    return f;
}

std::function<void(DocumentEntryForm &)> &DocumentLinePickers::partnerGoods()
{
    static std::function<void(DocumentEntryForm &)> f;
    return f;
}

std::function<HeaderBlock *(const DocumentType &)> &DocumentHeaderBlocks::factory()
{
    static std::function<HeaderBlock *(const DocumentType &)> f;
    return f;
}

namespace {
QHash<QString, DocumentExtensions> &extensions()
{
    static QHash<QString, DocumentExtensions> e;
    return e;
}
} // namespace

void DocumentExtensions::registerFor(const QString &code, DocumentExtensions e) { extensions().insert(code, std::move(e)); }

// An unregistered type gets a default-constructed value with empty functions, so each function
// must be tested before it is called.
DocumentExtensions DocumentExtensions::forType(const DocumentType &type) { return extensions().value(type.code); }

// The type's own block wins over the shared factory. The result may be null, which means the form
// has no extra header block.
HeaderBlock *DocumentExtensions::createHeaderBlock(const DocumentType &type)
{
    if (const DocumentExtensions e = forType(type); e.headerBlock)
        return e.headerBlock(type);
    if (DocumentHeaderBlocks::factory())
        return DocumentHeaderBlocks::factory()(type);
    return nullptr;
}

} // namespace kv
