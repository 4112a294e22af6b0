#include "stock/docs/headergrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace kv {

namespace {

// QLineEdit keeps two pixels on each side of its text.
constexpr int kLineEditMargin = 2;
// A trial width for the style's sums; any width wider than the frame and buttons does.
constexpr int kTrial = 1000;

// A line edit's width beside the room it gives its text.
int lineEditOverhead(const QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = QRect(0, 0, kTrial, e->sizeHint().height());
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect text = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return kTrial - text.width() + 2 * kLineEditMargin;
}

// An editable drop-down's or a calendar date box's width beside its frameless line edit: both lay
// their edit over the combo box's edit field.
int comboOverhead(const QWidget *box, const QLineEdit *edit)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.rect = QRect(0, 0, kTrial, box->sizeHint().height());
    opt.editable = true;
    opt.frame = true;
    opt.subControls = QStyle::SC_All;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    return kTrial - field.width() + lineEditOverhead(edit);
}

} // namespace

HeaderGrid::HeaderGrid(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_grid->setHorizontalSpacing(6);
    // The widest arrangement must not hold the form wider than the narrow one needs.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
}

void HeaderGrid::add(QLabel *label, QWidget *box, int pairs, bool newRow)
{
    m_items.append(Item{label, box, qMax(1, pairs), newRow});
}

void HeaderGrid::settle(int maxPairs)
{
    for (const Item &i : m_items) {
        i.label->ensurePolished();
        i.box->ensurePolished();
    }
    m_minWidth.clear();
    for (int n = 1; n <= qMax(1, maxPairs); ++n) {
        arrange(n);
        m_minWidth << m_grid->minimumSize().width();
    }
    // Not laid out yet, the header stands in its widest arrangement, so that the form's first size
    // is not held to the height of a box a row; its first resize arranges it for its width.
    arrange(isVisible() ? pairsFor(width()) : static_cast<int>(m_minWidth.size()));
}

void HeaderGrid::arrange(int pairs)
{
    if (pairs == m_pairs)
        return;
    m_pairs = pairs;
    for (const Item &i : m_items) {
        m_grid->removeWidget(i.label);
        m_grid->removeWidget(i.box);
    }
    int row = 0, col = 0;
    for (const Item &i : m_items) {
        const int wide = qMin(i.pairs, pairs);
        if ((i.newRow && col > 0) || col + wide > pairs) {
            ++row;
            col = 0;
        }
        m_grid->addWidget(i.label, row, 2 * col);
        m_grid->addWidget(i.box, row, 2 * col + 1, 1, 2 * wide - 1);
        col += wide;
    }
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, c % 2 == 1 && c < 2 * pairs ? 1 : 0);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->setRowStretch(r, 0);
    updateGeometry();
}

int HeaderGrid::pairsFor(int width) const
{
    int n = 1;
    while (n < m_minWidth.size() && m_minWidth.at(n) <= width)
        ++n;
    return n;
}

QSize HeaderGrid::minimumSizeHint() const
{
    const QSize current = QWidget::minimumSizeHint();
    return QSize(m_minWidth.isEmpty() ? current.width() : m_minWidth.first(), current.height());
}

void HeaderGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_minWidth.isEmpty())
        arrange(pairsFor(width()));
}

void HeaderGrid::fitText(QWidget *box, const QString &sample)
{
    if (sample.isEmpty())
        return;
    box->ensurePolished();
    if (auto *e = qobject_cast<QLineEdit *>(box)) {
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(sample) + lineEditOverhead(e));
    } else if (auto *c = qobject_cast<QComboBox *>(box); c && c->lineEdit()) {
        c->setMinimumWidth(c->lineEdit()->fontMetrics().horizontalAdvance(sample) + comboOverhead(c, c->lineEdit()));
    } else if (auto *d = qobject_cast<QDateEdit *>(box)) {
        if (auto *e = d->findChild<QLineEdit *>())
            d->setMinimumWidth(e->fontMetrics().horizontalAdvance(sample) + comboOverhead(d, e));
    } else if (auto *e = box->findChild<QLineEdit *>()) {
        fitText(e, sample);
    }
}

QString HeaderGrid::ideographs(int n) { return QString(n, QChar(0x6C49)); }

QString HeaderGrid::code() { return QStringLiteral("MW00000000"); }

QString HeaderGrid::barcode() { return QStringLiteral("6900000000000"); }

QString HeaderGrid::date() { return QStringLiteral("0000年12月28日"); }

} // namespace kv
