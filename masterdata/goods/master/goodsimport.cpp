#include "goodsimport.h"
#include "goodsrules.h"

#include "masterdata/lists/mastercode.h"
#include "schema/schema.h"
#include "shell/helpers.h"

#include <QFileInfo>
#include <cmath>
#include <freexl.h>

namespace kv::goods {

static QString numberText(double v)
{
    // Whole numbers read as the sheet shows them, without ".0".
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(static_cast<qlonglong>(v));
    return QString::number(v, 'g', 15);
}

bool XlsSheet::open(const QString &path, QString *error)
{
    m_cells.clear();
    m_columns = 0;
    const void *handle = nullptr;
    const QByteArray native = QFile::encodeName(path);
    auto fail = [&](const QString &why) {
        if (handle)
            freexl_close(handle);
        if (error)
            *error = why;
        m_cells.clear();
        return false;
    };
    if (freexl_open(native.constData(), &handle) != FREEXL_OK)
        return fail(QStringLiteral("打开Excel文件时出现错误!"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return fail(QStringLiteral("打开Excel文件时出现错误!"));
    m_columns = cols;
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList line;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                return fail(QStringLiteral("读取Excel文件时出现错误!"));
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
            default: break;
            }
            line << text.trimmed();
        }
        m_cells << line;
    }
    freexl_close(handle);
    return true;
}

QString XlsSheet::cell(int row, int column) const
{
    if (row < 1 || row > m_cells.size())
        return {};
    return m_cells[row - 1].value(column - 1);
}

XlsSheet XlsSheet::fromRows(const QList<QStringList> &rows)
{
    XlsSheet s;
    for (const QStringList &r : rows) {
        QStringList t;
        for (const QString &c : r)
            t << c.trimmed();
        s.m_cells << t;
        s.m_columns = qMax(s.m_columns, static_cast<int>(r.size()));
    }
    return s;
}

QString checkImportPath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("文件所在路径不能为空!");
    if (!QFileInfo(path).isFile())
        return QStringLiteral("路径所指向的文件不存在!");
    if (path.size() < 4 || path.right(3).toUpper() != QLatin1String("XLS") || path.at(path.size() - 4) != QLatin1Char('.'))
        return QStringLiteral("路径所指向的文件不是Excel表!");
    return {};
}

namespace {
// A refused row: its message, the run is undone.
struct Refused {
    QString message;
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
                if (db.scalar(QStringLiteral("select 1 from sp_spb where ") + d.ciEquals(QStringLiteral("spbh")) + QStringLiteral(" limit 1"),
                              {code}).isValid())
                    throw Refused{QStringLiteral("系统已经存在一个商品编号为:") + code + QStringLiteral("的信息了!")};
            }
            if (name.isEmpty())
                throw Refused{QStringLiteral("商品编号为:") + code + QStringLiteral("的商品名称不能为空!")};
            if (m_options.askDuplicateName
                && db.scalar(QStringLiteral("select 1 from sp_spb where ") + d.ciEquals(QStringLiteral("spmc")) + QStringLiteral(" limit 1"),
                             {name}).isValid()) {
                const QString q = QStringLiteral("系统已经存在一个商品名称为:") + name
                                + QStringLiteral("的信息了,系统将省略这条商品信息,确定吗?");
                if (ask && ask(q))
                    continue;
            }
            if (m_options.autoNumber) {
                try {
                    code = NextMasterCode(db, MasterCode::Goods);
                } catch (const MasterCodeError &) {
                    throw Refused{QStringLiteral("生成商品编号时出现错误!")};
                }
            }
            QString categoryCode;
            if (!category.isEmpty()) {
                QSqlQuery q = db.exec(QStringLiteral("select flbh from sp_flb where ") + d.ciEquals(QStringLiteral("flmc"))
                                          + QStringLiteral(" order by flbh limit 1"),
                                      {category});
                if (!q.next())
                    throw Refused{prefix + name + QStringLiteral("的分类名称:") + category
                                  + QStringLiteral("不存在,请先将此分类名称加到商品分类信息界面中去!")};
                categoryCode = q.value(0).toString();
            }
            if (unit.isEmpty())
                throw Refused{prefix + name + QStringLiteral("的库存单位不能为空!")};
            if (!db.scalar(QStringLiteral("select 1 from sp_dwb where ") + d.ciEquals(QStringLiteral("dwmc")) + QStringLiteral(" limit 1"),
                           {unit}).isValid())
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
            QStringList marks;
            QVariantList params;
            for (const QString &c : goodsColumns()) {
                marks << QStringLiteral("?");
                params << row.value(c);
            }
            db.exec(QStringLiteral("insert into sp_spb (%1) values (%2)")
                        .arg(goodsColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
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
        out.message = QStringLiteral("导入数据时出现错误!");
        return out;
    }
    out.committed = true;
    out.rows = stored;
    out.message = QStringLiteral("数据导入成功!");
    return out;
}

} // namespace kv::goods
