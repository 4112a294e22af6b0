/*
 * Builds the link and unit tabs and runs their editing cycle. A LinkTabPage keeps its rows in
 * m_set; grid and entry panel only display them, and the grid's row number serves as index into
 * the set, so both must keep the same order. add and modify choose m_editRow and open the panel,
 * save has the entry checked by the rules in goodsrules, and store writes it to the set and
 * redraws the grid. GoodsLinkTabs holds the three pages and passes units, stock unit and reset on
 * to them.
 */
#include "shell/gridkit/confirmdialog.h"
#include "goodslinktabs.h"
#include "goodstarget.h"

#include "masterdata/lists/dialogkeys.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/gridkit/pickerwindow.h"
#include "shell/helpers.h"
#include "shell/session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::goods {

// Red marks a field that must be filled, blue one that may stay empty or is filled by the page.
static QLabel *caption(const QString &text, bool required, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(required ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    return l;
}


QList<GridColumn> linkGridColumns(LinkKind kind, int unitNumberWidth, int unitNameWidth)
{
    using pickerui::column;
    // The field names must be those LinkSet::toRowSet gives for the same kind, since the grid is
    // filled from that row set.
    QList<GridColumn> cols;
    if (kind == LinkKind::Unit) {
        cols << column("snone", "数量1", unitNumberWidth) << column("dwmc", "单位", unitNameWidth) << column("sntwo", "数量2", unitNumberWidth);
    } else {
        const LinkKindInfo &info = linkKindInfo(kind);
        const QString who = kind == LinkKind::Customer ? QStringLiteral("客户") : QStringLiteral("供应商");
        cols << column(info.partner, who + QStringLiteral("编号"), 90) << column(info.partnerName, who + QStringLiteral("名称"), 160)
             << column("jydw", "单位", 60) << column("spdj", "单价", 70, ColumnKind::Price)
             << column(info.partNo, who + QStringLiteral("料号"), 90) << column("bz", "备注", 150);
    }
    // Both branches give at least three columns, so the first two can carry the footer.
    cols[0].footer = FooterKind::Text;
    cols[0].footerText = QStringLiteral("记录数");
    cols[1].footer = FooterKind::Count;
    return cols;
}

// Creates only the widgets its kind uses. The others keep the null set in the header, which is why
// the shared methods test such pointers before use. setEditing and clearEntry come last because
// they touch the widgets made above.
LinkTabPage::LinkTabPage(LinkKind kind, Database &db, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_db(db), m_set(kind)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    grid = new ListGrid(this);
    grid->setColumns(linkGridColumns(kind));
    grid->setFrozenColumns(kind == LinkKind::Unit ? 0 : 2);
    lay->addWidget(grid, 1);

    auto *panel = new QGridLayout;
    lay->addLayout(panel);
    unitCombo = completingListBox(this);
    unitCombo->setMinimumWidth(100);
    // Keys typed into an editable combo arrive at its line edit, so both get the filter that makes
    // Enter save.
    unitCombo->installEventFilter(this);
    unitCombo->lineEdit()->installEventFilter(this);
    if (kind == LinkKind::Unit) {
        qty1Edit = new QLineEdit(this);
        qty2Edit = new QLineEdit(this);
        stockUnitLabel = new QLabel(this);
        stockUnitLabel->setMinimumWidth(60);
        panel->addWidget(caption(QStringLiteral("数量1"), true, this), 0, 0);
        panel->addWidget(qty1Edit, 0, 1);
        panel->addWidget(caption(QStringLiteral("单位"), true, this), 0, 2);
        panel->addWidget(unitCombo, 0, 3);
        panel->addWidget(new QLabel(QStringLiteral("等于"), this), 0, 4);
        panel->addWidget(caption(QStringLiteral("数量2"), true, this), 0, 5);
        panel->addWidget(qty2Edit, 0, 6);
        panel->addWidget(stockUnitLabel, 0, 7);
        panel->setColumnStretch(8, 1);
        for (QLineEdit *e : {qty1Edit, qty2Edit})
            e->installEventFilter(this);
    } else {
        const QString who = kind == LinkKind::Customer ? QStringLiteral("客户") : QStringLiteral("供应商");
        partnerEdit = new QLineEdit(this);
        pickButton = new QToolButton(this);
        pickButton->setText(QStringLiteral("▼"));
        pickButton->setToolTip(QStringLiteral("选择"));
        partnerNameEdit = new QLineEdit(this);
        partnerNameEdit->setReadOnly(true);
        partnerNameEdit->setStyleSheet(QStringLiteral("background: aqua;"));
        priceEdit = new QLineEdit(this);
        partNoEdit = new QLineEdit(this);
        remarkEdit = dialogMemo(this, 44);
        panel->addWidget(caption(who + QStringLiteral("编号"), true, this), 0, 0);
        panel->addLayout(boxWithButton(partnerEdit, pickButton), 0, 1);
        panel->addWidget(caption(who + QStringLiteral("名称"), false, this), 0, 2);
        panel->addWidget(partnerNameEdit, 0, 3);
        panel->addWidget(caption(QStringLiteral("单位"), true, this), 0, 4);
        panel->addWidget(unitCombo, 0, 5);
        panel->addWidget(caption(QStringLiteral("单价"), false, this), 1, 0);
        panel->addWidget(priceEdit, 1, 1);
        panel->addWidget(caption(who + QStringLiteral("料号"), false, this), 1, 2);
        panel->addWidget(partNoEdit, 1, 3);
        panel->addWidget(caption(QStringLiteral("備注"), false, this), 2, 0, Qt::AlignTop);
        panel->addWidget(remarkEdit, 2, 1, 1, 5);
        panel->setColumnStretch(3, 1);
        // The remark box is left out: Enter there does not save through this page's filter.
        for (QLineEdit *e : {partnerEdit, priceEdit, partNoEdit})
            e->installEventFilter(this);
        connect(pickButton, &QToolButton::clicked, this, &LinkTabPage::pickPartner);
        // editingFinished also comes when the box merely loses focus. The read-only test keeps
        // that from replacing the name of a row that is only being shown.
        connect(partnerEdit, &QLineEdit::editingFinished, this, [this] {
            if (!partnerEdit->isReadOnly())
                partnerNameEdit->setText(partnerName(m_db, partnerEdit->text()));
        });
    }

    auto *buttons = new QHBoxLayout;
    addButton = new QPushButton(QStringLiteral("添加&N"), this);
    modifyButton = new QPushButton(QStringLiteral("修改&E"), this);
    deleteButton = new QPushButton(QStringLiteral("删除&D"), this);
    saveButton = new QPushButton(QStringLiteral("保存&S"), this);
    cancelButton = new QPushButton(QStringLiteral("取消&C"), this);
    for (QPushButton *b : {addButton, modifyButton, deleteButton, saveButton, cancelButton}) {
        // Push buttons inside a QDialog start out as auto-default, and Enter could then click one
        // of these.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    lay->addLayout(buttons);
    connect(addButton, &QPushButton::clicked, this, &LinkTabPage::add);
    connect(modifyButton, &QPushButton::clicked, this, &LinkTabPage::modify);
    connect(deleteButton, &QPushButton::clicked, this, &LinkTabPage::remove);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &LinkTabPage::cancel);
    // Moving through the grid fills the panel, but must not overwrite an entry being typed.
    connect(grid, &ListGrid::currentRowChanged, this, [this](int row) {
        if (!m_editing)
            showRow(row);
    });
    setEditing(false);
    clearEntry();
}

// Call it while the page is not editing: it refills the entry panel but leaves m_editing and
// m_editRow as they are.
void LinkTabPage::setSet(const LinkSet &set)
{
    m_set = set;
    refreshGrid(0);
}

void LinkTabPage::setUnits(const QStringList &units)
{
    m_units = units;
    // Clearing and refilling an editable combo changes its text, so the text it had is put back
    // afterwards.
    const QString keep = unitCombo->currentText();
    unitCombo->clear();
    unitCombo->addItems(units);
    unitCombo->setEditText(keep);
}

// The stock unit is proposed as the unit of a new link, refused as an extra unit by
// checkUnitEntry, and shown beside the second quantity on the unit tab.
void LinkTabPage::setStockUnit(const QString &unit)
{
    m_stockUnit = unit;
    if (stockUnitLabel)
        stockUnitLabel->setText(unit);
}

bool LinkTabPage::editing() const
{
    return saveButton->isEnabled();
}

void LinkTabPage::reset()
{
    // A fresh set also forgets the ids marked for deletion, so nothing pending for the previous
    // goods is applied to the next one.
    m_set = LinkSet(m_kind);
    setEditing(false);
    refreshGrid(-1);
    clearEntry();
}

// The one place that switches between viewing and editing. The grid is disabled during an edit so
// that the user cannot move off the row m_editRow was taken from.
void LinkTabPage::setEditing(bool on)
{
    m_editing = on;
    grid->setEnabled(!on);
    addButton->setEnabled(!on);
    modifyButton->setEnabled(!on);
    deleteButton->setEnabled(!on);
    saveButton->setEnabled(on);
    cancelButton->setEnabled(on);
    if (pickButton)
        pickButton->setEnabled(on);
    for (QLineEdit *e : {partnerEdit, priceEdit, partNoEdit, qty1Edit, qty2Edit})
        if (e)
            e->setReadOnly(!on);
    if (remarkEdit)
        remarkEdit->setReadOnly(!on);
    unitCombo->setEnabled(on);
}

void LinkTabPage::clearEntry()
{
    for (QLineEdit *e : {partnerEdit, partnerNameEdit, priceEdit, partNoEdit, qty1Edit, qty2Edit})
        if (e)
            e->clear();
    if (remarkEdit)
        remarkEdit->clear();
    unitCombo->setEditText(QString());
}

// An index outside the set, such as -1 for no current row, empties the panel.
void LinkTabPage::showRow(int row)
{
    if (row < 0 || row >= m_set.size()) {
        clearEntry();
        return;
    }
    if (m_kind == LinkKind::Unit) {
        qty1Edit->setText(m_set.value(row, QStringLiteral("snone")).toString());
        unitCombo->setEditText(m_set.value(row, QStringLiteral("dwmc")).toString());
        qty2Edit->setText(m_set.value(row, QStringLiteral("sntwo")).toString());
        return;
    }
    const LinkKindInfo &info = linkKindInfo(m_kind);
    partnerEdit->setText(m_set.value(row, info.partner).toString());
    partnerNameEdit->setText(m_set.value(row, info.partnerName).toString());
    unitCombo->setEditText(m_set.value(row, QStringLiteral("jydw")).toString());
    const QVariant price = m_set.value(row, QStringLiteral("spdj"));
    // A null price stays blank instead of showing as zero.
    priceEdit->setText(price.isNull() ? QString() : FormatWithMask(price.toDouble(), SystemSettings.dj));
    partNoEdit->setText(m_set.value(row, info.partNo).toString());
    remarkEdit->setPlainText(m_set.value(row, QStringLiteral("bz")).toString());
}

// Expects checked values. With m_editRow at -1 they become a new row; otherwise update merges them
// into the row, whose id and other values stay.
bool LinkTabPage::store(const QVariantMap &v)
{
    int row = m_editRow;
    if (row < 0)
        row = m_set.append(v);
    else
        m_set.update(row, v);
    setEditing(false);
    refreshGrid(row);
    return true;
}

// Fills the grid anew from the set. The panel is then filled directly, so it is right even if the
// grid reports no change of row.
void LinkTabPage::refreshGrid(int current)
{
    grid->setRows(m_set.toRowSet());
    if (current >= 0 && current < m_set.size())
        grid->setCurrentRow(current);
    showRow(m_set.size() ? grid->currentRow() : -1);
}

// field is the number a Refusal carries. A field that this kind of page lacks gives a null widget,
// and the focus stays where it is.
void LinkTabPage::focusField(int field)
{
    QWidget *w = nullptr;
    switch (field) {
    case LinkPartner: w = partnerEdit; break;
    case LinkUnit:
    case UnitName: w = unitCombo; break;
    case LinkPrice: w = priceEdit; break;
    case LinkPartNo: w = partNoEdit; break;
    case LinkRemark: w = remarkEdit; break;
    case UnitQty1: w = qty1Edit; break;
    case UnitQty2: w = qty2Edit; break;
    default: break;
    }
    if (w)
        w->setFocus();
}

void LinkTabPage::add()
{
    m_editRow = -1;
    setEditing(true);
    clearEntry();
    if (m_kind == LinkKind::Unit) {
        // An extra unit reads as an equation against the stock unit, for example 1 box equals 12
        // pieces, so the left quantity starts at 1.
        qty1Edit->setText(QStringLiteral("1"));
        unitCombo->setFocus();
    } else {
        unitCombo->setEditText(m_stockUnit);
        partnerEdit->setFocus();
    }
}

void LinkTabPage::modify()
{
    if (m_set.size() == 0) {
        showInfo(QStringLiteral("没有要修改的数据!"), this);
        return;
    }
    m_editRow = grid->currentRow();
    if (m_editRow < 0)
        m_editRow = 0;
    setEditing(true);
    focusField(m_kind == LinkKind::Unit ? UnitName : LinkPartner);
}

void LinkTabPage::remove()
{
    if (m_set.size() == 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    const int row = qMax(grid->currentRow(), 0);
    m_set.remove(row);
    // Selects the row that moved into the gap, or the new last one. Removing row 2 of three gives
    // min(2, 1) = 1; removing the only row gives -1, which empties the panel.
    refreshGrid(qMin(row, m_set.size() - 1));
}

// Does nothing unless an edit is open. A refusal or a No to the question returns false and leaves
// the edit open with the typed text; true means the set holds the entry.
bool LinkTabPage::save()
{
    if (!m_editing)
        return false;
    if (m_kind == LinkKind::Unit) {
        UnitEntry e{qty1Edit->text(), unitCombo->currentText(), qty2Edit->text()};
        // The check replaces e.unit with the unit list's own spelling, so the values are taken
        // from e afterwards and not from the box.
        if (Refusal r = checkUnitEntry(e, m_units, m_stockUnit, m_set, m_editRow)) {
            showInfo(r.message, this);
            focusField(r.field);
            return false;
        }
        const QVariantMap v = unitValues(e);
        return store(v);
    }
    LinkEntry e{partnerEdit->text(), partnerNameEdit->text(), unitCombo->currentText(), priceEdit->text(),
                partNoEdit->text(), remarkEdit->toPlainText()};
    Refusal r;
    try {
        r = checkLinkEntry(m_db, m_kind, e, m_units, SystemSettings.dj);
    } catch (const DbError &) {
        // A failing look-up is reported as an unknown partner code, with the focus on that box.
        r = {m_kind == LinkKind::Customer ? QStringLiteral("客户信息中没有这个客户编号!")
                                          : QStringLiteral("供应商信息中没有这个供应商编号!"),
             LinkPartner};
    }
    // The check may have filled in the partner name or formatted the price even when it refuses,
    // so the boxes are updated before the result is examined.
    partnerNameEdit->setText(e.partnerName);
    priceEdit->setText(e.price);
    if (r) {
        showInfo(r.message, this);
        focusField(r.field);
        return false;
    }
    // A second link to the same partner is allowed once the user confirms, whereas checkUnitEntry
    // refuses a repeated unit outright. The row being edited is left out of the comparison.
    if (duplicatePartner(m_set, e.partner, m_editRow) >= 0 && !askYesNo(duplicatePartnerQuestion(m_kind), this))
        return false;
    const QVariantMap v = linkValues(m_kind, e);
    return store(v);
}

// The set is not touched before store, so dropping an edit only means showing the stored row
// again.
void LinkTabPage::cancel()
{
    setEditing(false);
    showRow(m_set.size() ? qMax(grid->currentRow(), 0) : -1);
}

void LinkTabPage::pickPartner()
{
    QString code, name;
    // The qualified name is needed: inside the class, plain pickPartner would mean this method.
    // When it returns false the boxes keep their contents.
    if (!kv::goods::pickPartner(this, &code, &name))
        return;
    partnerEdit->setText(code);
    partnerNameEdit->setText(name);
    unitCombo->setFocus();
}

bool LinkTabPage::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && m_editing) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // While the combo's list or the completer's popup is open, Enter belongs to it and
            // must choose an item, not save.
            const bool comboOpen = unitCombo->view()->isVisible()
                                || (unitCombo->completer() && unitCombo->completer()->popup()->isVisible());
            if ((o == unitCombo || o == unitCombo->lineEdit()) && comboOpen)
                return false;
            // The key is consumed even when save refuses, so it does not go on to the dialog's
            // default button. The line edit does not see it either and sends no editingFinished;
            // checkLinkEntry looks up the partner name itself.
            save();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- the three tabs ----

GoodsLinkTabs::GoodsLinkTabs(Database &db, QWidget *parent) : QTabWidget(parent)
{
    // The positions matter: customers(), suppliers(), units() and the texts in editingMessage all
    // rely on this order.
    m_pages[0] = new LinkTabPage(LinkKind::Customer, db, this);
    m_pages[1] = new LinkTabPage(LinkKind::Supplier, db, this);
    m_pages[2] = new LinkTabPage(LinkKind::Unit, db, this);
    addTab(m_pages[0], QStringLiteral("客户--商品关联"));
    addTab(m_pages[1], QStringLiteral("供应商--商品关联"));
    addTab(m_pages[2], QStringLiteral("商品单位"));
    setCurrentIndex(0);
}

void GoodsLinkTabs::setUnits(const QStringList &units)
{
    for (LinkTabPage *p : m_pages)
        p->setUnits(units);
}

void GoodsLinkTabs::setStockUnit(const QString &unit)
{
    for (LinkTabPage *p : m_pages)
        p->setStockUnit(unit);
}

// page is written only when a message is returned, so the caller can bring the unsaved tab
// forward.
QString GoodsLinkTabs::editingMessage(LinkTabPage **page) const
{
    static const char *texts[] = {"客户--商品关联没有保存!", "供应商--商品关联没有保存!", "商品单位没有保存!"};
    for (int i = 0; i < 3; ++i) {
        if (m_pages[i]->editing()) {
            if (page)
                *page = m_pages[i];
            return QString::fromUtf8(texts[i]);
        }
    }
    return {};
}

void GoodsLinkTabs::reset()
{
    for (LinkTabPage *p : m_pages)
        p->reset();
}

} // namespace kv::goods
