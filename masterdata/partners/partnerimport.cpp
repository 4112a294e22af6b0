#include "partnerimport.h"
#include "partnerrules.h"

#include "masterdata/lists/mastercode.h"
#include "schema/schema.h"

#include <QHash>

namespace kv::partners {

namespace {

// A refused row: its message; the run is undone.
struct Refused {
    QString message;
};

} // namespace

ImportOutcome PartnerImporter::run(const PartnerSheet &sheet)
{
    ImportOutcome out;
    const int last = sheet.rows();
    if (last <= 1)
        return out;  // a header alone: nothing imported, nothing shown
    if (sheet.columns() < kPartnerSheetColumns) {
        out.message = kMissingColumns;
        return out;
    }
    if (started)
        started(last - 1);
    Database &db = m_db;
    const SqlDialect &d = db.dialect();
    PartnerRules rules(db);
    const QString byName = QStringLiteral("往来单位名称为:");
    QList<QVariantMap> stored;
    int contacts = 0;
    // A name looked up in a tree table or the settlement methods: the first row by code gives the code.
    auto lookUp = [&](const QString &sql, const QString &value, QHash<QString, QString> &cache, bool *found) {
        const QString key = value.toLower();
        auto it = cache.constFind(key);
        if (it == cache.constEnd()) {
            QSqlQuery q = db.exec(sql, {value});
            if (!q.next()) {
                *found = false;
                return QString();
            }
            it = cache.insert(key, q.value(0).toString());
        }
        *found = true;
        return it.value();
    };
    QHash<QString, QString> categories, regions, industries, methods;
    try {
        Transaction t(db);
        for (int r = 2; r <= last; ++r) {
            auto cell = [&](int c) { return sheet.cell(r, c); };
            QString code = cell(1);
            const QString name = cell(2);
            if (code.isEmpty() && name.isEmpty())
                continue;
            if (!m_options.autoNumber) {
                if (code.isEmpty())
                    throw Refused{byName + name + QStringLiteral("的往来单位编号不能为空!")};
                // Rows imported earlier in this run are in the transaction, so they count as existing.
                if (rules.codeExists(code))
                    throw Refused{QStringLiteral("系统已经存在一个往来单位编号为:") + code + QStringLiteral("的信息了!")};
            }
            if (name.isEmpty())
                throw Refused{QStringLiteral("往来单位编号为:") + code + QStringLiteral("的往来单位名称不能为空!")};
            if (m_options.askDuplicateName
                && db.scalar(QStringLiteral("select 1 from sp_wldwb where ") + d.ciEquals(QStringLiteral("wldwmc")) + QStringLiteral(" limit 1"),
                             {name})
                       .isValid()) {
                const QString question = QStringLiteral("系统已经存在一个往来单位名称为:") + name
                                       + QStringLiteral("的信息了,系统将省略这条往来单位信息,确定吗?");
                if (ask && ask(question))
                    continue;
            }
            if (m_options.autoNumber) {
                try {
                    code = NextMasterCode(db, MasterCode::Partner);
                } catch (const MasterCodeError &) {
                    throw Refused{QStringLiteral("生成往来单位编号时出现错误!")};
                }
            }
            PartnerEntry e;
            e.wldwbh = code;
            e.wldwmc = name;
            bool found = true;
            e.flmc = cell(3);
            if (!e.flmc.isEmpty()) {
                e.flbh = lookUp(QStringLiteral("select flbh from sp_wldwflb where ") + d.ciEquals(QStringLiteral("flmc"))
                                    + QStringLiteral(" order by flbh limit 1"),
                                e.flmc, categories, &found);
                if (!found)
                    throw Refused{byName + name + QStringLiteral("的分类名称:") + e.flmc
                                  + QStringLiteral("不存在,请先将此分类名称加到往来单位分类界面中去!")};
            }
            e.dz = cell(4);
            e.dh = cell(5);
            e.cz = cell(6);
            e.yb = cell(7);
            e.qygm = cell(8);
            e.qyxz = cell(9);
            e.dqmc = cell(10);
            if (!e.dqmc.isEmpty()) {
                e.dqbh = lookUp(QStringLiteral("select dqbh from sp_dqb where ") + d.ciEquals(QStringLiteral("dqmc"))
                                    + QStringLiteral(" order by dqbh limit 1"),
                                e.dqmc, regions, &found);
                if (!found)
                    throw Refused{byName + name + QStringLiteral("的所在地区:") + e.dqmc
                                  + QStringLiteral("不存在,请先将此所在地区加到地区信息界面中去!")};
            }
            e.hymc = cell(11);
            if (!e.hymc.isEmpty()) {
                e.hybh = lookUp(QStringLiteral("select hybh from sp_hyb where ") + d.ciEquals(QStringLiteral("hymc"))
                                    + QStringLiteral(" order by hybh limit 1"),
                                e.hymc, industries, &found);
                if (!found)
                    throw Refused{byName + name + QStringLiteral("的所属行业:") + e.hymc
                                  + QStringLiteral("不存在,请先将此所属行业加到行业信息界面中去!")};
            }
            e.jzfs = cell(12);
            if (!e.jzfs.isEmpty()) {
                // Stored as the list spells it.
                e.jzfs = lookUp(QStringLiteral("select jzfs from sp_jzfsb where ") + d.ciEquals(QStringLiteral("jzfs"))
                                    + QStringLiteral(" order by jzfs limit 1"),
                                cell(12), methods, &found);
                if (!found)
                    throw Refused{byName + name + QStringLiteral("的结帐方式:") + cell(12)
                                  + QStringLiteral("不存在,请先将此结帐方式加到结帐方式界面中去!")};
            }
            e.jyzt = cell(13);
            e.jycp = cell(14);
            e.bz = cell(15);
            const QVariantMap row = rowOf(e);
            {
                QList<QPair<QString, QVariant>> texts;
                for (const QString &f : partnerFields())
                    texts << qMakePair(f, row.value(f));
                try {
                    schema::checkTextLengths(QStringLiteral("sp_wldwb"), texts);
                } catch (const schema::TextTooLong &x) {
                    throw Refused{byName + name.left(20) + QStringLiteral("的") + x.message()};
                }
            }
            Contact c;
            c.xm = cell(16);
            c.lxdh = cell(17);
            c.bm = cell(18);
            c.zw = cell(19);
            c.xb = cell(20);
            c.bz = cell(21);
            if (!c.xm.isEmpty()) {
                if (c.xm.contains(QStringLiteral("【")) || c.xm.contains(QStringLiteral("】")))
                    throw Refused{byName + name + QStringLiteral("的联系人姓名不能有特殊字符【或】!")};
                if (!c.xb.isEmpty() && !sexes().contains(c.xb))
                    throw Refused{byName + name + QStringLiteral("的联系人性别不正确!")};
                if (const ContactCheck k = checkContact(c); !k.ok())
                    throw Refused{byName + name.left(20) + QStringLiteral("的联系人") + k.message};
                db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm, lxdh, bm, zw, xb, bz) values (?, ?, ?, ?, ?, ?, ?)"),
                        {code, c.xm, c.lxdh, c.bm, c.zw, c.xb, c.bz});
                ++contacts;
            }
            QVariantList params;
            for (const QString &f : partnerFields())
                params << row.value(f);
            db.exec(QStringLiteral("insert into sp_wldwb (") + partnerFields().join(QStringLiteral(", "))
                        + QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    params);
            stored << row;
            if (step)
                step();
        }
        t.commit();
    } catch (const Refused &e) {
        out.message = e.message;
        return out;
    } catch (const DbError &) {
        out.message = kImportError;
        return out;
    }
    out.committed = true;
    out.rows = stored;
    out.contacts = contacts;
    out.message = kImportDone;
    return out;
}

} // namespace kv::partners
