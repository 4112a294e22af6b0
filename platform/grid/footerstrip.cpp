#include "platform/grid/footerstrip.h"
#include "platform/grid/columnfit.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace kv {

namespace {

// Room a footer cell keeps beside its text: the sunken frame and an indent each side.
constexpr int kIndent = 3;
constexpr int kFrame = 1;
constexpr int kChrome = 2 * kFrame + 2 * kIndent + 2;

} // namespace

FooterStrip::FooterStrip(QTableView *view, TextOf text, AlignOf align, QWidget *parent)
    : QWidget(parent), m_view(view), m_text(std::move(text)), m_align(std::move(align))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    hide();
    // The cells follow the columns when they are resized, moved or scrolled sideways.
    QHeaderView *h = m_view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, &FooterStrip::refresh);
    connect(h, &QHeaderView::sectionMoved, this, &FooterStrip::refresh);
    connect(m_view->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &FooterStrip::refresh);
    m_view->installEventFilter(this);
    // The viewport is laid out after the view's own resize event, so its width is read at its own.
    QWidget *viewport = m_view->viewport();
    viewport->installEventFilter(this);
    m_viewport = viewport;
    m_cellWidth = [this](int column) { return numberCellsWidth(m_view, column); };
    // A loaded, grown or edited row set widens the columns its numbers or sums no longer fit.
    if (QAbstractItemModel *m = m_view->model()) {
        const auto fit = [this] {
            if (m_autoFit)
                fitColumns();
        };
        connect(m, &QAbstractItemModel::modelReset, this, fit);
        connect(m, &QAbstractItemModel::rowsInserted, this, fit);
        connect(m, &QAbstractItemModel::dataChanged, this, fit);
    }
}

int FooterStrip::footerWidth(int column) const
{
    QStringList texts;
    for (int r = 0; r < m_rows; ++r)
        if (QString t = m_text(column, r); !t.isEmpty())
            texts << t;
    if (texts.isEmpty())
        return 0;  // most columns have no footer: no font tables made for them
    TextMeasure measure(font());
    for (const QString &t : texts)
        measure.add(t);
    const int w = measure.widest();
    return w > 0 ? w + kChrome : 0;
}

bool FooterStrip::fitColumns()
{
    if (m_fitting || !m_view->model())
        return false;
    m_fitting = true;
    bool grew = false;
    for (int c = 0, n = m_view->model()->columnCount(); c < n; ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const int need = std::max(footerWidth(c), m_cellWidth ? m_cellWidth(c) : 0);
        grew = widenColumn(m_view, c, need) || grew;
    }
    m_fitting = false;
    if (grew)
        refresh();
    return grew;
}

bool FooterStrip::eventFilter(QObject *watched, QEvent *event)
{
    // The view sends its last events from its destructor, where it is no longer a table view: the
    // watched objects are only compared here, and a resize or show never comes from a destructor.
    if ((watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        || (watched == m_viewport && event->type() == QEvent::Resize))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void FooterStrip::setRowCount(int rows) { m_rows = std::max(0, rows); }

QString FooterStrip::cellText(int column, int row) const
{
    const QLabel *l = cellLabel(column, row);
    return !l || l->isHidden() ? QString() : l->text();
}

const QLabel *FooterStrip::cellLabel(int column, int row) const
{
    if (row < 0 || row >= m_rows || row >= m_labels.size() || column < 0 || column >= m_labels[row].size())
        return nullptr;
    return m_labels[row][column];
}

void FooterStrip::refresh()
{
    setVisible(m_rows > 0);
    if (m_rows == 0)
        return;
    auto *outer = static_cast<QVBoxLayout *>(layout());
    while (m_rowWidgets.size() < m_rows) {
        auto *row = new QWidget(this);
        row->setFixedHeight(20);
        outer->addWidget(row);
        m_rowWidgets << row;
        m_labels << QList<QLabel *>();
    }
    const int columns = m_view->model() ? m_view->model()->columnCount() : 0;
    // Each label sits under its column as the view shows it now: frozen columns in place, the
    // others moved by the horizontal scroll and cut where the frozen ones cover them.
    QHeaderView *h = m_view->horizontalHeader();
    const int left = (m_view->verticalHeader()->isHidden() ? 0 : m_view->verticalHeader()->width()) + m_view->frameWidth();
    const int right = left + m_view->viewport()->width();
    int frozenRight = left;
    QList<bool> frozen(columns, false);
    int shownFrozen = 0;
    for (int visual = 0; visual < columns; ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical < 0 || m_view->isColumnHidden(logical))
            continue;
        if (shownFrozen < m_frozen) {
            frozen[logical] = true;
            ++shownFrozen;
            frozenRight += h->sectionSize(logical);
        }
    }
    for (int r = 0; r < m_rowWidgets.size(); ++r) {
        QWidget *row = m_rowWidgets[r];
        row->setVisible(r < m_rows);
        QList<QLabel *> &labels = m_labels[r];
        while (labels.size() < columns) {
            auto *l = new QLabel(row);
            l->setFrameShape(QFrame::Panel);
            l->setFrameShadow(QFrame::Sunken);
            l->setLineWidth(kFrame);
            l->setIndent(kIndent);
            labels << l;
        }
        int frozenX = left;
        for (int visual = 0; visual < columns; ++visual) {
            const int logical = h->logicalIndex(visual);
            if (logical < 0)
                continue;
            QLabel *l = labels[logical];
            if (m_view->isColumnHidden(logical) || r >= m_rows) {
                l->hide();
                continue;
            }
            const int width = h->sectionSize(logical);
            int x0, x1, full;
            if (frozen[logical]) {
                x0 = full = frozenX;
                x1 = frozenX + width;
                frozenX = x1;
            } else {
                x0 = full = left + h->sectionViewportPosition(logical);
                x1 = x0 + width;
                x0 = std::max(x0, frozenRight);
                x1 = std::min(x1, right);
            }
            if (x1 <= x0) {
                l->hide();
                continue;
            }
            // The cell keeps its column's place and width; what the frozen columns or the edge
            // cover is masked, so that it shows the part the cells above it show.
            l->setGeometry(full, 0, width, 20);
            if (x0 > full || x1 < full + width)
                l->setMask(QRect(x0 - full, 0, x1 - x0, 20));
            else
                l->clearMask();
            const QString text = m_text(logical, r);
            const int room = width - kChrome + 2;
            const QFontMetrics fm(l->font());
            if (fm.horizontalAdvance(text) > room) {
                l->setText(fm.elidedText(text, Qt::ElideRight, std::max(0, room)));
                l->setToolTip(text);
            } else {
                l->setText(text);
                l->setToolTip(QString());
            }
            l->setAlignment(m_align(logical));
            l->show();
        }
        for (int i = columns; i < labels.size(); ++i)
            labels[i]->hide();
    }
}

} // namespace kv
