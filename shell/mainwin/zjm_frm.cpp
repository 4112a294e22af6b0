/*
 * Builds six tab pages of numbered shortcuts and hands a left click on one of them to the main
 * window's openMenuItem. The constructor fills the pages once through the build methods, which
 * place tiles, captions and arrows at fixed coordinates and register the labels by number in
 * m_icons and m_captions. Whenever the widget is shown, applyRights walks the menu table, finds
 * the labels by the same numbers and enables or disables them. The number is the one link between
 * a shortcut, its menu row and the form that opens.
 */
#include "shell/mainwin/zjm_frm.h"
#include "shell/mainwin/main_frm.h"
#include "shell/mainwin/menudata.h"
#include "shell/mainwin/viarrow.h"
#include "shell/rights.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

Tsp_zjm_frm *sp_zjm_frm = nullptr;

namespace {

const QColor kArrowColor(128, 128, 255);

// The pictures are drawn, not shipped: a rounded tile with one character of the item.
QPixmap tilePixmap(const QColor &color, const QString &glyph, int size, bool turned = false)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined pixels; cleared first, the corners outside the rounded path stay
    // transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, color.lighter(135));
    g.setColorAt(1, color.darker(115));
    QPainterPath path;
    // The inset of one pixel leaves room for the outline, whose pen is centred on the path and
    // would otherwise be cut at the edge. The corner radius follows the size: 8 for a tile of 48,
    // 4 for a tab icon of 24.
    path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    p.fillPath(path, g);
    p.setPen(QPen(color.darker(140), 1));
    p.drawPath(path);
    QFont f;
    f.setBold(true);
    f.setPixelSize(int(size * 0.5));
    p.setFont(f);
    p.setPen(Qt::white);
    if (turned) {
        // The tabs on the left turn their contents; turn the glyph back so it stands upright.
        p.translate(size / 2.0, size / 2.0);
        // The painter rotates about its origin, so the origin goes to the middle of the tile first
        // and back afterwards; otherwise the glyph would swing out of the pixmap. The tile is
        // already painted and keeps its gradient from top to bottom.
        p.rotate(90);
        p.translate(-size / 2.0, -size / 2.0);
    }
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return pm;
}

} // namespace

ShortcutLabel::ShortcutLabel(int number, QWidget *parent) : QLabel(parent), m_number(number)
{
    setCursor(Qt::PointingHandCursor);
}

// The click counts on release and only inside the label, so a press can be taken back by dragging
// off before letting go.
void ShortcutLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()))
        emit clicked(m_number);
}

Tsp_zjm_frm::Tsp_zjm_frm(QWidget *parent) : QWidget(parent)
{
    // The newest instance takes over the global pointer.
    sp_zjm_frm = this;
    setObjectName(QStringLiteral("sp_zjm_frm"));
    setWindowTitle(QStringLiteral("主界面"));
    m_pages = new QTabWidget(this);
    m_pages->setTabPosition(QTabWidget::West);
    m_pages->setIconSize(QSize(24, 24));
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 110px; min-width: 34px; padding: 4px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // The order of these calls is the order of the tabs.
    buildBasic();
    buildPurchase();
    buildSales();
    buildStock();
    buildSystem();
    buildAux();
    m_pages->setCurrentIndex(0);
}

Tsp_zjm_frm::~Tsp_zjm_frm()
{
    // A newer instance may have taken the pointer over, and then it must stay.
    if (sp_zjm_frm == this)
        sp_zjm_frm = nullptr;
}

// Returns the inner page, not the scroll area around it: the shortcuts are placed on the page.
// Both are made without a parent and get their owner from setWidget and addTab.
QWidget *Tsp_zjm_frm::addPage(const QString &title, const QColor &color, const QString &glyph)
{
    auto *page = new QWidget;
    page->setObjectName(title);
    // The children are placed by hand without a layout, so this minimum tells the scroll area when
    // bars are needed. It has to cover the lowest tile: on the stock page that is y 334, ending
    // with its caption at 334 + 48 + 16 = 398.
    page->setMinimumSize(960, 420);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 255));
    page->setPalette(pal);
    // The tiles stand where the pictures put them: a list area smaller than the page scrolls to them.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    m_pages->addTab(scroll, QIcon(tilePixmap(color, glyph, 24, true)), title);
    return page;
}

void Tsp_zjm_frm::addHeading(QWidget *page, const QString &text, int x, int y)
{
    auto *h = new QLabel(text, page);
    QFont f = h->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 1);
    h->setFont(f);
    h->setStyleSheet(QStringLiteral("color: rgb(64,0,128);"));
    h->move(x, y);
    // No layout sizes the label, so it takes the size of its text, and only after the larger bold
    // font is set.
    h->adjustSize();
}

// Icon and caption are two labels with the same number, both connected, so a click on either opens
// the item.
void Tsp_zjm_frm::addIconShortcut(QWidget *page, int number, const QString &text, int x, int y,
                                  const QColor &color, const QString &glyph)
{
    auto *icon = new ShortcutLabel(number, page);
    icon->setObjectName(QStringLiteral("Image%1").arg(number));
    icon->setPixmap(tilePixmap(color, glyph, 48));
    icon->setGeometry(x, y, 48, 48);
    connect(icon, &ShortcutLabel::clicked, this, &Tsp_zjm_frm::clicked);
    // The insert replaces an earlier entry, so a number may stand on the pages only once:
    // applyRights would no longer reach the first label.
    m_icons.insert(number, icon);

    auto *cap = new ShortcutLabel(number, page);
    cap->setObjectName(QStringLiteral("Label%1").arg(number));
    cap->setText(text);
    QFont f = cap->font();
    f.setBold(true);
    cap->setFont(f);
    cap->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Centres a caption of width 120 under the tile, whose middle is x + 24: a tile at x 74 gets a
    // caption from 38 to 158.
    cap->setGeometry(x + 24 - 60, y + 48, 120, 16);
    connect(cap, &ShortcutLabel::clicked, this, &Tsp_zjm_frm::clicked);
    m_captions.insert(number, cap);
}

void Tsp_zjm_frm::addCaption(QWidget *page, int number, const QString &text, int x, int y, bool bold)
{
    auto *cap = new ShortcutLabel(number, page);
    cap->setObjectName(QStringLiteral("Label%1").arg(number));
    cap->setText(text);
    QFont f = cap->font();
    f.setBold(bold);
    f.setUnderline(false);
    cap->setFont(f);
    cap->move(x, y);
    cap->adjustSize();
    connect(cap, &ShortcutLabel::clicked, this, &Tsp_zjm_frm::clicked);
    // There is no entry in m_icons for such a shortcut, so icon(number) gives null.
    m_captions.insert(number, cap);
}

void Tsp_zjm_frm::addArrow(QWidget *page, int direction, int position, const QRect &bounds)
{
    auto *a = new TviArrowEx(page);
    a->setColor(kArrowColor);
    a->setThicknessRate(10);
    a->setLineWidth(1);
    a->setHeadLengthRate(2);
    a->setArrowDirection(TArrowDirection(direction));
    a->setArrowPosition(TArrowPosition(position));
    a->setGeometry(bounds);
    // The arrows are made after the shortcuts and lie above them, so clicks must pass through. On
    // the purchase page the arrow starting at y 120 touches the caption of 403, which covers y 105
    // to 120.
    a->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The texts come from the menu table, so a shortcut is named like its menu item. A number without
// a row gives an empty text, and the shortcut is still made.
static QString cap(int n)
{
    if (n == 307)
        return QStringLiteral("结账方式");  // the main page spells the settlement item so
    const MenuItemDef *d = MenuItemByNumber(n);
    return d ? d->caption : QString();
}

void Tsp_zjm_frm::addFlow(QWidget *page, const QColor &color, const QString &heading, const QList<Tile> &tiles,
                          const QList<Arrow> &arrows)
{
    addHeading(page, heading, 24, 12);
    for (const Tile &t : tiles)
        addIconShortcut(page, t.number, cap(t.number), t.x, t.y, color, QString::fromUtf8(t.glyph));
    for (const Arrow &a : arrows)
        addArrow(page, a.direction, a.position, a.bounds);
}

void Tsp_zjm_frm::addTileRows(QWidget *page, const QColor &color, const QString &heading, const QList<Tile> &tiles, int perRow)
{
    QList<Tile> placed;
    int i = 0;
    for (Tile t : tiles) {
        // Overwrites the tile's position by its place in the list. With five in a row, index 7
        // (number 309) is column 2 of row 1: x = 60 + 300 = 360, y = 56 + 110 = 166.
        t.x = 60 + (i % perRow) * 150;
        t.y = 56 + (i / perRow) * 110;
        placed << t;
        ++i;
    }
    addFlow(page, color, heading, placed, {});
}

void Tsp_zjm_frm::addCaptionColumn(QWidget *page, const QString &heading, int x, const QList<int> &numbers, int step,
                                   int widerAfter)
{
    addHeading(page, heading, x, 12);
    int y = 50;
    for (int n : numbers) {
        addCaption(page, n, cap(n), x, y, false);
        // On the sales page, with step 28 and widerAfter 520, the caption of 520 stands at y 162
        // and 521 follows at 162 + 42 = 204. The default 0 matches no menu number used here and
        // keeps the spacing even.
        y += n == widerAfter ? step * 3 / 2 : step;
    }
}

void Tsp_zjm_frm::buildBasic()
{
    const QColor c(46, 125, 190);
    QWidget *page = addPage(QStringLiteral("基础信息"), c, QStringLiteral("基"));
    addTileRows(page, c, QStringLiteral("基础信息"),
                {{300, "部"}, {301, "人"}, {302, "仓"}, {303, "入"}, {304, "出"}, {307, "结"}, {308, "地"},
                 {309, "行"}, {310, "类"}, {311, "往"}, {312, "分"}, {313, "单"}, {314, "商"}},
                5);
}

void Tsp_zjm_frm::buildPurchase()
{
    const QColor c(38, 140, 90);
    QWidget *page = addPage(QStringLiteral("采购管理"), c, QStringLiteral("采"));
    // The arrow rectangles are typed to fit the gaps between the tiles: 400 and 403, 403 and 406,
    // 406 and 412, 406 and 409. Nothing derives them, so moving a tile means moving its arrows
    // too.
    addFlow(page, c, QStringLiteral("采购业务流程"),
            {{400, "申", 74, 57}, {403, "订", 206, 57}, {406, "进", 206, 184}, {409, "退", 120, 312}, {412, "换", 290, 312}},
            {{adBottomToBottom, apRight, QRect(126, 64, 75, 35)},
             {adLeftToLeft, apRight, QRect(211, 120, 39, 62)},
             {adTopToBottom, apRight, QRect(251, 248, 39, 62)},
             {adBottomToTop, apLeft, QRect(168, 248, 39, 62)}});
    addCaptionColumn(page, QStringLiteral("采购报表"), 440, {401, 402, 404, 405, 407, 408, 410, 411, 413, 414}, 30);
    addCaptionColumn(page, QStringLiteral("采购分析"), 640, {415, 416, 417, 418, 419}, 30);
}

void Tsp_zjm_frm::buildSales()
{
    const QColor c(200, 110, 30);
    QWidget *page = addPage(QStringLiteral("销售管理"), c, QStringLiteral("销"));
    addFlow(page, c, QStringLiteral("销售业务流程"),
            {{500, "订", 134, 57}, {505, "出", 134, 184}, {510, "退", 48, 312}, {513, "换", 218, 312}},
            {{adLeftToLeft, apRight, QRect(139, 120, 39, 62)},
             {adBottomToTop, apLeft, QRect(96, 248, 39, 62)},
             {adTopToBottom, apRight, QRect(179, 248, 39, 62)}});
    addCaptionColumn(page, QStringLiteral("销售报表"), 360, {501, 502, 503, 504, 506, 507, 508, 509, 511, 512, 514, 515}, 28);
    addCaptionColumn(page, QStringLiteral("销售排行与明细"), 540, {516, 517, 518, 519, 520, 521, 522, 523, 524}, 28, 520);
    addCaptionColumn(page, QStringLiteral("年份销售分析"), 740, {525, 526, 527, 528, 529, 530, 531}, 28);
}

void Tsp_zjm_frm::buildStock()
{
    const QColor c(140, 70, 160);
    QWidget *page = addPage(QStringLiteral("库存管理"), c, QStringLiteral("库"));
    addFlow(page, c, QStringLiteral("库存业务流程"),
            {{633, "入", 126, 76}, {646, "存", 126, 206}, {638, "出", 126, 334}, {643, "盘", 262, 207}},
            {{adLeftToLeft, apRight, QRect(131, 142, 39, 62)},
             {adLeftToLeft, apRight, QRect(131, 270, 39, 62)},
             {adBottomToBottom, apLeft, QRect(182, 214, 75, 35)}});
    addCaptionColumn(page, QStringLiteral("库存报表"), 370, {634, 635, 636, 637, 639, 640, 641, 642, 644, 645, 647, 648}, 28);
    addHeading(page, QStringLiteral("其他库存单据"), 530, 12);
    // Eleven rows of three consecutive numbers, 600 to 632, the first of each row in bold. For d =
    // 4 the row holds 612, 613 and 614 at y 170, with x 530, 670 and 810.
    for (int d = 0; d < 11; ++d) {
        const int first = 600 + d * 3;
        for (int k = 0; k < 3; ++k)
            addCaption(page, first + k, cap(first + k), 530 + k * 140, 50 + d * 30, k == 0);
    }
}

void Tsp_zjm_frm::buildSystem()
{
    const QColor c(90, 100, 120);
    QWidget *page = addPage(QStringLiteral("系统设置"), c, QStringLiteral("系"));
    addTileRows(page, c, QStringLiteral("系统设置"), {{800, "清"}, {801, "司"}, {802, "初"}, {803, "权"}, {807, "志"}}, 6);
}

void Tsp_zjm_frm::buildAux()
{
    const QColor c(30, 140, 150);
    QWidget *page = addPage(QStringLiteral("辅助设置"), c, QStringLiteral("辅"));
    addTileRows(page, c, QStringLiteral("辅助设置"), {{900, "登"}, {901, "密"}, {903, "算"}, {904, "记"}, {905, "帮"}, {906, "关"}}, 6);
}

void Tsp_zjm_frm::applyRights()
{
    RightsGating gating;
    for (const MenuGroupDef &group : MainMenuGroups()) {
        for (const MenuItemDef &row : group.rows) {
            if (row.kind != MenuItemDef::Item)
                continue;
            ShortcutLabel *i = m_icons.value(row.number);
            ShortcutLabel *c = m_captions.value(row.number);
            if (!i && !c)
                continue;
            const bool available = Tsp_main_frm::itemAvailable(row.number);
            QList<QObject *> controls;
            for (ShortcutLabel *w : {i, c}) {
                if (!w)
                    continue;
                // Sets the state afresh before the gating runs. For the administrator the gating
                // changes nothing, so this line also lifts the locks left by an operator who was
                // logged in before.
                w->setEnabled(available);
                controls << w;
            }
            // Only available items are gated, because a granted right enables its controls and
            // would switch on an item that has no form. Rows of ungated groups and rows without a
            // code stay as set above.
            if (available && group.gated && !row.code.isEmpty())
                gating.add(row.code, controls);
        }
    }
    gating.apply();
}

// The rights are read again on each show. If CurrentUser changes while the page stays visible,
// applyRights has to be called from outside.
void Tsp_zjm_frm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    applyRights();
}

// Does nothing while there is no main window.
void Tsp_zjm_frm::clicked(int number)
{
    if (sp_main_frm)
        sp_main_frm->openMenuItem(number);
}

} // namespace kv
