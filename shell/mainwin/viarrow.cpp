/*
 * Draws an arrow across the widget and reports mouse activity as signals. The setters store values
 * and request a repaint; paintEvent() then draws what strokes() returns. strokes() picks the
 * shaft's ends from the direction and calls the virtual arrowStroke() once per head, which is
 * where TviArrowEx moves straight arrows to the middle.
 */
#include "shell/mainwin/viarrow.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace kv {

TviArrow::TviArrow(QWidget *parent) : QWidget(parent)
{
    resize(100, 60);
    // Painted on its parent: no background of its own.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TviArrow::setLineWidth(quint16 v)
{
    // A zero width or thickness would make w and h both 0 in arrowStroke(), and w / h would not be
    // a number.
    if (v == 0) return;
    m_lineWidth = v;
    update();
}

void TviArrow::setThicknessRate(quint16 v)
{
    if (v == 0) return;
    m_thicknessRate = v;
    update();
}

void TviArrow::setHeadLengthRate(quint16 v)
{
    if (v == 0) return;
    m_headLengthRate = v;
    update();
}

void TviArrow::setArrowPosition(TArrowPosition p)
{
    m_position = p;
    update();
}

void TviArrow::setArrowDirection(TArrowDirection d)
{
    m_direction = d;
    update();
}

void TviArrow::setColor(const QColor &c)
{
    m_color = c;
    update();
}

QList<ArrowStroke> TviArrow::strokes() const
{
    const int L = 0, T = 0, R = width(), B = height();
    QPoint s, e;
    switch (m_direction) {
    case adTopToTop: s = {L, T}; e = {R, T}; break;
    case adTopToBottom: s = {L, T}; e = {R, B}; break;
    case adBottomToTop: s = {L, B}; e = {R, T}; break;
    case adBottomToBottom: s = {L, B}; e = {R, B}; break;
    case adLeftToLeft: s = {L, T}; e = {L, B}; break;
    case adRightToRight: s = {R, T}; e = {R, B}; break;
    }
    QList<ArrowStroke> out;
    if (m_position == apLeft || m_position == apBoth)
        out << arrowStroke(s, e, false, s);
    if (m_position == apRight || m_position == apBoth)
        out << arrowStroke(s, e, true, e);
    return out;
}

ArrowStroke TviArrow::arrowStroke(QPoint s, QPoint e, bool head, QPoint p) const
{
    // width() and height() lie one past the last pixel, so a shaft on the right or bottom edge is
    // pulled in by one.
    if (m_direction == adRightToRight) {
        s.rx() -= 1;
        e.rx() -= 1;
    } else if (m_direction == adBottomToBottom) {
        s.ry() -= 1;
        e.ry() -= 1;
    }
    const double w = double(m_lineWidth) * m_thicknessRate;
    // w is the head's base and h its length; r and alpha give the distance and angle from the tip
    // to a base corner. The defaults make w 10, h 20 and r about 20.6, so the corners lie 20 back
    // along the shaft and 5 to either side.
    const double h = m_headLengthRate * w;
    const double r = std::sqrt(w * w / 4 + h * h);
    const double alpha = std::atan((w / h) / 2);
    // A vertical shaft would divide by zero, so its angle is set directly. The head at the end is
    // turned by half a circle so that its base lies back towards the start.
    double theta = e.x() == s.x() ? M_PI / 2 : std::atan(double(e.y() - s.y()) / double(e.x() - s.x()));
    if (head)
        theta -= M_PI;
    const QPoint c1(p.x() + qRound(r * std::cos(theta + alpha)), p.y() + qRound(r * std::sin(theta + alpha)));
    const QPoint c2(p.x() + qRound(r * std::cos(theta - alpha)), p.y() + qRound(r * std::sin(theta - alpha)));
    ArrowStroke st;
    st.from = s;
    st.to = e;
    st.head << p << c1 << c2;
    return st;
}

ArrowStroke TviArrowEx::arrowStroke(QPoint s, QPoint e, bool head, QPoint p) const
{
    switch (arrowDirection()) {
    case adTopToTop:
    case adBottomToBottom:
        // The tip p moves along with the shaft, or the head would stay at the edge.
        s.setY(height() / 2);
        e.setY(height() / 2);
        p.setY(height() / 2);
        break;
    case adLeftToLeft:
    case adRightToRight:
        s.setX(width() / 2);
        e.setX(width() / 2);
        p.setX(width() / 2);
        break;
    default:
        break;
    }
    return TviArrow::arrowStroke(s, e, head, p);
}

void TviArrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ArrowStroke &st : strokes()) {
        painter.setPen(QPen(m_color, m_lineWidth));
        painter.drawLine(st.from, st.to);
        painter.setBrush(m_color);
        painter.drawPolygon(st.head);
    }
}

void TviArrow::mouseReleaseEvent(QMouseEvent *e)
{
    // Releasing outside the widget cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void TviArrow::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

void TviArrow::enterEvent(QEnterEvent *)
{
    emit mouseEntered();
}

void TviArrow::leaveEvent(QEvent *)
{
    emit mouseLeft();
}

} // namespace kv
