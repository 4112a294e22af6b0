#pragma once
// The main page 主界面: one tab page per menu group with shortcuts that open the same forms as the
// menu items, and arrows that show how the documents flow.

#include <QHash>
#include <QList>
#include <QRect>
#include <QLabel>
#include <QWidget>

class QTabWidget;

namespace kv {

// An icon or caption that calls the main window's handler of its menu item.
class ShortcutLabel : public QLabel {
    Q_OBJECT
public:
    ShortcutLabel(int number, QWidget *parent);
    int number() const { return m_number; }
signals:
    void clicked(int number);
protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
private:
    int m_number;
};

class Tsp_zjm_frm : public QWidget {
    Q_OBJECT
public:
    explicit Tsp_zjm_frm(QWidget *parent = nullptr);
    ~Tsp_zjm_frm() override;

    QTabWidget *pages() const { return m_pages; }
    // The icon (may be null) and the caption of shortcut n.
    ShortcutLabel *icon(int number) const { return m_icons.value(number); }
    ShortcutLabel *caption(int number) const { return m_captions.value(number); }
    QList<int> numbers() const { return m_captions.keys(); }
    // Enables what has a form, then gates the numbered shortcuts by the operator's rights.
    void applyRights();

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct Tile { int number; const char *glyph; int x = 0, y = 0; };
    struct Arrow { int direction, position; QRect bounds; };
    QWidget *addPage(const QString &title, const QColor &color, const QString &glyph);
    void addIconShortcut(QWidget *page, int number, const QString &text, int x, int y, const QColor &color,
                         const QString &glyph);
    void addCaption(QWidget *page, int number, const QString &text, int x, int y, bool bold);
    void addArrow(QWidget *page, int direction, int position, const QRect &bounds);
    void addHeading(QWidget *page, const QString &text, int x, int y);
    // A heading over icon shortcuts and the arrows between them.
    void addFlow(QWidget *page, const QColor &color, const QString &heading, const QList<Tile> &tiles, const QList<Arrow> &arrows);
    // A heading over icon shortcuts in rows of `perRow`, 150 apart and 110 below each other.
    void addTileRows(QWidget *page, const QColor &color, const QString &heading, const QList<Tile> &tiles, int perRow);
    // A heading over a column of captions `step` apart, half a step more after `widerAfter`.
    void addCaptionColumn(QWidget *page, const QString &heading, int x, const QList<int> &numbers, int step, int widerAfter = 0);
    void buildBasic();
    void buildPurchase();
    void buildSales();
    void buildStock();
    void buildSystem();
    void buildAux();
    void clicked(int number);

    QTabWidget *m_pages;
    QHash<int, ShortcutLabel *> m_icons;
    QHash<int, ShortcutLabel *> m_captions;
};

extern Tsp_zjm_frm *sp_zjm_frm;

} // namespace kv
