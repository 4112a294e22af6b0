#pragma once
// The designer's page: the template's first page drawn at true scale (times the zoom), with its
// margins, bands, memos, lines and data-band columns, and a snap grid. Items are picked, moved and
// sized with the mouse and the arrow keys; each finished gesture is reported as the template before
// and after it, so the designer can keep it on its undo stack.

#include "platform/report/report.h"

#include <QList>
#include <QWidget>

namespace kv::report {

struct ItemRef {
    enum Kind { MemoItem, LineItem, ColumnItem };
    Kind kind = MemoItem;
    int index = -1;
    bool operator==(const ItemRef &o) const { return kind == o.kind && index == o.index; }
};

enum class AlignOp { Left, Right, Top, SameWidth };

class PageCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PageCanvas(QWidget *parent = nullptr);

    // What is drawn; the selection is kept where its items still exist.
    void setTemplate(const Template &t);
    const Template &currentTemplate() const { return m_t; }
    void setData(const Data &d);

    void setZoom(double zoom);  // 1.0 = true size on the screen
    double zoom() const { return m_zoom; }
    void setGrid(double stepMm, bool snap);
    double gridStep() const { return m_grid; }
    double pxPerMm() const;

    QList<ItemRef> selection() const { return m_sel; }
    void setSelection(const QList<ItemRef> &sel);

    // Where things are on the widget, in pixels: a band's top edge, an item's rectangle.
    double bandTop(Band b) const;          // mm from the printable area's top
    double dataTop() const;                // the data band's column titles
    QPointF toWidget(double xMm, double yMm) const;  // a point of the printable area
    QRectF itemRect(const ItemRef &item) const;

    // Edits of the selection, each one undoable step.
    void nudge(double dxMm, double dyMm);
    void alignSelection(AlignOp op);
    void deleteSelection();
    // Adds an item at the top left of the title band (or `band`) and selects it.
    void addMemo(const QString &name, const QString &text, Band band = Band::Title);
    void addLine(Band band = Band::Title);

    QSize sizeHint() const override;

signals:
    void edited(const Template &before, const Template &after);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    enum class Drag { None, Move, Resize, ColumnWidth, Rubber };
    // Handle of a resize: which edges follow the mouse.
    struct Edges { bool left = false, top = false, right = false, bottom = false; };

    QPointF pageOrigin() const;        // widget position of the paper's top left corner
    QSizeF paperMm() const;
    double bandHeight(Band b) const;
    double bandTopFor(Band b, const Template &t) const;
    QRectF memoMm(const Memo &m) const;  // printable-area mm
    QRectF lineMm(const Line &l) const;
    QRectF columnMm(int i) const;
    QRectF dataBandMm() const;
    ItemRef hit(const QPointF &pos, Edges *edges) const;
    double snap(double mm) const;
    Band bandAt(double yMm) const;
    void moveItems(const Template &from, double dx, double dy);
    void finish(const Template &before);
    void emitSelection();

    Template m_t;
    Data m_data;
    double m_zoom = 1.0;
    double m_grid = 1.0;
    bool m_snap = true;
    QList<ItemRef> m_sel;

    Drag m_drag = Drag::None;
    Edges m_edges;
    QPointF m_pressPos;
    Template m_pressTemplate;
    QRectF m_rubber;
    int m_column = -1;
};

} // namespace kv::report
