/*
 * Collects goods criteria in a dialog and turns them into a statement for the list that opened it.
 * The constructor builds the boxes from a table and names each by its field; criteria reads them
 * back by those names. 确定 leads to runQuery, which lets GoodsQuery::build check the texts and make
 * the statement, then hands it to the target's replaceList. The category's code has no box of its
 * own and is kept in m_categoryCode.
 */
#include "masterdata/goods/picker/spselectfind_frm.h"

#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/lists/dialogkeys.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/openinglists.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

// On success only sql and params are written, on refusal only message and field, so the caller
// must look at the return value first.
bool GoodsQuery::build(const GoodsCriteria &c, const SqlDialect &d, QString *sql, QVariantList *params,
                       QString *message, QString *field)
{
    // The goods list's query dialog builds the same statement: its rules serve both.
    goods::GoodsCriteria g;
    g.code = c.spbh;
    g.name = c.spmc;
    g.barcode = c.sptxm;
    g.spec = c.spgg;
    // The two limit fields differ in one letter: spkcsx is the upper limit, spkcxx the lower.
    g.upper = c.spkcsx;
    g.lower = c.spkcxx;
    g.unit = c.spdwmc;
    g.categoryName = c.categoryName;
    g.categoryCode = c.categoryCode;
    g.customerCode = c.khbh;
    g.customerName = c.khmc;
    g.customerPartNo = c.khlh;
    g.supplierCode = c.gysbh;
    g.supplierName = c.gysmc;
    g.supplierPartNo = c.gyslh;
    g.stopped = c.spty;
    g.remark = c.spbz;
    // The rules name the field by their own constant, which becomes the box's object name here.
    // CritLower gives spkcxx; any other refusal points at spkcsx.
    if (const goods::Refusal r = goods::checkCriteria(g)) {
        *message = r.message;
        *field = r.field == goods::CritLower ? QStringLiteral("spkcxx") : QStringLiteral("spkcsx");
        return false;
    }
    const SqlText q = goods::findQuery(d, g);
    *sql = q.sql;
    *params = q.params;
    return true;
}

Tsp_spselectfind_frm::Tsp_spselectfind_frm(GoodsListTarget &target, QWidget *parent) : ConfirmDialog(parent), m_target(target)
{
    setObjectName(QStringLiteral("Tsp_spselectfind_frm"));
    setWindowTitle(QStringLiteral("查询商品信息"));
    setWindowFlags(kFixedDialogFlags);
    tabInReadingOrder(this);

    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // The field doubles as the object name under which text, control and lineEdit find the box, so
    // it must match the names used in criteria and runQuery.
    struct F { const char *field; const char *caption; int kind; };  // 0 edit, 1 list, 2 picked, 3 edit with ▼
    const QList<QList<F>> rows{
        {{"spbh", "商品编号", 0}, {"spmc", "商品名称%", 0}, {"sptxm", "条形码%", 0}},
        {{"spgg", "商品规格%", 0}, {"spkcxx", "库存下限", 0}, {"spkcsx", "库存上限", 0}},
        {{"spdwmc", "库存单位", 1}, {"spflmc", "分类名称", 2}, {"spty", "停用", 1}},
        {{"khbh", "客户编号", 3}, {"khmc", "客户名称%", 0}, {"khlh", "客户料号%", 0}},
        {{"gysbh", "供应商编号", 3}, {"gysmc", "供应商名称%", 0}, {"gyslh", "供应商料号%", 0}},
        {{"spbz", "备注%", 0}}};
    int r = 0;
    for (const auto &row : rows) {
        // Each criterion takes two grid columns, label then box: the third one of a row has its
        // label in column 4 and its box in column 5.
        int col = 0;
        for (const F &f : row) {
            const QString field = QString::fromLatin1(f.field);
            auto *l = new QLabel(QString::fromUtf8(f.caption), this);
            l->setStyleSheet(QStringLiteral("color: #000080;"));
            grid->addWidget(l, r, col);
            QWidget *w = nullptr;
            if (f.kind == 1) {
                auto *c = new QComboBox(this);
                c->setEditable(true);
                // The user may type a value that is not listed; NoInsert keeps Enter from adding
                // it to the list.
                c->setInsertPolicy(QComboBox::NoInsert);
                if (field == QLatin1String("spty")) {
                    c->addItems({QStringLiteral("Y"), QStringLiteral("N")});
                } else {
                    c->addItems(openingList(this, m_target.database(), goods::unitNamesSql()));
                }
                // Adding items to an empty combo box selects the first one. Without this the
                // dialog would open with Y under 停用 and filter by it.
                c->setEditText(QString());
                w = c;
            } else {
                auto *e = new QLineEdit(this);
                // The category name is read-only, so typing cannot part it from the code that
                // pickCategory stored with it.
                e->setReadOnly(f.kind == 2);
                w = e;
            }
            w->setObjectName(field);
            // A box with a ▼ is 20 narrower, the figure given to addDropButton below, so that both
            // kinds fill about the same width.
            w->setFixedWidth(f.kind >= 2 ? 90 : 110);
            w->installEventFilter(this);
            addControl(w);
            if (f.kind >= 2) {
                QToolButton *b = addDropButton(QString(), 20, false);
                grid->addLayout(boxWithButton(w, b), r, col + 1);
                if (f.kind == 2)
                    connect(b, &QToolButton::clicked, this, &Tsp_spselectfind_frm::pickCategory);
                else
                    connect(b, &QToolButton::clicked, this, [this, field] { pickPartner(field); });
            } else {
                grid->addWidget(w, r, col + 1);
            }
            col += 2;
        }
        ++r;
    }
    root->addLayout(grid);
    root->addLayout(addConfirmRow());
}

// Takes the texts as they stand, unchecked; the category code is the one from the last accepted
// pickCategory.
GoodsCriteria Tsp_spselectfind_frm::criteria() const
{
    GoodsCriteria c;
    c.spbh = text("spbh"); c.spmc = text("spmc"); c.sptxm = text("sptxm"); c.spgg = text("spgg");
    c.spkcxx = text("spkcxx"); c.spkcsx = text("spkcsx"); c.spdwmc = text("spdwmc");
    c.categoryName = text("spflmc"); c.categoryCode = m_categoryCode;
    c.khbh = text("khbh"); c.khmc = text("khmc"); c.khlh = text("khlh");
    c.gysbh = text("gysbh"); c.gysmc = text("gysmc"); c.gyslh = text("gyslh");
    c.spty = text("spty"); c.spbz = text("spbz");
    return c;
}

void Tsp_spselectfind_frm::runQuery()
{
    QString sql, message, field;
    QVariantList params;
    // A refused criterion leaves the target's list alone and puts the focus in the box to correct.
    if (!GoodsQuery::build(criteria(), m_target.database().dialect(), &sql, &params, &message, &field)) {
        showInfo(message, this);
        if (QWidget *w = control(field)) w->setFocus();
        return;
    }
    try {
        // The target reports a failed read by throwing, and the message is shown here over the
        // dialog, which stays open for another try.
        m_target.replaceList(sql, params);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
}

void Tsp_spselectfind_frm::pickCategory()
{
    if (!GoodsForms::categoryPicker()) return;
    guarded(this, [&] {
        GoodsForms::categoryPicker()(this);
        // Code and name change together or, after a cancelled pick, not at all; the query needs
        // the pair to belong together.
        if (pickAccepted(PickedCategory)) {
            m_categoryCode = PickedCategory.code;
            lineEdit(QStringLiteral("spflmc"))->setText(PickedCategory.name);
        }
    });
}

// Serves the customer's and the supplier's ▼ alike: the field, khbh or gysbh, tells which box
// receives the code. The partner's name box is not filled.
void Tsp_spselectfind_frm::pickPartner(const QString &field)
{
    if (!GoodsForms::partnerPicker()) return;
    guarded(this, [&] {
        GoodsForms::partnerPicker()(this);
        if (pickAccepted(PickedPartner))
            lineEdit(field)->setText(PickedPartner.wldwbh());
    });
}

} // namespace kv
