#include "server01_frm.h"
#include "helplink.h"
#include "rules.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "schema/schema.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::acctmgr {

Tsp_server01_frm::Tsp_server01_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sp_server01_frm"));
    setWindowTitle(QStringLiteral("登录"));
    // No close box: the window is left through 确定 or 退出 (or Esc).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_server = new QLineEdit(this);
    m_server->setReadOnly(true);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_note = new QPlainTextEdit(this);
    m_note->setReadOnly(true);
    m_note->setPlainText(QStringList{
        QStringLiteral("1、本软件用于在服务器端创建账"), QStringLiteral("套,请在服务器端运行本软件。"),
        QStringLiteral("2、在您使用本软件之前,您首先应"), QStringLiteral("该在服务器端安装好Microsoft SQL "),
        QStringLiteral("Server 2000或以上版本的数据库管"), QStringLiteral("理系统,安装方法请看安装与配置"),
        QStringLiteral("数据库帮助文件。"), QStringLiteral("3、您至少要在服务器端创建一个"),
        QStringLiteral("账套才能正常使用客户端的软件,"), QStringLiteral("可以创建多个账套。"),
        QStringLiteral("4、请输入sa的密码进入本软件。")}.join(QLatin1Char('\n')));
    m_note->setFixedWidth(230);
    m_help = new HelpLink(QStringLiteral("安装与配置数据库帮助文件"), QStringLiteral("安装与配置数据库.htm"), this);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_quit = new QPushButton(QStringLiteral("退出(&Q)"), this);
    // Enter in either edit presses 确定; the buttons themselves take no Enter of their own.
    for (QPushButton *b : {m_ok, m_quit})
        b->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("服务器"), this), 0, 0);
    fields->addWidget(m_server, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("sa的密码"), this), 1, 0);
    fields->addWidget(m_password, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);
    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addStretch(1);
    left->addWidget(m_help);
    left->addLayout(buttons);
    auto *lay = new QHBoxLayout(this);
    lay->addLayout(left, 1);
    lay->addWidget(m_note);
    resize(520, 240);

    connect(m_ok, &QPushButton::clicked, this, &Tsp_server01_frm::login);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_server, &QLineEdit::returnPressed, this, &Tsp_server01_frm::login);
    connect(m_password, &QLineEdit::returnPressed, this, &Tsp_server01_frm::login);
}

Tsp_server01_frm::~Tsp_server01_frm() = default;

QString Tsp_server01_frm::serverCaption()
{
    const ConnectionSettings s = SettingsFile::load();
    return s.isEmbedded() ? QHostInfo::localHostName().toUpper() : s.dataSource.trimmed();
}

void Tsp_server01_frm::showEvent(QShowEvent *e)
{
    m_server->setText(serverCaption());
    m_password->setFocus();
    QDialog::showEvent(e);
}

void Tsp_server01_frm::login()
{
    m_master.reset();
    const ConnectionSettings s = SettingsFile::load();
    auto master = std::make_unique<Database>();
    if (!master->open(ServerAddress::fromSettings(s, m_password->text()), Database::masterName())) {
        showInfo(text::kConnectFailed, this);
        return;
    }
    try {
        schema::ensureMasterTable(*master);
    } catch (const DbError &) {
        showInfo(text::kMasterTableFailed, this);
        return;
    }
    m_master = std::move(master);
    accept();
}

std::unique_ptr<Database> Tsp_server01_frm::takeConnection()
{
    return std::move(m_master);
}

} // namespace kv::acctmgr
