// The login's rules on a real account set: seeding, the three attempts, session records, the log.
#include "fixture.h"

#include "platform/grid/listgrid.h"
#include "platform/password.h"
#include "shell/session.h"
#include "shell/startup/login.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using namespace kv;
using kv::startup::LoginService;

// Declaring the metatype specialises a Qt template, so it stands at global scope with the fully
// qualified name, outside the unnamed namespace below.
Q_DECLARE_METATYPE(kv::startup::LoginService::Outcome)

namespace {

// Takes the plain password and stores its hash, the form a login verifies against. The tests call
// it before loadOperators(), because an operator table that already holds a row gets no
// administrator seeded.
void addOperator(Database &db, const QString &czybh, const QString &czyxm, const QString &password,
                 const QString &rights = QString())
{
    db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm, czyqx) values (?, ?, ?, ?)"),
            {czybh, czyxm, hashPassword(password), rights});
}

// A table name cannot be bound as a parameter, so it is joined into the statement; pass fixed
// names from the schema here.
int count(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

} // namespace

// Each test works on a fresh account set, so the row counts below are exact. The service is driven
// in the order of the login form: loadCompanies(), loadOperators(), then login() with the company
// list that was loaded. Functions ending in _data supply the rows for the test of the same name.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }

    // Seeding is a side effect of loading: loadCompanies() fills an empty company table and
    // loadOperators() an empty operator table. Both are therefore called before anything is
    // counted or logged in.
    void emptyAccountSetGetsCompanyAndAdministrator()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        // Has to exist before login(), which is when the window calls it records are made.
        kvtest::RecordingWindow window;
        LoginService svc(a.db());
        QVERIFY(svc.versionMatches());
        const QStringList companies = svc.loadCompanies();
        QCOMPARE(companies, QStringList{QStringLiteral("Qirunda软件工作室")});
        svc.loadOperators();
        QCOMPARE(svc.operatorTexts(), QStringList{QStringLiteral("管理员[00000]")});
        QCOMPARE(svc.initialOperatorText(), QStringLiteral("管理员[00000]"));
        // Showing the login again seeds nothing more.
        svc.loadCompanies();
        svc.loadOperators();
        QCOMPARE(count(a.db(), QStringLiteral("sp_gsxxb")), 1);
        QCOMPARE(count(a.db(), QStringLiteral("sp_czyb")), 1);
        // The administrator's password is a salted hash of the initial password (empty by default).
        const QString stored = a.db().scalar(QStringLiteral("select czymm from sp_czyb where czybh = '00000'")).toString();
        QVERIFY(!stored.isEmpty());
        // A null QString stands for the empty password, so this also shows that an empty password
        // is hashed like another rather than stored as an empty field.
        QVERIFY(verifyPassword(QString(), stored));

        // The company list goes back in as the last argument because login() accepts a company
        // only if it is in that list.
        const auto r = svc.login(companies.first(), QStringLiteral("管理员[00000]"), QString(), companies);
        QCOMPARE(r.outcome, LoginService::Outcome::LoggedIn);
        QCOMPARE(CurrentUser.czybh, QStringLiteral("00000"));
        QCOMPARE(CurrentUser.czyxm, QStringLiteral("管理员"));
        QCOMPARE(CurrentCompany.gsmc, QStringLiteral("Qirunda软件工作室"));
        // This is the user seen at the moment of gating, not after login() returned. The user
        // record must be filled before the menu is gated, or the rights of whoever was there
        // before would decide.
        QCOMPARE(window.userWhenGated, QStringLiteral("00000"));
    }

    void administratorStartsWithTheConfiguredPassword()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        ConnectionSettings s;
        s.adminInitialPassword = QStringLiteral("起步pw1");
        // Saved before the operators are loaded, because the administrator's row is made then with
        // the hash of the configured password. A later change of the setting would not alter a
        // stored hash.
        QVERIFY(SettingsFile::save(s));
        LoginService svc(a.db());
        const QStringList companies = svc.loadCompanies();
        svc.loadOperators();
        // The empty default must fail once a password is configured. This refusal is one failed
        // attempt, which still leaves room for the correct login that follows.
        QCOMPARE(svc.login(companies.first(), QStringLiteral("管理员[00000]"), QString(), companies).outcome,
                 LoginService::Outcome::Refused);
        QCOMPARE(svc.login(companies.first(), QStringLiteral("管理员[00000]"), QStringLiteral("起步pw1"), companies).outcome,
                 LoginService::Outcome::LoggedIn);
    }

    // The two lists run in parallel: messages[i] is the answer expected to passwords[i], so they
    // need the same length. An empty message stands for a successful login.
    void attempts_data()
    {
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("loggedIn");
        const QString wrong = QStringLiteral("操作员姓名或密码有误!");
        const QString closing = QStringLiteral("登录错误超过三次,本系统将关闭!");
        QTest::newRow("right at once") << QStringList{"s3cret"} << QStringList{""} << true;
        QTest::newRow("one wrong then right") << QStringList{"x", "s3cret"} << QStringList{wrong, ""} << true;
        // The second try differs from the password in case alone, so the comparison must be
        // case-sensitive.
        QTest::newRow("two wrong then right") << QStringList{"x", "S3CRET", "s3cret"} << QStringList{wrong, wrong, ""} << true;
        // An empty password counts as a failed try, and the trailing space in the last one must
        // not be trimmed away. Tries one and two give the ordinary message; the third gives the
        // closing message and the outcome TooManyFailures.
        QTest::newRow("three wrong") << QStringList{"x", "", "s3cret "} << QStringList{wrong, wrong, closing} << false;
    }

    void attempts()
    {
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, messages);
        QFETCH(bool, loggedIn);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        kvtest::RecordingWindow window;
        addOperator(a.db(), QStringLiteral("R001"), QStringLiteral("张三"), QStringLiteral("s3cret"));
        LoginService svc(a.db());
        const QStringList companies = svc.loadCompanies();
        svc.loadOperators();
        // Starts the count afresh, so that the third failure in the loop is the one that closes
        // the program.
        svc.resetAttempts();
        LoginService::Outcome last = LoginService::Outcome::Refused;
        for (int i = 0; i < passwords.size(); ++i) {
            const auto r = svc.login(companies.first(), QStringLiteral("张三[R001]"), passwords[i], companies);
            QCOMPARE(r.message, messages[i]);
            last = r.outcome;
        }
        QCOMPARE(last == LoginService::Outcome::LoggedIn, loggedIn);
        if (!loggedIn)
            QCOMPARE(last, LoginService::Outcome::TooManyFailures);
        // Rows that ran earlier logged R001 in, and CurrentUser is global. The empty number
        // expected after three failures therefore also shows that no user is carried over from an
        // earlier row.
        QCOMPARE(CurrentUser.czybh, loggedIn ? QStringLiteral("R001") : QString());
        // A refused login writes no log row and gates nothing.
        QCOMPARE(count(a.db(), QStringLiteral("sp_czrzb")), loggedIn ? 1 : 0);
        QCOMPARE(window.calls.contains(QStringLiteral("rights")), loggedIn);
    }

    void choicesMustBeFromTheLists_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("operatorText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // The field is passed as an int, so its enum needs no metatype declaration to serve as a
        // test column.
        const int company = int(LoginService::Field::Company), op = int(LoginService::Field::Operator);
        QTest::newRow("company empty") << "" << "张三[R001]" << "公司名称不能为空!" << company;
        QTest::newRow("company typed") << "别家公司" << "张三[R001]" << "没有这个公司名称,请从下拉框中选择!" << company;
        QTest::newRow("operator empty") << "Qirunda软件工作室" << "" << "操作员不能为空!" << op;
        // The name alone is not enough, although it belongs to one operator only: the whole text
        // with the number in brackets must match a list entry.
        QTest::newRow("operator typed") << "Qirunda软件工作室" << "张三" << "没有这个操作员,请从下拉框中选择!" << op;
        // A known name with an unknown number is refused too, so the number is not ignored.
        QTest::newRow("operator number typed") << "Qirunda软件工作室" << "张三[R002]" << "没有这个操作员,请从下拉框中选择!" << op;
    }

    void choicesMustBeFromTheLists()
    {
        QFETCH(QString, company);
        QFETCH(QString, operatorText);
        QFETCH(QString, message);
        QFETCH(int, focus);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        // The operator's password is empty, as is the one given to login() below. The password
        // would match, so a refusal can come only from the company or operator text.
        addOperator(a.db(), QStringLiteral("R001"), QStringLiteral("张三"), QString());
        LoginService svc(a.db());
        // No company was added, so this seeds the one whose name the operator rows of the data
        // use.
        const QStringList companies = svc.loadCompanies();
        svc.loadOperators();
        svc.resetAttempts();
        const auto r = svc.login(company, operatorText, QString(), companies);
        QCOMPARE(r.outcome, LoginService::Outcome::Refused);
        QCOMPARE(r.message, message);
        QCOMPARE(int(r.focus), focus);
        // The count is 1 straight after a reset, not 0: it is the number of the try under way. A
        // refused choice leaves it there and so does not use up one of the three tries.
        QCOMPARE(svc.attempts(), 1);  // only failed password matches count
    }

    // Two operators of one name: the password is checked against the chosen number's row alone.
    void onlyTheChosenOperatorsPasswordCounts()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        addOperator(a.db(), QStringLiteral("R001"), QStringLiteral("张三"), QStringLiteral("aaa"));
        addOperator(a.db(), QStringLiteral("R002"), QStringLiteral("张三"), QStringLiteral("bbb"));
        LoginService svc(a.db());
        const QStringList companies = svc.loadCompanies();
        svc.loadOperators();
        // No administrator appears here, because the table already had rows when the operators
        // were loaded.
        QCOMPARE(svc.operatorTexts(), (QStringList{QStringLiteral("张三[R001]"), QStringLiteral("张三[R002]")}));
        // This password is right for R001, so a lookup by name alone would let it in.
        QCOMPARE(svc.login(companies.first(), QStringLiteral("张三[R002]"), QStringLiteral("aaa"), companies).outcome,
                 LoginService::Outcome::Refused);
        QCOMPARE(svc.login(companies.first(), QStringLiteral("张三[R002]"), QStringLiteral("bbb"), companies).outcome,
                 LoginService::Outcome::LoggedIn);
        QCOMPARE(CurrentUser.czybh, QStringLiteral("R002"));
    }

    void sessionRecordsAndStatusBar()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        kvtest::RecordingWindow window;
        ConnectionSettings s;
        s.dataSource = QStringLiteral("(local)");
        s.initialCatalog = QStringLiteral("二号账套");
        QVERIFY(SettingsFile::save(s));
        Database &db = a.db();
        db.exec(QStringLiteral("insert into sp_gsxxb (gsmc, gsdz, lxdh, gscz) values (?, ?, ?, ?)"),
                {QStringLiteral("东方贸易"), QStringLiteral("上海路1号"), QStringLiteral("021-1234"), QStringLiteral("021-5678")});
        db.exec(QStringLiteral("insert into sp_gsxxb (gsmc) values (?)"), {QStringLiteral("西方贸易")});
        // Only two of the four settings are stored beforehand. With 3 decimals the quantity mask
        // becomes 0.###, which differs from the default of 2 (0.##), so a stored value cannot be
        // mistaken for a default.
        db.exec(QStringLiteral("insert into sp_szb (gjz, mc, sz) values ('sn', '数量', '3')"));
        db.exec(QStringLiteral("insert into sp_szb (gjz, mc, sz) values ('bh', '自动生成编号', '0')"));
        addOperator(db, QStringLiteral("R001"), QStringLiteral("李四"), QStringLiteral("pw"), QStringLiteral("03a2z_2/09a8z_1/"));
        LoginService svc(db);
        const QStringList companies = svc.loadCompanies();
        QCOMPARE(companies, (QStringList{QStringLiteral("东方贸易"), QStringLiteral("西方贸易")}));
        svc.loadOperators();
        const auto r = svc.login(QStringLiteral("东方贸易"), QStringLiteral("李四[R001]"), QStringLiteral("pw"), companies);
        QCOMPARE(r.outcome, LoginService::Outcome::LoggedIn);

        QCOMPARE(CurrentUser.czyqx, QStringLiteral("03a2z_2/09a8z_1/"));
        QCOMPARE(window.userWhenGated, QStringLiteral("R001"));  // the menu is gated for the new operator
        QCOMPARE(CurrentCompany.gsdz, QStringLiteral("上海路1号"));
        QCOMPARE(CurrentCompany.lxdh, QStringLiteral("021-1234"));
        QCOMPARE(CurrentCompany.gscz, QStringLiteral("021-5678"));
        // Stored decimals become masks; missing keys are made with their defaults.
        QCOMPARE(SystemSettings.sn, QStringLiteral("0.###"));
        QCOMPARE(SystemSettings.dj, QStringLiteral("0.##"));
        QCOMPARE(SystemSettings.ze, QStringLiteral("0.##"));
        QCOMPARE(SystemSettings.bh, 0);
        QCOMPARE(db.scalar(QStringLiteral("select sz from sp_szb where gjz = 'dj'")).toString(), QStringLiteral("2"));
        QCOMPARE(db.scalar(QStringLiteral("select mc from sp_szb where gjz = 'ze'")).toString(), QStringLiteral("金额"));
        // The two rows inserted above plus dj and ze, which the login added; the stored sn and bh
        // are not duplicated.
        QCOMPARE(count(db, QStringLiteral("sp_szb")), 4);
        // The grids format with the session's masks.
        QCOMPARE(gridMaskProvider()(ColumnKind::Quantity), QStringLiteral("0.###"));
        QCOMPARE(gridMaskProvider()(ColumnKind::Amount), QStringLiteral("0.##"));

        // value() returns an empty string for a panel that was not set, so a missing panel fails
        // the comparison instead of reading out of range.
        QCOMPARE(window.panels.value(0), QStringLiteral("公司名称:东方贸易"));
        // The server name is taken from the service, so this checks how the text is put together.
        // The account set name is the one saved in the settings, not the name of the test
        // database.
        QCOMPARE(window.panels.value(1), QStringLiteral("服务器:") + svc.serverName() + QStringLiteral("  账套名称:二号账套"));
        QCOMPARE(window.panels.value(2), QStringLiteral("操作员:李四"));
        // Only the beginning is compared, which leaves open what follows the date.
        QVERIFY(window.panels.value(3).startsWith(QStringLiteral("当前日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));

        QSqlQuery q = db.exec(QStringLiteral("select czybh, czyxm, nrms, jsjmc, czrq from sp_czrzb"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("R001"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("李四"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("登录系统"));
        QVERIFY(!q.value(3).toString().isEmpty());
        QVERIFY(dateTimeOf(q.value(4)).isValid());
    }

    void lastOperatorIsRemembered()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        addOperator(a.db(), QStringLiteral("R001"), QStringLiteral("李四"), QString());
        LoginService svc(a.db());
        const QStringList companies = svc.loadCompanies();
        svc.loadOperators();
        QCOMPARE(svc.login(companies.first(), QStringLiteral("李四[R001]"), QString(), companies).outcome,
                 LoginService::Outcome::LoggedIn);
        QFile f(LoginService::userFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds the whole list text in UTF-8, name and number, so it can be matched
        // against the operator list later. Trimming allows for a line end.
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("李四[R001]"));
        f.close();
        // Keeps the test from touching the real user's file: the path must follow KORVANE_HOME.
        QVERIFY(f.fileName().startsWith(qEnvironmentVariable("KORVANE_HOME")));
        QCOMPARE(svc.initialOperatorText(), QStringLiteral("李四[R001]"));
        // An operator that no longer exists falls back to the administrator.
        a.db().exec(QStringLiteral("delete from sp_czyb where czybh = 'R001'"));
        // The delete emptied the table, so this reload seeds the administrator again. The file
        // still names R001, which is no longer in the list.
        svc.loadOperators();
        QCOMPARE(svc.initialOperatorText(), QStringLiteral("管理员[00000]"));
    }

    // user.txt only helps the next login: a file that cannot be written refuses nobody.
    void unwritableUserFileDoesNotBlockTheLogin()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        // Opening a folder for writing fails whatever rights the account running the test has,
        // which a read-only file would not ensure.
        QVERIFY(QDir().mkpath(LoginService::userFilePath()));  // a folder in the file's place
        LoginService svc(a.db());
        const QStringList companies = svc.loadCompanies();
        svc.loadOperators();
        QCOMPARE(svc.login(companies.first(), QStringLiteral("管理员[00000]"), QString(), companies).outcome,
                 LoginService::Outcome::LoggedIn);
    }

    // The limit is tested before the login writes its own row, and one login removes at most 500
    // rows. So 2000 rows stay and become 2001, 2001 become 2001 - 500 + 1 = 1502, and 2600 become
    // 2101, still above the limit.
    void logIsPrunedAtLogin_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("removed");  // of the oldest
        QTest::newRow("empty") << 0 << 1 << 0;
        QTest::newRow("2000 rows: none removed") << 2000 << 2001 << 0;
        QTest::newRow("2001 rows: oldest 500 removed") << 2001 << 1502 << 500;
        QTest::newRow("2600 rows: oldest 500 removed") << 2600 << 2101 << 500;
    }

    void logIsPrunedAtLogin()
    {
        QFETCH(int, rows);
        QFETCH(int, after);
        QFETCH(int, removed);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        Database &db = a.db();
        {
            // One transaction for all the rows, since committing thousands of inserts singly would
            // be slow.
            Transaction tx(db);
            const QDateTime t0(QDate(2025, 1, 1), QTime(8, 0));
            for (int i = 0; i < rows; ++i)
                db.exec(QStringLiteral("insert into sp_czrzb (czrq, czybh, czyxm, nrms) values (?, ?, ?, ?)"),
                        {t0.addSecs(i), QStringLiteral("00000"), QStringLiteral("管理员"), QStringLiteral("行%1").arg(i)});
            tx.commit();
        }
        // Read from the table rather than assumed to be 1. With no rows the minimum is null and
        // becomes 0, which is not used below.
        const int firstId = db.scalar(QStringLiteral("select min(id) from sp_czrzb")).toInt();
        LoginService svc(db);
        const QStringList companies = svc.loadCompanies();
        svc.loadOperators();
        QCOMPARE(svc.login(companies.first(), QStringLiteral("管理员[00000]"), QString(), companies).outcome,
                 LoginService::Outcome::LoggedIn);
        QCOMPARE(count(db, QStringLiteral("sp_czrzb")), after);
        if (rows > 0) {
            // Exactly the rows with the lowest ids went.
            QCOMPARE(db.scalar(QStringLiteral("select min(id) from sp_czrzb")).toInt(), firstId + removed);
            // Row texts count from 0, so after 500 removals the texts up to 行499 are gone and 行500
            // is the oldest left.
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_czrzb where nrms = ?"), {QStringLiteral("行%1").arg(removed)}).toInt(), 1);
        }
        // The login's own row has the highest id, so it is written and survives the pruning.
        QCOMPARE(db.scalar(QStringLiteral("select nrms from sp_czrzb order by id desc limit 1")).toString(), QStringLiteral("登录系统"));
    }

    // The stamp read finds this version, another or none; a read that fails is told as that failure
    // with its cause, never as another version.
    void versionStamp_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told");
        const QString other = QStringLiteral("数据库与此系统版本不符合,请与供应商联系!");
        // An empty change runs no statement, and an empty text means that the version is accepted.
        QTest::newRow("as delivered") << "" << "";
        QTest::newRow("another version") << "update sp_xtbb set xtbb = 'V1.05.11'" << other;
        QTest::newRow("another application") << "update sp_xtbb set xtmc = 'Mendrel'" << other;
        // A table without a row is a successful read that finds no matching stamp, so it is told
        // as another version; the missing table below is a failed read.
        QTest::newRow("no stamp row") << "delete from sp_xtbb" << other;
        QTest::newRow("no stamp table") << "drop table sp_xtbb"
                                        << QStringLiteral("查询数据表sp_xtbb失败!\n数据库中没有数据表sp_xtbb,账套不完整,请数据库管理员修复!");
    }

    void versionStamp()
    {
        QFETCH(QString, change);
        QFETCH(QString, told);
        KV_FRESH_ACCOUNT_SET(a);
        if (!change.isEmpty())
            a.db().exec(change);
        LoginService svc(a.db());
        QCOMPARE(svc.versionRefusal(), told);
        // versionRefusal() puts all three results into text, but the bool of versionMatches() has
        // no value for a failed read. It gives true for a match, false for another or no stamp,
        // and throws DbError when the read fails.
        if (told.isEmpty())
            QVERIFY(svc.versionMatches());
        else if (told.startsWith(QStringLiteral("数据库与此系统版本不符合")))
            QVERIFY(!svc.versionMatches());
        else
            QVERIFY_THROWS_EXCEPTION(DbError, svc.versionMatches());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it; without that the program does not link.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
