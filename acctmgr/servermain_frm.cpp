/*
 * Shows the account sets of one master connection in a grid and runs the jobs on them.
 * setConnection has to come before the window is shown, because the first show loads the list.
 * Each job first goes through connected(), which revives a dropped connection, and those that need
 * a set then require a current row. Create, modify and delete change the grid's rows in memory
 * instead of reading the list again; backup and restore hand their work to a progress form and
 * show its outcome. Notices about replaced files are shown before a job's own result.
 */
#include "servermain_frm.h"
#include "helplink.h"
#include "progress_frm.h"
#include "servermainedit_frm.h"
#include "platform/actingas.h"
#include "platform/dbfailure.h"
#include "platform/grid/listgrid.h"
#include "platform/sqlitelog.h"
#include "schema/schema.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv::acctmgr {

using accountsets::AccountSet;

void tellWhatWasSetAside(QWidget *parent, const std::function<QString(const sqlitelog::SetAside &)> &now)
{
    // Without a now function the notice ends with the general text about the new file; the jobs
    // below pass one that says what they did to the set.
    for (const sqlitelog::SetAside &kept : sqlitelog::takeSetAside())
        showInfo(sqlitelog::notice(kept, now ? now(kept) : sqlitelog::connectedToTheNewFile()), parent);
}

namespace {

// What a job on a set left it as, when the job found the set's file replaced.
QString stillTheNewFile()
{
    return QStringLiteral("账套现在是替换后的文件。");
}

// Backup and restore choose their closing sentence by whether the job succeeded: after a failure
// the set is simply still the replaced file.
QString afterBackup(bool backedUp)
{
    return backedUp ? QStringLiteral("账套现在是替换后的文件,刚才备份的就是这个文件。") : stillTheNewFile();
}

QString afterRestore(bool restored, const QString &backup)
{
    return restored ? QStringLiteral("账套现在是刚恢复的备份%1,替换后的文件中原有的数据已被它覆盖。").arg(QDir::toNativeSeparators(backup))
                    : stillTheNewFile();
}

// Told by whether the file is still there: a delete that fails after the file is gone leaves the list's row.
QString afterDelete(const sqlitelog::SetAside &kept)
{
    return QFileInfo::exists(kept.file) ? stillTheNewFile() : QStringLiteral("替换后的文件已被删除,另存的文件没有删除。");
}

} // namespace

// m_today is a function rather than a stored date, so a window left open past midnight proposes
// the new day in its next backup name.
Tsp_servermain_frm::Tsp_servermain_frm(QWidget *parent)
    : QMainWindow(parent), m_template(accountsets::templatePath()), m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("sp_servermain_frm"));
    setWindowTitle(QStringLiteral("账套管理"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto *central = new QWidget(this);
    auto *bar = new QHBoxLayout;
    const QList<QPair<QString, QString>> captions{
        {QStringLiteral("create"), QStringLiteral("创建账套&N")}, {QStringLiteral("modify"), QStringLiteral("修改账套&E")},
        {QStringLiteral("delete"), QStringLiteral("删除账套&D")}, {QStringLiteral("backup"), QStringLiteral("备份账套&B")},
        {QStringLiteral("restore"), QStringLiteral("恢复账套&H")}, {QStringLiteral("all"), QStringLiteral("显示全部&A")},
        {QStringLiteral("quit"), QStringLiteral("退出&Q")}};
    for (const auto &[name, caption] : captions) {
        auto *b = new QPushButton(caption, central);
        // The object name is the key by which button() finds each button for the connects below. A
        // name that does not match gives nullptr, and that connect then fails at run time, leaving
        // the button dead.
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
        m_buttons << b;
    }
    bar->addStretch(1);
    m_help = new HelpLink(QStringLiteral("账套管理帮助文件"), QStringLiteral("账套管理.htm"), central);
    bar->addWidget(m_help);

    m_grid = new ListGrid(central);
    auto column = [](const QString &field, const QString &title, int width) {
        GridColumn c;
        c.field = field;
        c.title = title;
        c.width = width;
        return c;
    };
    GridColumn first = column(QStringLiteral("ztmc"), QStringLiteral("账套名称"), 180);
    // "记录数" over the row count, as in every list.
    first.footer = FooterKind::Text;
    first.footerText = QStringLiteral("记录数");
    first.moreFooters << GridFooter{FooterKind::Count, QString()};
    m_grid->setColumns({first, column(QStringLiteral("sjkmc"), QStringLiteral("数据库名称"), 160),
                        column(QStringLiteral("bz"), QStringLiteral("备注"), 300)});

    auto *lay = new QVBoxLayout(central);
    lay->addLayout(bar);
    lay->addWidget(m_grid, 1);
    setCentralWidget(central);
    resize(760, 440);

    connect(button(QStringLiteral("create")), &QPushButton::clicked, this, &Tsp_servermain_frm::createSet);
    connect(button(QStringLiteral("modify")), &QPushButton::clicked, this, &Tsp_servermain_frm::modifySet);
    connect(button(QStringLiteral("delete")), &QPushButton::clicked, this, &Tsp_servermain_frm::deleteSet);
    connect(button(QStringLiteral("backup")), &QPushButton::clicked, this, &Tsp_servermain_frm::backupSet);
    connect(button(QStringLiteral("restore")), &QPushButton::clicked, this, &Tsp_servermain_frm::restoreSet);
    connect(button(QStringLiteral("all")), &QPushButton::clicked, this, &Tsp_servermain_frm::reload);
    connect(button(QStringLiteral("quit")), &QPushButton::clicked, this, &QWidget::close);
    // A double-click is 修改账套; Enter in the grid opens nothing.
    connect(m_grid, &ListGrid::doubleClicked, this, [this](int) { modifySet(); });

    // Both dialog states are members that live as long as the window. Title and filter are set
    // once here; a backup or restore resets only the file name before opening its dialog.
    m_saveState.title = QStringLiteral("备份账套");
    m_saveState.filter = text::kBackupFilter;
    m_saveState.filterIndex = 1;
    m_openState.title = QStringLiteral("恢复账套");
    m_openState.filter = text::kBackupFilter;
    m_openState.filterIndex = 1;
    // A name typed without ".BAK" reaches the restore, which completes it.
    m_openState.existingOnly = false;
}

Tsp_servermain_frm::~Tsp_servermain_frm() = default;

QPushButton *Tsp_servermain_frm::button(const QString &name) const
{
    for (QPushButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void Tsp_servermain_frm::setConnection(std::unique_ptr<Database> master)
{
    m_master = std::move(master);
}

void Tsp_servermain_frm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // A spontaneous show event comes from the window system, for instance when a minimized window
    // is restored. Only a show made by the program loads the list, so restoring the window keeps
    // the rows and the selection.
    if (!e->spontaneous())
        reload();
}

bool Tsp_servermain_frm::connected()
{
    // With no connection handed over at all, the actions end without a message; the message below
    // is for one that was lost.
    if (!m_master)
        return false;
    const bool ok = reconnectIfLost(*m_master);
    // Reconnecting may have opened a replaced file, so the notices are shown whether or not the
    // reconnect worked.
    tellWhatWasSetAside(this);
    if (ok)
        return true;
    showInfo(text::kConnectionLost, this);
    return false;
}

void Tsp_servermain_frm::reload()
{
    if (!connected())
        return;
    try {
        // Read as the list's owner where the login belongs to it, as every job on the list runs.
        ActingAs acting(*m_master, accountListRole(*m_master));
        // The table can also hold rows with another yycx or bbh; these stay out of the grid. The
        // two values are bound in the order of the question marks.
        m_grid->load(*m_master, QStringLiteral("select * from sp_qrn_ztxxb where yycx = ? and bbh = ? order by ") + SqlDialect::ciOrder(QStringLiteral("sjkmc")),
                     {schema::kApplicationId, schema::kApplicationVersion});
    } catch (const DbError &e) {
        showDbFailure(text::kListFailed, e, this);
    }
    // Reached after a failed load too, so the count agrees with whatever rows the grid then holds.
    updateFooter();
}

void Tsp_servermain_frm::updateFooter()
{
    m_grid->refreshRows();  // the count footer follows the rows
}

AccountSet Tsp_servermain_frm::currentSet() const
{
    const int row = m_grid->currentRow();
    // An empty set stands for "no row". The jobs test the current row themselves before they go
    // on, so that they can tell the user what is missing.
    if (row < 0)
        return {};
    return {m_grid->value(row, QStringLiteral("sjkmc")).toString(), m_grid->value(row, QStringLiteral("ztmc")).toString(),
            m_grid->value(row, QStringLiteral("bz")).toString()};
}

void Tsp_servermain_frm::appendRow(const AccountSet &set)
{
    // yycx and bbh get the same constants that reload filters by, so the row has the fields a
    // loaded one has. It goes to the end whatever its sjkmc: after a and c, a new b stays last
    // until the next reload sorts it.
    const int row = m_grid->rowsRef().append({{QStringLiteral("sjkmc"), set.sjkmc},
                                               {QStringLiteral("ztmc"), set.ztmc},
                                               {QStringLiteral("yycx"), schema::kApplicationId},
                                               {QStringLiteral("bbh"), schema::kApplicationVersion},
                                               {QStringLiteral("bz"), set.bz}});
    updateFooter();
    m_grid->setCurrentRow(row);
}

void Tsp_servermain_frm::updateCurrentRow(const AccountSet &set)
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // Only the name and the remark are written; sjkmc identifies the set and stays as it is.
    m_grid->rowsRef().setValue(row, QStringLiteral("ztmc"), set.ztmc);
    m_grid->rowsRef().setValue(row, QStringLiteral("bz"), set.bz);
    m_grid->refreshRows();
    m_grid->setCurrentRow(row);
}

void Tsp_servermain_frm::createSet()
{
    if (!connected())
        return;
    // The dialog hands a set back through the callback, and appendRow then shows it without
    // another read of the list.
    Tsp_servermainadd_frm dlg(*m_master, m_template, [this](const AccountSet &s) { appendRow(s); }, this);
    dlg.exec();
}

void Tsp_servermain_frm::modifySet()
{
    if (!connected())
        return;
    // An empty grid and a grid without a current row are treated alike. The test follows
    // connected() because a lost connection is the more basic obstacle and has its own message.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0) {
        showInfo(text::kNothingToModify, this);
        return;
    }
    // A login that may not change the list hears so before it types anything.
    try {
        if (const QString missing = accountsets::missingRightToModify(*m_master); !missing.isEmpty()) {
            showInfo(missing, this);
            return;
        }
    } catch (const DbError &e) {
        showDbFailure(text::kLookupFailed, e, this);
        return;
    }
    // The dialog works on a copy of the row's values; the grid changes only when the callback is
    // called.
    Tsp_servermainupdate_frm dlg(*m_master, currentSet(), [this](const AccountSet &s) { updateCurrentRow(s); }, this);
    dlg.exec();
}

void Tsp_servermain_frm::deleteSet()
{
    if (!connected())
        return;
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0) {
        showInfo(text::kNothingToDelete, this);
        return;
    }
    if (!askYesNo(text::kDeleteQuestion, this))
        return;
    // The row is noted before the delete, because the same index is needed afterwards to take the
    // row out of the grid.
    const int row = m_grid->currentRow();
    // Its check that no one holds the set opens the file, whose log may be another file's: told
    // first, whatever the delete then does.
    const auto remove = [this](const QString &sjkmc) {
        // The notices are due on both paths, hence the catch that only tells and passes on. The
        // bare throw keeps the exception's own type, which the handlers below depend on.
        try {
            accountsets::remove(*m_master, sjkmc);
        } catch (const DbError &) {
            tellWhatWasSetAside(this, afterDelete);
            throw;
        }
        tellWhatWasSetAside(this, afterDelete);
    };
    try {
        // Handlers are tried in order, so InUse and MissingRight stand before DbError: they show
        // their own message alone, while other database failures get the general delete text with
        // the cause.
        remove(currentSet().sjkmc);
    } catch (const accountsets::InUse &e) {
        showInfo(e.message(), this);
        return;
    } catch (const accountsets::MissingRight &e) {
        showInfo(e.message(), this);
        return;
    } catch (const DbError &e) {
        showDbFailure(text::kDeleteFailed, e, this);
        return;
    }
    // Reached only after a successful delete, since each handler returns; after a failure the row
    // stays in the grid.
    m_grid->rowsRef().remove(row);
    updateFooter();
}

void Tsp_servermain_frm::backupSet()
{
    if (!connected())
        return;
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0) {
        showInfo(text::kNothingToBackup, this);
        return;
    }
    if (!askYesNo(text::kBackupQuestion, this))
        return;
    const AccountSet set = currentSet();
    m_saveState.fileName = proposedBackupName(set.ztmc, m_today());
    if (!DialogService::instance().saveFile(this, m_saveState))
        return;
    // The name is completed before the existence test, so the overwrite question concerns the file
    // that will be written: for a typed "a" it looks for "a.BAK".
    const QString path = completeBackupPath(m_saveState.fileName);
    // "Yes" keeps the old file until the new backup is complete; the backup replaces it then.
    if (QFileInfo::exists(path) && !askOverwrite(text::kOverwrite, this))
        return;
    // Lets the window repaint where the closed dialogs were before the progress form opens.
    QApplication::processEvents();
    // The form gets the server's address, not m_master: the job runs on another thread, and a Qt
    // SQL connection may be used only from the thread that created it.
    Tsp_bfsjk_frm progress(m_master->server(), set.sjkmc, path, this);
    progress.exec();
    // exec() returns after the form has closed, which it does only once the job is done, so the
    // outcome is final here.
    const bool backedUp = progress.outcome().ok;
    tellWhatWasSetAside(this, [backedUp](const sqlitelog::SetAside &) { return afterBackup(backedUp); });
    showInfo(progress.outcome().message, this);
}

void Tsp_servermain_frm::restoreSet()
{
    if (!connected())
        return;
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0) {
        showInfo(text::kNothingToRestore, this);
        return;
    }
    if (!askYesNo(text::kRestoreQuestion, this))
        return;
    // Starts with no file name, so the archive of an earlier restore is not offered again for what
    // may be another set.
    m_openState.fileName.clear();
    if (!DialogService::instance().openFile(this, m_openState))
        return;
    // The dialog accepts names of files that do not exist, so the choice is settled here: a typed
    // "a" becomes "a.BAK" if that file is there, otherwise the path is empty and nothing is
    // restored.
    const QString path = resolveRestorePath(m_openState.fileName);
    if (path.isEmpty()) {
        showInfo(text::kInvalidFile, this);
        return;
    }
    QApplication::processEvents();
    const AccountSet set = currentSet();
    Tsp_hfsjk_frm progress(m_master->server(), set.sjkmc, path, this);
    progress.exec();
    const bool restored = progress.outcome().ok;
    // The path is captured by value because the notice names the archive whose contents the set
    // now has.
    tellWhatWasSetAside(this, [restored, path](const sqlitelog::SetAside &) { return afterRestore(restored, path); });
    showInfo(progress.outcome().message, this);
}

} // namespace kv::acctmgr
