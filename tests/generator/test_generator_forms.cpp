// The generated account set is one the program accepts everywhere: every code tree, list and picker
// of the basic data opens on it without a message, each tree shows its nodes, and every category,
// unit, partner category and department that the goods, partners, staff and documents name is in its
// own list.
#include "generator.h"
#include "testdb.h"

#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "masterdata/staff/ryselect_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/ckselect_frm.h"
#include "stock/family/documenttype.h"

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>
#include <QtTest>

namespace kv {
void registerAllForms();
}

using namespace kv;

namespace {

int nodesBelowRoot(QTreeWidget *tree)
{
    if (tree->topLevelItemCount() != 1)
        return -1;
    int n = 0;
    QList<QTreeWidgetItem *> open{tree->topLevelItem(0)};
    while (!open.isEmpty()) {
        QTreeWidgetItem *i = open.takeLast();
        for (int c = 0; c < i->childCount(); ++c)
            open << i->child(c);
        n += i->childCount();
    }
    return n;
}

} // namespace

class TestGeneratorForms : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    Database &db() { return m_set->db(); }
    qint64 count(const QString &sql) { return db().scalar(sql).toLongLong(); }

    // Shows the form as its opener does, and checks what the operator sees: no message, every tree
    // with its root and one node per row of its table.
    void opens(QWidget *form, const QString &what)
    {
        ScriptedDialogs dialogs;
        form->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(what + QStringLiteral(": ") + dialogs.texts().join(QLatin1Char('|'))));
        for (QTreeWidget *tree : form->findChildren<QTreeWidget *>()) {
            const int nodes = nodesBelowRoot(tree);
            QVERIFY2(nodes >= 0, qPrintable(what + QStringLiteral(": the tree is empty")));
            const QString root = tree->topLevelItem(0)->text(0);
            for (CodeTree t : allCodeTrees())
                if (codeTreeSpec(t).caption == root)
                    QCOMPARE(nodes, int(count(QStringLiteral("select count(*) from %1").arg(codeTreeSpec(t).table))));
        }
        form->close();
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        kvbench::GenerateSize size = kvbench::GenerateSize::scaled(0.001);
        size.lastDay = QDate(2025, 12, 31);
        kvbench::generate(db(), size);
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        registerAllForms();
    }
    void cleanupTestCase() { SessionDb().close(); }

    // Each code and name the data copies is a node or row of its own list, under the same name.
    void everyCopiedCodeIsListed_data()
    {
        QTest::addColumn<QString>("sql");  // the copies without their list row
        QTest::newRow("goods categories")
            << "select count(*) from sp_spb g where not exists (select 1 from sp_flb f where f.flbh = g.spflbh and f.flmc = g.spflmc)";
        QTest::newRow("goods units") << "select count(*) from sp_spb g where not exists (select 1 from sp_dwb d where d.dwmc = g.spdwmc)";
        QTest::newRow("extra units") << "select count(*) from sp_sp_dwb u where not exists (select 1 from sp_dwb d where d.dwmc = u.dwmc)";
        QTest::newRow("line units") << "select count(*) from sp_cgddjlb l where not exists (select 1 from sp_dwb d where d.dwmc = l.spdwmc)";
        QTest::newRow("partner categories")
            << "select count(*) from sp_wldwb p where not exists (select 1 from sp_wldwflb f where f.flbh = p.flbh and f.flmc = p.flmc)";
        QTest::newRow("staff departments")
            << "select count(*) from sp_ryb r where not exists (select 1 from sp_bmb b where b.bmbh = r.bmbh and b.bmmc = r.rybm)";
        QTest::newRow("requisition departments")
            << "select count(*) from sp_lydb h where not exists (select 1 from sp_bmb b where b.bmbh = h.bmbh and b.bmmc = h.bmmc)";
        QTest::newRow("stock-in types") << "select count(*) from sp_sprkb h where not exists (select 1 from sp_rklbb k where k.rklb = h.rklb)";
        QTest::newRow("stock-out types") << "select count(*) from sp_spckb h where not exists (select 1 from sp_cklbb k where k.cklb = h.cklb)";
        QTest::newRow("warehouses") << "select count(*) from sp_spkcb s where not exists (select 1 from sp_ckb c where c.ckbh = s.ckbh)";
    }
    void everyCopiedCodeIsListed()
    {
        QFETCH(QString, sql);
        QCOMPARE(count(sql), 0);
    }

    // The lists and editors of the 基础信息 menu, as the menu opens them (the editors shown here
    // without their modal loop), and the units list holding every unit the goods use.
    void basicListsOpen()
    {
        QStringList opened;
        for (const FormEntry &e : FormRegistry::instance().entries()) {
            if (e.number < 300 || e.number > 314)
                continue;
            std::unique_ptr<QWidget> form(e.factory(nullptr));
            QVERIFY2(form, qPrintable(e.className));
            opens(form.get(), e.className);
            if (e.className == QLatin1String("Tsp_dw_frm")) {
                ListGrid *grid = form->findChild<ListGrid *>();
                QVERIFY(grid);
                QCOMPARE(qint64(grid->rowCount()), qMin<qint64>(100, count(QStringLiteral("select count(*) from sp_dwb"))));
                QVERIFY(grid->rowCount() > 0);
            }
            opened << e.className;
        }
        for (const char *c : {"Tsp_bm_frm", "Tsp_ry_frm", "Tsp_ck_frm", "Tsp_dq_frm", "Tsp_hy_frm", "Tsp_wldwfl_frm", "Tsp_wldw_frm",
                              "Tsp_fl_frm", "Tsp_dw_frm", "Tsp_sp_frm", "Tsp_rklb_frm", "Tsp_cklb_frm", "Tsp_jzfs_frm"})
            QVERIFY2(opened.contains(QString::fromLatin1(c)), c);
        // The trees the data uses are not empty (their editors showed a node per row above).
        for (const char *t : {"sp_flb", "sp_bmb", "sp_wldwflb"})
            QVERIFY2(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))) > 0, t);
    }

    // The pickers of the basic data: the five code trees, staff, partners, goods and warehouses.
    void pickersOpen()
    {
        for (CodeTree t : allCodeTrees()) {
            CodeTreeDialog picker(t, true);
            opens(&picker, codeTreeSpec(t).pickerClass);
        }
        staff::Tsp_ryselect_frm staffPicker(SessionDb());
        opens(&staffPicker, QStringLiteral("Tsp_ryselect_frm"));
        QVERIFY(!staffPicker.rows().isEmpty());
        partners::Tsp_wldwselect_frm partnerPicker(SessionDb());
        opens(&partnerPicker, QStringLiteral("Tsp_wldwselect_frm"));
        QVERIFY(!partnerPicker.rows().isEmpty());
        Tsp_spselect_frm goodsPicker(SessionDb());
        opens(&goodsPicker, QStringLiteral("Tsp_spselect_frm"));
        Tsp_ckselect_frm warehousePicker(SessionDb());
        opens(&warehousePicker, QStringLiteral("Tsp_ckselect_frm"));
        QVERIFY(warehousePicker.combo()->count() > 0);
    }
};

QTEST_MAIN(TestGeneratorForms)
#include "test_generator_forms.moc"
