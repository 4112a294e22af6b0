#include "goodsimport.h"
#include "goodsrules.h"

#include "shell/helpers.h"

namespace kv::goods {

namespace {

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

masterlist::ImportSpec goodsImport(const QString &snMask, const QString &djMask)
{
    masterlist::ImportSpec s;
    s.table = &goodsTable();
    s.numbering = MasterCode::Goods;
    s.codeLabel = QStringLiteral("商品编号");
    s.nameLabel = QStringLiteral("商品名称");
    s.noun = QStringLiteral("商品");
    s.build = [snMask, djMask](masterlist::ImportContext &run, const masterlist::ImportCells &cell, const QString &code,
                               const QString &name) {
        const QString prefix = QStringLiteral("商品名称为:");
        const QString category = cell(4), unit = cell(5);
        const SqlDialect &d = run.db.dialect();
        QString categoryCode;
        if (!category.isEmpty()
            && !run.lookUp(QStringLiteral("select flbh from sp_flb where ") + d.ciEquals(QStringLiteral("flmc"))
                               + QStringLiteral(" order by flbh limit 1"),
                           category, &categoryCode))
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的分类名称:") + category
                                            + QStringLiteral("不存在,请先将此分类名称加到商品分类信息界面中去!")};
        if (unit.isEmpty())
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的库存单位不能为空!")};
        QString found;
        if (!run.lookUp(QStringLiteral("select 1 from sp_dwb where ") + d.ciEquals(QStringLiteral("dwmc")) + QStringLiteral(" limit 1"),
                        unit, &found))
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的库存单位:") + unit
                                            + QStringLiteral("不存在,请先将此库存单位加到商品单位信息界面中去!")};
        auto number = [&](int column, const QString &caption) {
            QString text = cell(column);
            if (text.isEmpty())
                text = QStringLiteral("0");
            double v = 0;
            if (!parseDecimal(text, &v))
                throw masterlist::ImportRefused{prefix + name + QStringLiteral("的") + caption + QStringLiteral("不是小数类型!")};
            if (v < 0)
                throw masterlist::ImportRefused{prefix + name + QStringLiteral("的") + caption + QStringLiteral("不能小于零!")};
            return v;
        };
        const double lower = number(6, QStringLiteral("库存下限"));
        const double upper = number(7, QStringLiteral("库存上限"));
        if (lower > upper)
            throw masterlist::ImportRefused{prefix + name + QStringLiteral("的库存下限不能大于库存上限!")};
        const double cost = number(8, QStringLiteral("成本价"));
        const double purchase = number(9, QStringLiteral("进价"));
        const double sale = number(10, QStringLiteral("售价"));
        return QVariantMap{{QStringLiteral("spbh"), code},
                           {QStringLiteral("spmc"), name},
                           {QStringLiteral("sptxm"), cell(11)},
                           {QStringLiteral("spgg"), cell(3)},
                           {QStringLiteral("spdwmc"), unit},
                           {QStringLiteral("spflbh"), categoryCode},
                           {QStringLiteral("spflmc"), category},
                           {QStringLiteral("spkcxx"), RoundWithMask(lower, snMask)},
                           {QStringLiteral("spkcsx"), RoundWithMask(upper, snMask)},
                           {QStringLiteral("spcbj"), RoundWithMask(cost, djMask)},
                           {QStringLiteral("spjj"), RoundWithMask(purchase, djMask)},
                           {QStringLiteral("spsj"), RoundWithMask(sale, djMask)},
                           {QStringLiteral("spbz"), cell(12)},
                           {QStringLiteral("spty"), QStringLiteral("N")}};
    };
    return s;
}

} // namespace

ImportOutcome GoodsImporter::run(const XlsSheet &sheet)
{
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
