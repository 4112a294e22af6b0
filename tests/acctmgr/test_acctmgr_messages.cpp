// Every message mendrel's main window shows, as the user reads it: each row drives one action as one
// login and lists the texts shown, word for word. The owner's rows run on both engines; on PostgreSQL
// the office's role under the README's grants (whose refusals end no session and change nothing) and
// a member of the owner's role (GRANT sa TO clerk, which may do every job of the owner) have rows too.
// {login}, {set}, {owner}, {keeper} and {dir} (the folder of the files) stand for the names the run makes.

#include "fixture.h"
#include "holder.h"
#include "rules.h"
#include "secondlogin.h"
#include "servermain_frm.h"
#include "servermainedit_frm.h"
#include "progress_frm.h"
#include "replacedfile.h"
#include "server01_frm.h"
#include "platform/settings.h"
#include "platform/sqlitelog.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kv;
using namespace kv::acctmgr;

namespace {

const QString kBackupQuestion = QStringLiteral("备份账套可能要较长的时间,真的要备份账套吗?");
const QString kRestoreQuestion = QStringLiteral("恢复账套可能要较长的时间,恢复账套前请先备份好账套,以防数据丢失,真的要恢复账套吗?");
const QString kDeleteQuestion = QStringLiteral("删除账套将会删除每个账套对应的数据库,数据将不能恢复,真的要删除这个账套吗?");

// A file replaced at %1: what was kept (the log %2, a copy of the file before %3) and what is lost.
// Nothing of the file before is left but its log, and no program holds it any more.
const QString kGone = QStringLiteral(
    "数据库文件%1已被替换。\n"
    "替换前的文件已不在原处,也没有留下副本;它的日志(其中有还没写入那个文件的数据)另存为同一文件夹中的%2。\n"
    "这个日志只能和替换前的那个文件一起用:把那个文件改名为%3,放在同一文件夹中,两者合起来就是替换前的账套。"
    "替换前的文件如果已被删除(例如被移入的文件覆盖),它的数据和日志中的数据都已丢失。");
// A program still holds the file before: it keeps the copy when it lets go.
const QString kHeld = QStringLiteral(
    "数据库文件%1已被替换。\n"
    "替换前的文件已不在原处,但还有程序打开着它;它的日志(其中有还没写入那个文件的数据)另存为同一文件夹中的%2。\n"
    "那个程序退出或重新连接时会把替换前的文件另存为%3,两者合起来就是替换前的账套;"
    "那个程序如果被强行结束,替换前的文件就丢失了,日志中的数据也不能再用。");
// The connection that held the file before kept it.
const QString kBoth = QStringLiteral(
    "数据库文件%1已被替换。\n"
    "替换前的文件另存为同一文件夹中的%3,它的日志(其中有还没写入那个文件的数据)另存为%2。\n"
    "两者合起来就是替换前的账套,保存过的数据都在其中,没有丢失。");

int rowOf(ListGrid *g, const QString &sjkmc)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, QStringLiteral("sjkmc")).toString().compare(sjkmc, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// Every row of every table, unread by the window's connections: what a refused job must leave as it
// was, and what a restore brings back.
QString storedRows(const ServerAddress &server, const QString &sjkmc)
{
    Database db;
    if (!db.open(server, sjkmc))
        return QStringLiteral("gone");
    QString out;
    for (const schema::Table &t : schema::accountSetTables()) {
        QStringList rows;
        QSqlQuery q;
        try {
            q = db.exec(QStringLiteral("select * from %1").arg(t.name));
        } catch (const DbError &e) {
            return QStringLiteral("unreadable: ") + e.message();
        }
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out += t.name + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

QString listedName(Database &master, const QString &sjkmc)
{
    for (const accountsets::AccountSet &s : accountsets::list(master))
        if (s.sjkmc == sjkmc)
            return s.ztmc;
    return {};
}

// The roles of a database's tables, sequences, indexes, functions and collations, other than `owner`.
QStringList otherOwners(const ServerAddress &server, const QString &sjkmc, const QString &owner)
{
    Database db;
    if (!db.open(server, sjkmc))
        return {QStringLiteral("cannot open")};
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select c.relname || ':' || pg_get_userbyid(c.relowner) from pg_class c "
                                         "where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'S', 'i') "
                                         "and pg_get_userbyid(c.relowner) <> ? union all "
                                         "select p.proname || ':' || pg_get_userbyid(p.proowner) from pg_proc p "
                                         "where p.pronamespace = 'public'::regnamespace and pg_get_userbyid(p.proowner) <> ? union all "
                                         "select l.collname || ':' || pg_get_userbyid(l.collowner) from pg_collation l "
                                         "where l.collnamespace = 'public'::regnamespace and pg_get_userbyid(l.collowner) <> ?"),
                          {owner, owner, owner});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

class TestAcctmgrMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ProgressForm::tickInterval() = 1; }

    void messages_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        // A failure's message: the result, and below it the cause.
        const QString failedBackup = QStringLiteral("备份账套失败!\n");
        const QString failedRestore = QStringLiteral("恢复账套失败!\n");
        auto row = [](const char *name, const char *login, const char *action, const QStringList &expected) {
            QTest::newRow(name) << QString::fromLatin1(login) << QString::fromLatin1(action) << expected;
        };
        row("owner backs up", "owner", "backup", {kBackupQuestion, QStringLiteral("备份账套成功!")});
        row("owner answers no to the backup", "owner", "backup no", {kBackupQuestion});
        row("owner keeps the file backed up before", "owner", "backup keep file",
            {kBackupQuestion, QStringLiteral("这个文件名已经存在,要覆盖吗?")});
        row("owner backs up a set whose database is gone", "owner", "backup gone",
            {kBackupQuestion, failedBackup + QStringLiteral("数据库 {set} 不存在!")});
        row("owner restores", "owner", "restore", {kRestoreQuestion, QStringLiteral("恢复账套成功!")});
        row("owner restores a name without its file", "owner", "restore no file", {kRestoreQuestion, QStringLiteral("不是有效的账套文件!")});
        row("owner restores a damaged file", "owner", "restore damaged",
            {kRestoreQuestion, failedRestore + QStringLiteral("不是有效的账套文件!")});
        row("owner restores a .bak that is not there", "owner", "restore missing bak",
            {kRestoreQuestion, failedRestore + QStringLiteral("文件 {dir}/none.bak 不存在!")});
        row("owner deletes", "owner", "delete", {kDeleteQuestion});
        row("owner's list is empty", "owner", "empty list",
            {QStringLiteral("没有要修改的账套!"), QStringLiteral("没有要删除的账套!"), QStringLiteral("没有要备份的账套!"),
             QStringLiteral("没有要恢复的账套!")});
        row("owner creates", "owner", "create", {QStringLiteral("还要添加数据吗?")});
        row("owner creates without a name", "owner", "create no name", {QStringLiteral("账套名称不能为空!")});
        row("owner creates with a name taken", "owner", "create name taken", {QStringLiteral("已经存在这个账套名称,请输入另外一个!")});
        row("owner creates without a database name", "owner", "create no database", {QStringLiteral("数据库名称不能为空!")});
        row("owner creates with 1A", "owner", "create bad database", {QStringLiteral("数据库名称只能是英文开头,英文或数字的组合!")});
        row("owner creates with a database taken", "owner", "create database taken", {QStringLiteral("已经存在这个数据库名称,请输入另外一个!")});
        row("owner creates from a damaged template", "owner", "create bad template", {QStringLiteral("保存数据时出现错误!\n不是有效的账套文件!")});
        row("owner modifies", "owner", "modify", {});
        row("owner modifies to a name taken", "owner", "modify name taken", {QStringLiteral("已经存在这个账套名称,请输入另外一个!")});
        row("owner modifies to no name", "owner", "modify no name", {QStringLiteral("账套名称不能为空!")});
        if (!kvtest::wantsPostgres()) {
            row("owner restores a set another program holds", "owner", "restore held",
                {kRestoreQuestion, failedRestore + QStringLiteral("这个账套正在被其他程序使用,请先退出使用它的程序!")});
            row("owner deletes a set another program holds", "owner", "delete held",
                {kDeleteQuestion, QStringLiteral("这个账套正在被其他程序使用,请先退出使用它的程序!")});
            return;
        }
        // The office's role under the README's grants: the backup is its; the rest stays the owner's.
        row("office backs up", "office", "backup", {kBackupQuestion, QStringLiteral("备份账套成功!")});
        row("office backs up without the grant on the numbering", "office", "backup no sequences",
            {kBackupQuestion,
             failedBackup + QStringLiteral("登录名{login}没有序列public.sp_czrzb_id_seq的SELECT权限,所以没有备份任何数据,请数据库管理员授予权限!")});
        row("office deletes", "office", "delete",
            {kDeleteQuestion, QStringLiteral("登录名{login}不是数据库{set}的所有者,不能删除它,所以没有删除任何数据,请用账套的所有者登录后再删除!")});
        row("office restores", "office", "restore",
            {kRestoreQuestion,
             failedRestore + QStringLiteral("登录名{login}不是数据库{set}的所有者,不能重建它的数据表,所以没有恢复任何数据,请用账套的所有者登录后再恢复!")});
        row("office modifies", "office", "modify",
            {QStringLiteral("登录名{login}没有数据表sp_qrn_ztxxb的UPDATE权限,所以没有修改任何数据,请用账套的所有者登录后再修改!")});
        row("office creates", "office", "create",
            {QStringLiteral("登录名{login}没有创建数据库的CREATEDB权限,所以没有创建账套,请数据库管理员授予权限!")});
        // A member of the owner's role does the owner's jobs; the set stays the owner's.
        row("member creates", "member", "create", {QStringLiteral("还要添加数据吗?")});
        row("member modifies", "member", "modify", {});
        row("member backs up", "member", "backup", {kBackupQuestion, QStringLiteral("备份账套成功!")});
        row("member restores", "member", "restore", {kRestoreQuestion, QStringLiteral("恢复账套成功!")});
        row("member deletes", "member", "delete", {kDeleteQuestion});
        // The owner whose CREATE on the schema another role took away: the right and who grants it.
        row("owner restores without CREATE on the schema", "owner", "restore no create",
            {kRestoreQuestion,
             failedRestore + QStringLiteral("登录名{owner}没有模式public的CREATE权限,所以没有恢复任何数据,请模式public的所有者{keeper}授予{owner}这个权限!")});
    }
    void messages()
    {
        QFETCH(QString, login);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        KV_TEST_SERVER(s);
        const bool pg = s.server.engine == Engine::Postgres;
        const QString a = s.newName();
        const QString ztmc = QStringLiteral("消息") + a;
        s.create(a, ztmc, QStringLiteral("备注"));
        {
            Database db;
            QVERIFY(db.open(s.server, a));
            db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("箱")});
        }
        const QString good = s.tempPath(QStringLiteral("good.BAK"));
        QVERIFY(runBackup(s.server, a, good).ok);
        const QString owner = s.server.login;

        // The second role, as the README makes it, and its names in the texts.
        std::unique_ptr<kvtest::SecondLogin> second;
        ServerAddress server = s.server;
        QString keeper;
        if (login != QLatin1String("owner") || action == QLatin1String("restore no create")) {
            second = std::make_unique<kvtest::SecondLogin>(s.master);
            QVERIFY2(second->made(), qPrintable(second->error()));
        }
        // A database that has a role of the run in its grants or as an owner goes before the role.
        struct DropFirst {
            kvtest::TestServer &s;
            QStringList sets;
            ~DropFirst()
            {
                for (const QString &sjkmc : sets)
                    try { accountsets::dropDatabase(s.master, sjkmc); } catch (const DbError &) {}
            }
        } dropFirst{s, pg ? QStringList{a} : QStringList()};
        if (login == QLatin1String("office")) {
            Database setOwner;
            QVERIFY(setOwner.open(s.server, a));
            QVERIFY2(second->grantList(s.master), qPrintable(second->error()));
            QVERIFY2(second->grantRows(setOwner, action != QLatin1String("backup no sequences")), qPrintable(second->error()));
            server = second->server();
        } else if (login == QLatin1String("member")) {
            s.master.exec(QStringLiteral("grant %1 to %2").arg(quoteIdentifier(owner), quoteIdentifier(second->name())));
            server = second->server();
        } else if (action == QLatin1String("restore no create")) {
            // Another role owns the schema: the owner of the set may no longer create in it.
            keeper = second->name();
            Database setOwner;
            QVERIFY(setOwner.open(s.server, a));
            const QString k = quoteIdentifier(keeper);
            setOwner.exec(QStringLiteral("grant %1 to %2").arg(k, quoteIdentifier(owner)));
            setOwner.exec(QStringLiteral("grant create on database %1 to %2").arg(quoteIdentifier(a.toLower()), k));
            setOwner.exec(QStringLiteral("alter schema public owner to %1").arg(k));
            setOwner.exec(QStringLiteral("revoke %1 from %2").arg(k, quoteIdentifier(owner)));
        }
        auto literal = [&](QStringList texts) {
            for (QString &t : texts)
                t.replace(QStringLiteral("{login}"), second ? second->name() : owner)
                    .replace(QStringLiteral("{set}"), a.toLower())
                    .replace(QStringLiteral("{owner}"), owner)
                    .replace(QStringLiteral("{keeper}"), keeper)
                    .replace(QStringLiteral("{dir}"), QFileInfo(good).absolutePath());
            return texts;
        };
        expected = literal(expected);

        // Another computer of the same login works on the set meanwhile (PostgreSQL: the embedded
        // server's sets are one program's at a time): a refused job ends no session.
        Database other;
        if (pg) {
            QVERIFY(other.open(server, a));
            QVERIFY(other.ping());
        }
        const QString before = storedRows(s.server, a);

        auto master = std::make_unique<Database>();
        QVERIFY(master->open(server, Database::masterName()));
        Tsp_servermain_frm w;
        w.setTemplatePath(kvtest::TestServer::templateFile());
        w.setConnection(std::move(master));
        w.show();
        w.grid()->setCurrentRow(rowOf(w.grid(), a));
        QVERIFY(w.grid()->currentRow() >= 0);

        ScriptedDialogs dialogs;
        const QString made = s.newName(QStringLiteral("new"));
        if (pg)
            dropFirst.sets << made;
        bool dialogOpened = false;
        // A dialog refused before it opens leaves its filler waiting: it does nothing after this row.
        auto armed = std::make_shared<bool>(true);
        struct Disarm {
            std::shared_ptr<bool> armed;
            ~Disarm() { *armed = false; }
        } disarm{armed};
        auto inDialog = [&](const QString &name, const QString &database) {
            QTimer::singleShot(0, [&, armed, name, database] {
                if (!*armed)
                    return;
                auto *d = qobject_cast<AccountSetDialog *>(QApplication::activeModalWidget());
                if (!d)
                    return;
                dialogOpened = true;
                d->nameEdit()->setText(name);
                if (!d->databaseEdit()->isReadOnly())
                    d->databaseEdit()->setText(database);
                d->okButton()->click();
                if (d->isVisible())
                    d->reject();
            });
        };
        const QString bak = s.tempPath(QStringLiteral("out.BAK"));
        bool refused = false;
        if (action.startsWith(QLatin1String("backup"))) {
            dialogs.answers = {action != QLatin1String("backup no"), action != QLatin1String("backup keep file")};
            dialogs.files = {action == QLatin1String("backup keep file") ? good : bak};
            if (action == QLatin1String("backup gone"))
                accountsets::dropDatabase(s.master, a);
            refused = action == QLatin1String("backup no sequences");
            w.button(QStringLiteral("backup"))->click();
        } else if (action.startsWith(QLatin1String("restore"))) {
            dialogs.answers = {true};
            QString file = good;
            if (action == QLatin1String("restore no file")) {
                file = s.tempPath(QStringLiteral("old"));
            } else if (action == QLatin1String("restore missing bak")) {
                file = s.tempPath(QStringLiteral("none.bak"));
            } else if (action == QLatin1String("restore damaged")) {
                file = s.tempPath(QStringLiteral("damaged.BAK"));
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(8192, 'x'));
            }
            refused = login == QLatin1String("office") || action == QLatin1String("restore no create");
            std::unique_ptr<kvtest::Holder> holder;
            if (action == QLatin1String("restore held")) {
                holder = std::make_unique<kvtest::Holder>(s.server.dataDir, a);
                QVERIFY(holder->ready());
            }
            dialogs.files = {file};
            w.button(QStringLiteral("restore"))->click();
        } else if (action.startsWith(QLatin1String("delete"))) {
            dialogs.answers = {true};
            std::unique_ptr<kvtest::Holder> holder;
            if (action == QLatin1String("delete held")) {
                holder = std::make_unique<kvtest::Holder>(s.server.dataDir, a);
                QVERIFY(holder->ready());
            }
            refused = login == QLatin1String("office") || action == QLatin1String("delete held");
            w.button(QStringLiteral("delete"))->click();
        } else if (action == QLatin1String("empty list")) {
            w.grid()->setRows(RowSet{});
            dialogs.answers = {true, true, true, true};
            for (const char *b : {"modify", "delete", "backup", "restore"})
                w.button(QString::fromLatin1(b))->click();
        } else if (action.startsWith(QLatin1String("create"))) {
            QString name = QStringLiteral("新的") + made, database = made;
            if (action == QLatin1String("create no name"))
                name.clear();
            else if (action == QLatin1String("create name taken"))
                name = ztmc;
            else if (action == QLatin1String("create no database"))
                database.clear();
            else if (action == QLatin1String("create bad database"))
                database = QStringLiteral("1A");
            else if (action == QLatin1String("create database taken"))
                database = a.toUpper();
            else if (action == QLatin1String("create bad template")) {
                const QString bad = s.tempPath(QStringLiteral("bad.sys"));
                QFile f(bad);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, 'x'));
                w.setTemplatePath(bad);
            }
            dialogs.answers = {false};
            refused = login == QLatin1String("office");
            inDialog(name, database);
            w.button(QStringLiteral("create"))->click();
            QVERIFY(dialogOpened);
        } else if (action.startsWith(QLatin1String("modify"))) {
            QString name = QStringLiteral("改名") + a;
            if (action == QLatin1String("modify no name"))
                name.clear();
            else if (action == QLatin1String("modify name taken")) {
                s.create(made, QStringLiteral("另一个") + made);
                name = QStringLiteral("另一个") + made;
            }
            refused = login == QLatin1String("office");
            inDialog(name, QString());
            w.button(QStringLiteral("modify"))->click();
            // A login that may not change the list hears so before the dialog opens.
            QCOMPARE(dialogOpened, !refused);
        } else {
            QFAIL(qPrintable(QStringLiteral("no such action: ") + action));
        }
        QCOMPARE(dialogs.texts(), expected);
        for (const ScriptedDialogs::Shown &m : dialogs.shown)
            QCOMPARE(m.caption, m.text == QStringLiteral("这个文件名已经存在,要覆盖吗?") ? QStringLiteral("确认框") : QStringLiteral("信息框"));

        // What each job did, or left as it was.
        if (refused) {
            if (other.isOpen())
                QVERIFY2(other.ping(), "a refused job ended another session on the set");
            QVERIFY(accountsets::databaseExists(s.master, a));
            QCOMPARE(listedName(s.master, a), ztmc);
            QCOMPARE(storedRows(s.server, a), before);
            QVERIFY(rowOf(w.grid(), a) >= 0);
            QVERIFY(!QFileInfo::exists(bak));
            QVERIFY(!accountsets::databaseExists(s.master, made));
            QCOMPARE(listedName(s.master, made), QString());
        } else if (action == QLatin1String("backup")) {
            QVERIFY(archive::isArchive(bak));
        } else if (action == QLatin1String("restore")) {
            QCOMPARE(storedRows(s.server, a), before);
            if (pg)
                QVERIFY2(!other.ping(), "the restore left another session on the set");
        } else if (action == QLatin1String("delete")) {
            QVERIFY(!accountsets::databaseExists(s.master, a));
            QCOMPARE(listedName(s.master, a), QString());
            QCOMPARE(rowOf(w.grid(), a), -1);
        } else if (action == QLatin1String("create")) {
            QVERIFY(accountsets::databaseExists(s.master, made));
            QCOMPARE(listedName(s.master, made), QStringLiteral("新的") + made);
        } else if (action == QLatin1String("modify")) {
            QCOMPARE(listedName(s.master, a), QStringLiteral("改名") + a);
            QCOMPARE(storedRows(s.server, a), before);
        } else if (action.startsWith(QLatin1String("create")) || action.startsWith(QLatin1String("modify"))) {
            QVERIFY(!accountsets::databaseExists(s.master, made) || action == QLatin1String("modify name taken"));
            QCOMPARE(listedName(s.master, a), ztmc);
        } else if (action != QLatin1String("empty list") && action != QLatin1String("backup gone")) {
            QCOMPARE(storedRows(s.server, a), before);
        }
        // Whoever of the owner's role made or restored it, the set is the owner's and the owner's
        // jobs on it are refused none of their rights.
        if (login == QLatin1String("member") && (action == QLatin1String("create") || action == QLatin1String("restore"))) {
            const QString set = action == QLatin1String("create") ? made : a;
            QCOMPARE(s.master.scalar(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname = ?"), {set.toLower()})
                         .toString(),
                     owner);
            QCOMPARE(otherOwners(s.server, set, owner), QStringList());
            Database ownerSet;
            QVERIFY(ownerSet.open(s.server, set));
            QCOMPARE(accountsets::missingRightToRestore(ownerSet), QString());
            QCOMPARE(accountsets::missingRightToBackup(ownerSet), QString());
            QCOMPARE(accountsets::missingRightToRemove(s.master, set), QString());
            // The owner opens the set, reads every table and backs it up.
            for (const schema::Table &t : schema::accountSetTables())
                try {
                    ownerSet.exec(QStringLiteral("select * from %1").arg(t.name));
                } catch (const DbError &e) {
                    QFAIL(qPrintable(QStringLiteral("the owner cannot read %1: %2").arg(t.name, e.message())));
                }
            const QString bak = s.tempPath(QStringLiteral("owner.BAK"));
            const Outcome backedUp = runBackup(s.server, set, bak);
            QVERIFY2(backedUp.ok, qPrintable(backedUp.message));
            QCOMPARE(backedUp.message, QStringLiteral("备份账套成功!"));
            QVERIFY(archive::isArchive(bak));
        }
        // The office's refusals leave the owner every right.
        if (login == QLatin1String("office")) {
            Database ownerSet;
            QVERIFY(ownerSet.open(s.server, a));
            QCOMPARE(accountsets::missingRightToModify(s.master), QString());
            QCOMPARE(accountsets::missingRightToRemove(s.master, a), QString());
            QCOMPARE(accountsets::missingRightToRestore(ownerSet), QString());
            QCOMPARE(accountsets::missingRightToBackup(ownerSet), QString());
        }
    }

    // The embedded server: a program held the set (or the list's master file) with saves in its log,
    // and a copy of the file before was moved in meanwhile (with a row of its own, 移入的文件, in a set).
    // The job that opens the file first sets that log aside, and mendrel tells, at that job and before
    // its result, what was kept where, what is lost and what the job left the set as. {gone}, {held}
    // and {both} stand for what was kept and lost (kGone, kHeld, kBoth), {bak} for the backup restored.
    void jobsTellWhatWasSetAside_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("holder");  // who held the file before: killed, this program (still open), the window
        QTest::addColumn<QStringList>("expected");
        const QString backedUp = QStringLiteral("\n账套现在是替换后的文件,刚才备份的就是这个文件。");
        const QString connected = QStringLiteral("\n现在连接的是替换后的文件。");
        auto row = [](const char *name, const char *action, const char *holder, const QStringList &expected) {
            QTest::newRow(name) << QString::fromLatin1(action) << QString::fromLatin1(holder) << expected;
        };
        row("备份", "backup", "killed", {kBackupQuestion, QStringLiteral("{gone}") + backedUp, QStringLiteral("备份账套成功!")});
        row("备份, the file before still open in a program", "backup", "this program",
            {kBackupQuestion, QStringLiteral("{held}") + backedUp, QStringLiteral("备份账套成功!")});
        // The folder chosen is not there: the set stays the file moved in, and the notice says no more.
        row("备份 failing", "backup fails", "killed",
            {kBackupQuestion, QStringLiteral("{gone}\n账套现在是替换后的文件。"), QStringLiteral("备份账套失败!\n{cause}")});
        row("恢复", "restore", "killed",
            {kRestoreQuestion, QStringLiteral("{gone}\n账套现在是刚恢复的备份{bak},替换后的文件中原有的数据已被它覆盖。"),
             QStringLiteral("恢复账套成功!")});
        row("删除", "delete", "killed", {kDeleteQuestion, QStringLiteral("{gone}\n替换后的文件已被删除,另存的文件没有删除。")});
        row("登录, the master's file", "login", "killed", {QStringLiteral("{gone}") + connected});
        // The window's own connection held the list's file with saves in its log when a copy of the
        // file was moved in: the next action reconnects and keeps both.
        row("显示全部, the master's file replaced under the window", "all", "the window", {QStringLiteral("{both}") + connected});
        // Replaced while 修改's form is open: told at its 确定, not at the 备份 that follows.
        row("修改, the master's file replaced while its form is open", "modify", "the window",
            {QStringLiteral("{both}") + connected, kBackupQuestion, QStringLiteral("备份账套成功!")});
        row("修改 refused, the master's file replaced while its form is open", "modify no name", "the window",
            {QStringLiteral("{both}") + connected, QStringLiteral("账套名称不能为空!"), kBackupQuestion, QStringLiteral("备份账套成功!")});
        // A set's file removed by hand after a program was killed on it, and a set of its name made anew.
        row("创建 where a killed program left a log", "create", "killed",
            {QStringLiteral("{gone}\n账套现在是刚创建的账套。"), QStringLiteral("还要添加数据吗?")});
    }
    void jobsTellWhatWasSetAside()
    {
        QFETCH(QString, action);
        QFETCH(QString, holder);
        QFETCH(QStringList, expected);
        if (kvtest::wantsPostgres())
            QSKIP("the log is the embedded server's");
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        s.create(a, QStringLiteral("替换") + a);
        const QString good = s.tempPath(QStringLiteral("good.BAK"));
        QVERIFY(runBackup(s.server, a, good).ok);
        const bool modify = action.startsWith(QLatin1String("modify"));
        const bool create = action == QLatin1String("create");
        const QString made = s.newName(QStringLiteral("new"));
        if (create) {
            s.create(made, QStringLiteral("旧的") + made);
            s.master.exec(QStringLiteral("delete from sp_qrn_ztxxb where sjkmc = ?"), {made});
        }
        s.master.close();

        const bool ofTheList = action == QLatin1String("login") || holder == QLatin1String("the window");
        const QString database = ofTheList ? Database::masterName() : create ? made : a;
        const QString file = kvtest::embeddedFileOf(s.server, database);
        const QString copy = file + QStringLiteral(".copy");
        // The file before as the killed program left it, moved aside (the administrator still has it).
        const QString aside = s.tempPath(QStringLiteral("before.db"));
        QVERIFY(QFile::copy(file, copy));
        QVERIFY(QFile::copy(file, aside));
        const QString movedInMark = QStringLiteral("移入的文件");
        if (!ofTheList) {
            Database moved;
            QVERIFY(moved.openFile(copy, false));
            moved.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {movedInMark});
        }
        // As the killed program saves.
        const auto saveInTheLog = [](Database &db) {
            db.exec(QStringLiteral("create table %1 (x text)").arg(kvtest::kKilledProgramsTable));
            db.exec(QStringLiteral("insert into %1 values (?)").arg(kvtest::kKilledProgramsTable), {QStringLiteral("存了")});
        };
        Database stillOpen;
        if (holder == QLatin1String("killed")) {
            QVERIFY(!kvtest::leaveTheLogOfAKilledProgram(s.server, database).isEmpty());
            QVERIFY(create ? QFile::remove(file) : kvtest::moveOver(copy, file));
        } else if (holder == QLatin1String("this program")) {
            QVERIFY(stillOpen.open(s.server, database));
            saveInTheLog(stillOpen);
            QVERIFY(kvtest::moveOver(copy, file));
        }
        sqlitelog::takeSetAside();  // none but the job's own below

        ScriptedDialogs dialogs;
        QStringList atModify;
        const QString bak = s.tempPath(QStringLiteral("out.BAK"));
        if (action == QLatin1String("login")) {
            QTemporaryDir home;
            qputenv("KORVANE_SETTINGS", QFile::encodeName(home.filePath(QStringLiteral("settings.ini"))));
            qputenv("KORVANE_DB_DIR", QFile::encodeName(s.server.dataDir));
            ConnectionSettings cs;
            cs.dataSource = QStringLiteral("(local)");
            QVERIFY(SettingsFile::save(cs));
            Tsp_server01_frm login;
            login.show();
            login.okButton()->click();
            QCOMPARE(login.result(), int(QDialog::Accepted));
            qunsetenv("KORVANE_DB_DIR");
            qunsetenv("KORVANE_SETTINGS");
        } else {
            auto master = std::make_unique<Database>();
            QVERIFY(master->open(s.server, Database::masterName()));
            Tsp_servermain_frm w;
            w.setConnection(std::move(master));
            w.show();
            w.grid()->setCurrentRow(rowOf(w.grid(), a));
            QVERIFY(w.grid()->currentRow() >= 0);
            const auto replaceUnderTheWindow = [&] {
                saveInTheLog(*w.connection());
                QVERIFY(kvtest::moveOver(copy, file));
            };
            if (modify || create) {
                const QString name = action == QLatin1String("modify no name") ? QString()
                                     : create                                  ? QStringLiteral("新建") + made
                                                                               : QStringLiteral("改名") + a;
                bool typed = false;
                QTimer::singleShot(0, [&] {
                    auto *d = qobject_cast<AccountSetDialog *>(QApplication::activeModalWidget());
                    if (!d)
                        return;
                    typed = true;
                    if (modify)
                        replaceUnderTheWindow();
                    d->nameEdit()->setText(name);
                    if (create)
                        d->databaseEdit()->setText(made);
                    d->okButton()->click();
                    if (d->isVisible())
                        d->reject();
                });
                dialogs.answers = {false};  // no other set to add
                w.button(action.section(QLatin1Char(' '), 0, 0))->click();
                QVERIFY(typed);
                atModify = dialogs.texts();
                QCOMPARE(listedName(*w.connection(), create ? made : a), name.isEmpty() ? QStringLiteral("替换") + a : name);
                action = create ? QString() : QStringLiteral("backup");  // the job after 修改 tells nothing of it
            } else if (holder == QLatin1String("the window")) {
                replaceUnderTheWindow();
            }
            dialogs.answers = {true};
            dialogs.files = {action == QLatin1String("restore") ? good
                             : action == QLatin1String("backup fails") ? s.tempPath(QStringLiteral("none/out.BAK"))
                                                                       : bak};
            if (!action.isEmpty())
                w.button(action.section(QLatin1Char(' '), 0, 0))->click();
        }
        QVERIFY(s.master.open(s.server, Database::masterName()));  // the server's cleanup

        // The log, and no copy of the file before unless the notice names one.
        const QStringList kept = kvtest::keptLogs(file);
        QCOMPARE(kept.size(), 1);
        const QString keptLog = QFileInfo(file).absolutePath() + QLatin1Char('/') + kept.first();
        const QString keptFile = keptLog.chopped(4);
        const QString keptName = QFileInfo(keptFile).fileName();
        const bool both = expected.join(QString()).contains(QStringLiteral("{both}"));
        QCOMPARE(QFileInfo::exists(keptFile), both);
        expected.replaceInStrings(QStringLiteral("{gone}"), kGone.arg(file, kept.first(), keptName));
        expected.replaceInStrings(QStringLiteral("{held}"), kHeld.arg(file, kept.first(), keptName));
        expected.replaceInStrings(QStringLiteral("{both}"), kBoth.arg(file, kept.first(), keptName));
        expected.replaceInStrings(QStringLiteral("{bak}"), good);
        QStringList texts = dialogs.texts();
        if (action == QLatin1String("backup fails")) {
            QVERIFY2(texts.last().startsWith(QStringLiteral("备份账套失败!\n")), qPrintable(texts.last()));
            texts.last() = QStringLiteral("备份账套失败!\n{cause}");
        }
        QCOMPARE(texts, expected);
        // 修改's notice at its 确定, before its own refusal.
        if (modify)
            QCOMPARE(atModify, expected.mid(0, expected.size() - 2));

        // A deleted set's file is gone; what was kept stays.
        if (action == QLatin1String("delete")) {
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(QFileInfo::exists(keptLog));
        }
        // What was kept is what the notice says: the log with the file before under the name given is
        // the set the program left, with its saves.
        if (holder == QLatin1String("killed")) {
            QVERIFY(QFile::rename(aside, keptFile));
        } else if (holder == QLatin1String("this program")) {
            stillOpen.close();  // as the notice says, its close keeps the file before
            QVERIFY(QFileInfo::exists(keptFile));
        }
        QVERIFY(kvtest::holdsTheKilledSaves(keptFile));

        // What the set now is.
        if (action == QLatin1String("delete"))
            return;
        Database now;
        QVERIFY(now.open(s.server, database));
        QVERIFY(!now.tableExists(kvtest::kKilledProgramsTable));
        if (ofTheList || create)
            return;
        const QString marked = QStringLiteral("select count(*) from sp_dwb where dwmc = ?");
        QCOMPARE(now.scalar(marked, {movedInMark}).toInt(), action == QLatin1String("restore") ? 0 : 1);
        if (action == QLatin1String("backup")) {
            // The backup made is of the file moved in.
            const QString b = s.newName();
            s.create(b, QStringLiteral("备份的") + b);
            QVERIFY(runRestore(s.server, b, bak).ok);
            Database restored;
            QVERIFY(restored.open(s.server, b));
            QCOMPARE(restored.scalar(marked, {movedInMark}).toInt(), 1);
        }
    }
};

int main(int argc, char **argv)
{
    int code = 0;
    if (kvtest::runHolder(argc, argv, &code))
        return code;
    QApplication app(argc, argv);
    TestAcctmgrMessages t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_acctmgr_messages.moc"
