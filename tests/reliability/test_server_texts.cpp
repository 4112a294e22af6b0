// The table a refusal or a missing table names is the server's, whatever language the server speaks:
// the texts below are PostgreSQL 15's own (its English, and its zh_CN and de translations, as the
// driver hands them over: the severity, the message, the statement quoted after it where the server
// points into it, and the SQLSTATE), for statements that name several tables. The right said missing
// follows from where the statement uses the table named: read, or changed.
#include "platform/dbfailure.h"

#include <QSqlError>
#include <QtTest>

using namespace kv;

namespace {

const QString kJoin = QStringLiteral("SELECT a.djbh, b.spmc FROM sp_sprkmxb a JOIN sp_spb b ON b.spbh = a.spbh WHERE a.djbh = ?");
const QString kPost = QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, ?, sum(kcsl), 0 FROM sp_sprkmxb WHERE djbh = ? GROUP BY spbh");

const QString kUpdateFrom = QStringLiteral("UPDATE sp_sprkjlb SET spmc = b.spmc FROM sp_spb b WHERE b.spbh = sp_sprkjlb.spbh AND sp_sprkjlb.djbh = ?");
const QString kAdd = QStringLiteral("INSERT INTO sp_spb (spbh, spmc) VALUES (?, ?)");

} // namespace

class TestServerTexts : public QObject {
    Q_OBJECT
private slots:
    void namesTheServersTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        const QString quoted = QStringLiteral("\nLINE 1: ...a.djbh, b.spmc FROM sp_sprkmxb a JOIN sp_spb b ON b.spbh = a.spbh...\n"
                                              "                                                      ^\n");
        QTest::newRow("English: refused, the second table") << "42501" << "ERROR:  permission denied for table sp_spb\n(42501)" << kJoin
                                                           << QStringLiteral("登录名clerk没有读取数据表sp_spb的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: refused, the second table") << "42501" << "错误:  对表 sp_spb 权限不够\n(42501)" << kJoin
                                                           << QStringLiteral("登录名clerk没有读取数据表sp_spb的权限,请数据库管理员授予权限!");
        QTest::newRow("German: refused, the second table") << "42501" << "FEHLER:  keine Berechtigung für Tabelle sp_spb\n(42501)" << kJoin
                                                          << QStringLiteral("登录名clerk没有读取数据表sp_spb的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: refused, the first table") << "42501" << "错误:  对表 sp_sprkmxb 权限不够\n(42501)" << kJoin
                                                          << QStringLiteral("登录名clerk没有读取数据表sp_sprkmxb的权限,请数据库管理员授予权限!");
        QTest::newRow("German: a refused write") << "42501" << "FEHLER:  keine Berechtigung für Tabelle sp_spkcb\n(42501)" << kPost
                                                << QStringLiteral("登录名clerk没有修改数据表sp_spkcb的权限,请数据库管理员授予权限!");
        // INSERT ... SELECT with INSERT granted and SELECT not: the table it reads lacks the right to read.
        QTest::newRow("English: the table read by a write") << "42501" << "ERROR:  permission denied for table sp_sprkmxb\n(42501)" << kPost
                                                           << QStringLiteral("登录名clerk没有读取数据表sp_sprkmxb的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: the table read by a write") << "42501" << "错误:  对表 sp_sprkmxb 权限不够\n(42501)" << kPost
                                                           << QStringLiteral("登录名clerk没有读取数据表sp_sprkmxb的权限,请数据库管理员授予权限!");
        QTest::newRow("German: the table read by a write") << "42501" << "FEHLER:  keine Berechtigung für Tabelle sp_sprkmxb\n(42501)" << kPost
                                                          << QStringLiteral("登录名clerk没有读取数据表sp_sprkmxb的权限,请数据库管理员授予权限!");
        QTest::newRow("English: a refused write") << "42501" << "ERROR:  permission denied for table sp_spkcb\n(42501)" << kPost
                                                 << QStringLiteral("登录名clerk没有修改数据表sp_spkcb的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: read by an update") << "42501" << "错误:  对表 sp_spb 权限不够\n(42501)" << kUpdateFrom
                                                   << QStringLiteral("登录名clerk没有读取数据表sp_spb的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: an update refused") << "42501" << "错误:  对表 sp_sprkjlb 权限不够\n(42501)" << kUpdateFrom
                                                   << QStringLiteral("登录名clerk没有修改数据表sp_sprkjlb的权限,请数据库管理员授予权限!");
        // A table the statement does not name (one a view reads), in each language.
        QTest::newRow("English: a table of a view") << "42501" << "ERROR:  permission denied for table sp_ckb\n(42501)" << kJoin
                                                   << QStringLiteral("登录名clerk没有读取数据表sp_ckb的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: a table of a view") << "42501" << "错误:  对表 sp_ckb 权限不够\n(42501)" << kJoin
                                                   << QStringLiteral("登录名clerk没有读取数据表sp_ckb的权限,请数据库管理员授予权限!");
        QTest::newRow("German: a table of a view") << "42501" << "FEHLER:  keine Berechtigung für Tabelle sp_ckb\n(42501)" << kJoin
                                                  << QStringLiteral("登录名clerk没有读取数据表sp_ckb的权限,请数据库管理员授予权限!");
        // A read that locks its rows needs the right to change them.
        QTest::newRow("Chinese: a locking read") << "42501" << "错误:  对表 sp_sprkb 权限不够\n(42501)"
                                                << "SELECT djbh, sfsh FROM sp_sprkb WHERE djbh = ? FOR UPDATE"
                                                << QStringLiteral("登录名clerk没有修改数据表sp_sprkb的权限,请数据库管理员授予权限!");
        // The sequence that numbers the rows of the table written: the statement names the table, the
        // server the sequence, whose right to use is missing.
        QTest::newRow("English: a sequence") << "42501" << "ERROR:  permission denied for sequence sp_spb_id_seq\n(42501)" << kAdd
                                            << QStringLiteral("登录名clerk没有使用序列sp_spb_id_seq的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: a sequence") << "42501" << "错误:  对于序列 sp_spb_id_seq, 权限不够\n(42501)" << kAdd
                                            << QStringLiteral("登录名clerk没有使用序列sp_spb_id_seq的权限,请数据库管理员授予权限!");
        QTest::newRow("German: a sequence") << "42501" << "FEHLER:  keine Berechtigung für Sequenz sp_spb_id_seq\n(42501)" << kAdd
                                           << QStringLiteral("登录名clerk没有使用序列sp_spb_id_seq的权限,请数据库管理员授予权限!");
        QTest::newRow("Chinese: no object named") << "42501" << "错误:  对模式 public 权限不够\n(42501)" << kAdd
                                                 << QStringLiteral("登录名clerk没有执行这个操作的权限,请数据库管理员授予权限!");
        QTest::newRow("English: missing, statement quoted") << "42P01" << "ERROR:  relation \"sp_spb\" does not exist" + quoted + "(42P01)"
                                                           << kJoin << QStringLiteral("数据库中没有数据表sp_spb,账套不完整,请数据库管理员修复!");
        QTest::newRow("Chinese: missing, statement quoted") << "42P01" << "错误:  关系 \"sp_spb\" 不存在" + quoted + "(42P01)" << kJoin
                                                           << QStringLiteral("数据库中没有数据表sp_spb,账套不完整,请数据库管理员修复!");
        QTest::newRow("German: missing, statement quoted") << "42P01" << "FEHLER:  Relation »sp_spb« existiert nicht" + quoted + "(42P01)"
                                                          << kJoin << QStringLiteral("数据库中没有数据表sp_spb,账套不完整,请数据库管理员修复!");
        QTest::newRow("German: missing, the first table") << "42P01" << "FEHLER:  Relation »sp_sprkmxb« existiert nicht\n(42P01)" << kJoin
                                                         << QStringLiteral("数据库中没有数据表sp_sprkmxb,账套不完整,请数据库管理员修复!");
    }
    void namesTheServersTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const QSqlError error(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, code);
        const DbError e = serverFailure(error, sql, Engine::Postgres, QStringLiteral("clerk"));
        QCOMPARE(e.message(), expected);
        QVERIFY(e.detail().contains(text));
    }

    // A failure the server gives no cause for names the table the statement reads or changes, never a
    // function it reads rows from; a connection found gone afterwards is told as lost whatever the
    // driver said (it often gives no SQLSTATE then).
    void namesTheStatementsTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("expected");
        const QString series = QStringLiteral("select n, repeat('x', 200) from generate_series(1, 400000) n");
        const QString lost = QStringLiteral("与数据库服务器的连接已经中断!");
        QTest::newRow("rows of a function") << "" << series << false << QStringLiteral("访问数据库时数据库服务器报告了错误!");
        QTest::newRow("a function joined to a table") << "XX000" << "SELECT n, b.spmc FROM generate_series(1, ?) n JOIN sp_spb b ON b.id = n"
                                                      << false << QStringLiteral("读取数据表sp_spb时数据库服务器报告了错误(错误代码XX000)!");
        QTest::newRow("a write with its columns") << "XX000" << "INSERT INTO sp_spkcb (spbh, ckbh) SELECT spbh, ckbh FROM sp_sprkjlb WHERE djbh = ?"
                                                  << false << QStringLiteral("修改数据表sp_spkcb时数据库服务器报告了错误(错误代码XX000)!");
        QTest::newRow("a locking read") << "XX000" << "SELECT lsh FROM sp_lsh WHERE dh = ? FOR UPDATE NOWAIT" << false
                                        << QStringLiteral("修改数据表sp_lsh时数据库服务器报告了错误(错误代码XX000)!");
        QTest::newRow("lost: rows of a function") << "" << series << true << lost;
        QTest::newRow("lost: a bound write") << "" << kAdd << true << lost;
        QTest::newRow("lost: whatever the code") << "XX000" << kJoin << true << lost;
    }
    void namesTheStatementsTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, sql);
        QFETCH(bool, gone);
        QFETCH(QString, expected);
        const QSqlError error(QStringLiteral("QPSQL: Unable to create query"), QStringLiteral("server closed the connection unexpectedly"),
                              QSqlError::StatementError, code);
        QCOMPARE(serverFailure(error, sql, Engine::Postgres, QStringLiteral("clerk"), gone).message(), expected);
    }
};

QTEST_GUILESS_MAIN(TestServerTexts)
#include "test_server_texts.moc"
