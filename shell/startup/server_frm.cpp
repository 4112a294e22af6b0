/*
 * Collects server, password and port, and lets applyServerSettings prove and store them through
 * the start-up connection. The fields have two states: typed by hand, with a plain password, or
 * filled from the stored settings and locked, with the password in its scrambled form; the tick of
 * m_last tells applyServerSettings which one it gets. Leaving goes through closeEvent, which uses
 * two flags to choose between doing nothing more, returning to the login and ending the program.
 */
#include "server_frm.h"

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "userenter_frm.h"
#include "zt_select_frm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

Tsp_server_frm::Tsp_server_frm(QWidget *parent) : startup::PreLoginDialog(parent)
{
    // CustomizeWindowHint with the title alone leaves out the close button, so the ways out are
    // the two buttons and Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Freeing the form on close empties sp_server_frm, so the next show builds a new one with
    // blank fields and both flags false.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("服务器设置"));

    m_server = new QComboBox;
    m_server->setEditable(true);
    m_server->setInsertPolicy(QComboBox::NoInsert);
    // The embedded server needs nothing installed; it is offered first.
    m_server->addItem(QStringLiteral("(local)"));
    // The first item added to an empty combo box becomes current and fills the edit line; clearing
    // it makes the user choose or type a server.
    m_server->setEditText(QString());
    m_password = new QLineEdit;
    makePasswordBox(m_password);
    m_portCheck = new QCheckBox(QStringLiteral("端口号"));
    m_port = new QLineEdit(startup::kDefaultPort);
    m_port->setEnabled(false);
    m_last = new QCheckBox(QStringLiteral("上次设置"));

    // The read-only note, sized to its six lines.
    m_note = new QLabel(QStringLiteral("1、本界面用于配置服务器,请确保您\n这台客户机与服务器是连通的。\n"
                                       "2、在您使用前,您至少要在服务器端\n创建一个账套。\n"
                                       "3、请输入服务器名称或IP地址(最好\n输入IP地址),sa的密码进入本软件。"));
    m_note->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_note->setAutoFillBackground(true);
    m_note->setBackgroundRole(QPalette::Base);
    m_note->setMargin(6);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_help = new QLabel(QStringLiteral("服务器设置帮助文件"));
    // QLabel has no click or hover signal, so eventFilter watches its mouse events.
    m_help->installEventFilter(this);
    setLinkHover(false);

    m_ok = new QPushButton(QStringLiteral("确定&O"));
    m_quit = new QPushButton(QStringLiteral("退出&Q"));
    // Enter in any of the three fields runs 确定 once, through the default button.
    m_ok->setDefault(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("服务器:")), 0, 0);
    fields->addWidget(m_server, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("sa的密码:")), 1, 0);
    fields->addWidget(m_password, 1, 1, 1, 2);
    fields->addWidget(m_portCheck, 2, 0);
    fields->addWidget(m_port, 2, 1);
    fields->addWidget(m_last, 2, 2, Qt::AlignRight);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addWidget(line);
    top->addWidget(m_note);
    top->addLayout(buttons);
    setFixedWidth(400);

    // toggled also fires when code changes the tick, which keeps the port field in step in
    // lastSettingsToggled.
    connect(m_portCheck, &QCheckBox::toggled, m_port, &QWidget::setEnabled);
    // clicked fires for the user only, so the setChecked calls inside lastSettingsToggled do not
    // call it again.
    connect(m_last, &QCheckBox::clicked, this, &Tsp_server_frm::lastSettingsToggled);
    connect(m_ok, &QPushButton::clicked, this, &Tsp_server_frm::ok);
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
}

Tsp_server_frm::~Tsp_server_frm() = default;

void Tsp_server_frm::setLinkHover(bool hover)
{
    m_help->setStyleSheet(hover ? QStringLiteral("color: red; font-weight: bold; text-decoration: underline;")
                                : QStringLiteral("color: blue; font-weight: bold;"));
    m_help->setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool Tsp_server_frm::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_help) {
        if (e->type() == QEvent::Enter)
            setLinkHover(true);
        else if (e->type() == QEvent::Leave)
            setLinkHover(false);
        else if (e->type() == QEvent::MouseButtonRelease) {
            // The help file is not delivered; where one is installed it opens, else nothing happens.
            const QString help = programDir() + QStringLiteral("/help.CHM");
            if (QFileInfo::exists(help))
                QDesktopServices::openUrl(QUrl::fromLocalFile(help));
        }
    }
    return startup::PreLoginDialog::eventFilter(o, e);
}

void Tsp_server_frm::showEvent(QShowEvent *e)
{
    startup::PreLoginDialog::showEvent(e);
    m_server->setFocus();
}

void Tsp_server_frm::lastSettingsToggled(bool on)
{
    if (on) {
        using startup::settingsValueExists;
        // All three values must be in the file; a partly written one counts as no last settings.
        if (SettingsFile::exists() && settingsValueExists(QStringLiteral("Dkh"))
            && settingsValueExists(QStringLiteral("Data Source")) && settingsValueExists(QStringLiteral("Password"))) {
            const ConnectionSettings s = SettingsFile::load();
            m_portCheck->setChecked(s.port != startup::kDefaultPort);
            m_port->setText(s.port);
            m_server->setEditText(s.dataSource);
            m_password->setText(s.password);  // the stored, scrambled form
            // Locked last, since ticking the port box above enables the port field: a stored port
            // other than kDefaultPort would otherwise stay editable. The lock also keeps the
            // scrambled password exactly as stored, as applyServerSettings decodes it.
            for (QWidget *w : {static_cast<QWidget *>(m_portCheck), static_cast<QWidget *>(m_port),
                               static_cast<QWidget *>(m_server), static_cast<QWidget *>(m_password)})
                w->setEnabled(false);
        } else {
            showInfo(QStringLiteral("没有上次设置,请手动输入!"), this);
            m_last->setChecked(false);
        }
        return;
    }
    // A locked password box marks that stored values were loaded; without that, what the user
    // typed is left alone.
    if (!m_password->isEnabled()) {
        m_port->setText(startup::kDefaultPort);
        m_server->setEditText(QString());
        // The scrambled text must go: with the tick off, applyServerSettings would take it for a
        // plain password and scramble it a second time.
        m_password->clear();
        m_portCheck->setChecked(false);
        m_portCheck->setEnabled(true);
        m_last->setChecked(false);
        m_server->setEnabled(true);
        m_password->setEnabled(true);
        m_port->setEnabled(false);
        m_server->setFocus();
    }
}

void Tsp_server_frm::ok()
{
    startup::ServerInput in;
    in.server = m_server->currentText();
    in.password = m_password->text();
    in.portTicked = m_portCheck->isChecked();
    in.port = m_port->text();
    in.lastSettings = m_last->isChecked();
    // The port text is passed even when unticked; applyServerSettings then uses kDefaultPort
    // instead. On success the master connection stays open in StartupDb.
    const startup::ServerOutcome out =
        startup::applyServerSettings(in, startup::StartupDb(), startup::masterDatabaseName());
    // A refusal keeps the form open with its input. Where the outcome names none of the three
    // fields, as after a failed connection, the focus stays where it was.
    if (!out.ok) {
        showInfo(out.message, this);
        if (out.focus == startup::ServerOutcome::Server)
            m_server->setFocus();
        else if (out.focus == startup::ServerOutcome::Port)
            m_port->setFocus();
        else if (out.focus == startup::ServerOutcome::Password)
            m_password->setFocus();
        return;
    }
    // The next form is up before this one closes, because Qt by default quits once the last
    // visible window is closed.
    startup::showAccountSetChoice();
    // Set before close(), which runs closeEvent at once; otherwise that would show the login or
    // end the program.
    m_leftThroughOk = true;
    close();
}

void Tsp_server_frm::closeEvent(QCloseEvent *e)
{
    e->accept();
    // Tested before m_openedFromLogin: a form opened from the login but left through OK goes on to
    // the account set choice, not back.
    if (m_leftThroughOk)
        return;
    if (m_openedFromLogin) {
        startup::showLogin();
        return;
    }
    startup::endProgram();
}


} // namespace kv
