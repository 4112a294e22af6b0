/*
 * Draws a report template as a page on screen and lets mouse and keyboard edit it. Positions are
 * kept in millimetres relative to a band; the band tops and toWidget turn them into pixels, and
 * painting and hit testing share those rectangles. A press stores the template and picks a drag
 * mode, moves recompute the working template from that stored copy, and the release reports the
 * difference once through finish. Keyboard and command edits take their own copy first and end in
 * finish too. The order of the selection matters: its first item leads moves and alignments.
 */
#include "pagecanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kv::report {

namespace {

constexpr double kMarginPx = 24;   // grey border around the paper
constexpr double kHandlePx = 4;    // half the side of a resize handle
// Smallest width and height, in mm, that a resize leaves a memo.
constexpr double kMinMm = 1;

const Band kBands[] = {Band::PageHeader, Band::Title, Band::Summary, Band::PageFooter};

// Decides whether the data band has a third row. The band geometry and the painting both ask here,
// so the summary starts right below the last drawn row.
bool hasSums(const Template &t)
{
    for (const Column &c : t.columns)
        if (c.sum) return true;
    return false;
}

// Only the horizontal part varies; text is centred vertically in its cell or memo.
int alignFlags(Align a)
{
    return (a == Align::Center ? Qt::AlignHCenter : a == Align::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

PageCanvas::PageCanvas(QWidget *parent) : QWidget(parent)
{
    // Strong focus lets a click or Tab bring the arrow and Delete keys here.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the cursor could not
    // change over handles and column borders.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
}

void PageCanvas::setTemplate(const Template &t)
{
    m_t = t;
    // Selected items are held by index, so references past the end of the new lists must go: with
    // memos cut from five to three, indexes 3 and 4 are dropped. The remaining ones stay selected
    // by position, even if another item now sits there.
    QList<ItemRef> kept;
    for (const ItemRef &r : m_sel) {
        const int n = r.kind == ItemRef::MemoItem ? int(t.memos.size())
                      : r.kind == ItemRef::LineItem ? int(t.lines.size()) : int(t.columns.size());
        if (r.index >= 0 && r.index < n) kept << r;
    }
    const bool selChanged = kept.size() != m_sel.size();
    m_sel = kept;
    updateGeometry();
    resize(sizeHint());
    update();
    // Listeners hear of it only when something was dropped; a plain template change leaves the
    // selection silent.
    if (selChanged) emitSelection();
}

void PageCanvas::setData(const Data &d)
{
    m_data = d;
    update();
}

void PageCanvas::setZoom(double zoom)
{
    // Zoom stays between a quarter and four times true size. The widget then resizes itself to the
    // new page, since its size follows from paper and zoom.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

void PageCanvas::setGrid(double stepMm, bool snap)
{
    // The lower limit keeps snap from dividing by zero and gives the arrow keys a step.
    m_grid = std::max(0.1, stepMm);
    m_snap = snap;
    update();
}

double PageCanvas::pxPerMm() const
{
    // At 96 dpi and zoom 1 this is about 3.78 pixels per mm. The horizontal resolution serves both
    // axes, so the page keeps its proportions.
    return m_zoom * logicalDpiX() / 25.4;
}

QSizeF PageCanvas::paperMm() const
{
    QSizeF s = pageSizeOf(m_t.pageSize).size(QPageSize::Millimeter);
    // The size is swapped for landscape, so 210 x 297 becomes 297 x 210.
    if (m_t.landscape) s.transpose();
    return s;
}

QSize PageCanvas::sizeHint() const
{
    // A 210 x 297 mm sheet at 96 dpi and zoom 1 gives 841 x 1170 pixels, the grey border included
    // on both sides.
    const QSizeF p = paperMm() * pxPerMm();
    return QSize(int(p.width() + 2 * kMarginPx), int(p.height() + 2 * kMarginPx));
}

QPointF PageCanvas::pageOrigin() const
{
    return QPointF(kMarginPx, kMarginPx);
}

QPointF PageCanvas::toWidget(double xMm, double yMm) const
{
    // Takes mm from the top left corner of the printable area, not of the paper; the margins are
    // added here and should not be added by callers.
    const double k = pxPerMm();
    return pageOrigin() + QPointF((m_t.marginLeft + xMm) * k, (m_t.marginTop + yMm) * k);
}

double PageCanvas::bandHeight(Band b) const
{
    switch (b) {
    case Band::Title: return m_t.titleHeight;
    case Band::PageHeader: return m_t.pageHeaderHeight;
    case Band::Summary: return m_t.summaryHeight;
    case Band::PageFooter: return m_t.pageFooterHeight;
    }
    return 0;
}

// The first page as it prints: page header, title, the data band (titles, a sample row, sums),
// summary; the page footer at the bottom of the printable area.
double PageCanvas::bandTopFor(Band b, const Template &t) const
{
    // The template is a parameter because a move needs the tops of the template it started from.
    // With a page header of 10, a title of 20, rows of 6 and a summed column, the summary starts
    // at 10 + 20 + 3 * 6 = 48. Without columns the data band takes no space.
    switch (b) {
    case Band::PageHeader: return 0;
    case Band::Title: return t.pageHeaderHeight;
    case Band::Summary: {
        const double rows = t.columns.isEmpty() ? 0 : (2 + (hasSums(t) ? 1 : 0)) * t.rowHeight;
        return t.pageHeaderHeight + t.titleHeight + rows;
    }
    case Band::PageFooter: return bodyHeight(t) - t.pageFooterHeight;
    }
    return 0;
}

double PageCanvas::bandTop(Band b) const
{
    return bandTopFor(b, m_t);
}

double PageCanvas::dataTop() const
{
    return m_t.pageHeaderHeight + m_t.titleHeight;
}

QRectF PageCanvas::dataBandMm() const
{
    double w = 0;
    for (const Column &c : m_t.columns) w += c.width;
    return QRectF(0, dataTop(), w, bandTop(Band::Summary) - dataTop());
}

QRectF PageCanvas::memoMm(const Memo &m) const
{
    return QRectF(m.x, bandTop(m.band) + m.y, m.w, m.h);
}

QRectF PageCanvas::lineMm(const Line &l) const
{
    const double top = bandTop(l.band);
    // The ends may lie in either order, so the rectangle is normalized. A horizontal or vertical
    // line gives one with no height or no width.
    return QRectF(QPointF(l.x1, top + l.y1), QPointF(l.x2, top + l.y2)).normalized();
}

QRectF PageCanvas::columnMm(int i) const
{
    // A column has no position of its own: it starts where the widths before it end, so changing
    // one width shifts all columns to its right.
    double x = 0;
    for (int k = 0; k < i; ++k) x += m_t.columns[k].width;
    return QRectF(x, dataTop(), m_t.columns[i].width, bandTop(Band::Summary) - dataTop());
}

QRectF PageCanvas::itemRect(const ItemRef &item) const
{
    // An index out of range gives a null rectangle, which contains no point and is therefore never
    // hit.
    QRectF mm;
    if (item.kind == ItemRef::MemoItem && item.index >= 0 && item.index < m_t.memos.size())
        mm = memoMm(m_t.memos[item.index]);
    else if (item.kind == ItemRef::LineItem && item.index >= 0 && item.index < m_t.lines.size())
        mm = lineMm(m_t.lines[item.index]);
    else if (item.kind == ItemRef::ColumnItem && item.index >= 0 && item.index < m_t.columns.size())
        mm = columnMm(item.index);
    else
        return {};
    return QRectF(toWidget(mm.left(), mm.top()), toWidget(mm.right(), mm.bottom()));
}

void PageCanvas::setSelection(const QList<ItemRef> &sel)
{
    // Sets the selection without emitting selectionChanged, so a caller that copies a selection
    // into the canvas gets no echo. Mouse picks go through emitSelection instead.
    if (sel == m_sel) return;
    m_sel = sel;
    update();
}

void PageCanvas::emitSelection()
{
    update();
    emit selectionChanged();
}

double PageCanvas::snap(double mm) const
{
    // With snapping off, values still round to 0.1 mm. With a 5 mm grid, 12.4 becomes 10 and 12.5
    // becomes 15.
    if (!m_snap) return std::round(mm * 10) / 10;
    return std::round(mm / m_grid) * m_grid;
}

// The band an item whose top is at `yMm` belongs to; the data band's upper half counts as the title,
// its lower half and the blank space below the summary as the summary.
Band PageCanvas::bandAt(double yMm) const
{
    // The footer is tested first because the summary takes everything left over at the end. A page
    // header or footer of no height is passed over, so no item lands in a band that does not
    // print.
    if (m_t.pageFooterHeight > 0 && yMm >= bandTop(Band::PageFooter)) return Band::PageFooter;
    if (m_t.pageHeaderHeight > 0 && yMm < bandTop(Band::Title)) return Band::PageHeader;
    const QRectF data = dataBandMm();
    if (yMm < data.top() + data.height() / 2) return Band::Title;
    return Band::Summary;
}

// Moves the selected memos and lines by (dx, dy) mm from where they were in `from`; an item whose top
// crosses into another band belongs to that band afterwards.
void PageCanvas::moveItems(const Template &from, double dx, double dy)
{
    // Starts from the given template, not from the current one, so repeated calls during a drag do
    // not add up.
    Template t = from;
    // Picks the new band and returns the position relative to its top. With the title at 10 and a
    // data band from 30 to 42, a top at 35 goes to the title as 25; a top at 37 goes to the
    // summary as -5, which the callers raise to 0.
    auto rebase = [&](Band &band, double absTop) {
        Band nb = bandAt(absTop);
        band = nb;
        return absTop - bandTopFor(nb, t);
    };
    for (const ItemRef &r : m_sel) {
        if (r.kind == ItemRef::MemoItem && r.index < t.memos.size()) {
            Memo &m = t.memos[r.index];
            // The absolute top has to be taken before rebase, which overwrites the band it is
            // measured from.
            const double absTop = bandTopFor(m.band, from) + m.y + dy;
            m.x = std::max(0.0, m.x + dx);
            m.y = std::max(0.0, rebase(m.band, std::max(0.0, absTop)));
        } else if (r.kind == ItemRef::LineItem && r.index < t.lines.size()) {
            Line &l = t.lines[r.index];
            const double top0 = bandTopFor(l.band, from);
            const double absTop = top0 + std::min(l.y1, l.y2) + dy;
            // The shift is limited for both ends together, so the line keeps its length at the
            // left edge: ends at 10 and 50 moved by -15 become 0 and 40.
            const double ddx = std::max(dx, -std::min(l.x1, l.x2));
            l.x1 += ddx;
            l.x2 += ddx;
            // Distances of the ends from the upper one; they are added back after the band change,
            // so the slope is kept.
            const double y1 = l.y1 - std::min(l.y1, l.y2), y2 = l.y2 - std::min(l.y1, l.y2);
            const double rel = std::max(0.0, rebase(l.band, std::max(0.0, absTop)));
            l.y1 = rel + y1;
            l.y2 = rel + y2;
        }
    }
    m_t = t;
    update();
}

void PageCanvas::finish(const Template &before)
{
    // Comparing the serialized templates means a click without movement, or a nudge that changes
    // nothing, emits no edit.
    if (before.toJson() != m_t.toJson())
        emit edited(before, m_t);
}

ItemRef PageCanvas::hit(const QPointF &pos, Edges *edges) const
{
    *edges = Edges();
    // The handles of a single selected memo or line come first.
    if (m_sel.size() == 1 && m_sel[0].kind != ItemRef::ColumnItem) {
        // The handles reach a few pixels outside the item, so they are tested before anything that
        // lies underneath. For a memo the whole edge can be gripped, not just the drawn squares.
        const ItemRef s = m_sel[0];
        if (s.kind == ItemRef::MemoItem) {
            const QRectF r = itemRect(s);
            const bool l = std::abs(pos.x() - r.left()) <= kHandlePx, rr = std::abs(pos.x() - r.right()) <= kHandlePx;
            const bool t = std::abs(pos.y() - r.top()) <= kHandlePx, b = std::abs(pos.y() - r.bottom()) <= kHandlePx;
            const bool inX = pos.x() >= r.left() - kHandlePx && pos.x() <= r.right() + kHandlePx;
            const bool inY = pos.y() >= r.top() - kHandlePx && pos.y() <= r.bottom() + kHandlePx;
            if (inX && inY && (l || rr || t || b)) {
                // On a memo so small that opposite edges are both in reach, left wins over right
                // and top over bottom; otherwise both would be dragged at once.
                edges->left = l; edges->right = rr && !l; edges->top = t; edges->bottom = b && !t;
                return s;
            }
        } else if (s.index < m_t.lines.size()) {
            const Line &ln = m_t.lines[s.index];
            const double top = bandTop(ln.band);
            // A line's ends are coded as edges: left and top together mean the first end, right
            // and bottom the second, wherever they lie on the page. The resize relies on this
            // code.
            if (QLineF(pos, toWidget(ln.x1, top + ln.y1)).length() <= kHandlePx + 1) { edges->left = edges->top = true; return s; }
            if (QLineF(pos, toWidget(ln.x2, top + ln.y2)).length() <= kHandlePx + 1) { edges->right = edges->bottom = true; return s; }
        }
    }
    // Searched from the last memo back, because later ones are painted over earlier ones. Memos
    // come before lines and columns, so a memo lying over the data band can be picked.
    for (int i = int(m_t.memos.size()) - 1; i >= 0; --i)
        if (itemRect({ItemRef::MemoItem, i}).contains(pos)) return {ItemRef::MemoItem, i};
    for (int i = int(m_t.lines.size()) - 1; i >= 0; --i) {
        const Line &l = m_t.lines[i];
        const double top = bandTop(l.band);
        const QPointF a = toWidget(l.x1, top + l.y1), b = toWidget(l.x2, top + l.y2);
        // distance from the segment
        const QPointF d = b - a;
        const double len2 = QPointF::dotProduct(d, d);
        // u is the nearest point's place along the segment, held between its ends. For a line from
        // (0,0) to (100,0), the point (130,3) gives u = 1 and a distance of about 30, a miss;
        // (50,3) is 3 away, a hit. A line of no length counts as a point.
        const double u = len2 > 0 ? std::clamp(QPointF::dotProduct(pos - a, d) / len2, 0.0, 1.0) : 0;
        if (QLineF(pos, a + u * d).length() <= 4) return {ItemRef::LineItem, i};
    }
    for (int i = 0; i < m_t.columns.size(); ++i) {
        const QRectF r = itemRect({ItemRef::ColumnItem, i});
        // The right border is tested before the inside and before the next column, so a grip up to
        // 3 pixels on either side belongs to the column on the left.
        if (std::abs(pos.x() - r.right()) <= 3 && pos.y() >= r.top() && pos.y() <= r.bottom()) {
            edges->right = true;
            return {ItemRef::ColumnItem, i};
        }
        if (r.contains(pos)) return {ItemRef::ColumnItem, i};
    }
    // Index -1 means nothing was hit; callers test the index before they use the kind.
    return {ItemRef::MemoItem, -1};
}

void PageCanvas::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    setFocus();
    m_pressPos = e->position();
    // The copy from which each later move is computed, and the "before" state handed to finish.
    m_pressTemplate = m_t;
    m_drag = Drag::None;
    Edges edges;
    const ItemRef item = hit(e->position(), &edges);
    const bool toggle = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (item.index < 0) {
        // Ctrl or Shift keeps the selection, so the rubber band can add to it.
        if (!toggle && !m_sel.isEmpty()) { m_sel.clear(); emitSelection(); }
        m_drag = Drag::Rubber;
        m_rubber = QRectF(m_pressPos, m_pressPos);
        return;
    }
    if (item.kind == ItemRef::ColumnItem) {
        // A column is selected alone, whatever the modifiers, and its body cannot be dragged; just
        // its right border starts a drag.
        m_sel = {item};
        emitSelection();
        if (edges.right) { m_drag = Drag::ColumnWidth; m_column = item.index; }
        return;
    }
    // For memos and lines, hit sets edges only on a single selected item, so the resize may take
    // the first of the selection as its target.
    if (edges.left || edges.right || edges.top || edges.bottom) {
        m_drag = Drag::Resize;
        m_edges = edges;
        return;
    }
    // A toggling click starts no drag, so the release after it does nothing.
    if (toggle) {
        if (m_sel.contains(item)) m_sel.removeAll(item);
        else m_sel << item;
        emitSelection();
        return;
    }
    if (!m_sel.contains(item)) {
        m_sel = {item};
        emitSelection();
    } else if (m_sel.first() != item) {
        // the item taken by the mouse leads an alignment
        m_sel.removeAll(item);
        m_sel.prepend(item);
        emitSelection();
    }
    m_drag = Drag::Move;
}

void PageCanvas::mouseMoveEvent(QMouseEvent *e)
{
    const double k = pxPerMm();
    // The whole distance since the press in mm, not since the last move event, so rounding to the
    // grid does not pile up.
    const QPointF d = (e->position() - m_pressPos) / k;
    switch (m_drag) {
    case Drag::None: {
        Edges edges;
        const ItemRef item = hit(e->position(), &edges);
        if (item.index >= 0 && item.kind == ItemRef::ColumnItem && edges.right) setCursor(Qt::SplitHCursor);
        else if (item.index >= 0 && (edges.left || edges.right) && (edges.top || edges.bottom))
            setCursor(edges.left == edges.top ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (item.index >= 0 && (edges.left || edges.right)) setCursor(Qt::SizeHorCursor);
        else if (item.index >= 0 && (edges.top || edges.bottom)) setCursor(Qt::SizeVerCursor);
        else if (item.index >= 0 && item.kind != ItemRef::ColumnItem) setCursor(Qt::SizeAllCursor);
        else unsetCursor();
        return;
    }
    // The press put the grabbed memo or line at the front of the selection, so the lead is not a
    // column here.
    case Drag::Move: {
        // The leading item lands on the grid; the others keep their distance to it.
        const ItemRef lead = m_sel.first();
        double x0 = 0, y0 = 0;
        if (lead.kind == ItemRef::MemoItem) {
            const Memo &m = m_pressTemplate.memos[lead.index];
            x0 = m.x; y0 = bandTopFor(m.band, m_pressTemplate) + m.y;
        } else if (lead.kind == ItemRef::LineItem) {
            const Line &l = m_pressTemplate.lines[lead.index];
            x0 = std::min(l.x1, l.x2); y0 = bandTopFor(l.band, m_pressTemplate) + std::min(l.y1, l.y2);
        }
        const double bandY0 = y0 - (lead.kind == ItemRef::MemoItem
                                        ? bandTopFor(m_pressTemplate.memos[lead.index].band, m_pressTemplate)
                                        : bandTopFor(m_pressTemplate.lines[lead.index].band, m_pressTemplate));
        // Turns the snapped target back into a shift that is shared by the whole selection. With a
        // 5 mm grid, a lead at 3 dragged by 4 snaps from 7 to 5, so everything moves by 2.
        const double dx = snap(x0 + d.x()) - x0;
        // Vertically the snapped value is the distance from the top of the band the lead had at
        // the press, not from the top of the page.
        const double dy = (snap(bandY0 + d.y()) - bandY0);
        moveItems(m_pressTemplate, dx, dy);
        return;
    }
    case Drag::Resize: {
        Template t = m_pressTemplate;
        const ItemRef s = m_sel.first();
        if (s.kind == ItemRef::MemoItem) {
            Memo &m = t.memos[s.index];
            double l = m.x, top = m.y, r = m.x + m.w, b = m.y + m.h;
            // The opposite edge stays put. For a memo from 10 to 40, the left edge stops at 39,
            // which leaves 1 mm; dragged to -5 it is held at 0 and the width becomes 40.
            if (m_edges.left) l = std::min(snap(l + d.x()), r - kMinMm);
            if (m_edges.right) r = std::max(snap(r + d.x()), l + kMinMm);
            if (m_edges.top) top = std::min(snap(top + d.y()), b - kMinMm);
            if (m_edges.bottom) b = std::max(snap(b + d.y()), top + kMinMm);
            m.x = std::max(0.0, l); m.y = std::max(0.0, top);
            m.w = r - m.x; m.h = b - m.y;
        } else {
            Line &ln = t.lines[s.index];
            // The dragged end moves freely while the other stays. The band is not changed by a
            // resize, unlike by a move.
            if (m_edges.left) { ln.x1 = std::max(0.0, snap(ln.x1 + d.x())); ln.y1 = std::max(0.0, snap(ln.y1 + d.y())); }
            else { ln.x2 = std::max(0.0, snap(ln.x2 + d.x())); ln.y2 = std::max(0.0, snap(ln.y2 + d.y())); }
        }
        m_t = t;
        update();
        return;
    }
    case Drag::ColumnWidth: {
        Template t = m_pressTemplate;
        Column &c = t.columns[m_column];
        double left = 0;
        for (int i = 0; i < m_column; ++i) left += t.columns[i].width;
        // The column's right border is snapped, not its width: a column starting at 33 and 20
        // wide, dragged by 3 on a 5 mm grid, ends at 55 and becomes 22 wide. The width stays at
        // least 2 mm.
        c.width = std::max(2.0, snap(left + c.width + d.x()) - left);
        m_t = t;
        update();
        return;
    }
    case Drag::Rubber:
        m_rubber = QRectF(m_pressPos, e->position()).normalized();
        update();
        return;
    }
}

void PageCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Rubber) {
        // The modifiers held at the release decide whether the caught items are added or replace
        // the selection. Columns are not caught by the rubber band.
        const bool toggle = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        if (!toggle) m_sel.clear();
        for (int i = 0; i < m_t.memos.size(); ++i)
            if (m_rubber.intersects(itemRect({ItemRef::MemoItem, i})) && !m_sel.contains({ItemRef::MemoItem, i}))
                m_sel << ItemRef{ItemRef::MemoItem, i};
        // A horizontal or vertical line has an empty rectangle, which intersects nothing, so it is
        // widened by a pixel on each side.
        for (int i = 0; i < m_t.lines.size(); ++i)
            if (m_rubber.intersects(itemRect({ItemRef::LineItem, i}).adjusted(-1, -1, 1, 1)) && !m_sel.contains({ItemRef::LineItem, i}))
                m_sel << ItemRef{ItemRef::LineItem, i};
        m_rubber = QRectF();
        emitSelection();
        return;
    }
    // Moves have changed only the working template so far; this reports the whole drag as one
    // edit.
    if (drag != Drag::None) finish(m_pressTemplate);
}

void PageCanvas::nudge(double dxMm, double dyMm)
{
    if (m_sel.isEmpty()) return;
    const Template before = m_t;
    // Moves by the plain step without snapping, so an item off the grid keeps its offset. Selected
    // columns are ignored by moveItems.
    moveItems(before, dxMm, dyMm);
    finish(before);
}

void PageCanvas::keyPressEvent(QKeyEvent *e)
{
    // Shift gives a fine step of 0.1 mm; otherwise the step is the grid's, even with snapping off.
    const double step = (e->modifiers() & Qt::ShiftModifier) ? 0.1 : m_grid;
    switch (e->key()) {
    case Qt::Key_Left: nudge(-step, 0); return;
    case Qt::Key_Right: nudge(step, 0); return;
    case Qt::Key_Up: nudge(0, -step); return;
    case Qt::Key_Down: nudge(0, step); return;
    case Qt::Key_Delete: deleteSelection(); return;
    default: QWidget::keyPressEvent(e);
    }
}

void PageCanvas::alignSelection(AlignOp op)
{
    QList<int> memos;
    for (const ItemRef &r : m_sel)
        if (r.kind == ItemRef::MemoItem) memos << r.index;
    // Only memos take part. The first selected one is the model for the others and does not change
    // itself.
    if (memos.size() < 2) return;
    const Template before = m_t;
    const Memo lead = m_t.memos[memos.first()];
    const double leadTop = bandTop(lead.band) + lead.y;
    for (int i : memos.mid(1)) {
        Memo &m = m_t.memos[i];
        switch (op) {
        case AlignOp::Left: m.x = lead.x; break;
        // With a lead from 10 to 50, a memo 30 wide moves to 20; one 60 wide would start at -10
        // and is held at 0.
        case AlignOp::Right: m.x = std::max(0.0, lead.x + lead.w - m.w); break;
        case AlignOp::SameWidth: m.w = lead.w; break;
        case AlignOp::Top:
            // Aligning tops also moves the memo into the lead's band, as y is counted from the
            // band.
            m.band = lead.band;
            m.y = leadTop - bandTop(lead.band);
            break;
        }
    }
    update();
    finish(before);
}

void PageCanvas::deleteSelection()
{
    if (m_sel.isEmpty()) return;
    const Template before = m_t;
    QList<ItemRef> sel = m_sel;
    // Highest index first, so a removal does not shift the ones still to come: removing memo 1
    // before memo 3 would leave the latter at index 2. Mixing the kinds in one sort does no harm,
    // as each kind has its own list.
    std::sort(sel.begin(), sel.end(), [](const ItemRef &a, const ItemRef &b) { return a.index > b.index; });
    for (const ItemRef &r : sel) {
        if (r.kind == ItemRef::MemoItem) m_t.memos.removeAt(r.index);
        else if (r.kind == ItemRef::LineItem) m_t.lines.removeAt(r.index);
        else m_t.columns.removeAt(r.index);
    }
    // The indexes are stale once the items are gone, so the selection is emptied before anyone is
    // told.
    m_sel.clear();
    emitSelection();
    finish(before);
}

void PageCanvas::addMemo(const QString &name, const QString &text, Band band)
{
    const Template before = m_t;
    Memo m;
    m.name = name;
    m.band = band;
    m.text = text;
    m.w = 40;
    m.h = 6;
    m.fontSize = 10;
    m_t.memos << m;
    // The new memo is last in the list and becomes the sole selection, ready to be dragged into
    // place.
    m_sel = {{ItemRef::MemoItem, int(m_t.memos.size()) - 1}};
    emitSelection();
    finish(before);
}

void PageCanvas::addLine(Band band)
{
    const Template before = m_t;
    Line l;
    l.band = band;
    // Placed 1 mm below the band's top, or at its bottom edge when the band is lower than that: a
    // height of 0.5 gives 0.5.
    l.y1 = l.y2 = std::min(1.0, bandHeight(band));
    m_t.lines << l;
    m_sel = {{ItemRef::LineItem, int(m_t.lines.size()) - 1}};
    emitSelection();
    finish(before);
}

void PageCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double k = pxPerMm();
    const QSizeF paper = paperMm();
    const QRectF page(pageOrigin(), paper * k);
    p.fillRect(page.translated(3, 3), QColor(90, 90, 90));
    p.fillRect(page, Qt::white);

    const double bodyW = paper.width() - m_t.marginLeft - m_t.marginRight;
    const double bodyH = bodyHeight(m_t);
    const QRectF body(toWidget(0, 0), QSizeF(bodyW, bodyH) * k);

    // Snap grid over the printable area.
    if (m_grid * k >= 4) {
        p.setPen(QPen(QColor(215, 220, 235), 0));
        const double step = m_grid * k;
        for (double x = body.left(); x <= body.right() + 0.5; x += step) p.drawLine(QPointF(x, body.top()), QPointF(x, body.bottom()));
        for (double y = body.top(); y <= body.bottom() + 0.5; y += step) p.drawLine(QPointF(body.left(), y), QPointF(body.right(), y));
    }
    // Margins.
    p.setPen(QPen(QColor(150, 150, 150), 0, Qt::DashLine));
    p.drawRect(body);

    // Bands: a tint, their name at the left margin, a line at the bottom.
    QFont labelFont(QStringLiteral("Noto Sans CJK SC"));
    labelFont.setPixelSize(10);
    auto band = [&](const QString &name, double top, double height, const QColor &tint) {
        const QRectF r(toWidget(0, top), QSizeF(bodyW, std::max(0.0, height)) * k);
        if (height <= 0) return;  // a band of no height prints nothing and takes no items
        p.fillRect(r, tint);
        p.setPen(QPen(QColor(120, 140, 200), 0, Qt::DotLine));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.setFont(labelFont);
        p.setPen(QColor(80, 100, 170));
        p.drawText(QRectF(page.left() + 1, r.top(), m_t.marginLeft * k - 2, 14), Qt::AlignLeft | Qt::AlignTop, name);
    };
    band(bandName(Band::PageHeader), bandTop(Band::PageHeader), m_t.pageHeaderHeight, QColor(250, 246, 232));
    band(bandName(Band::Title), bandTop(Band::Title), m_t.titleHeight, QColor(240, 246, 255));
    if (!m_t.columns.isEmpty())
        band(QStringLiteral("数据"), dataTop(), bandTop(Band::Summary) - dataTop(), QColor(245, 255, 245));
    band(bandName(Band::Summary), bandTop(Band::Summary), m_t.summaryHeight, QColor(240, 246, 255));
    band(bandName(Band::PageFooter), bandTop(Band::PageFooter), m_t.pageFooterHeight, QColor(250, 246, 232));

    auto fontOf = [&](double pt, bool bold) {
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        // The floor keeps the size positive, which Qt requires of a point size.
        f.setPointSizeF(std::max(1.0, pt * m_zoom));  // points scale with the page at the same dpi
        f.setBold(bold);
        return f;
    };

    // Data band: titles, one row of the caller's data (or the field names), sums.
    if (!m_t.columns.isEmpty()) {
        QStringList sample;
        QList<bool> figures;  // as the print takes them: values of number columns, and sums
        for (const Column &c : m_t.columns) {
            const int idx = m_data.fieldIndex(c.field);
            // Without rows, or for a field the data lacks, the cell shows the name in brackets,
            // such as [qty], and is drawn as text even if the field holds numbers.
            const bool value = idx >= 0 && !m_data.rows.isEmpty();
            sample << (value ? m_data.rows.first().value(idx) : QStringLiteral("[") + c.field + QStringLiteral("]"));
            figures << (value && m_data.isNumberField(c.field));
        }
        const int rows = 2 + (hasSums(m_t) ? 1 : 0);
        for (int i = 0; i < m_t.columns.size(); ++i) {
            const Column &c = m_t.columns[i];
            const QRectF colR = columnMm(i);
            for (int r = 0; r < rows; ++r) {
                const QRectF cell(toWidget(colR.left(), colR.top() + r * m_t.rowHeight),
                                  QSizeF(c.width, m_t.rowHeight) * k);
                p.setPen(QPen(Qt::black, 0));
                p.drawRect(cell);
                p.setFont(fontOf(m_t.fontSize, r != 1));
                // Row 0 holds the titles, row 1 the sample, row 2 the sums. The sum caption goes
                // into the first column, and only if that column is not summed itself.
                QString text = r == 0 ? c.title : r == 1 ? sample[i] : (c.sum ? QStringLiteral("[SUM:") + c.field + QStringLiteral("]")
                                                                        : (i == 0 ? m_t.sumCaption : QString()));
                const bool figure = r == 1 ? figures[i] : r == 2 && c.sum;
                drawCell(p, cellTextRect(cell, k), r == 0 ? int(Qt::AlignCenter) : alignFlags(c.align), text,
                         figure ? CellKind::Figure : CellKind::Text, m_zoom);
            }
        }
    }

    // Memos with their own fonts and texts, then lines.
    for (int i = 0; i < m_t.memos.size(); ++i) {
        const Memo &m = m_t.memos[i];
        const QRectF r = itemRect({ItemRef::MemoItem, i});
        // A memo without a frame still gets a grey dotted outline here, so its extent can be seen
        // and gripped.
        if (m.frame) { p.setPen(QPen(Qt::black, 0)); p.drawRect(r); }
        else { p.setPen(QPen(QColor(190, 190, 190), 0, Qt::DotLine)); p.drawRect(r); }
        p.setPen(Qt::black);
        p.setFont(fontOf(m.fontSize, m.bold));
        drawCell(p, memoTextRect(r, k), alignFlags(m.align), m.text.isEmpty() ? m.name : m.text, CellKind::Text, m_zoom);
    }
    for (int i = 0; i < m_t.lines.size(); ++i) {
        const Line &l = m_t.lines[i];
        const double top = bandTop(l.band);
        // Thin lines are drawn at least one pixel wide: 0.1 mm at 3.78 px per mm would be 0.38.
        p.setPen(QPen(Qt::black, std::max(1.0, l.width * k)));
        p.drawLine(toWidget(l.x1, top + l.y1), toWidget(l.x2, top + l.y2));
    }

    // Selection: a blue outline with handles; the leading item's handles filled.
    for (int s = 0; s < m_sel.size(); ++s) {
        const ItemRef &ref = m_sel[s];
        const QRectF r = itemRect(ref);
        // A line of no length also has a null rectangle, yet its ends need handles, so lines are
        // not skipped.
        if (r.isNull() && ref.kind != ItemRef::LineItem) continue;
        p.setPen(QPen(QColor(0, 90, 220), 0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        p.setPen(QPen(QColor(0, 90, 220), 0));
        p.setBrush(s == 0 ? QColor(0, 90, 220) : QColor(Qt::white));
        QList<QPointF> handles;
        if (ref.kind == ItemRef::MemoItem)
            handles = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(),
                       QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()),
                       QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())};
        else if (ref.kind == ItemRef::LineItem) {
            const Line &l = m_t.lines[ref.index];
            const double top = bandTop(l.band);
            // The handles sit on the true ends, where hit looks for them, not on the corners of
            // the bounding rectangle.
            handles = {toWidget(l.x1, top + l.y1), toWidget(l.x2, top + l.y2)};
        } else
            handles = {QPointF(r.right(), r.center().y())};
        for (const QPointF &h : handles) p.drawRect(QRectF(h - QPointF(kHandlePx - 1, kHandlePx - 1), QSizeF(2 * kHandlePx - 2, 2 * kHandlePx - 2)));
        p.setBrush(Qt::NoBrush);
    }
    // Drawn last, over everything, with a translucent fill so the items beneath stay visible.
    if (!m_rubber.isNull()) {
        p.setPen(QPen(QColor(0, 90, 220), 0, Qt::DashLine));
        p.setBrush(QColor(0, 90, 220, 30));
        p.drawRect(m_rubber);
    }
}

} // namespace kv::report
