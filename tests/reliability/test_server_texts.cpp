// The table a refusal or a missing table names is the server's, whatever language the server speaks:
// the texts below are PostgreSQL 15's own (its English, and its zh_CN and de translations, as the
// driver hands them over: the severity, the message, the statement quoted after it where the server
// points into it, and the SQLSTATE), for statements that name several tables.
#include "platform/dbfailure.h"

#include <QSqlError>
#include <QtTest>

using namespace kv;

namespace {

const QString kJoin = QStringLiteral("SELECT a.djbh, b.spmc FROM sp_sprkmxb a JOIN sp_spb b ON b.spbh = a.spbh WHERE a.djbh = ?");
const QString kPost = QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, ?, sum(kcsl), 0 FROM sp_sprkmxb WHERE djbh = ? GROUP BY spbh");

QString denied(const QString &table, bool read)
{
    return noTableRightText(QStringLiteral("clerk"), table, read);
}

QString missing(const QString &table)
{
    return QStringLiteral("数据库中没有数据表%1,账套不完整,请数据库管理员修复!").arg(table);
}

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
                                                           << denied(QStringLiteral("sp_spb"), true);
        QTest::newRow("Chinese: refused, the second table") << "42501" << "错误:  对表 sp_spb 权限不够\n(42501)" << kJoin
                                                           << denied(QStringLiteral("sp_spb"), true);
        QTest::newRow("German: refused, the second table") << "42501" << "FEHLER:  keine Berechtigung für Tabelle sp_spb\n(42501)" << kJoin
                                                          << denied(QStringLiteral("sp_spb"), true);
        QTest::newRow("Chinese: refused, the first table") << "42501" << "错误:  对表 sp_sprkmxb 权限不够\n(42501)" << kJoin
                                                          << denied(QStringLiteral("sp_sprkmxb"), true);
        QTest::newRow("German: a refused write") << "42501" << "FEHLER:  keine Berechtigung für Tabelle sp_spkcb\n(42501)" << kPost
                                                << denied(QStringLiteral("sp_spkcb"), false);
        QTest::newRow("Chinese: the table read by a write") << "42501" << "错误:  对表 sp_sprkmxb 权限不够\n(42501)" << kPost
                                                           << denied(QStringLiteral("sp_sprkmxb"), false);
        // A read that locks its rows needs the right to change them.
        QTest::newRow("Chinese: a locking read") << "42501" << "错误:  对表 sp_sprkb 权限不够\n(42501)"
                                                << "SELECT djbh, sfsh FROM sp_sprkb WHERE djbh = ? FOR UPDATE" << denied(QStringLiteral("sp_sprkb"), false);
        // A sequence the statement does not name: no table of the statement is blamed.
        QTest::newRow("Chinese: a sequence") << "42501" << "错误:  对于序列 sp_spb_id_seq, 权限不够\n(42501)" << kJoin
                                            << QStringLiteral("登录名clerk没有执行这个操作的权限,请数据库管理员授予权限!");
        QTest::newRow("English: a sequence") << "42501" << "ERROR:  permission denied for sequence sp_spb_id_seq\n(42501)" << kJoin
                                            << denied(QStringLiteral("sp_spb_id_seq"), true);
        QTest::newRow("English: missing, statement quoted") << "42P01" << "ERROR:  relation \"sp_spb\" does not exist" + quoted + "(42P01)"
                                                           << kJoin << missing(QStringLiteral("sp_spb"));
        QTest::newRow("Chinese: missing, statement quoted") << "42P01" << "错误:  关系 \"sp_spb\" 不存在" + quoted + "(42P01)" << kJoin
                                                           << missing(QStringLiteral("sp_spb"));
        QTest::newRow("German: missing, statement quoted") << "42P01" << "FEHLER:  Relation »sp_spb« existiert nicht" + quoted + "(42P01)"
                                                          << kJoin << missing(QStringLiteral("sp_spb"));
        QTest::newRow("German: missing, the first table") << "42P01" << "FEHLER:  Relation »sp_sprkmxb« existiert nicht\n(42P01)" << kJoin
                                                         << missing(QStringLiteral("sp_sprkmxb"));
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
};

QTEST_GUILESS_MAIN(TestServerTexts)
#include "test_server_texts.moc"
