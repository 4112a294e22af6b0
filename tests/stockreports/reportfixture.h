/*
 * Puts the session into a known state, fills a database with master data and documents, and reads
 * query results back as strings. A test calls asAdministrator and seed first, then document for
 * each header with its lines, because the seeded goods and units are the master data those lines
 * refer to. rows runs a ReportSql and hands back a RowSet, which column and rowOf then read by
 * field name.
 */
#pragma once
// Small fixtures of the report tests: goods whose master data differs from their lines' copies,
// documents of stock-in and stock-out with one or more lines, and the rows of a report statement.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "stock/reports/reportqueries.h"

#include <QDateTime>
#include <QStringList>

namespace rfx {

// The session lives in globals, so all four are overwritten here to drop whatever an earlier test
// left in them.
inline void asAdministrator()
{
    kv::CurrentUser = kv::Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    kv::CurrentCompany = kv::Tsp_gsxx{QStringLiteral("科文商贸有限公司"), QString(), QString(), QString()};
    kv::SystemSettings = kv::Tsp_sz();
    kv::CallerCode = kv::Tsp_spbs();
}

inline void seed(kv::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('个'), ('箱')"));
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK01', '一号仓'), ('CK02', '二号仓')"));
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES ('采购入库'), ('其他入库')"));
    db.exec(QStringLiteral("INSERT INTO sp_cklbb (cklb) VALUES ('销售出库')"));
    // SP02's current name and unit differ from what its lines copied.
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spbz, spty) VALUES "
                           "('SP01', '螺丝', '6901', 'M3', '个', '01', '五金', 1, 2, 3, '常用', 'N'),"
                           "('SP02', '螺帽', '6902', 'M4', '个', '0102', '螺帽类', 1, 2, 3, '', 'N'),"
                           "('SP03', '垫片', '7903', 'D8', '个', '02', '杂项', 1, 2, 3, '', 'N')"));
    // One 箱 is 12 个 here, which is why a line of 2 箱 has to carry kcsl 24.
    db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP02', '箱', 1, 12)"));
}

struct Header {
    QString djbh;
    QDateTime kdrq;
    QString sfsh = QStringLiteral("N"), sfzf = QStringLiteral("N");
    QString ckmc = QStringLiteral("一号仓"), kind = QStringLiteral("采购入库");
    QString jbrbh, jbrxm, wldwbh, wldwmc;
    QString czyxm = QStringLiteral("王保存");
};

struct Line {
    QString spbh, spmc, sptxm, spgg, spdwmc, spflbh;
    double sl = 1, dj = 1, je = 1, kcsl = 1;
    QString bz;
};

// With code "sprk" the header goes to sp_sprkb and the lines to sp_sprkjlb. The header's ze is
// stored as 0 whatever the lines add up to, so an expected total has to come from the lines.
inline void document(kv::Database &db, const QString &code, const Header &h, const QList<Line> &lines)
{
    const QString kindColumn = code == QLatin1String("sprk") ? QStringLiteral("rklb") : QStringLiteral("cklb");
    db.exec(QStringLiteral("INSERT INTO sp_%1b (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, %2, jbrbh, jbrxm, wldwbh, wldwmc, "
                           "czyxm, ze) VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, 0)").arg(code, kindColumn),
            {h.djbh, h.kdrq, h.kdrq, h.sfsh, h.sfzf, h.ckmc, h.kind, h.jbrbh, h.jbrxm, h.wldwbh, h.wldwmc, h.czyxm});
    // je and kcsl are stored as given, not worked out from sl and dj, which allows a line with
    // quantity 0 and amount 5.
    for (const Line &l : lines)
        db.exec(QStringLiteral("INSERT INTO sp_%1jlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz, kcdw, kcsl) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, '个', ?)").arg(code),
                {h.djbh, l.spbh, l.spmc, l.sptxm, l.spgg, l.spdwmc, l.spflbh, l.sl, l.dj, l.je, l.bz, l.kcsl});
}

inline kv::RowSet rows(kv::Database &db, const kv::ReportSql &q)
{
    QSqlQuery r = db.exec(q.sql, q.params);
    return kv::RowSet::fromQuery(r);
}

// One field of every row, in order ("" for NULL).
inline QStringList column(const kv::RowSet &rs, const QString &field)
{
    QStringList out;
    for (int i = 0; i < rs.size(); ++i)
        out << rs.value(i, field).toString();
    return out;
}

// Compares as text and returns the first match, or -1 when no row has the value.
inline int rowOf(const kv::RowSet &rs, const QString &field, const QString &value)
{
    for (int i = 0; i < rs.size(); ++i)
        if (rs.value(i, field).toString() == value)
            return i;
    return -1;
}

} // namespace rfx
