#include "shell/mainwin/zjm_frm.h"
#include "shell/mainwin/main_frm.h"
#include "shell/mainwin/menudata.h"
#include "shell/mainwin/viarrow.h"
#include "shell/rights.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, color.lighter(135));
    g.setColorAt(1, color.darker(115));
    QPainterPath path;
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

void ShortcutLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()))
        emit clicked(m_number);
}

Tsp_zjm_frm::Tsp_zjm_frm(QWidget *parent) : QWidget(parent)
{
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
    if (sp_zjm_frm == this)
        sp_zjm_frm = nullptr;
}

QWidget *Tsp_zjm_frm::addPage(const QString &title, const QColor &color, const QString &glyph)
{
    auto *page = new QWidget;
    page->setObjectName(title);
    page->setMinimumSize(960, 420);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 255));
    page->setPalette(pal);
    m_pages->addTab(page, QIcon(tilePixmap(color, glyph, 24, true)), title);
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
    h->adjustSize();
}

void Tsp_zjm_frm::addIconShortcut(QWidget *page, int number, const QString &text, int x, int y,
                                  const QColor &color, const QString &glyph)
{
    auto *icon = new ShortcutLabel(number, page);
    icon->setObjectName(QStringLiteral("Image%1").arg(number));
    icon->setPixmap(tilePixmap(color, glyph, 48));
    icon->setGeometry(x, y, 48, 48);
    connect(icon, &ShortcutLabel::clicked, this, &Tsp_zjm_frm::clicked);
    m_icons.insert(number, icon);

    auto *cap = new ShortcutLabel(number, page);
    cap->setObjectName(QStringLiteral("Label%1").arg(number));
    cap->setText(text);
    QFont f = cap->font();
    f.setBold(true);
    cap->setFont(f);
    cap->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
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
    a->setAttribute(Qt::WA_TransparentForMouseEvents);
}

static QString cap(int n)
{
    const MenuItemDef *d = MenuItemByNumber(n);
    return d ? d->caption : QString();
}

void Tsp_zjm_frm::buildBasic()
{
    const QColor c(46, 125, 190);
    QWidget *page = addPage(QStringLiteral("基础信息"), c, QStringLiteral("基"));
    addHeading(page, QStringLiteral("基础信息"), 24, 12);
    struct S { int n; const char *glyph; };
    const S items[] = {{300, "部"}, {301, "人"}, {302, "仓"}, {303, "入"}, {304, "出"}, {307, "结"}, {308, "地"},
                       {309, "行"}, {310, "类"}, {311, "往"}, {312, "分"}, {313, "单"}, {314, "商"}};
    int i = 0;
    for (const S &s : items) {
        // The main page spells the settlement item 结账方式.
        const QString text = s.n == 307 ? QStringLiteral("结账方式") : cap(s.n);
        addIconShortcut(page, s.n, text, 60 + (i % 5) * 150, 56 + (i / 5) * 110, c, QString::fromUtf8(s.glyph));
        ++i;
    }
}

void Tsp_zjm_frm::buildPurchase()
{
    const QColor c(38, 140, 90);
    QWidget *page = addPage(QStringLiteral("采购管理"), c, QStringLiteral("采"));
    addHeading(page, QStringLiteral("采购业务流程"), 24, 12);
    addIconShortcut(page, 400, cap(400), 74, 57, c, QStringLiteral("申"));
    addIconShortcut(page, 403, cap(403), 206, 57, c, QStringLiteral("订"));
    addIconShortcut(page, 406, cap(406), 206, 184, c, QStringLiteral("进"));
    addIconShortcut(page, 409, cap(409), 120, 312, c, QStringLiteral("退"));
    addIconShortcut(page, 412, cap(412), 290, 312, c, QStringLiteral("换"));
    addArrow(page, adBottomToBottom, apRight, QRect(126, 64, 75, 35));
    addArrow(page, adLeftToLeft, apRight, QRect(211, 120, 39, 62));
    addArrow(page, adTopToBottom, apRight, QRect(251, 248, 39, 62));
    addArrow(page, adBottomToTop, apLeft, QRect(168, 248, 39, 62));

    addHeading(page, QStringLiteral("采购报表"), 440, 12);
    int y = 50;
    for (int n : {401, 402, 404, 405, 407, 408, 410, 411, 413, 414}) {
        addCaption(page, n, cap(n), 440, y, false);
        y += 30;
    }
    addHeading(page, QStringLiteral("采购分析"), 640, 12);
    y = 50;
    for (int n = 415; n <= 419; ++n) {
        addCaption(page, n, cap(n), 640, y, false);
        y += 30;
    }
}

void Tsp_zjm_frm::buildSales()
{
    const QColor c(200, 110, 30);
    QWidget *page = addPage(QStringLiteral("销售管理"), c, QStringLiteral("销"));
    addHeading(page, QStringLiteral("销售业务流程"), 24, 12);
    addIconShortcut(page, 500, cap(500), 134, 57, c, QStringLiteral("订"));
    addIconShortcut(page, 505, cap(505), 134, 184, c, QStringLiteral("出"));
    addIconShortcut(page, 510, cap(510), 48, 312, c, QStringLiteral("退"));
    addIconShortcut(page, 513, cap(513), 218, 312, c, QStringLiteral("换"));
    addArrow(page, adLeftToLeft, apRight, QRect(139, 120, 39, 62));
    addArrow(page, adBottomToTop, apLeft, QRect(96, 248, 39, 62));
    addArrow(page, adTopToBottom, apRight, QRect(179, 248, 39, 62));

    addHeading(page, QStringLiteral("销售报表"), 360, 12);
    int y = 50;
    for (int n : {501, 502, 503, 504, 506, 507, 508, 509, 511, 512, 514, 515}) {
        addCaption(page, n, cap(n), 360, y, false);
        y += 28;
    }
    addHeading(page, QStringLiteral("销售排行与明细"), 540, 12);
    y = 50;
    for (int n = 516; n <= 524; ++n) {
        addCaption(page, n, cap(n), 540, y, false);
        y += n == 520 ? 42 : 28;
    }
    addHeading(page, QStringLiteral("年份销售分析"), 740, 12);
    y = 50;
    for (int n = 525; n <= 531; ++n) {
        addCaption(page, n, cap(n), 740, y, false);
        y += 28;
    }
}

void Tsp_zjm_frm::buildStock()
{
    const QColor c(140, 70, 160);
    QWidget *page = addPage(QStringLiteral("库存管理"), c, QStringLiteral("库"));
    addHeading(page, QStringLiteral("库存业务流程"), 24, 12);
    addIconShortcut(page, 633, cap(633), 126, 76, c, QStringLiteral("入"));
    addIconShortcut(page, 646, cap(646), 126, 206, c, QStringLiteral("存"));
    addIconShortcut(page, 638, cap(638), 126, 334, c, QStringLiteral("出"));
    addIconShortcut(page, 643, cap(643), 262, 207, c, QStringLiteral("盘"));
    addArrow(page, adLeftToLeft, apRight, QRect(131, 142, 39, 62));
    addArrow(page, adLeftToLeft, apRight, QRect(131, 270, 39, 62));
    addArrow(page, adBottomToBottom, apLeft, QRect(182, 214, 75, 35));

    addHeading(page, QStringLiteral("库存报表"), 370, 12);
    int y = 50;
    for (int n : {634, 635, 636, 637, 639, 640, 641, 642, 644, 645, 647, 648}) {
        addCaption(page, n, cap(n), 370, y, false);
        y += 28;
    }
    addHeading(page, QStringLiteral("其他库存单据"), 530, 12);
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
    addHeading(page, QStringLiteral("系统设置"), 24, 12);
    struct S { int n; const char *glyph; };
    const S items[] = {{800, "清"}, {801, "司"}, {802, "初"}, {803, "权"}, {807, "志"}};
    int i = 0;
    for (const S &s : items)
        addIconShortcut(page, s.n, cap(s.n), 60 + (i++) * 150, 56, c, QString::fromUtf8(s.glyph));
}

void Tsp_zjm_frm::buildAux()
{
    const QColor c(30, 140, 150);
    QWidget *page = addPage(QStringLiteral("辅助设置"), c, QStringLiteral("辅"));
    addHeading(page, QStringLiteral("辅助设置"), 24, 12);
    struct S { int n; const char *glyph; };
    const S items[] = {{900, "登"}, {901, "密"}, {903, "算"}, {904, "记"}, {905, "帮"}, {906, "关"}};
    int i = 0;
    for (const S &s : items)
        addIconShortcut(page, s.n, cap(s.n), 60 + (i++) * 150, 56, c, QString::fromUtf8(s.glyph));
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
                w->setEnabled(available);
                controls << w;
            }
            if (available && group.gated && !row.code.isEmpty())
                gating.add(row.code, controls);
        }
    }
    gating.apply();
}

void Tsp_zjm_frm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    applyRights();
}

void Tsp_zjm_frm::clicked(int number)
{
    if (sp_main_frm)
        sp_main_frm->openMenuItem(number);
}

} // namespace kv
