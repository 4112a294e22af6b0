#pragma once
// The arrow control of the main page: a shaft between two corners or edges of its rectangle with
// a filled head at one or both ends.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QWidget>

namespace kv {

enum TArrowPosition { apLeft, apRight, apBoth };
enum TArrowDirection { adTopToTop, adTopToBottom, adBottomToTop, adBottomToBottom, adLeftToLeft, adRightToRight };

// One drawn arrow: the shaft and the head triangle (tip first).
struct ArrowStroke {
    QPoint from, to;
    QPolygon head;
};

class TviArrow : public QWidget {
    Q_OBJECT
public:
    explicit TviArrow(QWidget *parent = nullptr);

    quint16 lineWidth() const { return m_lineWidth; }
    quint16 thicknessRate() const { return m_thicknessRate; }
    quint16 headLengthRate() const { return m_headLengthRate; }
    TArrowPosition arrowPosition() const { return m_position; }
    TArrowDirection arrowDirection() const { return m_direction; }
    QColor color() const { return m_color; }

    // 0 is ignored for the three rates.
    void setLineWidth(quint16 v);
    void setThicknessRate(quint16 v);
    void setHeadLengthRate(quint16 v);
    void setArrowPosition(TArrowPosition p);
    void setArrowDirection(TArrowDirection d);
    void setColor(const QColor &c);

    // What paint draws, in the order drawn.
    QList<ArrowStroke> strokes() const;

signals:
    void clicked();
    void doubleClicked();
    void mouseEntered();
    void mouseLeft();

protected:
    // One arrow from s to e with its tip at p; head flag on for the head at the end.
    virtual ArrowStroke arrowStroke(QPoint s, QPoint e, bool head, QPoint p) const;
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    quint16 m_lineWidth = 1;
    quint16 m_thicknessRate = 10;
    quint16 m_headLengthRate = 2;
    TArrowPosition m_position = apBoth;
    TArrowDirection m_direction = adTopToBottom;
    QColor m_color = Qt::black;
};

// Moves the points of the straight directions onto the control's middle line first.
class TviArrowEx : public TviArrow {
    Q_OBJECT
public:
    using TviArrow::TviArrow;
protected:
    ArrowStroke arrowStroke(QPoint s, QPoint e, bool head, QPoint p) const override;
};

} // namespace kv
