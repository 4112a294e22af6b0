#pragma once
// The account-set manager's rules, without windows: the checks of the create and modify dialogs, the
// backup and restore file names, and the operations with the result messages the user sees.

#include "platform/db.h"
#include "schema/archive.h"

#include <QDate>
#include <QString>

namespace kv::acctmgr {

namespace text {
inline const QString kNameEmpty = QStringLiteral("账套名称不能为空!");
inline const QString kNameTaken = QStringLiteral("已经存在这个账套名称,请输入另外一个!");
inline const QString kDatabaseEmpty = QStringLiteral("数据库名称不能为空!");
inline const QString kDatabaseRule = QStringLiteral("数据库名称只能是英文开头,英文或数字的组合!");
inline const QString kDatabaseTaken = QStringLiteral("已经存在这个数据库名称,请输入另外一个!");
inline const QString kSaveFailed = QStringLiteral("保存数据时出现错误!");
inline const QString kAddMore = QStringLiteral("还要添加数据吗?");
inline const QString kNothingToModify = QStringLiteral("没有要修改的账套!");
inline const QString kNothingToDelete = QStringLiteral("没有要删除的账套!");
inline const QString kDeleteQuestion =
    QStringLiteral("删除账套将会删除每个账套对应的数据库,数据将不能恢复,真的要删除这个账套吗?");
inline const QString kDeleteFailed = QStringLiteral("删除账套时出现错误!");
inline const QString kNothingToBackup = QStringLiteral("没有要备份的账套!");
inline const QString kBackupQuestion = QStringLiteral("备份账套可能要较长的时间,真的要备份账套吗?");
inline const QString kOverwrite = QStringLiteral("这个文件名已经存在,要覆盖吗?");
inline const QString kBackupDone = QStringLiteral("备份账套成功!");
inline const QString kBackupFailed = QStringLiteral("备份账套失败!");
inline const QString kNothingToRestore = QStringLiteral("没有要恢复的账套!");
inline const QString kRestoreQuestion =
    QStringLiteral("恢复账套可能要较长的时间,恢复账套前请先备份好账套,以防数据丢失,真的要恢复账套吗?");
inline const QString kInvalidFile = QStringLiteral("不是有效的账套文件!");
inline const QString kRestoreDone = QStringLiteral("恢复账套成功!");
inline const QString kRestoreFailed = QStringLiteral("恢复账套失败!");
inline const QString kConnectFailed = QStringLiteral("连接失败,可能是密码不正确!");
inline const QString kMasterTableFailed = QStringLiteral("生成数据表sp_qrn_ztxxb失败!");
inline const QString kBackupFilter = QStringLiteral("*.BAK|*.BAK|所有文件|*.*");
// The server no longer answers on the manager's connection, and a new one cannot be made.
inline const QString kConnectionLost = QStringLiteral("数据库连接已经中断,重新连接失败,请确认服务器已经启动!");
inline const QString kListFailed = QStringLiteral("加载账套信息时出现错误!");
inline const QString kLookupFailed = QStringLiteral("查询账套信息时出现错误!");
// The role the login reads as (itself, the list's owner it is a member of, or the role the server's
// setting has its sessions act as) may not read the account-set list: another role owns it and
// granted nothing. The login is named, and with it the role where it acted as another.
QString noRightsOnMasterTable(const QString &login, const QString &role);
} // namespace text

// Empty when the login may read the account-set list of the master database, else what it is told:
// the list is read as its owner where the login belongs to that role, else as the session's own role.
QString masterTableRefusal(Database &master);
// Before an action: when the server has dropped the connection (a restart, a network break),
// opens it again with the same server and login. False when the server does not answer.
bool reconnectIfLost(Database &master);

// The field a refusal puts the focus on.
enum class Field { None, Name, Database, Memo };

struct Refusal {
    QString message;
    Field field = Field::None;
    bool refused() const { return !message.isEmpty(); }
};

// An English letter first, then English letters or digits (any length).
bool followsNameRule(const QString &sjkmc);

// The create dialog's checks in screen order (name, database name, remark). Lookups that fail
// throw DbError.
Refusal checkCreate(Database &master, const accountsets::AccountSet &set);
// The modify dialog's checks: the name may stay, but not take another account set's name.
Refusal checkModify(Database &master, const accountsets::AccountSet &set);

// The file name the backup dialog proposes: the account-set name and the day, 总账20261213.
QString proposedBackupName(const QString &ztmc, const QDate &day);
// The chosen backup path with ".BAK" appended unless it already ends in a dot and BAK (any case).
QString completeBackupPath(const QString &chosen);
// The archive a chosen restore path stands for: itself when it ends in ".BAK" (any case), else the
// path with ".BAK" when that file exists; empty when neither.
QString resolveRestorePath(const QString &chosen);

// The outcome of a backup or restore: the message the user sees last. A failure's says the result
// on its first line and the cause on the next (the file is no valid archive or cannot be written,
// the set is in use, the login lacks a right, the connection was lost).
struct Outcome {
    bool ok = false;
    QString message;
};
// Both open connections of their own, so they can run away from the window's thread.
Outcome runBackup(const ServerAddress &server, const QString &sjkmc, const QString &path);
Outcome runRestore(const ServerAddress &server, const QString &sjkmc, const QString &path);

} // namespace kv::acctmgr
