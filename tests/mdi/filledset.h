#pragma once
// An account set as an office leaves it after some weeks of work, small: the benchmark generator's
// master data and documents of every type (open, audited and voided ones, partners with contacts),
// then what it leaves out: operators and roles with rights, every type's entry settings, the company,
// regions, industries, settlement ways, goods-partner links and operation-log rows. Each list holds
// at least two rows, each document list open and audited documents.
#include "generator.h"

#include "platform/db.h"
#include "schema/schema.h"
#include "stock/docs/documentsave.h"
#include "stock/family/documentnumber.h"
#include "stock/family/documenttype.h"
#include "stock/family/entrysettings.h"

#include <QDate>
#include <QtTest>

namespace kvtest {

inline void fillAccountSet(kv::Database &db)
{
    using kv::DocumentType;
    using kv::DocumentTypes;
    kvbench::GenerateSize size;
    size.goods = 6;
    size.partners = 3;
    size.contactsPerPartner = 2;
    size.warehouses = 2;
    size.staff = 4;
    size.headers = 120;
    size.linesPerHeader = 2;
    // Every date before the day the sweep runs: what a save writes "now" stands apart.
    size.lastDay = QDate::currentDate().addDays(-1);
    size.days = 40;
    kvbench::generate(db, size);

    // The first four goods, those the sweep types, counted in 个, and 打 of twelve besides.
    db.exec(QStringLiteral("UPDATE sp_spb SET spdwmc = '个' WHERE spbh IN ('SP000001', 'SP000002', 'SP000003', 'SP000004')"));
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('打')"));
    for (const char *spbh : {"SP000001", "SP000002", "SP000003", "SP000004"})
        db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES (?, '打', 1, 12)"), {QString::fromLatin1(spbh)});

    // Three documents of each type of its own, dated the month before: two open, one audited; with
    // their partner's first contact and two lines.
    const QVariantList staffRow = db.firstRow(QStringLiteral("SELECT rybh, ryxm FROM sp_ryb ORDER BY rybh"), {});
    const QVariantList partnerRow = db.firstRow(QStringLiteral("SELECT wldwbh, wldwmc, dz, dh, cz FROM sp_wldwb ORDER BY wldwbh"), {});
    const QVariantList contactRow = db.firstRow(QStringLiteral("SELECT id, xm, bm, lxdh FROM sp_wldw_lxrb WHERE wldwbh = ? ORDER BY id"), {partnerRow[0]});
    const QList<QVariantList> warehouseRows = db.rows(QStringLiteral("SELECT ckbh, ckmc FROM sp_ckb ORDER BY ckbh"), {});
    const QVariantList departmentRow = db.firstRow(QStringLiteral("SELECT bmbh, bmmc FROM sp_bmb ORDER BY bmbh"), {});
    const QList<QVariantList> goodsRows = db.rows(QStringLiteral("SELECT spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc FROM sp_spb ORDER BY spbh"), {}, 2);
    const QString inKind = db.scalar(QStringLiteral("SELECT rklb FROM sp_rklbb ORDER BY rklb")).toString();
    const QString outKind = db.scalar(QStringLiteral("SELECT cklb FROM sp_cklbb ORDER BY cklb")).toString();
    const QDate day = size.lastDay.addDays(-size.days - 20);
    const auto insert = [&db](const QString &table, const QVariantMap &values) {
        const kv::schema::Table *def = kv::schema::table(table);
        QStringList columns, marks;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (def->column(it.key())) {
                columns << it.key();
                marks << QStringLiteral("?");
                params << it.value();
            }
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), params);
    };
    int counter = 0;  // types may share a prefix
    for (const DocumentType &t : DocumentTypes::all()) {
        if (!kv::schema::table(t.headerTable()) || !kv::schema::table(t.lineTable()))
            continue;
        for (int i = 1; i <= 3; ++i) {
            ++counter;
            const bool audited = i == 3;
            const QDateTime when(day, QTime(9 + i, 0));
            const QString djbh = kv::DocumentNumber::format(t.prefix, day, counter);
            QVariantMap h{{QStringLiteral("djbh"), djbh}, {QStringLiteral("kdrq"), when}, {QStringLiteral("czrq"), when},
                          {QStringLiteral("jbrbh"), staffRow[0]}, {QStringLiteral("jbrxm"), staffRow[1]},
                          {QStringLiteral("czybh"), QStringLiteral("00000")}, {QStringLiteral("czyxm"), QStringLiteral("管理员")},
                          {QStringLiteral("sfsh"), audited ? QStringLiteral("Y") : QStringLiteral("N")}, {QStringLiteral("sfzf"), QStringLiteral("N")},
                          {QStringLiteral("bz"), QStringLiteral("备注%1").arg(i)}, {QStringLiteral("ze"), 30.0},
                          {QStringLiteral("ckbh"), warehouseRows[0][0]}, {QStringLiteral("ckmc"), warehouseRows[0][1]},
                          {QStringLiteral("ckckbh"), warehouseRows[0][0]}, {QStringLiteral("ckckmc"), warehouseRows[0][1]},
                          {QStringLiteral("rkckbh"), warehouseRows[1][0]}, {QStringLiteral("rkckmc"), warehouseRows[1][1]},
                          {QStringLiteral("rklb"), inKind}, {QStringLiteral("cklb"), outKind},
                          {QStringLiteral("bmbh"), departmentRow[0]}, {QStringLiteral("bmmc"), departmentRow[1]},
                          {QStringLiteral("fkqx"), when.addDays(30)}};
            if (audited)
                h.insert({{QStringLiteral("shrbh"), QStringLiteral("00000")}, {QStringLiteral("shrxm"), QStringLiteral("管理员")}, {QStringLiteral("shrq"), when.addSecs(600)}});
            if (!t.partnerNoun.isEmpty())
                h.insert({{QStringLiteral("wldwbh"), partnerRow[0]}, {QStringLiteral("wldwmc"), partnerRow[1]}, {QStringLiteral("dz"), partnerRow[2]},
                          {QStringLiteral("dh"), partnerRow[3]}, {QStringLiteral("cz"), partnerRow[4]},
                          {QStringLiteral("lxr_bh"), contactRow[0].toString()}, {QStringLiteral("lxr_xm"), contactRow[1]},
                          {QStringLiteral("lxr_bm"), contactRow[2]}, {QStringLiteral("lxr_lxdh"), contactRow[3]}});
            insert(t.headerTable(), h);
            for (const QVariantList &g : goodsRows)
                insert(t.lineTable(), {{QStringLiteral("djbh"), djbh}, {QStringLiteral("spbh"), g[0]}, {QStringLiteral("spmc"), g[1]},
                                       {QStringLiteral("sptxm"), g[2]}, {QStringLiteral("spgg"), g[3]}, {QStringLiteral("spdwmc"), g[4]},
                                       {QStringLiteral("spflbh"), g[5]}, {QStringLiteral("spflmc"), g[6]}, {QStringLiteral("sl"), 3.0},
                                       {QStringLiteral("dj"), 5.0}, {QStringLiteral("je"), 15.0}, {QStringLiteral("kcdw"), g[4]},
                                       {QStringLiteral("kcsl"), 3.0}, {QStringLiteral("qcsl"), 3.0}, {QStringLiteral("pdsl"), 3.0},
                                       {QStringLiteral("sysl"), 0.0}, {QStringLiteral("qcje"), 15.0}, {QStringLiteral("pdje"), 15.0},
                                       {QStringLiteral("kcje"), 15.0}, {QStringLiteral("syje"), 0.0}, {QStringLiteral("bz"), QString()}});
        }
    }

    // Operators and roles: the first after the administrator holds two rights, the second every other
    // right of the catalogue; none holds the administrator's, so that rights shown for one of them
    // are never another's by chance.
    QString half;
    int nth = 0;
    for (const kv::schema::RightRow &r : kv::schema::rightsCatalogue())
        if (nth++ % 2 == 0)
            half += r.qxbh + QStringLiteral("_2/");
    const QString two = QStringLiteral("03a1z_3/03a1f1z_2/");
    db.exec(QStringLiteral("INSERT INTO sp_czyb (czybh, czyxm, czymm, czyqx) VALUES ('RY0001', '操作员甲', '', ?), ('RY0002', '操作员乙', '', ?)"),
            {two, half});
    db.exec(QStringLiteral("INSERT INTO sp_jsqxb (jsmc, jsqx) VALUES ('仓管', ?), ('采购', ?), ('会计', '')"), {two, half});

    // Entry settings of every type: each tick on, each default a stored row, the price source 2.
    const QString staff = staffRow[0].toString(), partner = partnerRow[0].toString(), warehouse = warehouseRows[0][1].toString(),
                  department = departmentRow[0].toString();
    for (const DocumentType &t : DocumentTypes::all()) {
        kv::EntrySettingsValues v;
        for (const kv::SettingsWord &w : t.settingsWords) {
            v.required.insert(w.word, true);
            const QString value = w.word == QLatin1String("jbr") ? staff
                : w.word == QLatin1String("wldw") ? partner
                : w.word == QLatin1String("sqbm") ? department
                : w.word == QLatin1String("rklb") ? inKind
                : w.word == QLatin1String("cklb") ? outKind
                : kv::EntrySettings::isWarehouseWord(w.word) ? warehouse : QString();
            v.defaults.insert(w.word, value);
        }
        v.priceSource = QStringLiteral("2");
        kv::EntrySettings(db, t).save(v);
    }

    db.exec(QStringLiteral("DELETE FROM sp_gsxxb"));
    db.exec(QStringLiteral("INSERT INTO sp_gsxxb (gsmc, gsdz, frdb, lxdh, gscz, yzbm, gswz, yhzh, bz) "
                           "VALUES ('恒通商贸有限公司', '工业路1号', '赵敏', '010-66668888', '010-66668889', '100000', 'www.ht.cn', '6222000011112222', '总部')"));
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        db.exec(QStringLiteral("INSERT INTO sp_dqb (dqbh, dqmc) VALUES (?, ?)"), {QStringLiteral("0000000") + n, QStringLiteral("地区") + n});
        db.exec(QStringLiteral("INSERT INTO sp_hyb (hybh, hymc) VALUES (?, ?)"), {QStringLiteral("0000000") + n, QStringLiteral("行业") + n});
        db.exec(QStringLiteral("INSERT INTO sp_jzfsb (jzfs) VALUES (?)"), {QStringLiteral("结算方式") + n});
        db.exec(QStringLiteral("INSERT INTO sp_czrzb (czrq, czybh, czyxm, nrms, jsjmc, ipdz) VALUES (?, '00000', '管理员', ?, 'PC1', '10.0.0.1')"),
                {QDateTime(size.lastDay, QTime(9, i)), QStringLiteral("登录系统") + n});
    }
    const QList<QVariantList> goods = db.rows(QStringLiteral("SELECT spbh FROM sp_spb ORDER BY spbh"), {}, 3);
    const QList<QVariantList> partners = db.rows(QStringLiteral("SELECT wldwbh FROM sp_wldwb ORDER BY wldwbh"), {}, 2);
    for (const QVariantList &g : goods)
        for (const QVariantList &p : partners) {
            db.exec(QStringLiteral("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj, gyslh, bz) VALUES (?, ?, '个', 5, 'G1', '')"), {g[0], p[0]});
            db.exec(QStringLiteral("INSERT INTO sp_sp_khb (spbh, khbh, spdj, khlh, jydw, bz) VALUES (?, ?, 8, 'K1', '个', '')"), {g[0], p[0]});
        }

    // The names, addresses and telephones that follow a code as a save leaves them: a save that
    // changes nothing of the operator's then stores what was there.
    for (const DocumentType &t : DocumentTypes::all()) {
        if (!kv::schema::table(t.headerTable()))
            continue;
        for (const QVariantList &r : db.rows(QStringLiteral("SELECT djbh FROM %1").arg(t.headerTable()), {}))
            kv::refreshFollowedNames(db, t, r[0].toString());
    }
}

} // namespace kvtest
