#include "goodsimport.h"
#include "goodsrules.h"

#include "masterdata/lists/mastercode.h"
#include "schema/schema.h"
#include "shell/helpers.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <freexl.h>

namespace kv::goods {

namespace {
// A refused row: its message, the run is undone.
struct Refused {
    QString message;
};

// A text as the engine's lower() folds it. ASCII and characters without case (Chinese) fold the
// same on both engines and are folded here; a text with any other cased letter is folded by the
// engine itself.
QString engineLower(Database &db, const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x80)
            c = c.toLower();
        else if (c.toLower() != c || c.toUpper() != c)
            return db.scalar(QStringLiteral("select lower(?)"), {text}).toString();
    }
    return out;
}

// A look-up by name that asks the database once per distinct name of the sheet.
class NameLookup {
public:
    NameLookup(Database &db, const QString &sql) : m_db(db), m_sql(sql) {}
    QVariant value(const QString &name)
    {
        const auto it = m_known.constFind(name);
        if (it != m_known.constEnd())
            return *it;
        const QVariant v = m_db.scalar(m_sql, {name});
        m_known.insert(name, v);
        return v;
    }
private:
    Database &m_db;
    QString m_sql;
    QHash<QString, QVariant> m_known;
};
}

ImportOutcome GoodsImporter::run(const XlsSheet &sheet)
{
    ImportOutcome out;
    const int last = sheet.rows();  // the sheet's real last row
    if (last <= 1)
        return out;
    if (started)
        started(last - 1);
    Database &db = m_db;
    const SqlDialect &d = db.dialect();
    const QString prefix = QStringLiteral("商品名称为:");
    QList<QVariantMap> stored;
    try {
        Transaction t(db);
        // The sheet's names that are already on file, as the duplicate check compares them: one scan
        // of the goods table per few thousand names (no index serves lower(spmc)) instead of one per
        // row, and only the matches are brought over. Each stored row's name joins them.
        QSet<QString> names;
        if (m_options.askDuplicateName) {
            QSet<QString> sheetNames;
            for (int r = 2; r <= last; ++r) {
                const QString name = sheet.cell(r, 2);
                if (!name.isEmpty())
                    sheetNames.insert(engineLower(db, name));
            }
            const QStringList all(sheetNames.cbegin(), sheetNames.cend());
            constexpr int kChunk = 5000;  // well inside both engines' limit on bound values
            for (int at = 0; at < all.size(); at += kChunk) {
                const QStringList part = all.mid(at, kChunk);
                const QStringList marks(part.size(), QStringLiteral("?"));
                QSqlQuery q = db.exec(QStringLiteral("select lower(spmc) from sp_spb where lower(spmc) in (%1)").arg(marks.join(QLatin1Char(','))),
                                      QVariantList(part.cbegin(), part.cend()));
                while (q.next())
                    names.insert(q.value(0).toString());
            }
        }
        // Auto-numbering continues one counter for the whole run, skipping codes on file; each row is
        // stored before the next draw.
        MasterCodeRun codeRun(db, MasterCode::Goods);
        NameLookup categories(db, QStringLiteral("select flbh from sp_flb where ") + d.ciEquals(QStringLiteral("flmc"))
                                      + QStringLiteral(" order by flbh limit 1"));
        NameLookup units(db, QStringLiteral("select 1 from sp_dwb where ") + d.ciEquals(QStringLiteral("dwmc")) + QStringLiteral(" limit 1"));
        QSqlQuery insert(db.handle());
        {
            const QStringList marks(goodsColumns().size(), QStringLiteral("?"));
            if (!insert.prepare(QStringLiteral("insert into sp_spb (%1) values (%2)")
                                    .arg(goodsColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
                throw DbError(insert.lastError().text());
        }
        for (int r = 2; r <= last; ++r) {
            QString code = sheet.cell(r, 1);
            const QString name = sheet.cell(r, 2);
            const QString category = sheet.cell(r, 4);
            const QString unit = sheet.cell(r, 5);
            if (code.isEmpty() && name.isEmpty())
                continue;
            if (!m_options.autoNumber) {
                if (code.isEmpty())
                    throw Refused{prefix + name + QStringLiteral("的商品编号不能为空!")};
                if (db.keyExists(QStringLiteral("sp_spb"), QStringLiteral("spbh"), code))
                    throw Refused{QStringLiteral("系统已经存在一个商品编号为:") + code + QStringLiteral("的信息了!")};
            }
            if (name.isEmpty())
                throw Refused{QStringLiteral("商品编号为:") + code + QStringLiteral("的商品名称不能为空!")};
            const QString folded = m_options.askDuplicateName ? engineLower(db, name) : QString();
            if (m_options.askDuplicateName && names.contains(folded)) {
                const QString q = QStringLiteral("系统已经存在一个商品名称为:") + name
                                + QStringLiteral("的信息了,系统将省略这条商品信息,确定吗?");
                if (ask && ask(q))
                    continue;
            }
            if (m_options.autoNumber) {
                try {
                    code = codeRun.next();
                } catch (const MasterCodeError &) {
                    throw Refused{QStringLiteral("生成商品编号时出现错误!")};
                }
            }
            QString categoryCode;
            if (!category.isEmpty()) {
                const QVariant found = categories.value(category);
                if (!found.isValid())
                    throw Refused{prefix + name + QStringLiteral("的分类名称:") + category
                                  + QStringLiteral("不存在,请先将此分类名称加到商品分类信息界面中去!")};
                categoryCode = found.toString();
            }
            if (unit.isEmpty())
                throw Refused{prefix + name + QStringLiteral("的库存单位不能为空!")};
            if (!units.value(unit).isValid())
                throw Refused{prefix + name + QStringLiteral("的库存单位:") + unit
                              + QStringLiteral("不存在,请先将此库存单位加到商品单位信息界面中去!")};
            auto number = [&](int column, const QString &caption) {
                QString text = sheet.cell(r, column);
                if (text.isEmpty())
                    text = QStringLiteral("0");
                double v = 0;
                if (!parseDecimal(text, &v))
                    throw Refused{prefix + name + QStringLiteral("的") + caption + QStringLiteral("不是小数类型!")};
                if (v < 0)
                    throw Refused{prefix + name + QStringLiteral("的") + caption + QStringLiteral("不能小于零!")};
                return v;
            };
            const double lower = number(6, QStringLiteral("库存下限"));
            const double upper = number(7, QStringLiteral("库存上限"));
            if (lower > upper)
                throw Refused{prefix + name + QStringLiteral("的库存下限不能大于库存上限!")};
            const double cost = number(8, QStringLiteral("成本价"));
            const double purchase = number(9, QStringLiteral("进价"));
            const double sale = number(10, QStringLiteral("售价"));
            QVariantMap row{{QStringLiteral("spbh"), code},
                            {QStringLiteral("spmc"), name},
                            {QStringLiteral("sptxm"), sheet.cell(r, 11)},
                            {QStringLiteral("spgg"), sheet.cell(r, 3)},
                            {QStringLiteral("spdwmc"), unit},
                            {QStringLiteral("spflbh"), categoryCode},
                            {QStringLiteral("spflmc"), category},
                            {QStringLiteral("spkcxx"), RoundWithMask(lower, m_options.snMask)},
                            {QStringLiteral("spkcsx"), RoundWithMask(upper, m_options.snMask)},
                            {QStringLiteral("spcbj"), RoundWithMask(cost, m_options.djMask)},
                            {QStringLiteral("spjj"), RoundWithMask(purchase, m_options.djMask)},
                            {QStringLiteral("spsj"), RoundWithMask(sale, m_options.djMask)},
                            {QStringLiteral("spbz"), sheet.cell(r, 12)},
                            {QStringLiteral("spty"), QStringLiteral("N")}};
            QList<QPair<QString, QVariant>> texts;
            for (const QString &c : goodsColumns())
                texts << qMakePair(c, row.value(c));
            try {
                schema::checkTextLengths(QStringLiteral("sp_spb"), texts);
            } catch (const schema::TextTooLong &e) {
                throw Refused{prefix + name.left(20) + QStringLiteral("的") + e.message()};
            }
            // One statement prepared for every row: a prepare per row costs PostgreSQL a PREPARE and a
            // DEALLOCATE round trip each.
            for (int i = 0; i < goodsColumns().size(); ++i)
                insert.bindValue(i, d.toDb(row.value(goodsColumns().at(i))));
            if (!insert.exec())
                throw DbError(insert.lastError().text());
            if (m_options.askDuplicateName)
                names.insert(folded);
            stored << row;
            if (step)
                step();
        }
        try {
            codeRun.finish();
        } catch (const MasterCodeError &) {
            throw Refused{QStringLiteral("生成商品编号时出现错误!")};
        }
        t.commit();
    } catch (const Refused &e) {
        out.message = e.message;
        return out;
    } catch (const DbError &) {
        out.message = QStringLiteral("导入数据时出现错误!");
        return out;
    }
    out.committed = true;
    out.rows = stored;
    out.message = QStringLiteral("数据导入成功!");
    return out;
}

} // namespace kv::goods
