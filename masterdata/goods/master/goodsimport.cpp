/*
 * Describes the goods master to the shared master-list import and supplies the step that is
 * particular to goods: turning a sheet row into the values of an sp_spb row. GoodsImporter::run
 * builds that description, hands over the options and callbacks, and lets MasterImporter work
 * through the sheet. For a row, the build function looks up category and unit through the run,
 * checks the numbers, and either returns the column values or throws ImportRefused with the text
 * for the user.
 */
#include "goodsimport.h"
#include "goodsrules.h"

#include "shell/helpers.h"

#include <QHash>
#include <memory>

namespace kv::goods {

namespace {

// The import spec keeps a pointer to this table, so it is a function static that outlives the
// spec.
const masterlist::MasterTable &goodsTable()
{
    static const masterlist::MasterTable t = [] {
        masterlist::MasterTable t;
        t.table = QStringLiteral("sp_spb");
        t.fields = goodsColumns();
        t.codeColumn = QStringLiteral("spbh");
        t.nameColumn = QStringLiteral("spmc");
        return t;
    }();
    return t;
}

// A sheet's numbers repeat (prices, limits): each distinct text is read and rounded once per run.
struct SheetNumber {
    double value, sn, dj;  // as read; rounded with the quantity mask; with the price mask
};

masterlist::ImportSpec goodsImport(const QString &snMask, const QString &djMask)
{
    masterlist::ImportSpec s;
    s.table = &goodsTable();
    s.numbering = MasterCode::Goods;
    s.codeLabel = QStringLiteral("商品编号");
    s.nameLabel = QStringLiteral("商品名称");
    s.noun = QStringLiteral("商品");
    auto numbers = std::make_shared<QHash<QString, SheetNumber>>();
    // Reads cells 3 to 12; code and name arrive as arguments. The cache is captured as a shared
    // pointer, since a lambda without mutable could not insert into a hash it held by value.
    s.build = [snMask, djMask, numbers](masterlist::ImportContext &run, const masterlist::ImportCells &cell,
                                      const QString &code, const QString &name) {
        const QString prefix = QStringLiteral("商品名称为:");
        const QString category = cell(4), unit = cell(5);
        QString categoryCode;
        // A blank category is allowed and leaves the code empty; a category that is named must be
        // found.
        if (!category.isEmpty() && !run.lookUp(QStringLiteral("sp_flb"), QStringLiteral("flbh"), QStringLiteral("flmc"), category, &categoryCode))
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的分类名称:") + category
                                            + QStringLiteral("不存在,请先将此分类名称加到商品分类信息界面中去!")};
        if (unit.isEmpty())
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的库存单位不能为空!")};
        QString found;
        if (!run.lookUp(QStringLiteral("sp_dwb"), QStringLiteral("dwmc"), QStringLiteral("dwmc"), unit, &found))
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的库存单位:") + unit
                                            + QStringLiteral("不存在,请先将此库存单位加到商品单位信息界面中去!")};
        auto number = [&](int column, const char *caption) -> const SheetNumber & {
            QString text = cell(column);
            if (text.isEmpty())
                text = QStringLiteral("0");
            // A text found here has already passed both checks below, so it is returned at once. A
            // blank cell shares the entry of "0".
            if (const auto it = numbers->constFind(text); it != numbers->cend())
                return *it;
            double v = 0;
            if (!parseDecimal(text, &v))
                throw masterlist::ImportRefused{prefix + name + QStringLiteral("的") + QString::fromUtf8(caption) + QStringLiteral("不是小数类型!")};
            if (v < 0)
                throw masterlist::ImportRefused{prefix + name + QStringLiteral("的") + QString::fromUtf8(caption) + QStringLiteral("不能小于零!")};
            return *numbers->insert(text, SheetNumber{v, RoundWithMask(v, snMask), RoundWithMask(v, djMask)});
        };
        // Copied, not bound by reference: reading the next number may insert into the hash and
        // move its entries.
        const SheetNumber lower = number(6, "库存下限");
        const SheetNumber upper = number(7, "库存上限");
        // Compared as read, before rounding. A blank upper limit counts as 0, so a lower limit of
        // 5 beside it is refused.
        if (lower.value > upper.value)
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的库存下限不能大于库存上限!")};
        const double cost = number(8, "成本价").dj;
        const double purchase = number(9, "进价").dj;
        const double sale = number(10, "售价").dj;
        return QVariantMap{{QStringLiteral("spbh"), code},
                           {QStringLiteral("spmc"), name},
                           {QStringLiteral("sptxm"), cell(11)},
                           {QStringLiteral("spgg"), cell(3)},
                           {QStringLiteral("spdwmc"), found},  // the unit as its row writes it
                           {QStringLiteral("spflbh"), categoryCode},
                           {QStringLiteral("spflmc"), category},
                           {QStringLiteral("spkcxx"), lower.sn},
                           {QStringLiteral("spkcsx"), upper.sn},
                           {QStringLiteral("spcbj"), cost},
                           {QStringLiteral("spjj"), purchase},
                           {QStringLiteral("spsj"), sale},
                           {QStringLiteral("spbz"), cell(12)},
                           {QStringLiteral("spty"), QStringLiteral("N")}};
    };
    return s;
}

} // namespace

ImportOutcome GoodsImporter::run(const XlsSheet &sheet)
{
    // Built anew for each run, so the number cache starts empty and holds values rounded with the
    // current masks.
    const masterlist::ImportSpec spec = goodsImport(m_options.snMask, m_options.djMask);
    masterlist::ImportOptions options;
    options.autoNumber = m_options.autoNumber;
    options.askDuplicateName = m_options.askDuplicateName;
    masterlist::MasterImporter importer(spec, m_db, options);
    importer.ask = ask;
    importer.started = started;
    importer.step = step;
    return importer.run(sheet);
}

} // namespace kv::goods
