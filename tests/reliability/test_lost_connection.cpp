// A lost connection is told as one, whatever the driver said of it: on PostgreSQL the session ended by
// another (an owner's restore; the driver often gives no SQLSTATE for a statement with bound values
// then), on the embedded server the set's file removed or another put in its place while the program
// holds it open (the engine would write on into the old file, where no one reads it again). Each time
// the statement with bound values as the saves run it, a whole document save, and nothing written.
#include "platform/dbfailure.h"
#include "reliafixture.h"
#include "testdb.h"

#include <QFile>
#include <QtTest>
#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace kv;

namespace {

const QString kLost = QStringLiteral("与数据库服务器的连接已经中断!");

enum class Loss {
    SessionEnded,  // PostgreSQL: the server sends why before it closes, which the driver may or may not read
    ConnectionCut, // PostgreSQL: the network gone, nothing said (the driver gives no SQLSTATE)
    FileRemoved,   // the embedded server's
    FileReplaced,
};

// A statement or a save, made ready on a live connection (a save's lines are read while the clerk
// types them); the step it returns runs it and gives what it told, or "" when it went through.
using Step = std::function<QString()>;
using Run = std::function<Step(Database &)>;

QString thrown(const std::function<void()> &run)
{
    try {
        run();
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

const QHash<QString, Run> &runs()
{
    static const QHash<QString, Run> all = {
        {QStringLiteral("bound write"),
         [](Database &db) -> Step {
             return [&db] { return thrown([&] { db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES (?)"), {QStringLiteral("台")}); }); };
         }},
        {QStringLiteral("bound writes in a transaction"),
         [](Database &db) -> Step {
             return [&db] {
                 return thrown([&] {
                     Transaction t(db);
                     db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES (?)"), {QStringLiteral("台")});
                     db.exec(QStringLiteral("UPDATE sp_spb SET spmc = ? WHERE spbh = ?"), {QStringLiteral("改名"), relia::goodsCode(1)});
                     t.commit();
                 });
             };
         }},
        {QStringLiteral("bound read"),
         [](Database &db) -> Step {
             return [&db] { return thrown([&] { db.rows(QStringLiteral("SELECT spmc FROM sp_spb WHERE spbh = ?"), {relia::goodsCode(1)}); }); };
         }},
        {QStringLiteral("document save"),
         [](Database &db) -> Step {
             const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
             auto lines = std::make_shared<DocumentLines>(db, t);
             lines->appendLine(GoodsLineInsert::lineFields(t, EntryKind::AddButton, relia::goodsRow(db, relia::goodsCode(1)),
                                                           QStringLiteral("2"), QString()));
             lines->edit(0, QStringLiteral("sl"), QStringLiteral("3"));
             return [&db, &t, lines] {
                 DocumentSaveService s(db, t);
                 const DocumentHeaderInput in = relia::header(t, 0);
                 CheckedHeader checked;
                 // As the entry form runs its checks: a failure there is the save's message and why.
                 try {
                     const SaveCheck c = s.check(in, *lines, &checked);
                     if (!c.ok)
                         return c.message;
                 } catch (const DbError &e) {
                     return dbFailureText(QStringLiteral("保存数据时出现错误!"), e);
                 }
                 const auto r = s.saveNew(in, checked, *lines);
                 return r.ok ? QString() : r.message;
             };
         }},
    };
    return all;
}

// Cuts this process's TCP connection from local port `port` at our end, as a dropped network would.
bool cutConnection(int port)
{
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            continue;
        int local = -1;
        if (addr.ss_family == AF_INET)
            local = ntohs(reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
        else if (addr.ss_family == AF_INET6)
            local = ntohs(reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port);
        if (local == port)
            return ::shutdown(fd, SHUT_RDWR) == 0;
    }
    return false;
}

// What the writes could have changed.
QString state(Database &db)
{
    QStringList out;
    for (const char *table : {"sp_dwb", "sp_sprkb", "sp_sprkjlb", "sp_lsh"})
        out << QStringLiteral("%1:%2").arg(QLatin1String(table)).arg(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong());
    out << db.scalar(QStringLiteral("SELECT spmc FROM sp_spb WHERE spbh = ?"), {relia::goodsCode(1)}).toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestLostConnection : public QObject {
    Q_OBJECT
private slots:
    void init() { CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()}; }

    void toldAsLost_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("loss");
        QTest::addColumn<QString>("failed");  // the save's own message above the cause; empty for a bare statement
        const QString saveFailed = QStringLiteral("保存数据时出现错误!");
        const bool postgres = kvtest::wantsPostgres();
        const QList<QPair<Loss, const char *>> losses = postgres
            ? QList<QPair<Loss, const char *>>{{Loss::SessionEnded, "session ended"}, {Loss::ConnectionCut, "connection cut"}}
            : QList<QPair<Loss, const char *>>{{Loss::FileRemoved, "file removed"}, {Loss::FileReplaced, "file replaced"}};
        for (const auto &[loss, name] : losses) {
            QTest::addRow("bound write, %s", name) << "bound write" << int(loss) << QString();
            QTest::addRow("bound writes in a transaction, %s", name) << "bound writes in a transaction" << int(loss) << QString();
            // The embedded engine reads on from the file it holds: only what it writes would be lost.
            if (postgres)
                QTest::addRow("bound read, %s", name) << "bound read" << int(loss) << QString();
            QTest::addRow("document save, %s", name) << "document save" << int(loss) << saveFailed;
        }
    }

    void toldAsLost()
    {
        QFETCH(QString, run);
        QFETCH(int, loss);
        QFETCH(QString, failed);
        KV_FRESH_ACCOUNT_SET(a);
        relia::seed(a.db());
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db && db->isOpen());
        // Prepared as the program would have it by then: the statements it runs once already ran.
        QCOMPARE(runs().value(run)(*db)(), QString());
        const Step step = runs().value(run)(*db);
        a.db().exec(QStringLiteral("DELETE FROM sp_dwb"));
        a.db().exec(QStringLiteral("UPDATE sp_spb SET spmc = ? WHERE spbh = ?"), {QStringLiteral("商品1"), relia::goodsCode(1)});

        std::unique_ptr<Database> after;  // where what is left is read afterwards
        const QString file = db->filePath();
        switch (Loss(loss)) {
        case Loss::SessionEnded: {
            const QVariant pid = db->scalar(QStringLiteral("select pg_backend_pid()"));
            // Waits until the session is gone, so that the next statement surely meets a dead connection.
            QVERIFY(a.db().scalar(QStringLiteral("select pg_terminate_backend(?, 30000)"), {pid}).toBool());
            break;
        }
        case Loss::ConnectionCut: {
            const int port = db->scalar(QStringLiteral("select inet_client_port()")).toInt();
            QVERIFY2(cutConnection(port), "the test server is reached over TCP");
            break;
        }
        case Loss::FileRemoved:
            a.db().close();
            for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
                QFile::remove(file + suffix);
            QVERIFY(!QFile::exists(file));
            break;
        case Loss::FileReplaced: {
            // A copy of the set takes the file's place, as a restore by another program would.
            a.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            a.db().close();
            QVERIFY(QFile::copy(file, file + QStringLiteral(".copy")));
            QVERIFY(::rename(QFile::encodeName(file + QStringLiteral(".copy")).constData(), QFile::encodeName(file).constData()) == 0);
            break;
        }
        }
        const QString before = Loss(loss) == Loss::FileRemoved ? QString() : state(a.db().isOpen() ? a.db() : *(after = a.openAnother()));

        const QString told = step();
        QCOMPARE(told, failed.isEmpty() ? kLost : failed + QLatin1Char('\n') + kLost);
        if (!before.isEmpty())
            QCOMPARE(state(after ? *after : a.db()), before);
    }
};

QTEST_MAIN(TestLostConnection)
#include "test_lost_connection.moc"
