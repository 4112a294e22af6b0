/*
 * Builds the main menu as groups of flat rows and answers lookups on them. Small helpers make
 * single rows, documentSubmenu() turns one kind of document into a run of three or five items, and
 * buildGroups() joins them in menu order. MainMenuGroups() keeps the result, MainMenuItems()
 * copies its item rows into a second list, and MenuItemByNumber() searches that one. Both lists
 * are built on first use and then stay unchanged, so references and pointers into them remain
 * valid while the program runs.
 */
#include "shell/mainwin/menudata.h"

namespace kv {

namespace {

MenuItemDef item(int n, const QString &caption, const QString &code, const QString &cls)
{
    return MenuItemDef{MenuItemDef::Item, n, caption, code, cls};
}
MenuItemDef sep() { return MenuItemDef{MenuItemDef::Separator, 0, {}, {}, {}}; }
// Nesting lives only in the row order: what follows belongs to this submenu up to its subEnd(), so
// the two must be added in pairs.
MenuItemDef subBegin(const QString &caption) { return MenuItemDef{MenuItemDef::SubmenuBegin, 0, caption, {}, {}}; }
MenuItemDef subEnd() { return MenuItemDef{MenuItemDef::SubmenuEnd, 0, {}, {}, {}}; }

// A document submenu: 管理, (日报表, 月报表,) 明细表, 汇总表 with codes f1z.. in that order.
void documentSubmenu(QList<MenuItemDef> &rows, const QString &caption, const QString &code, const QString &doc,
                     int first, bool withDailyMonthly)
{
    struct Kind { const char *suffix; const char *cls; };
    QList<Kind> kinds{{"管理", "gl"}};
    // The two reports go in before the last two kinds and push them back: 明细表 is f2z in a
    // three-item submenu but f4z in a five-item one.
    if (withDailyMonthly)
        kinds << Kind{"日报表", "rbb"} << Kind{"月报表", "ybb"};
    kinds << Kind{"明细表", "mx"} << Kind{"汇总表", "hz"};
    rows << subBegin(caption);
    // With first 500, code 05a1, doc xsdd and the reports on, i = 3 gives item 503, right code
    // 05a1f4z and class Tsp_xsddmx_frm. The submenu uses up 500 to 504, so the next one must start
    // at 505 or later.
    for (int i = 0; i < kinds.size(); ++i)
        rows << item(first + i, caption + QString::fromUtf8(kinds[i].suffix),
                     QStringLiteral("%1f%2z").arg(code).arg(i + 1),
                     QStringLiteral("Tsp_%1%2_frm").arg(doc, QString::fromLatin1(kinds[i].cls)));
    rows << subEnd();
}

// Item numbers must be unique across all groups, because MenuItemByNumber() stops at the first
// match.
QList<MenuGroupDef> buildGroups()
{
    QList<MenuGroupDef> groups;

    // Codes keep step with numbers: 300 is a1, 308 is a9, and 309 goes on with b1. The unused 305
    // and 306 leave a6 and a7 unused too. 退出 is the exception, with number 43 and no right code
    // although the group is gated.
    MenuGroupDef basic{QStringLiteral("基础信息"), true, {}};
    basic.rows << item(300, QStringLiteral("部门信息"), QStringLiteral("03a1z"), QStringLiteral("Tsp_bm_frm"))
               << item(301, QStringLiteral("人员信息"), QStringLiteral("03a2z"), QStringLiteral("Tsp_ry_frm")) << sep()
               << item(302, QStringLiteral("仓库信息"), QStringLiteral("03a3z"), QStringLiteral("Tsp_ck_frm"))
               << item(303, QStringLiteral("入库类别"), QStringLiteral("03a4z"), QStringLiteral("Tsp_rklb_frm"))
               << item(304, QStringLiteral("出库类别"), QStringLiteral("03a5z"), QStringLiteral("Tsp_cklb_frm")) << sep()
               << item(307, QStringLiteral("结帐方式"), QStringLiteral("03a8z"), QStringLiteral("Tsp_jzfs_frm"))
               << item(308, QStringLiteral("地区信息"), QStringLiteral("03a9z"), QStringLiteral("Tsp_dq_frm"))
               << item(309, QStringLiteral("行业信息"), QStringLiteral("03b1z"), QStringLiteral("Tsp_hy_frm"))
               << item(310, QStringLiteral("往来单位分类"), QStringLiteral("03b2z"), QStringLiteral("Tsp_wldwfl_frm"))
               << item(311, QStringLiteral("往来单位信息"), QStringLiteral("03b3z"), QStringLiteral("Tsp_wldw_frm")) << sep()
               << item(312, QStringLiteral("商品分类信息"), QStringLiteral("03b4z"), QStringLiteral("Tsp_fl_frm"))
               << item(313, QStringLiteral("商品单位信息"), QStringLiteral("03b5z"), QStringLiteral("Tsp_dw_frm"))
               << item(314, QStringLiteral("商品信息"), QStringLiteral("03b6z"), QStringLiteral("Tsp_sp_frm")) << sep()
               << item(ActExit, QStringLiteral("退出"), QString(), QString());
    groups << basic;

    // Five three-item submenus fill 400 to 414, and the single items go on at 415. Passing true
    // for one would make it overlap its neighbour: from 403, five items would reach 407, but 406
    // is taken.
    MenuGroupDef purchase{QStringLiteral("采购管理"), true, {}};
    documentSubmenu(purchase.rows, QStringLiteral("采购申请"), QStringLiteral("04a1"), QStringLiteral("cgsq"), 400, false);
    documentSubmenu(purchase.rows, QStringLiteral("采购订单"), QStringLiteral("04a2"), QStringLiteral("cgdd"), 403, false);
    documentSubmenu(purchase.rows, QStringLiteral("采购进货"), QStringLiteral("04a3"), QStringLiteral("cgzh"), 406, false);
    documentSubmenu(purchase.rows, QStringLiteral("采购退货"), QStringLiteral("04a4"), QStringLiteral("cgth"), 409, false);
    documentSubmenu(purchase.rows, QStringLiteral("采购换货"), QStringLiteral("04a5"), QStringLiteral("cghh"), 412, false);
    purchase.rows << sep()
                  << item(415, QStringLiteral("采购价格分析表"), QStringLiteral("04a6z"), QStringLiteral("Tsp_cgjgfxb_frm"))
                  << item(416, QStringLiteral("商品历史价格表"), QStringLiteral("04a7z"), QStringLiteral("Tsp_splsjgb_frm"))
                  << item(417, QStringLiteral("年份采购额表"), QStringLiteral("04a8z"), QStringLiteral("Tsp_nfcgeb_frm"))
                  << item(418, QStringLiteral("商品年份采购额表"), QStringLiteral("04a9z"), QStringLiteral("Tsp_spnfcgeb_frm"))
                  << item(419, QStringLiteral("供应商年份采购额表"), QStringLiteral("04b1z"), QStringLiteral("Tsp_gysnfcgeb_frm"));
    groups << purchase;

    MenuGroupDef sales{QStringLiteral("销售管理"), true, {}};
    documentSubmenu(sales.rows, QStringLiteral("销售订单"), QStringLiteral("05a1"), QStringLiteral("xsdd"), 500, true);
    documentSubmenu(sales.rows, QStringLiteral("销售出货"), QStringLiteral("05a2"), QStringLiteral("xsch"), 505, true);
    documentSubmenu(sales.rows, QStringLiteral("销售退货"), QStringLiteral("05a3"), QStringLiteral("xsth"), 510, false);
    documentSubmenu(sales.rows, QStringLiteral("销售换货"), QStringLiteral("05a4"), QStringLiteral("xshh"), 513, false);
    // These submenus are written out because their items are not the document kinds. The f count
    // restarts in each submenu while the numbers run on: 05a5f5z is 520 and 05a6f1z is 521.
    sales.rows << sep() << subBegin(QStringLiteral("销售排行榜"))
               << item(516, QStringLiteral("商品销售量排行榜"), QStringLiteral("05a5f1z"), QStringLiteral("Tsp_spxslphb_frm"))
               << item(517, QStringLiteral("商品销售额排行榜"), QStringLiteral("05a5f2z"), QStringLiteral("Tsp_spxsephb_frm"))
               << item(518, QStringLiteral("商品销售利润排行榜"), QStringLiteral("05a5f3z"), QStringLiteral("Tsp_spxslrphb_frm"))
               << sep()
               << item(519, QStringLiteral("客户销售额排行榜"), QStringLiteral("05a5f4z"), QStringLiteral("Tsp_khxsephb_frm"))
               << item(520, QStringLiteral("客户销售利润排行榜"), QStringLiteral("05a5f5z"), QStringLiteral("Tsp_khxslrphb_frm"))
               << subEnd() << subBegin(QStringLiteral("销售明细与汇总"))
               << item(521, QStringLiteral("商品销售明细表"), QStringLiteral("05a6f1z"), QStringLiteral("Tsp_spxsmx_frm"))
               << item(522, QStringLiteral("商品销售汇总表"), QStringLiteral("05a6f2z"), QStringLiteral("Tsp_spxshz_frm"))
               << sep()
               << item(523, QStringLiteral("客户销售明细表"), QStringLiteral("05a6f3z"), QStringLiteral("Tsp_khxsmx_frm"))
               << item(524, QStringLiteral("客户销售汇总表"), QStringLiteral("05a6f4z"), QStringLiteral("Tsp_khxshz_frm"))
               << subEnd() << subBegin(QStringLiteral("年份销售分析"))
               << item(525, QStringLiteral("年份销售额表"), QStringLiteral("05a7f1z"), QStringLiteral("Tsp_nfxseb_frm"))
               << item(526, QStringLiteral("年份销售利润表"), QStringLiteral("05a7f2z"), QStringLiteral("Tsp_nfxslrb_frm"))
               << sep()
               << item(527, QStringLiteral("商品年份销售量表"), QStringLiteral("05a7f3z"), QStringLiteral("Tsp_spnfxslb_frm"))
               << item(528, QStringLiteral("商品年份销售额表"), QStringLiteral("05a7f4z"), QStringLiteral("Tsp_spnfxseb_frm"))
               << item(529, QStringLiteral("商品年份销售利润表"), QStringLiteral("05a7f5z"), QStringLiteral("Tsp_spnfxslrb_frm"))
               << sep()
               << item(530, QStringLiteral("客户年份销售额表"), QStringLiteral("05a7f6z"), QStringLiteral("Tsp_khnfxseb_frm"))
               << item(531, QStringLiteral("客户年份销售利润表"), QStringLiteral("05a7f7z"), QStringLiteral("Tsp_khnfxslrb_frm"))
               << subEnd();
    groups << sales;

    MenuGroupDef stock{QStringLiteral("库存管理"), true, {}};
    struct Doc { const char *caption; const char *code; const char *doc; };
    // The position in this array decides the number: entry k, counted from 0, gets 600 + 3k to 602
    // + 3k, so 借出单 has 612 to 614. An entry inserted in the middle would renumber those after it,
    // while their codes would stay as spelled here.
    const Doc docs[] = {{"领用单", "06a1", "lyd"},     {"领用归还单", "06a2", "lyghd"}, {"借入单", "06a3", "jrd"},
                        {"借入归还单", "06a4", "jrghd"}, {"借出单", "06a5", "jcd"},     {"借出归还单", "06a6", "jcghd"},
                        {"获赠单", "06a7", "hzd"},     {"赠送单", "06a8", "zsd"},       {"商品调拨", "06a9", "spdb"},
                        {"商品报损", "06b1", "spbs"},   {"商品报溢", "06b2", "spby"}};
    int n = 600;
    for (const Doc &d : docs) {
        documentSubmenu(stock.rows, QString::fromUtf8(d.caption), QString::fromLatin1(d.code),
                        QString::fromLatin1(d.doc), n, false);
        // The step matches the three items that false gives. After the eleven entries n is 633,
        // where 商品入库 starts, so a twelfth entry would collide with it.
        n += 3;
    }
    stock.rows << sep();
    documentSubmenu(stock.rows, QStringLiteral("商品入库"), QStringLiteral("06b3"), QStringLiteral("sprk"), 633, true);
    documentSubmenu(stock.rows, QStringLiteral("商品出库"), QStringLiteral("06b4"), QStringLiteral("spck"), 638, true);
    documentSubmenu(stock.rows, QStringLiteral("商品盘点"), QStringLiteral("06b5"), QStringLiteral("sppd"), 643, false);
    stock.rows << sep()
               << item(646, QStringLiteral("商品库存信息"), QStringLiteral("06b6z"), QStringLiteral("Tsp_spkc_frm"))
               << item(647, QStringLiteral("库存报警信息"), QStringLiteral("06b7z"), QStringLiteral("Tsp_kcbj_frm"))
               << item(648, QStringLiteral("库存结存单"), QStringLiteral("06b8z"), QStringLiteral("Tsp_kcjcd_frm"));
    groups << stock;

    MenuGroupDef system{QStringLiteral("系统设置"), true, {}};
    system.rows << item(800, QStringLiteral("数据清空设置"), QStringLiteral("09a1z"), QStringLiteral("Tsp_sjqk_frm"))
                << item(801, QStringLiteral("公司信息设置"), QStringLiteral("09a2z"), QStringLiteral("Tsp_gsxxsz_frm"))
                << item(802, QStringLiteral("系统初始设置"), QStringLiteral("09a3z"), QStringLiteral("Tsp_xtcssz_frm")) << sep()
                << item(803, QStringLiteral("权限设置"), QStringLiteral("09a4z"), QStringLiteral("Tsp_qxsz_frm")) << sep()
                << item(807, QStringLiteral("操作日志"), QStringLiteral("09a8z"), QStringLiteral("Tsp_czrz_frm"));
    groups << system;

    // Ungated, and none of its rows has a right code. Rows 901 and 906 name a form; the others are
    // actions for which IsActionItem() is true.
    MenuGroupDef aux{QStringLiteral("辅助设置"), false, {}};
    aux.rows << item(ActRelogin, QStringLiteral("重新登录"), QString(), QString())
             << item(901, QStringLiteral("修改密码"), QString(), QStringLiteral("Tsp_mmxg_frm")) << sep()
             << item(ActCalculator, QStringLiteral("计算器"), QString(), QString())
             << item(ActNotepad, QStringLiteral("记事本"), QString(), QString()) << sep()
             << item(ActHelp, QStringLiteral("帮助文件"), QString(), QString())
             << item(906, QStringLiteral("关于系统"), QString(), QStringLiteral("Tsp_gyxt_frm"))
             << item(ActWebSite, QStringLiteral("系统网站"), QString(), QString());
    groups << aux;
    return groups;
}

} // namespace

const QList<MenuGroupDef> &MainMenuGroups()
{
    static const QList<MenuGroupDef> groups = buildGroups();
    return groups;
}

const QList<MenuItemDef> &MainMenuItems()
{
    // Calling MainMenuGroups() in the initialiser makes sure the groups exist before this list is
    // filled, whichever function is called first.
    static const QList<MenuItemDef> items = [] {
        QList<MenuItemDef> all;
        for (const MenuGroupDef &g : MainMenuGroups())
            for (const MenuItemDef &r : g.rows)
                if (r.kind == MenuItemDef::Item)
                    all << r;
        return all;
    }();
    return items;
}

// The result points into the static list, so the caller must not delete it. It is null for a
// number without an item row, such as 0 or ActCloseAll.
const MenuItemDef *MenuItemByNumber(int number)
{
    // d has to be a reference: the address of a copy would dangle after the return.
    for (const MenuItemDef &d : MainMenuItems())
        if (d.number == number)
            return &d;
    return nullptr;
}

// True does not mean that the table has a row: ActCloseAll counts as an action, yet no group lists
// it. A new action needs its number here as well as in MenuAction.
bool IsActionItem(int number)
{
    switch (number) {
    case ActExit: case ActCloseAll: case ActRelogin: case ActCalculator: case ActNotepad: case ActHelp:
    case ActWebSite:
        return true;
    default:
        return false;
    }
}

} // namespace kv
