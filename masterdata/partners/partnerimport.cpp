/*
 * Supplies what is particular to partners in the master-list import, as one ImportSpec built on
 * the first call and then shared. Its build callback turns a sheet row's cells into a partner row,
 * and its extra callback turns the later cells of the same row into a contact row. Names of the
 * category, region, industry and settlement method are looked up through the import run. A row
 * that cannot be taken is refused by throwing ImportRefused with a message that names the partner.
 */
#include "partnerimport.h"
#include "partnerrules.h"
#include "schema/schema.h"

namespace kv::partners {

namespace {

// The code of a named row of a code tree or of the settlement methods; the row refused when none,
// with the message that names what is missing and where to add it. `rowName` receives the row's
// own name.
QString lookUp(masterlist::ImportContext &run, const QString &table, const QString &codeColumn, const QString &nameColumn,
               const QString &name, const QString &partner, const QString &what, const QString &where, QString *rowName = nullptr)
{
    QString code;
    if (!run.lookUp(table, codeColumn, nameColumn, name, &code, rowName))
        throw masterlist::ImportRefused{QStringLiteral("往来单位名称为:") + partner + QStringLiteral("的") + what + QStringLiteral(":") + name
                                        + QStringLiteral("不存在,请先将此") + what + QStringLiteral("加到") + where
                                        + QStringLiteral("界面中去!")};
    return code;
}

} // namespace

const masterlist::ImportSpec &partnerImport()
{
    static const masterlist::ImportSpec s = [] {
        masterlist::ImportSpec s;
        // The pointer stays valid because partnerTable() returns a function-local static.
        s.table = &partnerTable();
        s.numbering = MasterCode::Partner;
        s.codeLabel = QStringLiteral("往来单位编号");
        s.nameLabel = QStringLiteral("往来单位名称");
        s.noun = QStringLiteral("往来单位");
        // Cells are numbered from 1 in the order of kPartnerSheetHeaders, so 分类名称 is cell 3. The
        // first two are not read here, as they arrive as `code` and `name`.
        s.build = [](masterlist::ImportContext &run, const masterlist::ImportCells &cell, const QString &code, const QString &name) {
            PartnerEntry e;
            e.wldwbh = code;
            e.wldwmc = name;
            e.flmc = cell(3);
            // e.flmc goes in as the name to find and comes back as the list's own spelling, so the
            // stored name agrees with the code beside it. An empty cell skips the look-up and
            // leaves the code unset. Region and industry work the same way.
            if (!e.flmc.isEmpty())
                e.flbh = lookUp(run, QStringLiteral("sp_wldwflb"), QStringLiteral("flbh"), QStringLiteral("flmc"), e.flmc, name,
                                QStringLiteral("分类名称"), QStringLiteral("往来单位分类"), &e.flmc);
            e.dz = cell(4);
            e.dh = cell(5);
            e.cz = cell(6);
            e.yb = cell(7);
            e.qygm = cell(8);
            e.qyxz = cell(9);
            e.dqmc = cell(10);
            if (!e.dqmc.isEmpty())
                e.dqbh = lookUp(run, QStringLiteral("sp_dqb"), QStringLiteral("dqbh"), QStringLiteral("dqmc"), e.dqmc, name,
                                QStringLiteral("所在地区"), QStringLiteral("地区信息"), &e.dqmc);
            e.hymc = cell(11);
            if (!e.hymc.isEmpty())
                e.hybh = lookUp(run, QStringLiteral("sp_hyb"), QStringLiteral("hybh"), QStringLiteral("hymc"), e.hymc, name,
                                QStringLiteral("所属行业"), QStringLiteral("行业信息"), &e.hymc);
            e.jzfs = cell(12);  // stored as written, once the list knows it
            // This list has no separate code, so jzfs serves as both columns. The result is
            // dropped because only the refusal of an unknown method matters.
            if (!e.jzfs.isEmpty())
                lookUp(run, QStringLiteral("sp_jzfsb"), QStringLiteral("jzfs"), QStringLiteral("jzfs"), e.jzfs, name,
                       QStringLiteral("结帐方式"), QStringLiteral("结帐方式"));
            e.jyzt = cell(13);
            e.jycp = cell(14);
            e.bz = cell(15);
            return rowOf(e);
        };
        // At most one contact per row, in columns 16 to 21.
        s.extraTable = QStringLiteral("sp_wldw_lxrb");
        // The id is not among the fields because the database assigns it, as it does for
        // PartnerRules::insertContact.
        s.extraFields = QStringList{QStringLiteral("wldwbh"), QStringLiteral("xm"), QStringLiteral("lxdh"), QStringLiteral("bm"),
                                    QStringLiteral("zw"),     QStringLiteral("xb"), QStringLiteral("bz")};
        s.extra = [](const masterlist::ImportCells &cell, const QString &code, const QString &name) {
            Contact c;
            c.xm = cell(16);
            c.lxdh = cell(17);
            c.bm = cell(18);
            c.zw = cell(19);
            c.xb = cell(20);
            c.bz = cell(21);
            // The name decides whether there is a contact: without one an empty map is returned,
            // whatever columns 17 to 21 hold.
            if (c.xm.isEmpty())
                return QVariantMap();
            // contactItem sets the id between these brackets, so a name holding one could not be
            // split again. Testing here, before checkContact, gives the message the import's
            // wording.
            if (c.xm.contains(QStringLiteral("【")) || c.xm.contains(QStringLiteral("】")))
                throw masterlist::ImportRefused{QStringLiteral("往来单位名称为:") + name + QStringLiteral("的联系人姓名不能有特殊字符【或】!")};
            if (!c.xb.isEmpty() && !sexes().contains(c.xb))
                throw masterlist::ImportRefused{QStringLiteral("往来单位名称为:") + name + QStringLiteral("的联系人性别不正确!")};
            // With name, brackets and sex already tested, the lengths are what checkContact still
            // adds. The partner's name is shortened in this message.
            if (const ContactCheck k = checkContact(c); !k.ok())
                throw masterlist::ImportRefused{QStringLiteral("往来单位名称为:") + kv::schema::textLeft(name, 20) + QStringLiteral("的联系人") + k.message};
            return rowOf(c, code);
        };
        return s;
    }();
    return s;
}

} // namespace kv::partners
