/*
 * Holds the session's reconnect step and the modal prompt that offers it. The main window's
 * keep-alive runs the prompt with exec(): Accepted comes only after ReconnectSession() succeeded,
 * and the quit button ends the program and gives Rejected. sp_aab_frm points to the prompt while
 * it exists, which keeps the keep-alive from opening a second one.
 */
#include "shell/mainwin/aab_frm.h"
#include "shell/mainwin/desktop.h"
#include "platform/dialogs.h"
#include "shell/session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

Tsp_aab_frm *sp_aab_frm = nullptr;

bool ReconnectSession(QString *error)
{
    Database &db = SessionDb();
    // open() closes first and rebinds from its arguments, so take copies.
    const ServerAddress server = db.server();
    const QString name = db.databaseName();
    // Without a database name there is nothing to reopen, so the connection is left untouched.
    if (name.isEmpty()) {
        if (error) *error = QStringLiteral("没有会话连接!");
        return false;
    }
    // Success needs both the open and an answered ping.
    return db.open(server, name, error) && db.ping();
}

Tsp_aab_frm::Tsp_aab_frm(QWidget *owner) : QDialog(owner)
{
    sp_aab_frm = this;
    setObjectName(QStringLiteral("sp_aab_frm"));
    setWindowTitle(QStringLiteral("提示信息"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *text = new QLabel(QStringLiteral("数据库连接因网络问题已经中断!"), this);
    text->setAlignment(Qt::AlignCenter);
    QFont f = text->font();
    f.setPointSize(f.pointSize() + 2);
    text->setFont(f);

    m_connect = new QPushButton(QStringLiteral("连接&O"), this);
    m_quit = new QPushButton(QStringLiteral("退出&Q"), this);
    m_connect->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_connect);
    buttons->addWidget(m_quit);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 18);
    layout->setSpacing(20);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // The larger of each dimension counts: a hint of 300 x 150 gives 340 x 150. The hint is right
    // only once the layout is filled.
    setFixedSize(sizeHint().expandedTo(QSize(340, 140)));

    connect(m_connect, &QPushButton::clicked, this, &Tsp_aab_frm::connectClicked);
    // done() is called directly because reject() is overridden to do nothing and would leave the
    // prompt open.
    connect(m_quit, &QPushButton::clicked, this, [this] {
        desktop::terminateApplication();
        QDialog::done(QDialog::Rejected);
    });
}

Tsp_aab_frm::~Tsp_aab_frm()
{
    if (sp_aab_frm == this)
        sp_aab_frm = nullptr;
}

// QDialog sends Escape and a window close through reject(), so the empty body blocks both.
void Tsp_aab_frm::reject()
{
}

void Tsp_aab_frm::connectClicked()
{
    if (ReconnectSession()) {
        // The prompt is hidden first, so the notice below belongs to the owner window. exec()
        // returns only after this slot has finished.
        accept();
        // The set's file was replaced meanwhile: where what it held was kept.
        if (const QString kept = SessionDb().setAsideNotice(); !kept.isEmpty())
            showInfo(kept, parentWidget());
        return;
    }
    showInfo(QStringLiteral("数据库连接失败!"), this);
}

} // namespace kv
