#pragma once
// A paint device that keeps what is painted on it instead of pixels: every text run with its font,
// where it stands and how far it reaches, and every rectangle, page by page. The renderer's and the
// designer's own drawing paints on it, so a test reads the print itself, not a copy of its geometry.

#include "platform/report/report.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPageSize>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace kvtest {

struct DrawnText {
    int page = 0;
    QString text;
    double pointSize = 0;
    QRectF box;  // advance by ascent and descent, device pixels
};

struct DrawnRect {
    int page = 0;
    QRectF rect;
};

class PageRecorder : public QPaintDevice {
public:
    PageRecorder(const QSizeF &pageMm, int dpi) : m_mm(pageMm), m_dpi(dpi), m_engine(new Engine(this)) {}
    ~PageRecorder() override = default;
    QPaintEngine *paintEngine() const override { return m_engine.get(); }
    double pxPerMm() const { return m_dpi / 25.4; }
    void nextPage() { ++m_page; }
    int pages() const { return m_page + 1; }

    QList<DrawnText> texts;
    QList<DrawnRect> rects;

    // The text runs whose middle lies in a rectangle of a page, top to bottom, left to right.
    QList<DrawnText> textsIn(int page, const QRectF &r) const
    {
        QList<DrawnText> out;
        for (const DrawnText &t : texts)
            if (t.page == page && r.contains(t.box.center())) out << t;
        std::sort(out.begin(), out.end(), [](const DrawnText &a, const DrawnText &b) {
            return std::abs(a.box.bottom() - b.box.bottom()) > 0.5 ? a.box.bottom() < b.box.bottom() : a.box.left() < b.box.left();
        });
        return out;
    }
    // Those runs joined into the lines they form (runs on one baseline make one line).
    static QStringList linesOf(const QList<DrawnText> &runs)
    {
        QStringList lines;
        double base = -1e9;
        for (const DrawnText &t : runs) {
            if (std::abs(t.box.bottom() - base) > 0.5 || lines.isEmpty()) lines << QString();
            lines.last() += t.text;
            base = t.box.bottom();
        }
        return lines;
    }

    // The rows of a table as drawn: frames side by side, one per column and as wide as it (device
    // pixels), whatever order they were drawn in; page by page, top to bottom.
    struct Row {
        int page = 0;
        QList<QRectF> cells;
    };
    QList<Row> rows(const QList<double> &widths) const
    {
        QList<Row> out;
        if (widths.isEmpty())
            return out;
        QMap<std::pair<int, qint64>, QList<QRectF>> lines;  // (page, top) -> frames
        for (const DrawnRect &r : rects)
            lines[{r.page, qRound64(r.rect.top() * 4)}] << r.rect;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            QList<QRectF> frames = it.value();
            std::sort(frames.begin(), frames.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
            for (int i = 0; i < frames.size(); ++i) {
                Row row{it.key().first, {}};
                for (int k = i; k < frames.size() && row.cells.size() < widths.size(); ++k) {
                    const QRectF &f = frames[k];
                    if (std::abs(f.width() - widths[row.cells.size()]) < 0.5
                        && std::abs(f.height() - frames[i].height()) < 0.5
                        && (row.cells.isEmpty() || std::abs(f.left() - row.cells.last().right()) < 0.5))
                        row.cells << f;
                    else if (!row.cells.isEmpty() && f.left() > row.cells.last().right() + 0.5)
                        break;
                }
                if (row.cells.size() == widths.size()) {
                    out << row;
                    break;
                }
            }
        }
        return out;
    }

    // What a frame shows: its lines, the smallest size among them, whether every run stays inside
    // the frame, the widest line and how high the lines reach together (device pixels). Text is set
    // in whole device pixels, so a size is known to within `step` points (one pixel).
    struct Shown {
        QStringList lines;
        double pointSize = 0;
        bool inside = true;
        double widest = 0;
        double height = 0;
        double step = 0;
        QString joined() const { return lines.join(QString()); }
        // The size a text of one line needs to fill the width of `room`, never above the font's own.
        double neededPointSize(const QRectF &room, double fontPt) const
        {
            return widest > 0 ? std::min(fontPt, pointSize * room.width() / widest) : fontPt;
        }
        // Whether a text drawn below its font's size went only as small as its room makes it: at a
        // size larger by a pixel and a half a line would be wider than the room or the lines higher.
        bool shrunkNoFurtherThanNeeded(const QRectF &room, double fontPt) const
        {
            if (pointSize >= fontPt - 1e-6)
                return true;
            const double larger = (pointSize + 1.5 * step) / pointSize;
            return widest * larger >= room.width() || height * larger >= room.height();
        }
    };
    Shown shown(int page, const QRectF &frame) const
    {
        Shown s;
        s.step = 72.0 / m_dpi;
        const QList<DrawnText> runs = textsIn(page, frame);
        s.lines = linesOf(runs);
        double top = 1e18, bottom = -1e18, base = -1e18, left = 0, right = 0;
        for (const DrawnText &t : runs) {
            s.pointSize = s.pointSize == 0 ? t.pointSize : std::min(s.pointSize, t.pointSize);
            s.inside = s.inside && frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(t.box);
            if (std::abs(t.box.bottom() - base) > 0.5) {  // a new line
                left = t.box.left();
                base = t.box.bottom();
            }
            right = t.box.right();
            s.widest = std::max(s.widest, right - left);
            top = std::min(top, t.box.top());
            bottom = std::max(bottom, t.box.bottom());
            s.height = bottom - top;
        }
        return s;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return qRound(m_mm.width() * pxPerMm());
        case PdmHeight: return qRound(m_mm.height() * pxPerMm());
        case PdmWidthMM: return qRound(m_mm.width());
        case PdmHeightMM: return qRound(m_mm.height());
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PageRecorder *dev) : QPaintEngine(QPaintEngine::AllFeatures), m_dev(dev) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &s) override
        {
            if (s.state() & QPaintEngine::DirtyTransform) m_transform = s.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        Type type() const override { return QPaintEngine::User; }
        void drawTextItem(const QPointF &p, const QTextItem &ti) override
        {
            const QRectF box(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
            m_dev->texts << DrawnText{m_dev->m_page, ti.text(), ti.font().pointSizeF(), m_transform.mapRect(box)};
        }
        void drawRects(const QRectF *r, int n) override
        {
            for (int i = 0; i < n; ++i) m_dev->rects << DrawnRect{m_dev->m_page, m_transform.mapRect(r[i])};
        }
        void drawRects(const QRect *r, int n) override
        {
            for (int i = 0; i < n; ++i) m_dev->rects << DrawnRect{m_dev->m_page, m_transform.mapRect(QRectF(r[i]))};
        }
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}

    private:
        PageRecorder *m_dev;
        QTransform m_transform;
    };

    QSizeF m_mm;
    int m_dpi;
    int m_page = 0;
    std::unique_ptr<Engine> m_engine;
};

// A template printed over data on a recording device at the printer's resolution, through the
// renderer's one drawing path.
inline std::unique_ptr<PageRecorder> recordPrint(const kv::report::Template &t, const kv::report::Data &d)
{
    QSizeF paper = kv::report::pageSizeOf(t.pageSize).size(QPageSize::Millimeter);
    if (t.landscape)
        paper.transpose();
    auto rec = std::make_unique<PageRecorder>(paper, 300);
    QPainter p(rec.get());
    kv::report::Renderer(t, d).render(p, rec->pxPerMm(), [&rec] { rec->nextPage(); });
    p.end();
    return rec;
}

// The template's column widths in device pixels, for PageRecorder::rows.
inline QList<double> columnWidthsPx(const kv::report::Template &t, double pxPerMm)
{
    QList<double> out;
    for (const kv::report::Column &c : t.columns)
        out << c.width * pxPerMm;
    return out;
}

} // namespace kvtest
