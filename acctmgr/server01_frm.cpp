#include "server01_frm.h"
#include "helplink.h"
#include "mendrelsettings.h"
#include "rules.h"
#include "servermain_frm.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "schema/accountsets.h"
#include "schema/schema.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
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

    // The server: the embedded one (its entry in the list) or a PostgreSQL host typed in.
    m_server = new QComboBox(this);
    m_server->setEditable(true);
    m_server->setInsertPolicy(QComboBox::NoInsert);
    m_server->addItem(embeddedCaption());
    m_port = new QLineEdit(this);
    m_password = new QLineEdit(this);
    makePasswordBox(m_password);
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
    m_ok = new QPushButton(QStringLiteral("确定&O"), this);
    m_quit = new QPushButton(QStringLiteral("退出&Q"), this);
    // Enter in either edit presses 确定; the buttons themselves take no Enter of their own.
    for (QPushButton *b : {m_ok, m_quit})
        b->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("服务器"), this), 0, 0);
    fields->addWidget(m_server, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("端口号"), this), 1, 0);
    fields->addWidget(m_port, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("sa的密码"), this), 2, 0);
    fields->addWidget(m_password, 2, 1);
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
    connect(m_server->lineEdit(), &QLineEdit::returnPressed, this, &Tsp_server01_frm::login);
    connect(m_port, &QLineEdit::returnPressed, this, &Tsp_server01_frm::login);
    connect(m_server, &QComboBox::currentTextChanged, this, &Tsp_server01_frm::serverChanged);
    connect(m_password, &QLineEdit::returnPressed, this, &Tsp_server01_frm::login);
}

Tsp_server01_frm::~Tsp_server01_frm() = default;

const QString &Tsp_server01_frm::embeddedCaption()
{
    static const QString c = QStringLiteral("(local)");
    return c;
}

QLineEdit *Tsp_server01_frm::serverEdit() const
{
    return m_server->lineEdit();
}

QString Tsp_server01_frm::serverCaption()
{
    const ConnectionSettings s = MendrelSettings::load();
    return s.isEmbedded() ? embeddedCaption() : s.dataSource.trimmed();
}

void Tsp_server01_frm::serverChanged()
{
    ConnectionSettings s;
    s.dataSource = m_server->currentText();
    // The embedded server has no port.
    m_port->setEnabled(!s.isEmbedded());
}

void Tsp_server01_frm::showEvent(QShowEvent *e)
{
    const ConnectionSettings s = MendrelSettings::load();
    m_server->setCurrentText(serverCaption());
    m_port->setText(s.port);
    serverChanged();
    m_password->setFocus();
    QDialog::showEvent(e);
}

void Tsp_server01_frm::login()
{
    m_master.reset();
    ConnectionSettings s = MendrelSettings::load();
    s.dataSource = m_server->currentText().trimmed();
    if (s.isEmbedded()) {
        s.dataSource = embeddedCaption();
    } else {
        bool ok = false;
        const int port = m_port->text().trimmed().toInt(&ok);
        if (m_port->text().trimmed().isEmpty()) {
            showInfo(QStringLiteral("端口号不能为空!"), this);
            m_port->setFocus();
            return;
        }
        if (!ok || port < 1 || port > 65535) {
            showInfo(QStringLiteral("端口号只能是1到65535之间的整数!"), this);
            m_port->setFocus();
            return;
        }
        s.port = QString::number(port);
    }
    auto master = std::make_unique<Database>();
    QString error;
    const bool opened = master->open(ServerAddress::fromSettings(s, m_password->text()), Database::masterName(), &error);
    // The list's file replaced: where the log of the file before it was kept.
    tellWhatWasSetAside(this);
    if (!opened) {
        showInfo(master->openFailure() == OpenFailure::NameOrder ? error : text::kConnectFailed, this);
        return;
    }
    try {
        schema::ensureMasterTable(*master);
    } catch (const accountsets::OwnerFirst &e) {
        // A list this login made would be one no account set could be created in.
        showInfo(e.message(), this);
        return;
    } catch (const DbError &e) {
        showDbFailure(text::kMasterTableFailed, e, this);
        return;
    }
    // The table exists but this login may not read it: creating it again could not help.
    if (const QString refused = masterTableRefusal(*master); !refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    // The manager remembers the server for its own next login only; korvane's server is set in
    // korvane's server settings alone.
    if (!MendrelSettings::save(s))
        showInfo(QStringLiteral("服务器设置不能保存到%1!").arg(MendrelSettings::path()), this);
    m_master = std::move(master);
    accept();
}

std::unique_ptr<Database> Tsp_server01_frm::takeConnection()
{
    return std::move(m_master);
}

} // namespace kv::acctmgr
