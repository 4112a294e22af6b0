/*
 * Turns a label into a link whose look depends on one hover flag: enter and leave set the flag,
 * then paintState derives font, colour and cursor from it.
 */
#include "helplink.h"
#include "platform/paths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>

namespace kv::acctmgr {

HelpLink::HelpLink(const QString &caption, const QString &topic, QWidget *parent)
    : QLabel(caption, parent), m_topic(topic)
{
    paintState();
}

QString HelpLink::topicPath() const
{
    return programDir() + QStringLiteral("/help/") + m_topic;
}

void HelpLink::paintState()
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(m_hovered);
    setFont(f);
    setStyleSheet(m_hovered ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    setCursor(m_hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HelpLink::enterEvent(QEnterEvent *e)
{
    m_hovered = true;
    paintState();
    QLabel::enterEvent(e);
}

void HelpLink::leaveEvent(QEvent *e)
{
    m_hovered = false;
    paintState();
    QLabel::leaveEvent(e);
}

void HelpLink::mouseReleaseEvent(QMouseEvent *e)
{
    // The widget that took the press also gets the release, even with the pointer elsewhere by
    // then, so testing rect() lets the user drag off the label to cancel the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        const QString path = topicPath();
        if (QFileInfo::exists(path))
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    QLabel::mouseReleaseEvent(e);
}

} // namespace kv::acctmgr
