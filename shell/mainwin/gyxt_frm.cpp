/*
 * Paints and lays out the about box and gives its address caption the behaviour of a link. Clicks
 * arrive by two ways, the picture's through the dialog's event filter and the caption's through
 * its clicked() signal, and both end in openSite(). The picture is drawn in code at a fixed size,
 * and the dialog's own size follows from its layout.
 */
#include "shell/mainwin/gyxt_frm.h"
#include "shell/mainwin/desktop.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

namespace {

QPixmap aboutPicture(const QSize &size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(40, 70, 150));
    g.setColorAt(1, QColor(90, 150, 210));
    // A new pixmap has undefined contents, so the gradient must cover all of it before the rest is
    // drawn.
    p.fillRect(pm.rect(), g);
    // A few stacked boxes: the warehouse.
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    // For 420 x 150, right is 396 and bottom is 110. Row 0 starts its boxes at x 306, 336 and 366
    // with y 80, row 1 at 321 and 351 with y 50, and row 2 at 336 with y 20. Each row is shifted
    // by half a box, and drawing box - 4 leaves the gaps.
    const int box = 30, right = size.width() - 24, bottom = size.height() - 40;
    for (int row = 0; row < 3; ++row)          // row 0 is the bottom row of three boxes
        for (int col = 0; col < 3 - row; ++col)
            p.drawRect(right - 3 * box + row * box / 2 + col * box, bottom - (row + 1) * box,
                       box - 4, box - 4);
    QFont f;
    f.setBold(true);
    // Pixel sizes, not points, keep the text in proportion to the fixed rectangles whatever the
    // screen's resolution.
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 28, size.width() - 48, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Qirunda仓库管理系统"));
    f.setBold(false);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRect(26, 70, size.width() - 48, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("V1.05.12"));
    return pm;
}

} // namespace

LinkCaption::LinkCaption(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Gives the caption its blue link look before the mouse has ever entered.
    setHovered(false);
}

// Sets each property for both states, so leaving undoes all that entering did. Bold stays on in
// both; only the underline, colour and cursor change.
void LinkCaption::setHovered(bool on)
{
    m_hovered = on;
    QFont f = font();
    f.setBold(true);
    f.setUnderline(on);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, on ? QColor(Qt::red) : QColor(Qt::blue));
    setPalette(pal);
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LinkCaption::enterEvent(QEnterEvent *e)
{
    QLabel::enterEvent(e);
    setHovered(true);
}

void LinkCaption::leaveEvent(QEvent *e)
{
    QLabel::leaveEvent(e);
    setHovered(false);
}

void LinkCaption::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit clicked();
}

Tsp_gyxt_frm::Tsp_gyxt_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sp_gyxt_frm"));
    setWindowTitle(QStringLiteral("关于系统"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_picture = new QLabel(this);
    m_picture->setPixmap(aboutPicture(QSize(420, 150)));
    m_picture->setFixedSize(420, 150);
    m_picture->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no click signal, so the dialog watches the picture's events itself.
    m_picture->installEventFilter(this);
    // The developer's name written over the picture.
    auto *over = new QLabel(desktop::developerName(), m_picture);
    // The name lies on top of the picture; letting mouse events through keeps that area clickable
    // as well.
    over->setAttribute(Qt::WA_TransparentForMouseEvents);
    over->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont of = over->font();
    of.setPointSize(of.pointSize() + 1);
    over->setFont(of);
    // The label must have its final size before the move, which counts back from the lower right
    // corner: a name 130 wide and 20 high lands at 274, 120.
    over->adjustSize();
    over->move(420 - over->width() - 16, 150 - over->height() - 10);

    auto *developer = new QLabel(QStringLiteral("开发单位: ") + desktop::developerName(), this);
    auto *siteTitle = new QLabel(QStringLiteral("网址:"), this);
    m_link = new LinkCaption(desktop::productWebSite(), this);
    m_link->setObjectName(QStringLiteral("LinkCaption"));
    connect(m_link, &LinkCaption::clicked, this, &Tsp_gyxt_frm::openSite);

    m_ok = new QPushButton(QStringLiteral("确定&Y"), this);
    m_quit = new QPushButton(QStringLiteral("退出&Q"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);

    auto *site = new QHBoxLayout;
    site->addWidget(siteTitle);
    site->addWidget(m_link);
    site->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);
    auto *layout = new QVBoxLayout(this);
    // No side margins here, so the picture reaches the window's edges; the body layout below
    // brings its own.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(m_picture);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 8, 20, 0);
    body->setSpacing(8);
    body->addWidget(developer);
    body->addLayout(site);
    body->addLayout(buttons);
    layout->addLayout(body);
    // Taken last, when the layouts hold everything the hint must allow for.
    setFixedSize(sizeHint());
}

bool Tsp_gyxt_frm::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left button release on the picture is used up; other events go on to QDialog.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openSite();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tsp_gyxt_frm::openSite()
{
    // Going through the desktop layer lets a replaced opener receive the address. The result is
    // not looked at, so a failure shows no message.
    desktop::openUrl(QUrl(desktop::productWebSite()));
}

} // namespace kv
