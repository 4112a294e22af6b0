// A read that fails after its first rows is told as a failure, never passed off as the whole result:
// the rows of a read, a list grid's rows, a list screen, a report and an entry form's lists, each over
// five rows of which the third cannot be read (a value the server cannot compute; on PostgreSQL also
// the session ended there, and ended by another session in the middle of a long read). The rows stream
// as from a large table: the statement runs, the first rows arrive, then the failure, which only the
// end of the read can tell. And with the connection gone, a screen's opening or step (全部, a delete)
// says so once, its grids emptied before the message shows.
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/nextrow.h"
#include "shell/session.h"
#include "stock/docs/stockdocforms.h"
#include "stock/reports/reportforms.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>
#include <functional>
#include <limits>
#include <memory>

using namespace kv;

namespace {

const QString kHeaders = QStringLiteral("sp_sprkb");
const QString kWarehouses = QStringLiteral("sp_ckb");
const QString kThird = QStringLiteral("KJ2503010003");
const QString kLoadFailed = QStringLiteral("加载商品入库记录时出现错误!");
const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");
const QString kWindowFailed = QStringLiteral("打开窗口时出现错误!");
const QString kConnectionLost = QStringLiteral("与数据库服务器的连接已经中断!");

// Five 入库 documents KJ2503010001..5 of today, two lines each.
void seed(Database &db)
{
    const QDateTime now = db.serverNow();
    Transaction tx(db);
    for (int i = 1; i <= 5; ++i) {
        const QString djbh = QStringLiteral("KJ250301%1").arg(i, 4, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, jbrxm) VALUES (?, ?, ?, 'N', 'N', 'CK01', '一号仓', ?)"),
                {djbh, now, now, QStringLiteral("经办人%1").arg(i)});
        db.exec(QStringLiteral("INSERT INTO sp_sprkjlb (djbh, spbh, spmc, sl, kcsl) VALUES (?, 'SP01', '螺丝', 1, 1), (?, 'SP02', '螺母', 2, 2)"),
                {djbh, djbh});
    }
    tx.commit();
}

enum class Fault {
    Value,        // the third row's value cannot be computed
    SessionEnds,  // PostgreSQL: reading the third row ends the session
};

// An expression that fails when the row whose `key` is `third` is read, and is null for every other row.
QString failingAt(Database &db, Fault fault, const QString &key, const QString &third)
{
    QString failing;
    if (db.engine() == Engine::Sqlite)
        // abs() of the smallest integer overflows: an error, raised when this row is read.
        failing = QStringLiteral("abs(%1 - length(%2))").arg(std::numeric_limits<qint64>::min() + third.size()).arg(key);
    else if (fault == Fault::Value)
        failing = QStringLiteral("(1 / (length(%1) - %2))::text").arg(key).arg(third.size());
    else
        failing = QStringLiteral("pg_terminate_backend(pg_backend_pid())::text");
    return QStringLiteral("CASE WHEN %1 = '%2' THEN %3 END").arg(key, third, failing);
}

// The table becomes a view of its rows, made by `view` from the rows table's name.
void overRows(Database &db, const QString &table, const std::function<QString(const QString &rows)> &view)
{
    const QString rows = table + QStringLiteral("_rows");
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, rows));
    db.exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(table, view(rows)));
    if (db.engine() == Engine::Postgres) {
        // As on a large table: the server walks an index in the read's order and sends each row as it
        // comes (a small table would be read whole and sorted before its first row left the server).
        db.exec(QStringLiteral("SET enable_seqscan = off"));
        db.exec(QStringLiteral("SET enable_sort = off"));
    }
}

// Reading the third document's handler fails: the first two rows arrive, then the failure. Everything
// else reads as before.
void breakThirdDocument(Database &db, Fault fault)
{
    const QSqlRecord rec = db.exec(QStringLiteral("SELECT * FROM sp_sprkb WHERE 1 = 2")).record();
    QStringList columns;
    for (int i = 0; i < rec.count(); ++i) {
        const QString c = rec.fieldName(i);
        columns << (c == QLatin1String("jbrxm")
                        ? QStringLiteral("COALESCE(%1, jbrxm) AS jbrxm").arg(failingAt(db, fault, QStringLiteral("djbh"), kThird))
                        : c);
    }
    overRows(db, kHeaders, [&](const QString &rows) {
        return QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), rows);
    });
}

// Five warehouses 仓库1..5 (CK01..CK05) of which the third cannot be read. The lists read them by name:
// an index in that order lets the rows come one by one, each through the row filter that fails on the third.
void breakThirdWarehouse(Database &db, Fault fault)
{
    for (int i = 1; i <= 5; ++i)
        db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"),
                {QStringLiteral("CK0%1").arg(i), QStringLiteral("仓库%1").arg(i)});
    overRows(db, kWarehouses, [&](const QString &rows) {
        return QStringLiteral("SELECT * FROM %1 WHERE %2 IS NULL").arg(rows, failingAt(db, fault, QStringLiteral("ckbh"), QStringLiteral("CK03")));
    });
    db.exec(QStringLiteral("CREATE INDEX ix_sp_ckb_rows_named ON sp_ckb_rows (ckmc COLLATE kv_name%1)")
                .arg(db.engine() == Engine::Postgres ? QStringLiteral(" NULLS FIRST") : QString()));
}

// What the failure of a read of a broken table says.
QString causeOf(Database &db, Fault fault, const QString &table)
{
    if (fault == Fault::SessionEnds)
        return kConnectionLost;
    if (db.engine() == Engine::Postgres)
        return QStringLiteral("计算时出现除数为零,数据库服务器没有执行这个操作!");
    return QStringLiteral("读取数据表%1时数据库服务器报告了错误(错误代码1)!").arg(table);
}

// One read: what it showed or returned as data (rows, -1 when it threw) and what it told or threw.
struct Told {
    int rows = -1;
    QStringList messages;
};
using Read = std::function<Told(Database &)>;

Told thrown(const std::function<int()> &read)
{
    Told t;
    try {
        t.rows = read();
    } catch (const DbError &e) {
        t.messages << e.message();
    }
    return t;
}

int gridRows(ListGrid *g) { return g ? g->rowCount() : -2; }

// A read of a table whose third row fails, and how its rows reach it.
struct ReadCase {
    QString table;              // the table broken for it
    bool firstRowOnly = false;  // it reads one row
    bool prepared = false;      // it runs a prepared statement (bound values, or Database::rows)
    Read read;
};

const QHash<QString, ReadCase> &reads()
{
    // Unordered, as stored: the rows come in the order they were written, the third fails.
    static const QString plain = QStringLiteral("SELECT djbh, jbrxm FROM sp_sprkb");
    static const QHash<QString, ReadCase> all = {
        {QStringLiteral("rows"), {kHeaders, false, true, [](Database &db) { return thrown([&] { return int(db.rows(plain, {}).size()); }); }}},
        {QStringLiteral("list grid"),
         {kHeaders, false, false,
          [](Database &db) {
              return thrown([&] {
                  QSqlQuery q = db.exec(plain);
                  return RowSet::fromQuery(q).size();
              });
          }}},
        // Not read: a single value is the first row of its read (see readFailingPartway).
        {QStringLiteral("single value"), {kHeaders, true, true, {}}},
        {QStringLiteral("list screen"),
         {kHeaders, false, false,
          [](Database &db) {
              ScriptedDialogs dialogs;
              Tsp_sprkgl_frm f(db);
              f.show();
              Told t;
              t.messages = dialogs.texts();
              t.rows = gridRows(f.headerGrid());
              if (f.lineGrid()->rowCount() != 0)
                  t.rows = -3;  // lines shown of a list that failed
              return t;
          }}},
        {QStringLiteral("report"),
         {kHeaders, false, true,
          [](Database &db) {
              ScriptedDialogs dialogs;
              Tsp_sprkmx_frm f(db);
              f.show();
              std::unique_ptr<QDialog> d(f.createFindForm());
              auto *find = dynamic_cast<CriteriaFindForm *>(d.get());
              find->show();
              // Every date: the report walks the documents in number order, the order it shows them
              // in, and sends each as it comes (a date range would have it read them all and sort first).
              for (QCheckBox *tick : {find->fromOn, find->toOn}) {
                  QTest::mouseClick(tick, Qt::LeftButton);
                  if (tick->isChecked())
                      return Told{-4, {}};  // the box would not untick
              }
              find->confirm();
              Told t;
              t.messages = dialogs.texts();
              t.rows = gridRows(f.grid);
              return t;
          }}},
        {QStringLiteral("entry form lists"),
         {kWarehouses, false, false,
          [](Database &db) {
              ScriptedDialogs dialogs;
              Tsp_sprkgladd_frm f(db, nullptr);
              f.show();
              Told t;
              t.messages = dialogs.texts();
              auto *warehouses = qobject_cast<QComboBox *>(f.control(QStringLiteral("ComboBox1")));
              t.rows = warehouses ? warehouses->count() : -2;
              return t;
          }}},
    };
    return all;
}

// A dialog service that also notes what the screen showed (its rows over every grid concerned) while
// each message was up.
class WatchedDialogs : public ScriptedDialogs {
public:
    std::function<int()> rowsShown;
    QList<int> rowsAtMessage;
    void information(QWidget *parent, const QString &text, const QString &caption) override
    {
        rowsAtMessage << (rowsShown ? rowsShown() : -1);
        ScriptedDialogs::information(parent, text, caption);
    }
    QStringList messages() const
    {
        QStringList out;
        for (const Shown &s : shown)
            if (!s.question)
                out << s.text;
        return out;
    }
};

int treeItems(QTreeWidget *t)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        ++n;
    return n;
}

// A screen whose step fails once the connection is gone: its rows over every grid (and, for an
// opening, tree) that the failure concerns, and the step. Without a step the opening itself fails.
struct Screen {
    std::shared_ptr<QWidget> form;
    std::function<int()> rows;
    std::function<void()> step;
};
using MakeScreen = std::function<Screen(Database &)>;

template <class Form> std::shared_ptr<Form> shown(Form *f)
{
    std::shared_ptr<Form> form(f);
    form->show();
    return form;
}

void press(QWidget *form, QAbstractButton *button)
{
    // As the user: the button's Alt shortcut in the focused widget, the window active.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    const QString text = button->text();
    const int amp = text.indexOf(QLatin1Char('&'));
    QVERIFY2(amp >= 0, qPrintable(text));
    QTest::keyClick(QApplication::focusWidget(), text.at(amp + 1).toLower().toLatin1(), Qt::AltModifier);
}

const QHash<QString, MakeScreen> &screens()
{
    static const QHash<QString, MakeScreen> all = {
        {QStringLiteral("document list 全部"),
         [](Database &db) {
             auto f = shown(new Tsp_sprkgl_frm(db));
             return Screen{f, [f] { return f->headerGrid()->rowCount() + f->lineGrid()->rowCount(); },
                           [f] { press(f.get(), f->button(1)); }};
         }},
        {QStringLiteral("document list 删除"),
         [](Database &db) {
             auto f = shown(new Tsp_sprkgl_frm(db));
             return Screen{f, [f] { return f->headerGrid()->rowCount() + f->lineGrid()->rowCount(); },
                           [f] { press(f.get(), f->button(4)); }};
         }},
        {QStringLiteral("staff opening"),
         [](Database &db) {
             auto f = shown(new staff::Tsp_ry_frm(db));
             return Screen{f, [f] { return f->pane->grid->rowCount() + treeItems(f->pane->tree); }, {}};
         }},
        {QStringLiteral("partners opening"),
         [](Database &db) {
             auto f = shown(new partners::Tsp_wldw_frm(db));
             return Screen{f, [f] {
                               return f->pane->grid->rowCount() + f->pane->contactGrid->rowCount() + treeItems(f->pane->tree);
                           }, {}};
         }},
        {QStringLiteral("goods opening"),
         [](Database &db) {
             auto f = shown(new goods::Tsp_sp_frm(db));
             return Screen{f, [f] {
                               return f->goodsGrid->rowCount() + f->stockGrid->rowCount() + f->customerGrid->rowCount()
                                   + treeItems(f->tree);
                           }, {}};
         }},
        {QStringLiteral("goods 全部"),
         [](Database &db) {
             auto f = shown(new goods::Tsp_sp_frm(db));
             // The goods, its stock and its customer; the category tree is not what 全部 reads.
             return Screen{f, [f] { return f->goodsGrid->rowCount() + f->stockGrid->rowCount() + f->customerGrid->rowCount(); },
                           [f] { press(f.get(), f->allButton); }};
         }},
        {QStringLiteral("units 全部"),
         [](Database &db) {
             auto f = shown(new FlatListForm(FlatList::Units, nullptr, &db));
             f->setAttribute(Qt::WA_DeleteOnClose, false);
             return Screen{f, [f] { return f->grid()->rowCount(); }, [f] { press(f.get(), f->allButton()); }};
         }},
    };
    return all;
}

// What the screens read besides the documents: a person in a department, a partner with a contact in
// a category, a goods in a category with stock and a customer, two units.
void seedMasterData(Database &db)
{
    db.exec("INSERT INTO sp_bmb (bmbh, bmmc) VALUES ('00000001', '销售部')");
    db.exec("INSERT INTO sp_ryb (rybh, ryxm, bmbh, rybm, ryty) VALUES ('RY01', '张三', '00000001', '销售部', 'N')");
    db.exec("INSERT INTO sp_wldwflb (flbh, flmc) VALUES ('00000001', '客户')");
    db.exec("INSERT INTO sp_wldwb (wldwbh, wldwmc, flbh, flmc, ty) VALUES ('DW01', '华东公司', '00000001', '客户', 'N')");
    db.exec("INSERT INTO sp_wldw_lxrb (wldwbh, xm) VALUES ('DW01', '李四')");
    db.exec("INSERT INTO sp_flb (flbh, flmc) VALUES ('00000001', '五金')");
    db.exec("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK01', '一号仓')");
    db.exec("INSERT INTO sp_dwb (dwmc) VALUES ('个'), ('箱')");
    db.exec("INSERT INTO sp_spb (spbh, spmc, spdwmc, spflbh, spflmc, spty) VALUES ('SP01', '螺丝', '个', '00000001', '五金', 'N')");
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 5, 0)");
    db.exec("INSERT INTO sp_sp_khb (spbh, khbh, spdj) VALUES ('SP01', 'DW01', 2)");
}

} // namespace

class TestFailedReads : public QObject {
    Q_OBJECT
private slots:

    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz();
    }

    void readFailingPartway_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("failed");  // the screen's own message; empty for a read the caller tells
        const QList<QPair<Fault, QString>> faults{{Fault::Value, QStringLiteral("value")},
                                                  {Fault::SessionEnds, QStringLiteral("session ended")}};
        const QList<QPair<QString, QString>> all{{QStringLiteral("rows"), QString()},
                                                 {QStringLiteral("list grid"), QString()},
                                                 {QStringLiteral("single value"), QString()},
                                                 {QStringLiteral("list screen"), kLoadFailed},
                                                 {QStringLiteral("report"), kQueryFailed},
                                                 {QStringLiteral("entry form lists"), kWindowFailed}};
        for (const auto &[fault, name] : faults)
            for (const auto &[read, failed] : all)
                QTest::addRow("%s, %s", qPrintable(read), qPrintable(name)) << read << int(fault) << failed;
    }

    void readFailingPartway()
    {
        QFETCH(QString, read);
        QFETCH(int, fault);
        QFETCH(QString, failed);
        const ReadCase &c = reads()[read];
        if (c.firstRowOnly)
            QSKIP("a single value is the first row of its read, which both drivers fetch when the statement runs: "
                  "a failure there is the statement's, and no later row is read");
        KV_FRESH_ACCOUNT_SET(a);
        const Fault f = Fault(fault);
        if (f == Fault::SessionEnds && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        if (c.prepared && a.db().engine() == Engine::Postgres)
            QSKIP("Qt's PostgreSQL driver runs a prepared statement to its end when it executes it (only a statement "
                  "without bound values sends its rows one by one): the failure comes there, never at a later row");
        // The reads run on a connection of their own, so that the one ended is not the set's.
        std::unique_ptr<Database> reader = a.openAnother();
        QVERIFY(reader && reader->isOpen());
        seed(*reader);
        if (c.table == kWarehouses)
            breakThirdWarehouse(*reader, f);
        else
            breakThirdDocument(*reader, f);

        const Told told = c.read(*reader);
        const QString cause = causeOf(*reader, f, c.table);
        const QString expected = failed.isEmpty() ? cause : failed + QLatin1Char('\n') + cause;
        QCOMPARE(told.messages, QStringList{expected});
        // Nothing of what was read before the failure is shown or returned as the result.
        QCOMPARE(told.rows, failed.isEmpty() ? -1 : 0);
    }

    // The owner's restore ends every session on the set: one ended by another session while it is
    // still reading rows the server has not yet sent says so.
    void sessionEndedByAnother()
    {
        KV_FRESH_ACCOUNT_SET(a);
        if (a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        std::unique_ptr<Database> reader = a.openAnother();
        QVERIFY(reader && reader->isOpen());
        const qint64 pid = reader->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        // Far more than the connection's buffers hold: the server is still sending when it is ended.
        QSqlQuery q = reader->exec(QStringLiteral("select n, repeat('x', 200) from generate_series(1, 400000) n"));
        QVERIFY(nextRow(q));
        QVERIFY(a.db().scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid}).toBool());
        int rows = 1;
        QString message;
        try {
            while (nextRow(q))
                ++rows;
        } catch (const DbError &e) {
            message = e.message();
        }
        QCOMPARE(message, kConnectionLost);
        QVERIFY2(rows < 400000, qPrintable(QString::number(rows)));
    }

    // The server gone: a screen's opening or step is one message, its own and the cause, and nothing
    // of what it showed before stays under the message or after it. A failed delete changes nothing:
    // the document and its lines stay as they were.
    void screenFailingOnce_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("ended");   // PostgreSQL: the session ended; else the connection closed
        QTest::addColumn<QString>("failed");
        QTest::addColumn<bool>("keeps");   // the rows stay (a write that failed)
        // The staff and partner lists open with a statement that has bound values, where a session
        // ended gives no SQLSTATE: the loss is found by asking the connection.
        const struct { const char *screen; QString failed; bool keeps; } cases[] = {
            {"document list 全部", kLoadFailed, false},
            {"document list 删除", QStringLiteral("删除数据时出现错误!"), true},
            {"staff opening", QStringLiteral("加载人员信息时出现错误!"), false},
            {"partners opening", QStringLiteral("加载往来单位信息时出现错误!"), false},
            {"goods opening", QStringLiteral("加载商品信息时出现错误!"), false},
            {"goods 全部", kQueryFailed, false},
            {"units 全部", QStringLiteral("加载商品单位信息时出现错误!"), false},
        };
        for (const auto &c : cases)
            for (const bool ended : {false, true})
                QTest::addRow("%s, %s", c.screen, ended ? "session ended" : "connection closed")
                    << QString::fromUtf8(c.screen) << ended << c.failed << c.keeps;
    }

    void screenFailingOnce()
    {
        QFETCH(QString, screen);
        QFETCH(bool, ended);
        QFETCH(QString, failed);
        QFETCH(bool, keeps);
        KV_FRESH_ACCOUNT_SET(a);
        if (ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        std::unique_ptr<Database> reader = a.openAnother();
        QVERIFY(reader && reader->isOpen());
        seed(*reader);
        seedMasterData(*reader);
        const MakeScreen make = screens().value(screen);
        QVERIFY(make);

        QString cause;
        const auto gone = [&] {
            if (ended) {
                const QVariant pid = reader->scalar(QStringLiteral("select pg_backend_pid()"));
                QVERIFY(a.db().scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid}).toBool());
                cause = kConnectionLost;
            } else {
                reader->close();
                cause = QStringLiteral("数据库连接没有打开!");
            }
        };
        WatchedDialogs dialogs;
        dialogs.answers = {true, true};  // 真的要删除这条数据吗?
        Screen s;
        int before = 0;
        if (screen.endsWith(QLatin1String("opening"))) {
            gone();
            s = make(*reader);
        } else {
            s = make(*reader);
            before = s.rows();
            QVERIFY2(before > 1, qPrintable(QString::number(before)));
            QVERIFY(dialogs.shown.isEmpty());
            dialogs.rowsShown = s.rows;
            gone();
            s.step();
            // A button clicks itself once its press has shown; the whole step runs in that click.
            QTRY_VERIFY_WITH_TIMEOUT(!dialogs.messages().isEmpty(), 30000);
        }

        QCOMPARE(dialogs.messages(), QStringList{failed + QLatin1Char('\n') + cause});
        if (s.step)
            QCOMPARE(dialogs.rowsAtMessage, QList<int>{keeps ? before : 0});
        QCOMPARE(s.rows(), keeps ? before : 0);
    }
};

QTEST_MAIN(TestFailedReads)
#include "test_failed_reads.moc"
