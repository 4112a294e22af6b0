#pragma once
// Small account-set fixtures of the document tests: goods with units, a warehouse, types, staff,
// partners with contacts, a trigger that makes the database refuse one goods code, a capture of
// what a print action would preview, and screenshots.

#include "masterdata/goods/picker/goodslinetarget.h"
#include "platform/db.h"
#include "platform/report/report.h"
#include "shell/session.h"
#include "stock/family/documenttype.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <QWidget>

namespace docfx {

inline void seed(kv::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('个'), ('箱'), ('包')"));
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK01', '一号仓'), ('CK02', '二号仓'), ('CK03', 'A''仓')"));
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES ('采购入库'), ('其他入库')"));
    db.exec(QStringLiteral("INSERT INTO sp_cklbb (cklb) VALUES ('销售出库')"));
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '张三', 'N'), ('RY02', '李四', 'Y')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, dz, dh, cz, ty) VALUES "
                           "('DW01', '甲公司', '北京路1号', '010-1', '010-2', 'N'), ('DW02', '乙公司', '上海路', '021', '022', 'Y'),"
                           "('DW03', '丙公司', '', '', '', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldw_lxrb (wldwbh, xm, bm, lxdh) VALUES ('DW01', '王五', '采购部', '139'), ('DW03', '赵六', '销售部', '138')"));
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spty) VALUES "
                           "('SP01', '螺丝', '6901', 'M3', '个', '01', '五金', 1.5, 2.5, 3.5, 'N'),"
                           "('SP02', '螺母', '6902', 'M4', '个', '01', '五金', 1, 2, 3, 'N'),"
                           "('SP03', '垫片', '7903', '', '个', '01', '五金', 1, 2, 3, 'Y'),"
                           "('BAD', '坏商品', '8804', '', '个', '01', '五金', 1, 2, 3, 'N')"));
    // 1 箱 of SP01 is 12 stock units; 3 包 are 2.
    db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP01', '箱', 1, 12), ('SP01', '包', 3, 2)"));
}

// The database refuses every line of goods BAD in the line table (a failure on that line).
inline void refuseGoods(kv::Database &db, const QString &lineTable)
{
    if (db.engine() == kv::Engine::Sqlite) {
        db.exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON %1 WHEN NEW.spbh = 'BAD' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(lineTable));
    } else {
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN "
                               "IF NEW.spbh = 'BAD' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        db.exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_bad()").arg(lineTable));
    }
}

inline void asAdministrator()
{
    kv::CurrentUser = kv::Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    kv::SystemSettings = kv::Tsp_sz();
    kv::CallerCode = kv::Tsp_spbs();
}

// What a print action would preview, while it lives.
struct PreviewCapture {
    int calls = 0;
    kv::report::Template tpl;
    kv::report::Data data;
    PreviewCapture()
    {
        kv::report::ReportUi::instance().preview = [this](const kv::report::Template &t, const kv::report::Data &d) {
            ++calls;
            tpl = t;
            data = d;
        };
    }
    ~PreviewCapture() { kv::report::ReportUi::instance().preview = nullptr; }
};

// A picture of the widget in the folder KV_DOC_SHOTS names, when it is set.
inline void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_DOC_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
}

// Lines of a document (goods, unit, quantity, price), in that order.
struct Line { const char *spbh; const char *unit; double sl, dj; };
inline double insertLines(kv::Database &db, const QString &lineTable, const QString &djbh, const QList<Line> &lines)
{
    double ze = 0;
    for (const Line &l : lines) {
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, spflbh, spflmc, sl, dj, je, bz) VALUES (?, ?, '名称', ?, '01', '五金', ?, ?, ?, '行')")
                    .arg(lineTable),
                {djbh, QString::fromLatin1(l.spbh), QString::fromUtf8(l.unit), l.sl, l.dj, l.sl * l.dj});
        ze += l.sl * l.dj;
    }
    return ze;
}

// A goods row as the pickers hand it to a line (column names in lower case).
inline kv::GoodsRow goods(kv::Database &db, const QString &spbh)
{
    kv::GoodsRow g;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE spbh = ?"), {spbh});
    q.next();
    for (int i = 0; i < q.record().count(); ++i)
        g.values.insert(q.record().fieldName(i).toLower(), q.value(i));
    return g;
}

// The stored lines of a document in id order, each as column (lower case) -> value.
inline QList<QVariantMap> storedLines(kv::Database &db, const QString &lineTable, const QString &djbh)
{
    QList<QVariantMap> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE djbh = ? ORDER BY id").arg(lineTable), {djbh});
    while (q.next()) {
        QVariantMap m;
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i).toLower(), q.value(i));
        out << m;
    }
    return out;
}

inline QList<QVariantMap> storedLines(kv::Database &db, const kv::DocumentType &t, const QString &djbh)
{
    return storedLines(db, t.lineTable(), djbh);
}

inline int count(kv::Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

} // namespace docfx
