/*
 * Checks the version stamp, supplies the companies and operators to choose from, and logs an
 * operator in. loadOperators has to run first, because operatorTexts, initialOperatorText and
 * login work on the m_operators it fills. login then fills the process-wide CurrentUser,
 * CurrentCompany and SystemSettings, which the rights, the grid masks, the log row and the status
 * line draw on. Its database errors are caught where they occur and mostly become a refusal with
 * its own message; only the log row may fail unnoticed.
 */
#include "login.h"

#include "platform/dbfailure.h"
#include "platform/grid/listgrid.h"
#include "platform/password.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "schema/schema.h"
#include "shell/helpers.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "startup.h"
#include "platform/nextrow.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTextStream>

namespace kv::startup {

static SessionWindow *g_sessionWindow = nullptr;

// The pointer is borrowed and may be null: login then leaves out the menu rights and the status
// line.
void setSessionWindow(SessionWindow *w)
{
    g_sessionWindow = w;
}

SessionWindow *sessionWindow()
{
    return g_sessionWindow;
}

bool LoginService::versionMatches()
{
    QSqlQuery q = m_db.exec(QStringLiteral("select xtmc, xtbb from sp_xtbb limit 1"));
    // A stamp table without a row counts as another version.
    if (!nextRow(q))
        return false;
    return q.value(0).toString() == schema::kApplicationId && q.value(1).toString() == schema::kApplicationVersion;
}

QString LoginService::versionRefusal()
{
    // Another version is for a stamp that was read: a refused read, a missing table or a lost
    // connection is told as what it is, or the administrator looks for the wrong cause.
    try {
        // An empty text means that the versions match and the login may go on.
        return versionMatches() ? QString() : kOtherVersion;
    } catch (const DbError &e) {
        return dbFailureText(kVersionReadFailed, e);
    }
}

QStringList LoginService::loadCompanies()
{
    auto read = [this] {
        QStringList names;
        QSqlQuery q = m_db.exec(QStringLiteral("select gsmc, lxdh from sp_gsxxb order by ") + SqlDialect::ciOrder(QStringLiteral("gsmc")));
        while (nextRow(q))
            names << q.value(0).toString();
        return names;
    };
    QStringList names = read();
    if (names.isEmpty()) {
        try {
            m_db.exec(QStringLiteral("insert into sp_gsxxb (gsmc) values (?)"), {kFirstCompany});
        } catch (const DbError &) {
            // Another computer seeded it at the same moment; its row is read below.
        }
        // Read back instead of assumed, so the list shows what the table holds, whichever
        // computer's row got in.
        names = read();
    }
    return names;
}

QList<OperatorItem> LoginService::loadOperators()
{
    auto read = [this] {
        QList<OperatorItem> ops;
        QSqlQuery q = m_db.exec(QStringLiteral("select czyxm, czybh from sp_czyb order by %1, %2").arg(SqlDialect::ciOrder(QStringLiteral("czyxm")), SqlDialect::ciOrder(QStringLiteral("czybh"))));
        // The query gives the name first, for the sort order, while OperatorItem takes the number
        // first; hence the swapped columns.
        while (nextRow(q))
            ops.append({q.value(1).toString(), q.value(0).toString()});
        return ops;
    };
    m_operators = read();
    if (m_operators.isEmpty()) {
        // The password is taken from the settings file outside the try, so a failure there is not
        // mistaken for a seeding by another computer. Only its hash is stored. The rights string
        // can be empty because the gating passes over the administrator's number.
        const QString initial = SettingsFile::load().adminInitialPassword;
        try {
            m_db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm, czyqx) values (?, ?, ?, ?)"),
                      {kAdministrator, kAdminName, hashPassword(initial), QString()});
        } catch (const DbError &) {
            // Seeded by another computer meanwhile.
        }
        m_operators = read();
    }
    return m_operators;
}

QStringList LoginService::operatorTexts() const
{
    QStringList t;
    for (const OperatorItem &o : m_operators)
        t << o.text();
    return t;
}

QString LoginService::userFilePath()
{
    return userFile(QStringLiteral("user.txt"));
}

QString LoginService::initialOperatorText() const
{
    QFile f(userFilePath());
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        const QString first = in.readLine();
        // A remembered operator who is no longer in the list is dropped in favour of the
        // administrator's entry.
        if (operatorTexts().contains(first))
            return first;
    }
    return kAdminItem;
}

QString LoginService::serverName() const
{
    // SQLite works on a file and has no server, so this computer's name stands in.
    if (m_db.engine() == Engine::Sqlite)
        return LocalHostName();
    return m_db.server().host;
}

void LoginService::writeLoginLog()
{
    try {
        Transaction tx(m_db);
        const int rows = m_db.scalar(QStringLiteral("select count(*) as jns from sp_czrzb")).toInt();
        // Removes the kLogPrune rows with the lowest ids once the count exceeds kLogLimit. The
        // limit sits in a subselect because DELETE itself takes none in standard SQL. Pruning and
        // the new row share one commit.
        if (rows > kLogLimit)
            m_db.exec(QStringLiteral("delete from sp_czrzb where id in (select id from sp_czrzb order by id limit ?)"),
                      {kLogPrune});
        m_db.exec(QStringLiteral("insert into sp_czrzb (czrq, czybh, czyxm, nrms, jsjmc, ipdz) values (?, ?, ?, ?, ?, ?)"),
                  {m_db.serverNow(), CurrentUser.czybh, CurrentUser.czyxm, QStringLiteral("登录系统"), LocalHostName(),
                   LocalHostAddress()});
        tx.commit();
    } catch (const DbError &) {
        // The log row never stands in the way of a login, as the login asks; the tables the user
        // then opens tell their own failures.
    }
}

// One key of sp_szb, made with its default when missing.
static QString settingValue(Database &db, const QString &key, const QString &caption, const QString &fallback)
{
    const QVariant v = db.scalar(QStringLiteral("select sz from sp_szb where gjz = ? limit 1"), {key});
    // An invalid value is taken as a missing key: the default is then stored as well as returned,
    // and the next login finds it in the table.
    if (v.isValid())
        return v.toString();
    db.exec(QStringLiteral("insert into sp_szb (gjz, mc, sz) values (?, ?, ?)"), {key, caption, fallback});
    return fallback;
}

// Works through its steps in order and returns at the first that refuses, with the message and the
// field it concerns. The company and the operator must match an offered entry exactly.
LoginService::Result LoginService::login(const QString &company, const QString &operatorText,
                                         const QString &password, const QStringList &companies)
{
    Result r;
    if (company.isEmpty())
        return {Outcome::Refused, QStringLiteral("公司名称不能为空!"), Field::Company};
    if (!companies.contains(company))
        return {Outcome::Refused, QStringLiteral("没有这个公司名称,请从下拉框中选择!"), Field::Company};
    if (operatorText.isEmpty())
        return {Outcome::Refused, QStringLiteral("操作员不能为空!"), Field::Operator};
    const QStringList texts = operatorTexts();
    // operatorTexts keeps the order of m_operators, so the index found here is valid there too. Of
    // two equal texts the first is chosen.
    const qsizetype index = texts.indexOf(operatorText);
    if (index < 0)
        return {Outcome::Refused, QStringLiteral("没有这个操作员,请从下拉框中选择!"), Field::Operator};

    // Only the chosen operator's row is read; the library compares the password with its hash.
    const OperatorItem chosen = m_operators.at(index);
    QString name, rights;
    bool matched = false;
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select czyxm, czymm, czyqx from sp_czyb where czybh = ?"), {chosen.czybh});
        // The name is compared again with the row just read, so an operator renamed since the list
        // was loaded is refused like a wrong password.
        if (nextRow(q) && q.value(0).toString() == chosen.czyxm && verifyPassword(password, q.value(1).toString())) {
            matched = true;
            name = q.value(0).toString();
            rights = q.value(2).toString();
        }
    } catch (const DbError &) {
        matched = false;
    }
    if (!matched) {
        // Tested before the increment: counting from 0, the failures at 0, 1 and 2 are plain
        // refusals and the fourth, at 3, gives TooManyFailures. Refusals for an empty or unknown
        // company or operator do not count.
        const bool last = m_attempts >= 3;
        ++m_attempts;
        if (last)
            return {Outcome::TooManyFailures, QStringLiteral("登录错误超过三次,本系统将关闭!"), Field::None};
        return {Outcome::Refused, QStringLiteral("操作员姓名或密码有误!"), Field::Password};
    }

    // Set before the menu rights are applied and the log row is written, as the rights gating and
    // the log both read this record.
    CurrentUser = {chosen.czybh, name, rights};
    if (SessionWindow *w = sessionWindow())
        w->applyMenuRights();

    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select gsmc, gsdz, lxdh, gscz from sp_gsxxb where ")
                                    + m_db.dialect().ciEquals(QStringLiteral("gsmc")) + QStringLiteral(" limit 1"),
                                {company});
        // A company deleted since the list was read does not stop the login; the record is
        // emptied, so nothing remains of an earlier one.
        if (nextRow(q))
            CurrentCompany = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        else
            CurrentCompany = {};
    } catch (const DbError &) {
        return {Outcome::Refused, QStringLiteral("处理公司信息时出现错误!"), Field::None};
    }

    // The member pointer lets one loop fill the three masks, each with its own key, caption and
    // error text.
    struct Mask { QString key, caption, error; QString Tsp_sz::*field; };
    const Mask masks[] = {
        {QStringLiteral("sn"), QStringLiteral("数量"), QStringLiteral("处理数量位数时出现错误!"), &Tsp_sz::sn},
        {QStringLiteral("dj"), QStringLiteral("单价"), QStringLiteral("处理单价位数时出现错误!"), &Tsp_sz::dj},
        {QStringLiteral("ze"), QStringLiteral("金额"), QStringLiteral("处理金额位数时出现错误!"), &Tsp_sz::ze},
    };
    for (const Mask &m : masks) {
        try {
            // The table holds the number of decimals as text, "2" when the key is new. Text that
            // is no number becomes 0 through toInt.
            SystemSettings.*m.field = DecimalsToMask(settingValue(m_db, m.key, m.caption, QStringLiteral("2")).toInt());
        } catch (const DbError &) {
            return {Outcome::Refused, m.error, Field::None};
        }
    }
    try {
        SystemSettings.bh = settingValue(m_db, QStringLiteral("bh"), QStringLiteral("自动生成编号"), QStringLiteral("1")).toInt();
    } catch (const DbError &) {
        return {Outcome::Refused, QStringLiteral("处理自动生成编号时出现错误!"), Field::None};
    }
    // The function reads SystemSettings when a grid asks, not now, so a mask changed later is used
    // without installing it again.
    gridMaskProvider() = [](ColumnKind kind) {
        switch (kind) {
        case ColumnKind::Quantity: return SystemSettings.sn;
        case ColumnKind::Price: return SystemSettings.dj;
        case ColumnKind::Amount: return SystemSettings.ze;
        default: return QStringLiteral("0.##");
        }
    };

    // The last operator is a convenience for the next login: a file that cannot be written is no
    // reason to refuse this one.
    QSaveFile f(userFilePath());
    // QSaveFile writes to a temporary file and replaces the old one at commit, so an interrupted
    // write keeps the previous operator. The line holds the text exactly as offered, because
    // initialOperatorText looks it up in operatorTexts.
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        f.write(operatorText.toUtf8() + '\n');
        f.commit();
    }

    writeLoginLog();

    if (SessionWindow *w = sessionWindow()) {
        try {
            if (SettingsFile::exists())
                w->setStatusText(1, QStringLiteral("服务器:") + serverName() + QStringLiteral("  账套名称:")
                                        + SettingsFile::load().initialCatalog);
        } catch (...) {
            // The settings file, no database: a file that cannot be read leaves the status line short.
        }
        w->setStatusText(0, QStringLiteral("公司名称:") + CurrentCompany.gsmc);
        w->setStatusText(2, QStringLiteral("操作员:") + CurrentUser.czyxm);
        // Set once at login from this computer's clock, whereas the log row takes the database's
        // serverNow.
        w->setStatusText(3, QStringLiteral("当前日期:")
                                + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    r.outcome = Outcome::LoggedIn;
    return r;
}

} // namespace kv::startup
