#include "shell/mainwin/main_frm.h"
#include "shell/mainwin/aab_frm.h"
#include "shell/mainwin/desktop.h"
#include "shell/mainwin/menudata.h"
#include "shell/mainwin/windowkeys.h"
#include "shell/mainwin/zjm_frm.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/formregistry.h"
#include "shell/helpers.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QMenuBar>
#include <QStatusBar>
#include <QUrl>

namespace kv {

Tsp_main_frm *sp_main_frm = nullptr;

namespace {

// A status-bar panel at least its width (its text's, when longer) while the window has room; in a
// narrower window the panels share what there is, side by side, each text cut at its panel's edge.
class StatusPanel : public QLabel {
public:
    StatusPanel(int width, const QString &text, QWidget *parent) : QLabel(text, parent), m_width(width) {}
    QSize sizeHint() const override { return QLabel::sizeHint().expandedTo(QSize(m_width, 0)); }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int m_width;
};

} // namespace

Tsp_main_frm::Tsp_main_frm(QWidget *parent) : QMainWindow(parent)
{
    sp_main_frm = this;
    setObjectName(QStringLiteral("sp_main_frm"));
    setWindowTitle(QStringLiteral("Qirunda仓库管理系统"));
    setWindowState(Qt::WindowMaximized);

    m_mdi = newListArea(this);
    m_mdi->setBackground(QColor(128, 128, 128));
    setCentralWidget(m_mdi);
    // The children maximize themselves whenever they are activated.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *w) {
        if (w && !w->isMaximized())
            w->showMaximized();
    });

    buildMenus();
    menuByKeys(this);

    const int widths[4] = {200, 250, 100, 50};
    const QString initial[4] = {QStringLiteral("公司名称:"), QStringLiteral("服务器:"), QString(), QString()};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new StatusPanel(widths[i], initial[i], this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        if (i < 3)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &Tsp_main_frm::clockTick);
    m_clock.start();
    clockTick();

    m_keepAlive.setInterval(20000);
    connect(&m_keepAlive, &QTimer::timeout, this, &Tsp_main_frm::keepAliveTick);
    m_keepAlive.start();

    m_readLater.setInterval(250);
    connect(&m_readLater, &QTimer::timeout, this, &Tsp_main_frm::readChildrenAgain);
}

Tsp_main_frm::~Tsp_main_frm()
{
    if (sp_main_frm == this)
        sp_main_frm = nullptr;
}

void Tsp_main_frm::buildMenus()
{
    for (const MenuGroupDef &group : MainMenuGroups()) {
        QMenu *menu = menuBar()->addMenu(group.caption);
        QList<QMenu *> stack{menu};
        for (const MenuItemDef &row : group.rows) {
            switch (row.kind) {
            case MenuItemDef::Separator:
                stack.last()->addSeparator();
                break;
            case MenuItemDef::SubmenuBegin:
                stack << stack.last()->addMenu(row.caption);
                break;
            case MenuItemDef::SubmenuEnd:
                stack.removeLast();
                break;
            case MenuItemDef::Item: {
                QAction *a = stack.last()->addAction(row.caption);
                a->setObjectName(QStringLiteral("N%1").arg(row.number));
                const int n = row.number;
                connect(a, &QAction::triggered, this, [this, n] { openMenuItem(n); });
                m_actions.insert(n, a);
                break;
            }
            }
        }
    }
    m_windowMenu = menuBar()->addMenu(QStringLiteral("已开窗体"));
    QAction *closeAll = new QAction(QStringLiteral("关闭全部子窗体"), this);
    closeAll->setObjectName(QStringLiteral("N4"));
    connect(closeAll, &QAction::triggered, this, [this] { openMenuItem(ActCloseAll); });
    m_actions.insert(ActCloseAll, closeAll);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &Tsp_main_frm::rebuildWindowMenu);
    rebuildWindowMenu();
    applyMenuRights();
}

void Tsp_main_frm::rebuildWindowMenu()
{
    m_windowMenu->clear();
    m_windowMenu->addAction(m_actions.value(ActCloseAll));
    const auto windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (!windows.isEmpty())
        m_windowMenu->addSeparator();
    int i = 1;
    for (QMdiSubWindow *w : windows) {
        QAction *a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(i++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
    }
}

QAction *Tsp_main_frm::menuAction(int number) const
{
    return m_actions.value(number, nullptr);
}

bool Tsp_main_frm::itemAvailable(int number)
{
    return IsActionItem(number) || FormRegistry::instance().find(number) != nullptr;
}

void Tsp_main_frm::applyMenuRights()
{
    RightsGating gating;
    for (const MenuGroupDef &group : MainMenuGroups()) {
        for (const MenuItemDef &row : group.rows) {
            if (row.kind != MenuItemDef::Item)
                continue;
            QAction *a = m_actions.value(row.number);
            if (!a)
                continue;
            const bool available = itemAvailable(row.number);
            a->setEnabled(available);
            // Items without a form stay out of the gating so that no right can enable them.
            if (available && group.gated && !row.code.isEmpty())
                gating.add(row.code, {a});
        }
    }
    gating.apply();
}

void Tsp_main_frm::setStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 4)
        m_panels[panel]->setText(text);
}

QString Tsp_main_frm::statusText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

void Tsp_main_frm::startSession()
{
    showMaximized();
    showMainPage();
    m_keepAlive.start();
}

void Tsp_main_frm::showEvent(QShowEvent *event)
{
    m_sessionStarted = true;
    QMainWindow::showEvent(event);
}

bool Tsp_main_frm::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && m_sessionStarted && !m_ending)
        showMainPage();
    return result;
}

QMdiSubWindow *Tsp_main_frm::openChild(const QString &className) const
{
    return m_children.value(className).data();
}

void Tsp_main_frm::showMainPage()
{
    try {
        if (QMdiSubWindow *open = openChild(QStringLiteral("Tsp_zjm_frm"))) {
            open->show();
            return;
        }
        FormEntry entry;
        entry.className = QStringLiteral("Tsp_zjm_frm");
        entry.factory = [](QWidget *) { return new Tsp_zjm_frm; };
        openMdiChild(entry);
    } catch (...) {
        // Swallowed as the window's activation asks: the main page reads no database, and a message
        // box here would activate the window again.
    }
}

void Tsp_main_frm::openMenuItem(int number)
{
    // Every handler swallows its errors: a form whose creation fails simply does not open. A failed
    // read of the database is told first, so that the form's absence does not pass for nothing to show.
    guarded(this, [&] {
        if (IsActionItem(number)) {
            runAction(number);
            return;
        }
        const FormEntry *entry = FormRegistry::instance().find(number);
        if (!entry || !entry->factory)
            return;
        const FormEntry copy = *entry;
        if (copy.kind == OpenKind::Modal)
            openModal(copy);
        else
            openMdiChild(copy);
    });
}

void Tsp_main_frm::openMdiChild(const FormEntry &entry)
{
    if (QMdiSubWindow *open = openChild(entry.className)) {
        open->showMaximized();
        m_mdi->setActiveSubWindow(open);
        return;
    }
    QWidget *form = entry.factory(nullptr);
    if (!form)
        return;
    form->setAttribute(Qt::WA_DeleteOnClose);
    // A form without border icons gets a frame of its caption alone: no system menu, no minimise,
    // maximise or close button, in its title bar nor in the menu bar when maximised.
    QMdiSubWindow *sub = withoutBorderIcons(form)
                           ? m_mdi->addSubWindow(form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                           : m_mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The program has no icon of its own: a child shows none rather than the toolkit's logo.
    static const QIcon blank = [] {
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        return QIcon(p);
    }();
    sub->setWindowIcon(blank);
    if (sub->windowTitle().isEmpty())
        sub->setWindowTitle(form->windowTitle());
    // A form that closes itself (its 退出 button) takes its frame with it. A frame being destroyed
    // destroys its form too, when it is no longer a QMdiSubWindow: it is held as an object.
    QPointer<QObject> frame(sub);
    connect(form, &QObject::destroyed, this, [frame] {
        if (frame)
            frame->deleteLater();
    });
    m_children.insert(entry.className, sub);
    m_openedFrom.insert(entry.className, entry);
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
}

void Tsp_main_frm::openModal(const FormEntry &entry)
{
    QPointer<QWidget> form = entry.factory(this);
    if (!form)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(form.data())) {
        dialog->exec();
    } else {
        form->setWindowFlags(Qt::Dialog);
        form->setWindowModality(Qt::ApplicationModal);
        form->setAttribute(Qt::WA_DeleteOnClose);
        QEventLoop loop;
        connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
        form->show();
        loop.exec();
    }
    delete form.data();
}

void Tsp_main_frm::closeAllChildren()
{
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        w->close();
}

void Tsp_main_frm::runAction(int number)
{
    switch (number) {
    case ActExit:
        close();
        break;
    case ActCloseAll:
        closeAllChildren();
        break;
    case ActRelogin:
        relogin();
        break;
    case ActCalculator:
        startHelper({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
                     QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")},
                    QStringLiteral("没有找到计算器程序!"));
        break;
    case ActNotepad:
        startHelper({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kwrite"),
                     QStringLiteral("kate"), QStringLiteral("mousepad"), QStringLiteral("pluma"),
                     QStringLiteral("xed"), QStringLiteral("featherpad"), QStringLiteral("leafpad")},
                    QStringLiteral("没有找到记事本程序!"));
        break;
    case ActHelp: {
        const QString help = shippedFile(QStringLiteral("help/index.html"));
        if (!QFileInfo::exists(help)) {
            showInfo(QStringLiteral("帮助文件不存在!"), this);
            break;
        }
        desktop::openUrl(QUrl::fromLocalFile(help));
        break;
    }
    case ActWebSite:
        desktop::openUrl(QUrl(desktop::productWebSite()));
        break;
    default:
        break;
    }
}

void Tsp_main_frm::startHelper(const QStringList &candidates, const QString &missingText)
{
    const QString program = desktop::findProgram(candidates);
    if (program.isEmpty() || !desktop::startProgram(program, {}))
        showInfo(missingText, this);
}

void Tsp_main_frm::relogin()
{
    // A fresh process by the running executable's absolute path; only once it has started does
    // this session log out and end, so a failed start leaves the user working.
    const QString program = QCoreApplication::applicationFilePath();
    bool started = false;
    try {
        started = desktop::startProgram(program, {});
    } catch (...) {
        // Starting a process, no database: a failed start is told below.
    }
    if (!started) {
        showInfo(QStringLiteral("无法重新启动程序!"), this);
        return;
    }
    m_ending = true;
    m_keepAlive.stop();
    hide();
    WriteLogoutLog();
    desktop::terminateApplication();
}

void Tsp_main_frm::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    if (!askYesNo(QStringLiteral("真的要退出本系统吗?"), this)) {
        event->ignore();
        return;
    }
    WriteLogoutLog();
    m_ending = true;
    m_keepAlive.stop();
    // The lists close as they would one by one, so each keeps its grid layout.
    closeAllChildren();
    event->accept();
}

void Tsp_main_frm::clockTick()
{
    m_panels[3]->setText(QStringLiteral("当前日期:") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void Tsp_main_frm::keepAliveTick()
{
    if (!m_sessionStarted || m_ending)
        return;
    if (SessionDb().ping())
        return;
    m_keepAlive.stop();
    if (sp_aab_frm)
        return;
    QPointer<Tsp_aab_frm> prompt = new Tsp_aab_frm(this);
    const int result = prompt->exec();
    delete prompt.data();
    if (result != QDialog::Accepted)
        return;
    m_keepAlive.start();
    readChildrenAgain();
}

// The connection was lost and opened again: meanwhile the database may have changed (its sessions
// ended by a restore, documents deleted) or be another set (a file moved into the path). What the
// open windows show is then not what is stored, and an action on a row that is gone fails. Each
// window reads again: in place where it can (its filter and current row kept), else it is closed
// (keeping its grid layout) and opened again from its menu entry, in order, the active one active.
// What was not kept is told in one message: the windows that did not read all they show (each told
// its own failure), with what they lack or that they closed, those opened again and the edits
// dropped. A modal form up at the reconnect (an entry form over its list) finishes first: its list
// must not change under it.
void Tsp_main_frm::readChildrenAgain()
{
    if (QApplication::activeModalWidget()) {
        m_readLater.start();
        return;
    }
    m_readLater.stop();
    const QPointer<QMdiSubWindow> active = m_mdi->activeSubWindow();
    QString activeClass;
    QStringList notes, unread;
    QList<QPair<FormEntry, QString>> closed;  // and the caption each had
    for (QMdiSubWindow *w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        const QString className = m_children.key(QPointer<QMdiSubWindow>(w));
        // The main page reads nothing.
        if (className.isEmpty() || className == QLatin1String("Tsp_zjm_frm") || !m_openedFrom.contains(className))
            continue;
        if (auto *form = dynamic_cast<ReadsAgain *>(w->widget())) {
            ReadsAgain::Outcome outcome = ReadsAgain::Outcome::nothing();
            // Each form tells its own failed read; this catches one none foresaw (the window is then
            // named as not read).
            guarded(this, [&] { outcome = form->readAgain(); }, QStringLiteral("查询过程中出现错误!"));
            if (outcome.read == ReadsAgain::Outcome::Nothing)
                unread << QStringLiteral("“%1”(现在是空的)").arg(w->windowTitle());
            else if (outcome.read == ReadsAgain::Outcome::Partly)
                unread << QStringLiteral("“%1”(%2没有读到)")
                              .arg(w->windowTitle(), outcome.lacking.isEmpty() ? QStringLiteral("部分数据") : outcome.lacking);
            if (!outcome.note.isEmpty())
                notes << outcome.note;
            continue;
        }
        const QString title = w->windowTitle();
        if (!w->close())
            continue;
        m_children.remove(className);
        closed << qMakePair(m_openedFrom.value(className), title);
        if (w == active)
            activeClass = className;
    }
    for (const auto &c : closed) {
        guarded(this, [&] { openMdiChild(c.first); });
        // A form whose opening read fails told it and did not open.
        if (openChild(c.first.className))
            notes << QStringLiteral("“%1”已经重新打开,原来的查询条件、当前行和还没有保存的修改没有保留!").arg(c.second);
        else
            unread << QStringLiteral("“%1”(已经关闭)").arg(c.second);
    }
    if (QMdiSubWindow *w = activeClass.isEmpty() ? active.data() : openChild(activeClass))
        m_mdi->setActiveSubWindow(w);
    if (notes.isEmpty() && unread.isEmpty())
        return;
    if (unread.isEmpty())
        notes.prepend(QStringLiteral("数据库已经重新连接,各窗口显示的是数据库中现在的数据。"));
    else
        notes = QStringList{QStringLiteral("数据库已经重新连接,但下列窗口没有读到全部数据:")} + unread + notes;
    showInfo(notes.join(QLatin1Char('\n')), this);
}

} // namespace kv
