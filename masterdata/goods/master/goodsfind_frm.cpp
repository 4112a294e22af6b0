/*
 * Collects search criteria for goods and replaces the target's list with the result. The OK button
 * and Enter both lead to runQuery(), which reads the boxes through criteria(), has checkCriteria
 * judge them, and passes the statement and parameters from findQuery to the target. A successful
 * query does not close the dialog, so the criteria can be refined against the list. A category is
 * held as a shown name plus a separate code, while the partner pickers fill in just a code.
 */
#include "goodsfind_frm.h"
#include "shell/gridkit/confirmdialog.h"
#include "goodstarget.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/dialogkeys.h"
#include "masterdata/masterlist/masteredit.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/openinglists.h"
#include "platform/focus.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::goods {

Tsp_spfind_frm::Tsp_spfind_frm(GoodsListTarget &target, QWidget *parent) : QDialog(parent), m_target(target)
{
    openAtFirstBox(this);
    tabInReadingOrder(this);
    setObjectName(QStringLiteral("sp_spfind_frm"));
    setWindowTitle(QStringLiteral("查询商品信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    lay->addLayout(g);
    auto edit = [this] { return new QLineEdit(this); };
    // Writes the new button into the member whose address it gets, so the button connections
    // further down depend on the rows table having been built first.
    auto pick = [this](QLineEdit *e, QToolButton **b) {
        *b = new QToolButton(this);
        (*b)->setText(QStringLiteral("▼"));
        return boxWithButton(e, *b);
    };
    codeEdit = edit(); nameEdit = edit(); barcodeEdit = edit(); specEdit = edit(); lowerEdit = edit(); upperEdit = edit();
    categoryEdit = edit();
    categoryEdit->setReadOnly(true);
    categoryEdit->setStyleSheet(QStringLiteral("background: aqua;"));
    unitCombo = new QComboBox(this);
    unitCombo->setEditable(true);
    // Free text may serve as a criterion, but it is not added to the list of units.
    unitCombo->setInsertPolicy(QComboBox::NoInsert);
    unitCombo->addItems(openingList(this, target.database(), unitNamesSql()));
    // Filling the box made its first unit current; left in place, that would narrow each search
    // without the user having chosen it.
    unitCombo->setEditText(QString());
    stoppedCombo = new QComboBox(this);
    stoppedCombo->setEditable(true);
    stoppedCombo->setInsertPolicy(QComboBox::NoInsert);
    stoppedCombo->addItems({QStringLiteral("Y"), QStringLiteral("N")});
    stoppedCombo->setEditText(QString());
    customerCodeEdit = edit(); customerNameEdit = edit(); customerPartNoEdit = edit();
    supplierCodeEdit = edit(); supplierNameEdit = edit(); supplierPartNoEdit = edit(); remarkEdit = edit();

    // Each cell sets exactly one of w and l: a plain widget, or the layout of a box with its
    // button.
    struct Cell { const char *caption; QWidget *w; QLayout *l; };
    const QList<QList<Cell>> rows = {
        {{"商品编号", codeEdit, nullptr}, {"商品名称%", nameEdit, nullptr}, {"条形码%", barcodeEdit, nullptr}},
        {{"商品规格%", specEdit, nullptr}, {"库存下限", lowerEdit, nullptr}, {"库存上限", upperEdit, nullptr}},
        {{"库存单位", unitCombo, nullptr}, {"分类名称", nullptr, pick(categoryEdit, &categoryButton)}, {"停用", stoppedCombo, nullptr}},
        {{"客户编号", nullptr, pick(customerCodeEdit, &customerButton)}, {"客户名称%", customerNameEdit, nullptr},
         {"客户料号%", customerPartNoEdit, nullptr}},
        {{"供应商编号", nullptr, pick(supplierCodeEdit, &supplierButton)}, {"供应商名称%", supplierNameEdit, nullptr},
         {"供应商料号%", supplierPartNoEdit, nullptr}},
        {{"备注%", remarkEdit, nullptr}}};
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const Cell &cell = rows[r][c];
            // The captions are plain char literals, so the compiler has to store them as UTF-8 for
            // this conversion to hold.
            auto *l = new QLabel(QString::fromUtf8(cell.caption), this);
            l->setStyleSheet(QStringLiteral("color: blue;"));
            // A cell takes two grid columns, caption then input, so the third cell of a row lands
            // in columns 4 and 5.
            g->addWidget(l, r, c * 2);
            if (cell.w)
                g->addWidget(cell.w, r, c * 2 + 1);
            else
                g->addLayout(cell.l, r, c * 2 + 1);
        }
    }
    lay->addLayout(masterlist::okQuitRow(this, &okButton, &quitButton));
    connect(okButton, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(categoryButton, &QToolButton::clicked, this, [this] {
        QString code, name;
        if (pickCategory(this, &code, &name))
            setCategory(code, name);
    });
    auto partner = [this](QLineEdit *e) {
        QString code, name;
        if (pickPartner(this, &code, &name))
            e->setText(code);  // the name criterion stays as the user left it
    };
    connect(customerButton, &QToolButton::clicked, this, [this, partner] { partner(customerCodeEdit); });
    connect(supplierButton, &QToolButton::clicked, this, [this, partner] { partner(supplierCodeEdit); });
    // This search also finds the line edits inside the two editable combo boxes, so Enter typed
    // there is caught as well. It has to follow the creation of all the boxes.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->installEventFilter(this);
    for (QComboBox *c : {unitCombo, stoppedCombo})
        c->installEventFilter(this);
}

void Tsp_spfind_frm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_categoryCode.clear();
}

void Tsp_spfind_frm::setCategory(const QString &code, const QString &name)
{
    m_categoryCode = code;
    categoryEdit->setText(name);
}

// Passes the texts on as entered, untrimmed and unconverted; the limits stay strings until
// checkCriteria has seen them.
GoodsCriteria Tsp_spfind_frm::criteria() const
{
    GoodsCriteria c;
    c.code = codeEdit->text();
    c.name = nameEdit->text();
    c.barcode = barcodeEdit->text();
    c.spec = specEdit->text();
    c.upper = upperEdit->text();
    c.lower = lowerEdit->text();
    c.unit = unitCombo->currentText();
    c.categoryName = categoryEdit->text();
    c.categoryCode = m_categoryCode;
    c.customerCode = customerCodeEdit->text();
    c.customerName = customerNameEdit->text();
    c.customerPartNo = customerPartNoEdit->text();
    c.supplierCode = supplierCodeEdit->text();
    c.supplierName = supplierNameEdit->text();
    c.supplierPartNo = supplierPartNoEdit->text();
    c.stopped = stoppedCombo->currentText();
    c.remark = remarkEdit->text();
    return c;
}

// Returns true once the target has taken the new list. After a refusal or a DbError the message is
// shown and the criteria stay in their boxes.
bool Tsp_spfind_frm::runQuery()
{
    const GoodsCriteria c = criteria();
    // A refusal that does not name CritLower puts the focus on the upper limit, so a check on
    // another field would need its own case here.
    if (Refusal r = checkCriteria(c)) {
        showInfo(r.message, this);
        (r.field == CritLower ? lowerEdit : upperEdit)->setFocus();
        return false;
    }
    // Building the statement and replacing the list share one try, so a DbError from either is
    // reported the same way.
    try {
        const SqlText q = findQuery(m_target.database().dialect(), c);
        m_target.replaceList(q.sql, q.params);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
        return false;
    }
    return true;
}

bool Tsp_spfind_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // With its list open, the combo box keeps Enter to take the marked entry. For a line
            // edit the cast gives null and the query runs.
            if (auto *c = qobject_cast<QComboBox *>(o); c && c->view()->isVisible())
                return false;
            runQuery();
            // The key is swallowed whether or not the query succeeded, so QDialog cannot press a
            // default button with it and run the query again.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace kv::goods
