// Every suggestion list of the dialogs, keys sent where X sends them (the focus widget): F1 in the
// box shows the first five names like the typed one in the name order (none for an empty box or no
// match); Up and Down move the list's current row with the focus kept in the box; one Enter copies
// that row into the box and hides the list without confirming the dialog; the next Enter, the list
// hidden, confirms where the dialog's Enter does, with the dialog's own message.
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

    // Every name the dialogs may write, in a fixed order: equal before and after means nothing stored.
    QStringList storedNames()
    {
        QStringList names;
        const char *const reads[] = {"select jsmc from sp_jsqxb order by jsmc", "select gsmc from sp_gsxxb order by gsmc",
                                     "select rybh || ryxm from sp_ryb order by rybh", "select wldwbh || wldwmc from sp_wldwb order by wldwbh",
                                     "select spbh || spmc || sptxm from sp_spb order by spbh", "select dwmc from sp_dwb order by dwmc",
                                     "select flbh || flmc from sp_flb order by flbh"};
        for (const char *sql : reads) {
            for (const QVariantList &row : db().rows(QString::fromLatin1(sql), {}))
                names << row.value(0).toString();
            names << QStringLiteral("|");
        }
        return names;
    }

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

    // Every dialog with a suggestion list: the row's name, the name open() knows it by.
    static QList<std::pair<QString, QString>> dialogs()
    {
        return {{"roles", "roles"}, {"company, add", "company, add"}, {"company, modify", "company, modify"},
                {"staff", "staff"}, {"partners", "partners"}, {"goods, 商品名称", "goods, name"},
                {"goods, 条形码", "goods, barcode"}, {"flat list", "flat list"}, {"code tree", "code tree"}};
    }

    // The dialog shown and active, `text` in its box as an input method commits it, and F1 typed
    // where X sends it.
    void suggestIn(const QString &which, const QString &text, Opened &o, NameSuggester *&keys)
    {
        o = open(which);
        QVERIFY(o.dialog && o.box);
        keys = suggesterOf(o.dialog.get(), o.box);
        QVERIFY(keys);
        o.dialog->show();
        o.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(o.dialog.get()));
        o.box->setFocus();
        o.box->setText(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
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
        Opened o;
        NameSuggester *keys = nullptr;
        suggestIn(which, QStringLiteral("乙"), o, keys);
        if (QTest::currentTestFailed())
            return;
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

    // Nothing to offer (an empty box, or no name like it): F1 shows no list and leaves the box as
    // it was, the focus in it.
    void nothingToOffer_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        for (const auto &[row, which] : dialogs()) {
            QTest::newRow(qPrintable(row + QStringLiteral(", empty"))) << which << QString();
            QTest::newRow(qPrintable(row + QStringLiteral(", no match"))) << which << QStringLiteral("无此名");
        }
    }
    void nothingToOffer()
    {
        QFETCH(QString, which);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        Opened o;
        NameSuggester *keys = nullptr;
        suggestIn(which, text, o, keys);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!keys->visible());
        QCOMPARE(o.box->text(), text);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(o.box));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // With the list shown, Up and Down in the box move the list's row within its ends and change
    // nothing, the focus staying in the box; one Enter copies the current row's name and hides the
    // list.
    void upAndDownStayInTheList_data()
    {
        QTest::addColumn<QList<int>>("keys");  // typed before the Enter
        QTest::addColumn<int>("row");          // the row whose name the Enter copies
        QTest::newRow("Enter") << QList<int>{} << 0;
        QTest::newRow("Down") << QList<int>{Qt::Key_Down} << 1;
        QTest::newRow("Down, Down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 1;
        QTest::newRow("Down, Up") << QList<int>{Qt::Key_Down, Qt::Key_Up} << 0;
        QTest::newRow("Up") << QList<int>{Qt::Key_Up} << 0;
    }
    void upAndDownStayInTheList()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        ScriptedDialogs dialogs;
        Opened o;
        NameSuggester *list = nullptr;
        suggestIn(QStringLiteral("partners"), QStringLiteral("甲"), o, list);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(list->visible());
        QCOMPARE(list->view()->model()->rowCount(), 2);
        for (int key : keys) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QCOMPARE(o.box->text(), QStringLiteral("甲"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(o.box));
            QVERIFY(list->visible());
        }
        QCOMPARE(list->view()->currentIndex().row(), row);
        const QString after = list->view()->model()->index(row, 0).data().toString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!list->visible());
        QCOMPARE(o.box->text(), after);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(o.box));
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(o.dialog->isVisible());
    }

    void oneEnterTakesTheNextConfirms_data()
    {
        QTest::addColumn<QString>("which");
        // What the Enter with the list hidden shows: the dialog's own message on confirming the
        // name taken from the list; nothing where that Enter confirms nothing.
        QTest::addColumn<QString>("confirmation");
        const QHash<QString, QString> messages = {
            {QStringLiteral("roles"), QStringLiteral("已经存在这个角色了,请输入另外一个!")},
            {QStringLiteral("company, add"), QStringLiteral("已经存在这个公司名称,请输入另外一个!")},
            {QStringLiteral("company, modify"), QStringLiteral("已经存在这个公司名称,请输入另外一个!")},
            {QStringLiteral("staff"), QStringLiteral("人员编号不能为空!")},
            {QStringLiteral("partners"), QStringLiteral("往来单位编号不能为空!")},
            {QStringLiteral("goods, name"), QStringLiteral("商品编号不能为空!")},
            {QStringLiteral("flat list"), QStringLiteral("已经存在这个单位名称,请输入另外一个!")},
        };
        for (const auto &[row, which] : dialogs())
            QTest::newRow(qPrintable(row)) << which << messages.value(which);
    }
    void oneEnterTakesTheNextConfirms()
    {
        QFETCH(QString, which);
        QFETCH(QString, confirmation);
        ScriptedDialogs dialogs;
        const QStringList before = storedNames();
        Opened o;
        NameSuggester *keys = nullptr;
        suggestIn(which, QStringLiteral("甲"), o, keys);
        if (QTest::currentTestFailed())
            return;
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
        QCOMPARE(storedNames(), before);
        // The next Enter is the dialog's: it confirms the name, which is taken or lacks its code,
        // so the dialog says so and stays; where Enter does not confirm, nothing happens.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialogs.texts(), confirmation.isEmpty() ? QStringList() : QStringList{confirmation});
        QVERIFY(o.dialog->isVisible());
        QCOMPARE(storedNames(), before);  // refused: the name is taken or lacks its code
    }
};

QTEST_MAIN(TestSuggestionKeys)
#include "test_suggestion_keys.moc"
