// A read that fails after its first rows is told as a failure, never passed off as the whole result:
// the rows of a read, a list grid's rows, a single value, a list screen and a report, each over five
// documents of which the third cannot be read (a value the server cannot compute; on PostgreSQL also
// the session ended there, and ended by another session in the middle of a long read). And one
// failed 全部 on a document list says so once, its line grid emptied before the message shows.
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/nextrow.h"
#include "shell/session.h"
#include "stock/docs/stockdocforms.h"
#include "stock/reports/reportforms.h"
#include "testdb.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;

namespace {

const QString kHeaders = QStringLiteral("sp_sprkb");
const QString kThird = QStringLiteral("KJ2503010003");
const QString kLoadFailed = QStringLiteral("加载商品入库记录时出现错误!");
const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");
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
    Value,        // the third document's handler cannot be computed
    SessionEnds,  // PostgreSQL: reading the third document ends the session
};

// The header table becomes a view of its rows in which reading the third document's handler fails: the
// first two rows arrive, then the failure. Everything else reads as before.
void breakThirdDocument(Database &db, Fault fault)
{
    db.exec(QStringLiteral("ALTER TABLE sp_sprkb RENAME TO sp_sprkb_rows"));
    QSqlQuery shape = db.exec(QStringLiteral("SELECT * FROM sp_sprkb_rows WHERE 1 = 2"));
    const QSqlRecord rec = shape.record();
    QString failing;
    if (db.engine() == Engine::Sqlite)
        // abs() of the smallest integer overflows: an error, raised when this row is read.
        failing = QStringLiteral("abs(-9223372036854775796 - length(djbh))");
    else if (fault == Fault::Value)
        failing = QStringLiteral("(1 / (length(djbh) - 12))::text");
    else
        failing = QStringLiteral("pg_terminate_backend(pg_backend_pid())::text");
    QStringList columns;
    for (int i = 0; i < rec.count(); ++i) {
        const QString c = rec.fieldName(i);
        columns << (c == QLatin1String("jbrxm")
                        ? QStringLiteral("CASE WHEN djbh = '%1' THEN %2 ELSE jbrxm END AS jbrxm").arg(kThird, failing)
                        : c);
    }
    db.exec(QStringLiteral("CREATE VIEW sp_sprkb AS SELECT %1 FROM sp_sprkb_rows").arg(columns.join(QStringLiteral(", "))));
    if (db.engine() == Engine::Postgres) {
        // As on a large table: the server walks the number index and sends each row as it comes
        // (a small table would be read whole and sorted before its first row left the server).
        db.exec(QStringLiteral("SET enable_seqscan = off"));
        db.exec(QStringLiteral("SET enable_sort = off"));
    }
}

// What the failure of a read of the header view says.
QString causeOf(Database &db, Fault fault)
{
    if (fault == Fault::SessionEnds)
        return kConnectionLost;
    if (db.engine() == Engine::Postgres)
        return QStringLiteral("计算时出现除数为零,数据库服务器没有执行这个操作!");
    return QStringLiteral("读取数据表%1时数据库服务器报告了错误(错误代码1)!").arg(kHeaders);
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

const QHash<QString, Read> &reads()
{
    // Unordered, as stored: the rows come in the order they were written, the third fails.
    static const QString plain = QStringLiteral("SELECT djbh, jbrxm FROM sp_sprkb");
    static const QHash<QString, Read> all = {
        {QStringLiteral("rows"), [](Database &db) { return thrown([&] { return int(db.rows(plain, {}).size()); }); }},
        {QStringLiteral("list grid"),
         [](Database &db) {
             return thrown([&] {
                 QSqlQuery q = db.exec(plain);
                 return RowSet::fromQuery(q).size();
             });
         }},
        {QStringLiteral("single value"),
         [](Database &db) {
             return thrown([&] {
                 const QVariant v = db.scalar(QStringLiteral("SELECT max(jbrxm) FROM sp_sprkb WHERE djbh >= ?"), {QStringLiteral("KJ")});
                 return v.isValid() ? 1 : 0;
             });
         }},
        {QStringLiteral("list screen"),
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
         }},
        {QStringLiteral("report"),
         [](Database &db) {
             ScriptedDialogs dialogs;
             Tsp_sprkmx_frm f(db);
             f.show();
             std::unique_ptr<QDialog> d(f.createFindForm());
             auto *find = dynamic_cast<ReportFindForm *>(d.get());
             find->show();
             find->confirm();
             Told t;
             t.messages = dialogs.texts();
             t.rows = gridRows(f.grid);
             return t;
         }},
    };
    return all;
}

// A dialog service that also notes what the document list's line grid showed while each message was up.
class WatchedDialogs : public ScriptedDialogs {
public:
    std::function<int()> linesShown;
    QList<int> linesAtMessage;
    void information(QWidget *parent, const QString &text, const QString &caption) override
    {
        linesAtMessage << (linesShown ? linesShown() : -1);
        ScriptedDialogs::information(parent, text, caption);
    }
};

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
        for (const auto &[fault, name] : faults) {
            QTest::addRow("rows, %s", qPrintable(name)) << "rows" << int(fault) << QString();
            QTest::addRow("list grid, %s", qPrintable(name)) << "list grid" << int(fault) << QString();
            QTest::addRow("single value, %s", qPrintable(name)) << "single value" << int(fault) << QString();
            QTest::addRow("list screen, %s", qPrintable(name)) << "list screen" << int(fault) << kLoadFailed;
            QTest::addRow("report, %s", qPrintable(name)) << "report" << int(fault) << kQueryFailed;
        }
    }

    void readFailingPartway()
    {
        QFETCH(QString, read);
        QFETCH(int, fault);
        QFETCH(QString, failed);
        KV_FRESH_ACCOUNT_SET(a);
        const Fault f = Fault(fault);
        if (f == Fault::SessionEnds && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        // The reads run on a connection of their own, so that the one ended is not the set's.
        std::unique_ptr<Database> reader = a.openAnother();
        QVERIFY(reader && reader->isOpen());
        seed(*reader);
        breakThirdDocument(*reader, f);

        const Told told = reads().value(read)(*reader);
        const QString cause = causeOf(*reader, f);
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

    // The server gone: one 全部 is one message (the list's), and the previous document's lines are
    // gone before it shows.
    void showAllFailingOnce_data()
    {
        QTest::addColumn<bool>("ended");  // PostgreSQL: the session ended; else the connection closed
        QTest::newRow("connection closed") << false;
        QTest::newRow("session ended") << true;
    }

    void showAllFailingOnce()
    {
        QFETCH(bool, ended);
        KV_FRESH_ACCOUNT_SET(a);
        if (ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        std::unique_ptr<Database> reader = a.openAnother();
        QVERIFY(reader && reader->isOpen());
        seed(*reader);
        WatchedDialogs dialogs;
        Tsp_sprkgl_frm f(*reader);
        f.show();
        ListGrid *lines = f.lineGrid();
        QCOMPARE(lines->rowCount(), 2);  // the newest document's lines
        QVERIFY(dialogs.shown.isEmpty());
        dialogs.linesShown = [lines] { return lines->rowCount(); };

        QString cause;
        if (ended) {
            const QVariant pid = reader->scalar(QStringLiteral("select pg_backend_pid()"));
            QVERIFY(a.db().scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid}).toBool());
            cause = kConnectionLost;
        } else {
            reader->close();
            cause = QStringLiteral("数据库连接没有打开!");
        }
        // 全部 (Alt+A) in the header grid, where the list keeps the focus.
        QCOMPARE(f.button(1)->text(), QStringLiteral("全部&A"));
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        // The button clicks itself once its press has shown; the whole 全部 runs in that click.
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.shown.isEmpty(), 30000);

        QCOMPARE(dialogs.texts(), QStringList{kLoadFailed + QLatin1Char('\n') + cause});
        QCOMPARE(dialogs.linesAtMessage, QList<int>{0});
        QCOMPARE(lines->rowCount(), 0);
        QCOMPARE(f.headerGrid()->rowCount(), 0);
    }
};

QTEST_MAIN(TestFailedReads)
#include "test_failed_reads.moc"
