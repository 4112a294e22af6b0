// A read or write that fails under a step of a form is told by that form, where it was made: the
// form's own message and the cause on the line below it, the form still open with what was typed,
// and nothing left for the program's last line. Each step is driven as a user would (a box left or
// Enter pressed, 确定, 保存, 全部, ▼ or F4) against a table whose row the step reads cannot be read, a
// connection closed and, on PostgreSQL, a session ended by another.
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "platform/application.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/admin/czrz_frm.h"
#include "shell/admin/gsxxsz_frm.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/ckselect_frm.h"
#include "stock/adjust/stocktake/stocktakeentry.h"
#include "stock/docs/stockdocforms.h"
#include "stock/family/glsz_frm.h"
#include "testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include "modaldialog.h"

#include <QtTest>
#include <functional>
#include <limits>
#include <memory>

using namespace kv;

namespace {

const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");
const QString kSaveFailed = QStringLiteral("保存数据时出现错误!");

enum class Fault {
    Row,      // the row the step reads cannot be read (a value the server cannot compute)
    Closed,   // the connection closed
    Ended,    // PostgreSQL: the session ended by another
};

// The table a step reads, and the key of the row it reads there.
struct Target {
    QString table;
    QString keyColumn;
    QString key;
};

// `target`'s table becomes a view of its rows in which reading the keyed row fails; the rest reads
// as before.
void breakRow(Database &db, const Target &target)
{
    QString failing;
    if (db.engine() == Engine::Sqlite)
        // abs() of the smallest integer overflows: an error, raised when this row is read.
        failing = QStringLiteral("abs(%1 - length(%2))").arg(std::numeric_limits<qint64>::min() + target.key.size()).arg(target.keyColumn);
    else
        failing = QStringLiteral("1 / (length(%1) - %2)").arg(target.keyColumn).arg(target.key.size());
    const QString rows = target.table + QStringLiteral("_rows");
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(target.table, rows));
    db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2 WHERE (CASE WHEN %3 = '%4' THEN %5 END) IS NULL")
                .arg(target.table, rows, target.keyColumn, target.key, failing));
}

// What a step showed: the messages, whether its form stayed open, and what was typed as it is now.
struct Outcome {
    QStringList told;
    bool open = false;
    QString typed;
};

// A step: made ready on a working connection, then `fail` breaks it, then the user's action runs.
struct Step {
    Target target;
    QString failed;  // the form's own message
    QString typed;   // what the user typed, to be found again afterwards
    std::function<Outcome(Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs)> run;
};

void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->clear();
    // Key by key, each with its text (an ideograph comes from the input method, not a key of its own).
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QLineEdit *edit(QWidget *form, const char *name) { return form->findChild<QLineEdit *>(QString::fromLatin1(name)); }
QToolButton *toolButton(QWidget *form, const char *name) { return form->findChild<QToolButton *>(QString::fromLatin1(name)); }

// 设置 of the stock-in list: a code typed in 经办人编号 or 往来单位编号, then the box left by Tab or Enter pressed in it.
Step settingsLookup(const char *box, const Target &target, Qt::Key key)
{
    return {target, kQueryFailed, target.key,
            [box, key](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
                Tsp_sprkglsz_frm f(db);
                activate(&f);
                QLineEdit *code = edit(&f, box);
                typeInto(code, code == edit(&f, "Edit1") ? QStringLiteral("RY03") : QStringLiteral("DW03"));
                fail();
                QTest::keyClick(code, key);
                return Outcome{dialogs.texts(), f.isVisible(), code->text()};
            }};
}

// The stock-take add form with 仓库3 loaded and a remark typed.
std::unique_ptr<Tsp_sppdgladd_frm> countedWarehouse(Database &db)
{
    auto f = std::make_unique<Tsp_sppdgladd_frm>(db, nullptr);
    f->show();
    if (!QTest::qWaitForWindowExposed(f.get()) || !f->loadWarehouse(QStringLiteral("仓库3")) || f->lines().size() != 2)
        return nullptr;
    return f;
}

// 全部 of a list of its own (公司信息设置, 操作日志) whose rows were shown: the grid's rows afterwards.
template <class List> Step listAll(const Target &target, const QString &failed)
{
    return {target, failed, QStringLiteral("0"), [](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
                List list(db);
                activate(&list);
                if (list.grid->rowCount() != 5)
                    return Outcome{{QStringLiteral("rows not shown")}, false, QString()};
                fail();
                QTest::mouseClick(list.allButton, Qt::LeftButton);
                return Outcome{dialogs.texts(), list.isVisible(), QString::number(list.grid->rowCount())};
            }};
}

// The stock-in add form: `typed` in 商品编号 or 条形码, then Enter there.
Step entryLookup(const char *box, const QString &typed)
{
    return {{QStringLiteral("sp_spb"), QStringLiteral("spbh"), QStringLiteral("SP01")}, kQueryFailed, typed,
            [box, typed](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
                Tsp_sprkgl_frm list(db);
                Tsp_sprkgladd_frm f(db, &list);
                activate(&f);
                QLineEdit *code = edit(&f, box);
                typeInto(code, typed);
                fail();
                QTest::keyClick(code, Qt::Key_Return);
                return Outcome{dialogs.texts(), f.isVisible(), code->text()};
            }};
}

const QHash<QString, Step> &steps()
{
    static const QHash<QString, Step> all = {
        {QStringLiteral("设置: leaving 经办人编号"),
         settingsLookup("Edit1", {QStringLiteral("sp_ryb"), QStringLiteral("rybh"), QStringLiteral("RY03")}, Qt::Key_Tab)},
        {QStringLiteral("设置: Enter in 往来单位编号"),
         settingsLookup("Edit3", {QStringLiteral("sp_wldwb"), QStringLiteral("wldwbh"), QStringLiteral("DW03")}, Qt::Key_Return)},
        {QStringLiteral("人员信息 添加: 确定"),
         {{QStringLiteral("sp_ryb"), QStringLiteral("rybh"), QStringLiteral("RY03")}, kSaveFailed, QStringLiteral("RY03 新来的"),
          [](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
              staff::Tsp_ry_frm list(db);
              staff::Tsp_ryadd_frm dlg(list.dataset(), &list);
              activate(&dlg);
              typeInto(dlg.numberEdit, QStringLiteral("RY03"));
              typeInto(dlg.nameEdit, QStringLiteral("新来的"));
              fail();
              QTest::mouseClick(dlg.okButton, Qt::LeftButton);
              return Outcome{dialogs.texts(), dlg.isVisible(), dlg.numberEdit->text() + QLatin1Char(' ') + dlg.nameEdit->text()};
          }}},
        {QStringLiteral("人员信息 修改: 确定"),
         {{QStringLiteral("sp_bmb"), QStringLiteral("bmbh"), QStringLiteral("00000003")}, kSaveFailed, QStringLiteral("王五一"),
          [](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
              staff::Tsp_ry_frm list(db);
              ListGrid *g = list.pane->grid;
              for (int r = 0; r < g->rowCount(); ++r)
                  if (g->value(r, QStringLiteral("rybh")).toString() == QLatin1String("RY03"))
                      g->setCurrentRow(r);
              if (g->currentValue(QStringLiteral("rybh")).toString() != QLatin1String("RY03"))
                  return Outcome{{QStringLiteral("RY03 not in the list")}, false, QString()};
              staff::Tsp_ryupdate_frm dlg(list.dataset(), &list);
              activate(&dlg);
              typeInto(dlg.nameEdit, QStringLiteral("王五一"));
              fail();
              QTest::mouseClick(dlg.okButton, Qt::LeftButton);
              return Outcome{dialogs.texts(), dlg.isVisible(), dlg.nameEdit->text()};
          }}},
        {QStringLiteral("商品盘点 添加: 盘仓库, 确定"),
         {{QStringLiteral("sp_ckb"), QStringLiteral("ckmc"), QStringLiteral("仓库3")}, kQueryFailed, QStringLiteral("仓库3"),
          [](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
              Tsp_sppdgladd_frm f(db, nullptr);
              activate(&f);
              Outcome o;
              const bool came = kvtest::duringModal([&] { QTest::mouseClick(toolButton(&f, "SpeedButton1"), Qt::LeftButton); }, [&](QDialog *d) {
                  auto *picker = qobject_cast<Tsp_ckselect_frm *>(d);
                  if (!picker)
                      return;
                  // Once the picker has read its list: a picker that cannot read it does not open.
                  fail();
                  typeInto(picker->combo()->lineEdit(), QStringLiteral("仓库3"));
                  QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
                  o = Outcome{dialogs.texts(), picker->isVisible(), picker->combo()->currentText()};
              });
              if (!came)
                  o.told << QStringLiteral("no warehouse picker");
              return o;
          }}},
        {QStringLiteral("商品盘点 添加: 保存"),
         {{QStringLiteral("sp_ckb"), QStringLiteral("ckmc"), QStringLiteral("仓库3")}, kSaveFailed, QStringLiteral("月末盘点 2"),
          [](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
              std::unique_ptr<Tsp_sppdgladd_frm> f = countedWarehouse(db);
              if (!f)
                  return Outcome{{QStringLiteral("仓库3 not loaded")}, false, QString()};
              activate(f.get());
              typeInto(edit(f.get(), "Edit8"), QStringLiteral("月末盘点"));
              fail();
              QTest::mouseClick(toolButton(f.get(), "SpeedButton2"), Qt::LeftButton);
              return Outcome{dialogs.texts(), f->isVisible(),
                             edit(f.get(), "Edit8")->text() + QLatin1Char(' ') + QString::number(f->lines().size())};
          }}},
        {QStringLiteral("公司信息设置: 全部"),
         listAll<admin::Tsp_gsxxsz_frm>({QStringLiteral("sp_gsxxb"), QStringLiteral("gsmc"), QStringLiteral("公司3")},
                                        QStringLiteral("加载公司信息时出现错误!"))},
        {QStringLiteral("操作日志: 全部"),
         listAll<admin::Tsp_czrz_frm>({QStringLiteral("sp_czrzb"), QStringLiteral("czyxm"), QStringLiteral("用户3")},
                                      QStringLiteral("加载操作日志时出现错误!"))},
        {QStringLiteral("往来单位信息 查询: 确定"),
         {{QStringLiteral("sp_wldwb"), QStringLiteral("wldwbh"), QStringLiteral("DW03")}, kQueryFailed, QStringLiteral("单位"),
          [](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
              partners::Tsp_wldw_frm list(db);
              partners::Tsp_wldwfind_frm find(list.dataset(), &list);
              activate(&find);
              typeInto(find.nameEdit, QStringLiteral("单位"));
              fail();
              QTest::mouseClick(find.okButton, Qt::LeftButton);
              return Outcome{dialogs.texts(), find.isVisible(), find.nameEdit->text()};
          }}},
        {QStringLiteral("商品入库 添加: Enter in 商品编号"), entryLookup("Edit5", QStringLiteral("SP01"))},
        {QStringLiteral("商品入库 添加: Enter in 条形码"), entryLookup("Edit7", QStringLiteral("6901"))},
    };
    return all;
}

// 操作日志 查询, then ▼ beside 操作员编号 clicked or F4 pressed in it.
Outcome operatorPicker(Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs, bool byKey)
{
    admin::Tsp_czrz_frm list(db);
    activate(&list);
    fail();
    Outcome o;
    const bool came = kvtest::duringModal([&] { QTest::mouseClick(list.findButton, Qt::LeftButton); }, [&](QDialog *d) {
        auto *find = qobject_cast<admin::Tsp_czrzfind_frm *>(d);
        if (!find)
            return;
        typeInto(find->operatorName, QStringLiteral("张三"));
        if (byKey) {
            find->operatorNumber->setFocus();
            QTest::keyClick(find->operatorNumber, Qt::Key_F4);
        } else {
            QTest::mouseClick(find->pickButton, Qt::LeftButton);
        }
        o = Outcome{dialogs.texts(), find->isVisible(), find->operatorName->text()};
    });
    if (!came)
        o.told << QStringLiteral("no query dialog");
    return o;
}

Step logQuery(bool byKey)
{
    return {{QStringLiteral("sp_ryb"), QStringLiteral("rybh"), QStringLiteral("RY03")}, kOpenFailed, QStringLiteral("张三"),
            [byKey](Database &db, const std::function<void()> &fail, ScriptedDialogs &dialogs) {
                return operatorPicker(db, fail, dialogs, byKey);
            }};
}

// Five of each: staff RY01..RY05 in departments 00000001..5, partners DW01..DW05, warehouses
// 仓库1..5 with two goods in stock in 仓库3, and the stock-in settings of a default handler.
void seed(Database &db)
{
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        db.exec(QStringLiteral("INSERT INTO sp_bmb (bmbh, bmmc) VALUES (?, ?)"), {QStringLiteral("0000000") + n, QStringLiteral("部门") + n});
        db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, bmbh, rybm, ryty) VALUES (?, ?, ?, ?, 'N')"),
                {QStringLiteral("RY0") + n, QStringLiteral("人员") + n, QStringLiteral("0000000") + n, QStringLiteral("部门") + n});
        db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty) VALUES (?, ?, 'N')"), {QStringLiteral("DW0") + n, QStringLiteral("单位") + n});
        db.exec(QStringLiteral("INSERT INTO sp_gsxxb (gsmc) VALUES (?)"), {QStringLiteral("公司") + n});
        db.exec(QStringLiteral("INSERT INTO sp_czrzb (czrq, czybh, czyxm, nrms) VALUES (?, ?, ?, '登录系统')"),
                {QDateTime::currentDateTime(), QStringLiteral("0000") + n, QStringLiteral("用户") + n});
        db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {QStringLiteral("CK0") + n, QStringLiteral("仓库") + n});
    }
    for (const char *spbh : {"SP01", "SP02"}) {
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spdwmc, spcbj, spjj, spsj, spty) VALUES (?, ?, ?, '个', 1, 2, 3, 'N')"),
                {QLatin1String(spbh), QStringLiteral("商品") + QLatin1String(spbh), QStringLiteral("690") + QLatin1String(spbh).right(1)});
        db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, 'CK03', 4, 0)"), {QLatin1String(spbh)});
    }
    db.exec(QStringLiteral("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES ('sprkgl_jbr', '经办人', 'Y', 'RY02')"));
}

QString causeOf(Database &db, Fault fault, const QString &table)
{
    switch (fault) {
    case Fault::Closed:
        return QStringLiteral("数据库连接没有打开!");
    case Fault::Ended:
        return QStringLiteral("与数据库服务器的连接已经中断!");
    case Fault::Row:
        break;
    }
    if (db.engine() == Engine::Postgres)
        return QStringLiteral("计算时出现除数为零,数据库服务器没有执行这个操作!");
    return QStringLiteral("读取数据表%1时数据库服务器报告了错误(错误代码1)!").arg(table);
}

} // namespace

class TestFailuresInPlace : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz();
        SystemSettings.bh = 0;  // staff numbers typed
        SystemSettings.sn = SystemSettings.dj = SystemSettings.ze = QStringLiteral("0.##");
        m_escaped.clear();
        Application::setEscapeWatcher([this](const QString &text) { m_escaped << text; });
    }
    void cleanup() { Application::setEscapeWatcher(nullptr); }

    void toldByTheFormThatFailed_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("byKey");  // 操作日志: F4 in place of ▼
        const QList<QPair<Fault, const char *>> faults{
            {Fault::Row, "row unreadable"}, {Fault::Closed, "connection closed"}, {Fault::Ended, "session ended"}};
        QStringList names = steps().keys();
        names.sort();
        for (const auto &[fault, how] : faults) {
            for (const QString &name : names)
                QTest::addRow("%s, %s", qPrintable(name), how) << name << int(fault) << false;
            QTest::addRow("操作日志 查询: ▼, %s", how) << QStringLiteral("操作日志") << int(fault) << false;
            QTest::addRow("操作日志 查询: F4, %s", how) << QStringLiteral("操作日志") << int(fault) << true;
        }
    }

    void toldByTheFormThatFailed()
    {
        QFETCH(QString, step);
        QFETCH(int, fault);
        QFETCH(bool, byKey);
        const Step s = step == QStringLiteral("操作日志") ? logQuery(byKey) : steps().value(step);
        QVERIFY(s.run);
        KV_FRESH_ACCOUNT_SET(a);
        const Fault f = Fault(fault);
        if (f == Fault::Ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        // The forms work on a connection of their own, so that the one closed or ended is not the set's.
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db && db->isOpen());
        seed(*db);
        bool broken = false;
        const auto fail = [&] {
            if (f == Fault::Row) {
                breakRow(*db, s.target);
            } else if (f == Fault::Closed) {
                db->close();
            } else {
                const QVariant pid = db->scalar(QStringLiteral("select pg_backend_pid()"));
                a.db().scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid});
            }
            broken = true;
        };
        ScriptedDialogs dialogs;
        const Outcome o = s.run(*db, fail, dialogs);
        QVERIFY(broken);
        QCOMPARE(o.told, QStringList{s.failed + QLatin1Char('\n') + causeOf(a.db(), f, s.target.table)});
        QVERIFY(o.open);
        QCOMPARE(o.typed, s.typed);
        QCOMPARE(m_escaped, QStringList());
    }

private:
    QStringList m_escaped;
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFailuresInPlace t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_failures_in_place.moc"
