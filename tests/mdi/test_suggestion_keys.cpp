// Every suggestion list of the dialogs, keys sent where X sends them (the focus widget): F1 in the
// box shows the names like the typed one; Down moves the list's current row with the focus kept
// in the box; one Enter copies that row into the box and hides the list without confirming the
// dialog; the next Enter, the list hidden, confirms where the dialog's Enter does.
#include "testdb.h"

#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/lists/suggest.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/admin/gsxxsz_frm.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace kv;

namespace {

// A dialog with its suggestion box; the list form it was opened from lives as long as it.
struct Opened {
    std::unique_ptr<QWidget> list;
    std::unique_ptr<QDialog> dialog;
    QLineEdit *box = nullptr;
};

NameSuggester *suggesterOf(QDialog *dialog, QLineEdit *box)
{
    for (NameSuggester *s : dialog->findChildren<NameSuggester *>())
        if (s->edit() == box)
            return s;
    return nullptr;
}

} // namespace

class TestSuggestionKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;

    Database &db() { return m_set->db(); }

    Opened open(const QString &which)
    {
        Opened o;
        if (which == QLatin1String("roles")) {
            auto *editor = new admin::Tsp_qxsz_frm(db());
            o.list.reset(editor);
            auto *d = new admin::Tsp_jsadd_frm(editor, editor);
            o.box = d->name;
            o.dialog.reset(d);
        } else if (which.startsWith(QLatin1String("company"))) {
            auto *list = new admin::Tsp_gsxxsz_frm(db());
            o.list.reset(list);
            list->show();
            admin::CompanyDialog *d = nullptr;
            if (which.endsWith(QLatin1String("modify")))
                d = new admin::Tsp_gsxxszupdate_frm(list);
            else
                d = new admin::Tsp_gsxxszadd_frm(list);
            o.box = d->edits[0];
            o.dialog.reset(d);
        } else if (which == QLatin1String("staff")) {
            auto *list = new staff::Tsp_ry_frm(db());
            o.list.reset(list);
            auto *d = new staff::Tsp_ryadd_frm(list->dataset(), list);
            o.box = d->nameEdit;
            o.dialog.reset(d);
        } else if (which == QLatin1String("partners")) {
            auto *list = new partners::Tsp_wldw_frm(db());
            o.list.reset(list);
            auto *d = new partners::Tsp_wldwadd_frm(list->dataset(), list);
            o.box = d->nameEdit;
            o.dialog.reset(d);
        } else if (which.startsWith(QLatin1String("goods"))) {
            auto *list = new goods::Tsp_sp_frm(db());
            o.list.reset(list);
            auto *d = new goods::Tsp_spadd_frm(list->target(), list);
            o.box = which.endsWith(QLatin1String("barcode")) ? d->barcodeEdit : d->nameEdit;
            o.dialog.reset(d);
        } else if (which == QLatin1String("flat list")) {
            auto *list = new Tsp_dw_frm;
            o.list.reset(list);
            auto *d = new FlatListEditDialog(list, false);
            o.box = d->nameEdit();
            o.dialog.reset(d);
        } else if (which == QLatin1String("code tree")) {
            auto *d = new Tsp_fl_frm;
            o.box = d->nameEdit();
            o.dialog.reset(d);
        }
        return o;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        // The flat lists and the code trees work on the session connection.
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        // Two names like "甲" in every list.
        Transaction tx(db());
        for (int i : {1, 2}) {
            const QString n = QString::number(i);
            db().exec(QStringLiteral("insert into sp_jsqxb (jsmc, jsqx) values (?, '')"), {QStringLiteral("甲角色") + n});
            db().exec(QStringLiteral("insert into sp_gsxxb (gsmc) values (?)"), {QStringLiteral("甲公司") + n});
            db().exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, ryty) values (?, ?, 'N')"),
                      {QStringLiteral("RY") + n, QStringLiteral("甲人员") + n});
            db().exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values (?, ?, 'N')"),
                      {QStringLiteral("DW") + n, QStringLiteral("甲单位") + n});
            db().exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spdwmc, spty) values (?, ?, ?, '个', 'N')"),
                      {QStringLiteral("SP") + n, QStringLiteral("甲商品") + n, QStringLiteral("甲69") + n});
            db().exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("甲箱") + n});
            db().exec(QStringLiteral("insert into sp_flb (flbh, flmc) values (?, ?)"),
                      {QStringLiteral("0000000") + n, QStringLiteral("甲分类") + n});
        }
        // Six names like "乙" in every list, added out of their order: 乙a twice where the list has a
        // code (the code added first is the greater), 乙c where the name is the key.
        const QList<QPair<QString, int>> six = {{QStringLiteral("乙F"), 1}, {QStringLiteral("乙B"), 5}, {QStringLiteral("乙e"), 2},
                                                {QStringLiteral("乙a"), 6}, {QStringLiteral("乙D"), 3}, {QStringLiteral("乙a"), 4}};
        for (const auto &[coded, n] : six) {
            const QString code = QString::number(n);
            const QString keyed = n == 4 ? QStringLiteral("乙c") : coded;
            db().exec(QStringLiteral("insert into sp_jsqxb (jsmc, jsqx) values (?, '')"), {keyed});
            db().exec(QStringLiteral("insert into sp_gsxxb (gsmc) values (?)"), {keyed});
            db().exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {keyed});
            db().exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, ryty) values (?, ?, 'N')"), {QStringLiteral("RYZ") + code, coded});
            db().exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values (?, ?, 'N')"), {QStringLiteral("DWZ") + code, coded});
            db().exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spdwmc, spty) values (?, ?, ?, '个', 'N')"),
                      {QStringLiteral("SPZ") + code, coded, coded});
            db().exec(QStringLiteral("insert into sp_flb (flbh, flmc) values (?, ?)"), {QStringLiteral("0000001") + code, coded});
        }
        tx.commit();
    }
    void cleanupTestCase() { SessionDb().close(); }

    // F1 offers the first five names like the typed one in the name order of the lists (letter case
    // aside), a tie broken by the code, on both engines.
    void firstFiveInTheNameOrder_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("codeColumn");  // the column of the code in the list, -1 where the name is the key
        QTest::addColumn<QStringList>("offered");
        const QStringList keyed{"乙a", "乙B", "乙c", "乙D", "乙e"};
        const auto coded = [](const QString &prefix) {
            return QStringList{"乙a/" + prefix + "4", "乙a/" + prefix + "6", "乙B/" + prefix + "5", "乙D/" + prefix + "3", "乙e/" + prefix + "2"};
        };
        QTest::newRow("roles") << "roles" << -1 << keyed;
        QTest::newRow("company") << "company, add" << -1 << keyed;
        QTest::newRow("staff") << "staff" << 1 << coded("RYZ");
        QTest::newRow("partners") << "partners" << 1 << coded("DWZ");
        QTest::newRow("goods, 商品名称") << "goods, name" << 1 << coded("SPZ");
        QTest::newRow("goods, 条形码") << "goods, barcode" << 2 << coded("SPZ");
        QTest::newRow("flat list") << "flat list" << -1 << keyed;
        // The tree's list shows names only: the tie is not seen there.
        QTest::newRow("code tree") << "code tree" << -1 << QStringList{"乙a", "乙a", "乙B", "乙D", "乙e"};
    }
    void firstFiveInTheNameOrder()
    {
        QFETCH(QString, which);
        QFETCH(int, codeColumn);
        QFETCH(QStringList, offered);
        ScriptedDialogs dialogs;
        Opened o = open(which);
        QVERIFY(o.dialog && o.box);
        NameSuggester *keys = suggesterOf(o.dialog.get(), o.box);
        QVERIFY(keys);
        o.dialog->show();
        o.box->setFocus();
        o.box->setText(QStringLiteral("乙"));
        QTest::keyClick(o.box, Qt::Key_F1);
        QVERIFY(keys->visible());
        QAbstractItemModel *rows = keys->view()->model();
        QStringList shown;
        for (int r = 0; r < rows->rowCount(); ++r) {
            QString row = rows->index(r, 0).data().toString();
            if (codeColumn >= 0)
                row += QLatin1Char('/') + rows->index(r, codeColumn).data().toString();
            shown << row;
        }
        QCOMPARE(shown, offered);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void oneEnterTakesTheNextConfirms_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("confirms");  // the Enter with the list hidden
        QTest::newRow("roles") << "roles" << true;
        QTest::newRow("company, add") << "company, add" << true;
        QTest::newRow("company, modify") << "company, modify" << true;
        QTest::newRow("staff") << "staff" << true;
        QTest::newRow("partners") << "partners" << true;
        QTest::newRow("goods, 商品名称") << "goods, name" << true;
        QTest::newRow("goods, 条形码") << "goods, barcode" << false;
        QTest::newRow("flat list") << "flat list" << true;
        QTest::newRow("code tree") << "code tree" << false;
    }
    void oneEnterTakesTheNextConfirms()
    {
        QFETCH(QString, which);
        QFETCH(bool, confirms);
        ScriptedDialogs dialogs;
        Opened o = open(which);
        QVERIFY(o.dialog && o.box);
        NameSuggester *keys = suggesterOf(o.dialog.get(), o.box);
        QVERIFY(keys);
        o.dialog->show();
        o.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(o.dialog.get()));
        o.box->setFocus();
        o.box->setText(QStringLiteral("甲"));  // as an input method commits it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QVERIFY(keys->visible());
        QAbstractItemModel *names = keys->view()->model();
        QCOMPARE(names->rowCount(), 2);
        // Down moves in the list; the box keeps the focus and its text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(o.box));
        QCOMPARE(keys->view()->currentIndex().row(), 1);
        QCOMPARE(o.box->text(), QStringLiteral("甲"));
        const QString chosen = names->index(1, 0).data().toString();
        QVERIFY(chosen.startsWith(QStringLiteral("甲")) && chosen.size() > 1);
        // One Enter copies the row and hides the list; nothing is confirmed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(o.box->text(), chosen);
        QVERIFY(!keys->visible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(o.box));
        QVERIFY(o.dialog->isVisible());
        QCOMPARE(dialogs.texts(), QStringList());
        // The next Enter is the dialog's: it confirms (a message or the dialog closed) or not.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const bool confirmed = !dialogs.shown.isEmpty() || !o.dialog->isVisible();
        QVERIFY2(confirmed == confirms, qPrintable(dialogs.texts().join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestSuggestionKeys)
#include "test_suggestion_keys.moc"
