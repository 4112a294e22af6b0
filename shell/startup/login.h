#pragma once
// The login's rules without a window: the version stamp, the first company and administrator of an
// empty account set, the operator check with its three attempts and the start of the session.

#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::startup {

// What the login changes in the main window; the program hands the real window in, tests a recorder.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;
    virtual void applyMenuRights() = 0;  // gates the menu for CurrentUser
    virtual void setStatusText(int panel, const QString &text) = 0;
    virtual void startSession() = 0;     // shows the main window maximized
};
void setSessionWindow(SessionWindow *w);
SessionWindow *sessionWindow();

inline const QString kFirstCompany = QStringLiteral("Qirunda软件工作室");
inline const QString kAdminName = QStringLiteral("管理员");
inline const QString kAdminItem = QStringLiteral("管理员[00000]");
inline const QString kOtherVersion = QStringLiteral("数据库与此系统版本不符合,请与供应商联系!");
inline const QString kVersionReadFailed = QStringLiteral("查询数据表sp_xtbb失败!");
inline const int kLogLimit = 2000;  // rows of the operation log kept before the oldest are pruned
inline const int kLogPrune = 500;

struct OperatorItem {
    QString czybh;
    QString czyxm;
    QString text() const { return czyxm + QLatin1Char('[') + czybh + QLatin1Char(']'); }
};

class LoginService {
public:
    explicit LoginService(Database &db) : m_db(db) {}

    // The database's version stamp names this application and version; false when the read finds
    // another, or none. A read that fails (the role may not read the table, the table or the
    // connection is gone) throws DbError with its cause.
    bool versionMatches();
    // What the login says before it offers anything: empty when the stamp matches, kOtherVersion when
    // it names another system or version, a failed read as that failure with its cause.
    QString versionRefusal();
    // Company names ordered by name; an empty table first gets kFirstCompany.
    QStringList loadCompanies();
    // Operators ordered by name and number; an empty table first gets the administrator "00000"
    // with the initial password of the settings. Only numbers and names are read.
    QList<OperatorItem> loadOperators();
    const QList<OperatorItem> &operators() const { return m_operators; }
    QStringList operatorTexts() const;
    // The operator to preselect: the first line of user.txt when it is one of the items.
    QString initialOperatorText() const;

    void resetAttempts() { m_attempts = 1; }
    int attempts() const { return m_attempts; }

    enum class Outcome { LoggedIn, Refused, TooManyFailures };
    enum class Field { None, Company, Operator, Password };
    struct Result {
        Outcome outcome = Outcome::Refused;
        QString message;
        Field focus = Field::None;
    };
    // The login proper: checks, password, session records, menu rights, user.txt, the log row and
    // the status bar. The caller shows the message and, on LoggedIn, starts the session.
    Result login(const QString &company, const QString &operatorText, const QString &password,
                 const QStringList &companies);

    // The operation log row of the login, after pruning the oldest rows; errors are swallowed.
    void writeLoginLog();
    // The server's name as the status bar shows it.
    QString serverName() const;

    static QString userFilePath();

private:
    Database &m_db;
    QList<OperatorItem> m_operators;
    int m_attempts = 1;
};

} // namespace kv::startup
