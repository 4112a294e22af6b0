/*
 * Runs the operator's login on the session connection. Each show queues prepare, which checks the
 * version and fills the boxes; ok hands the typed values to the login service and acts on the
 * outcome it returns. A successful login hides the form, closes the master connection and starts
 * the session. Closing the form ends the program through closeEvent, so every path that must keep
 * the program running hides it instead.
 */
#include "userenter_frm.h"

#include "platform/dialogs.h"
#include "server_frm.h"
#include "shell/session.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kv {

static QPixmap loginPicture()
{
    QPixmap pm(48, 48);
    // A new pixmap's content is undefined, so without this fill the area outside the rounded
    // square could show stray pixels.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(64, 0, 128));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 6, 6);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("库"));
    return pm;
}

Tsp_userenter_frm::Tsp_userenter_frm(QWidget *parent)
    : startup::PreLoginDialog(parent), m_service(SessionDb())
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Only close frees the form; hide, used after a login and on the way to the server settings,
    // keeps the object alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("操作员登录"));

    m_title = new QLabel(QStringLiteral("Qirunda仓库管理系统"));
    QFont tf = m_title->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    m_title->setFont(tf);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: rgb(64,0,128);"));
    m_picture = new QLabel;
    m_picture->setPixmap(loginPicture());

    m_company = new QComboBox;
    m_company->setEditable(true);
    // Typed text stays in the edit line and is not added as an item, so the list keeps matching
    // m_companies, which ok passes to the login.
    m_company->setInsertPolicy(QComboBox::NoInsert);
    m_operator = new QComboBox;
    m_operator->setEditable(true);
    m_operator->setInsertPolicy(QComboBox::NoInsert);
    m_password = new QLineEdit;
    makePasswordBox(m_password);

    m_serverButton = new QPushButton(QStringLiteral("服务器设置&F"));
    m_ok = new QPushButton(QStringLiteral("确定&Y"));
    m_quit = new QPushButton(QStringLiteral("退出&Q"));
    // No default button: Enter logs in from the password and the closed drop-down boxes only, not
    // from a button that has the focus (Enter on 退出 does not log in).
    for (QPushButton *b : {m_serverButton, m_ok, m_quit})
        b->setAutoDefault(false);

    auto *header = new QHBoxLayout;
    header->addWidget(m_picture);
    header->addWidget(m_title, 1);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("公司名称")), 0, 0);
    fields->addWidget(m_company, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("操作员")), 1, 0);
    fields->addWidget(m_operator, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码")), 2, 0);
    fields->addWidget(m_password, 2, 1);
    fields->setColumnStretch(1, 1);
    fields->setHorizontalSpacing(12);

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_serverButton);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);

    auto *top = new QVBoxLayout(this);
    top->addLayout(header);
    top->addSpacing(6);
    top->addLayout(fields);
    top->addWidget(line);
    top->addLayout(buttons);
    setFixedWidth(380);

    // Enter in a closed drop-down box logs in; Esc in any field leaves.
    for (QComboBox *c : {m_company, m_operator}) {
        onEnterInClosedCombo(c, [this] { ok(); });
        // The filter sits on both the box and its line edit, so Esc is caught whichever of the two
        // receives the key.
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }

    connect(m_password, &QLineEdit::returnPressed, this, &Tsp_userenter_frm::ok);
    connect(m_ok, &QPushButton::clicked, this, &Tsp_userenter_frm::ok);
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_serverButton, &QPushButton::clicked, this, &Tsp_userenter_frm::openServerSettings);
}

Tsp_userenter_frm::~Tsp_userenter_frm() = default;

// Esc in the company or operator box closes the form, and with it the program, but only while the
// drop-down list is closed. With the list open the key goes on to the base class, as do all other
// events.
bool Tsp_userenter_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        QComboBox *box = keyComboBox(o);
        if ((box == m_company || box == m_operator) && !box->view()->isVisible()
            && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return startup::PreLoginDialog::eventFilter(o, e);
}

void Tsp_userenter_frm::showEvent(QShowEvent *e)
{
    // The form is the timer's context object, so a form destroyed before the event loop comes
    // round gets no call to prepare.
    startup::PreLoginDialog::showEvent(e);
    // Messages of the preparation appear over the shown form, not inside its show.
    QTimer::singleShot(0, this, &Tsp_userenter_frm::prepare);
}

// Clears the fields before anything can fail, so neither a refusal nor an error leaves values from
// an earlier show, the password above all.
void Tsp_userenter_frm::prepare()
{
    m_ready = false;
    m_picture->hide();
    m_company->clear();
    m_operator->clear();
    m_password->clear();
    // A refused version stops here with empty boxes, but the form stays open, so the server
    // settings and 退出 can still be reached.
    if (const QString refused = m_service.versionRefusal(); !refused.isEmpty()) {
        showInfo(refused, this);
        return;
    }
    m_service.resetAttempts();
    try {
        m_companies = m_service.loadCompanies();
        m_company->addItems(m_companies);
        if (!m_companies.isEmpty())
            m_company->setCurrentIndex(0);
        m_service.loadOperators();
        m_operator->addItems(m_service.operatorTexts());
        m_operator->setEditText(m_service.initialOperatorText());
    } catch (const DbError &e) {
        // The boxes keep what was filled before the error: when loadOperators throws, the
        // companies are listed and the operator box is empty.
        showInfo(e.message(), this);
        return;
    }
    m_ready = true;
    m_password->setFocus();
}

// Reached from the button and from Enter in the password or a closed drop-down box. The texts go
// to the service as typed, together with the company list that prepare loaded. A refusal keeps the
// form open and puts the focus on the field the service names; a refused password is selected
// whole, so the next typing replaces it.
void Tsp_userenter_frm::ok()
{
    using startup::LoginService;
    const LoginService::Result r =
        m_service.login(m_company->currentText(), m_operator->currentText(), m_password->text(), m_companies);
    switch (r.outcome) {
    case LoginService::Outcome::LoggedIn:
        // Hidden and not closed, because close would run closeEvent and end the program just as
        // the session begins.
        hide();
        startup::StartupDb().close();  // the master connection is not needed once the session runs
        // No parent is passed here, since this form is already hidden.
        if (const QString kept = startup::StartupDb().setAsideNotice(); !kept.isEmpty())
            showInfo(kept);
        if (startup::SessionWindow *w = startup::sessionWindow())
            w->startSession();
        return;
    case LoginService::Outcome::TooManyFailures:
        showInfo(r.message, this);
        // Ends the program by way of closeEvent, after the message has been read.
        close();
        return;
    case LoginService::Outcome::Refused:
        showInfo(r.message, this);
        switch (r.focus) {
        case LoginService::Field::Company: m_company->setFocus(); break;
        case LoginService::Field::Operator: m_operator->setFocus(); break;
        case LoginService::Field::Password:
            m_password->setFocus();
            m_password->selectAll();
            break;
        case LoginService::Field::None: break;
        }
        return;
    }
}

// Hides instead of closing, for the same reason as after a login. When the form is shown again,
// prepare reads companies and operators afresh, so a changed server takes effect.
void Tsp_userenter_frm::openServerSettings()
{
    startup::showServerSettings(true);
    hide();
}

// Accepting the event also lets the delete-on-close attribute free the form. There is no exception
// here: 退出, Esc in a box and too many failed logins all end the program.
void Tsp_userenter_frm::closeEvent(QCloseEvent *e)
{
    e->accept();
    startup::endProgram();
}

} // namespace kv
