/*
 * Lets the user add or modify one goods record together with its customer, supplier and unit
 * links. The open functions build the dialog around a GoodsListTarget, which supplies the database
 * and the current record and is told the code of what was saved. Input runs from the boxes through
 * fields() and checkGoodsFields to addGoods or modifyGoods. Enter in most boxes saves, so an event
 * filter first gives an open look-up or drop-down its chance at the key. For a modify, the link
 * sets have to be in the tabs before the dialog runs, because a save passes them on.
 */
#include "shell/gridkit/confirmdialog.h"
#include "goodsedit_frm.h"
#include "goodstarget.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/dialogkeys.h"
#include "masterdata/lists/suggest.h"
#include "masterdata/masterlist/masteredit.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/openinglists.h"
#include "platform/focus.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "platform/nextrow.h"
#include "platform/screenfit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::goods {

// ---- look-ups ----

GoodsLookup::GoodsLookup(Kind kind, QLineEdit *edit, Database &db, QWidget *host)
    : QObject(host), m_kind(kind), m_edit(edit), m_db(db)
{
    // The table is a child of the dialog, not of the edit, so it can lie over the neighbouring
    // boxes.
    m_table = new QTableWidget(host);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // place() counts on this row height of 18 when it sets the table's height.
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { selection-background-color: rgb(64,0,128); selection-color: white; }"));
    QStringList titles;
    // The column order here has to match the string lists that rows() builds, and the searched
    // column comes first.
    if (kind == Name)
        titles << QStringLiteral("商品名称") << QStringLiteral("商品编号");
    else
        titles << QStringLiteral("条形码") << QStringLiteral("商品名称") << QStringLiteral("商品编号");
    m_table->setColumnCount(titles.size());
    m_table->setHorizontalHeaderLabels(titles);
    // The suggester calls back into rows() for the matches and into place() for the geometry, so
    // this object itself handles no keys.
    m_keys = new NameSuggester(edit, m_table, [this](const QString &text) { return rows(text); }, this);
    m_keys->setPlacement([this](int rows) { place(rows); });
}

bool GoodsLookup::visible() const
{
    return m_keys->visible();
}

void GoodsLookup::hide()
{
    m_keys->hide();
}

void GoodsLookup::show()
{
    m_keys->suggest();
}

void GoodsLookup::take()
{
    m_keys->take();
}

// Finds up to five goods whose name or barcode contains the text: "ab" is bound as "%ab%". The
// text travels as a parameter, so a quote in it cannot break the statement.
NameSuggester::Rows GoodsLookup::rows(const QString &text) const
{
    const QString column = m_kind == Name ? QStringLiteral("spmc") : QStringLiteral("sptxm");
    NameSuggester::Rows rows;
    // spbh as the second sort key orders goods that share a name or barcode, which matters because
    // the limit cuts the list after five.
    QSqlQuery q = m_db.exec(QStringLiteral("select spbh, sptxm, spmc from sp_spb where ") + m_db.dialect().ciLike(column)
                                + QStringLiteral(" order by ") + SqlDialect::ciOrder(column) + QStringLiteral(", ")
                                + SqlDialect::ciOrder(QStringLiteral("spbh")) + QStringLiteral(" limit 5"),
                            {QStringLiteral("%") + text + QStringLiteral("%")});
    while (nextRow(q)) {
        if (m_kind == Name)
            rows << QStringList{q.value(2).toString(), q.value(0).toString()};
        else
            rows << QStringList{q.value(1).toString(), q.value(2).toString(), q.value(0).toString()};
    }
    return rows;
}

void GoodsLookup::place(int rows)
{
    // The cast relies on the parent still being the host given to the constructor, so this object
    // must not be moved to another parent.
    auto *host = static_cast<QWidget *>(parent());
    // mapTo needs the host to be an ancestor of the edit, however deep the layouts nest.
    const QPoint at = m_edit->mapTo(host, QPoint(0, m_edit->height()));
    // Under the box, inside the dialog: a box near the right edge gets its grid moved to the left.
    const int width = qMin(qMax(m_edit->width(), 120 * m_table->columnCount()), host->width());
    // For example, a barcode box 130 wide at x 560 in a host 700 wide gets a 360 wide table, whose
    // left edge moves back to 340; five rows make it 24 + 90 + 4 = 118 high. Capping the width at
    // the host's keeps the upper bound from falling below zero.
    m_table->setGeometry(qBound(0, at.x(), host->width() - width), at.y(), width, 24 + 18 * rows + 4);
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setColumnWidth(c, (m_table->width() - 4) / m_table->columnCount());
}

// ---- the dialog ----

static QLabel *caption(const QString &text, bool required, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(required ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    return l;
}

// Builds the form for both modes. Modify also gets the stopped box, a locked code and the target's
// values, but its links come separately through setLinks().
GoodsEditDialog::GoodsEditDialog(Mode mode, GoodsListTarget &target, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_target(target), m_db(target.database())
{
    setWindowTitle(mode == Add ? QStringLiteral("添加商品信息") : QStringLiteral("修改商品信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    tabInReadingOrder(this);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    lay->addLayout(top);

    codeEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    barcodeEdit = new QLineEdit(this);
    specEdit = new QLineEdit(this);
    unitCombo = completingListBox(this);
    categoryEdit = new QLineEdit(this);
    // Read-only because the box shows just the name of the chosen category. Its code is kept in
    // m_categoryCode, and free typing would part the two.
    categoryEdit->setReadOnly(true);
    categoryEdit->setStyleSheet(QStringLiteral("background: aqua;"));
    categoryButton = new QToolButton(this);
    categoryButton->setText(QStringLiteral("▼"));
    categoryButton->setToolTip(QStringLiteral("选择"));
    pickerKeys(categoryEdit, categoryButton);
    lowerEdit = new QLineEdit(this);
    upperEdit = new QLineEdit(this);
    costEdit = new QLineEdit(this);
    purchaseEdit = new QLineEdit(this);
    saleEdit = new QLineEdit(this);
    remarkEdit = dialogMemo(this, 40);

    codeLabel = caption(QStringLiteral("商品编号"), true, this);
    auto *categoryBox = new QHBoxLayout;
    categoryBox->setSpacing(0);
    categoryBox->addWidget(categoryEdit);
    categoryBox->addWidget(categoryButton);
    top->addWidget(codeLabel, 0, 0);
    top->addWidget(codeEdit, 0, 1);
    top->addWidget(caption(QStringLiteral("商品名称"), true, this), 0, 2);
    top->addWidget(nameEdit, 0, 3);
    top->addWidget(caption(QStringLiteral("条形码"), false, this), 0, 4);
    top->addWidget(barcodeEdit, 0, 5);
    top->addWidget(caption(QStringLiteral("商品规格"), false, this), 1, 0);
    top->addWidget(specEdit, 1, 1);
    top->addWidget(caption(QStringLiteral("库存单位"), true, this), 1, 2);
    top->addWidget(unitCombo, 1, 3);
    top->addWidget(caption(QStringLiteral("分类名称"), false, this), 1, 4);
    top->addLayout(categoryBox, 1, 5);
    top->addWidget(caption(QStringLiteral("库存下限"), false, this), 2, 0);
    top->addWidget(lowerEdit, 2, 1);
    top->addWidget(caption(QStringLiteral("库存上限"), false, this), 2, 2);
    top->addWidget(upperEdit, 2, 3);
    top->addWidget(caption(QStringLiteral("成本价"), false, this), 2, 4);
    top->addWidget(costEdit, 2, 5);
    top->addWidget(caption(QStringLiteral("进价"), false, this), 3, 0);
    top->addWidget(purchaseEdit, 3, 1);
    top->addWidget(caption(QStringLiteral("售价"), false, this), 3, 2);
    top->addWidget(saleEdit, 3, 3);
    // In add mode stoppedCheck stays null, so code shared by both modes has to test it before use.
    if (mode == Modify) {
        stoppedCheck = new QCheckBox(QStringLiteral("停用"), this);
        stoppedCheck->setStyleSheet(QStringLiteral("color: blue;"));
        top->addWidget(stoppedCheck, 3, 5);
        codeEdit->setEnabled(false);
    }
    top->addWidget(caption(QStringLiteral("备注"), false, this), 4, 0, Qt::AlignTop);
    top->addWidget(remarkEdit, 4, 1, 1, 5);
    for (int c : {1, 3, 5})
        top->setColumnStretch(c, 1);

    tabs = new GoodsLinkTabs(m_db, this);
    lay->addWidget(tabs, 1);

    lay->addLayout(masterlist::okQuitRow(this, &okButton, &quitButton));
    // Over the list that opens it, within that screen.
    fitToScreen(this, QSize(720, 560));

    nameLookup = new GoodsLookup(GoodsLookup::Name, nameEdit, m_db, this);
    barcodeLookup = new GoodsLookup(GoodsLookup::Barcode, barcodeEdit, m_db, this);
    // An Escape reported by either look-up cancels the whole dialog without saving.
    for (GoodsLookup *l : {nameLookup, barcodeLookup})
        connect(l->keys(), &NameSuggester::escapePressed, this, &QDialog::reject);

    // The units are read once. The combo, the unit tab and the check in save() all work from this
    // same list.
    m_units = openingList(this, m_db, unitNamesSql());
    unitCombo->addItems(m_units);
    // Filling an empty combo box makes its first entry current, so index and text are reset;
    // otherwise a new goods would start with a unit nobody chose.
    unitCombo->setCurrentIndex(-1);
    unitCombo->setEditText(QString());
    tabs->setUnits(m_units);
    connect(unitCombo, &QComboBox::currentTextChanged, tabs, &GoodsLinkTabs::setStockUnit);
    connect(categoryButton, &QToolButton::clicked, this, &GoodsEditDialog::pickCategory);
    connect(okButton, &QPushButton::clicked, this, [this] { save(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    // remarkEdit is left out on purpose of this list's effect: with no filter on it, Enter in the
    // remark is not turned into a save.
    for (QWidget *w : std::initializer_list<QWidget *>{codeEdit, nameEdit, barcodeEdit, specEdit, categoryEdit, lowerEdit,
                                                      upperEdit, costEdit, purchaseEdit, saleEdit, unitCombo})
        w->installEventFilter(this);
    // An editable combo box takes typing in its inner line edit, so a filter on the combo alone
    // would miss an Enter pressed there.
    unitCombo->lineEdit()->installEventFilter(this);
    if (stoppedCheck)
        stoppedCheck->installEventFilter(this);
    if (mode == Modify) {
        fillFromTarget();
        // Taken from the boxes after filling, not from the target's map, so both sides of the
        // later comparison have passed through the same formatting. Raw values would make a price
        // shortened by its mask look like a change.
        m_opened = fields();
    }
}

// For a modify this has to happen before save(), which hands whatever sets the tabs hold to
// modifyGoods.
void GoodsEditDialog::setLinks(const LinkSet &customers, const LinkSet &suppliers, const LinkSet &units)
{
    tabs->customers()->setSet(customers);
    tabs->suppliers()->setSet(suppliers);
    tabs->units()->setSet(units);
}

// Code and name are set together, as fields() uses the code only while the name is not empty.
void GoodsEditDialog::setCategory(const QString &code, const QString &name)
{
    m_categoryCode = code;
    categoryEdit->setText(name);
}

// For modify mode only, since it writes to stoppedCheck without a null test.
void GoodsEditDialog::fillFromTarget()
{
    const QVariantMap g = m_target.currentGoods();
    auto text = [&](const char *c) { return g.value(QString::fromLatin1(c)).toString(); };
    // Fifteen significant digits hide binary rounding noise: 0.30000000000000004 shows as 0.3, and
    // 12.50 as 12.5. A null gives an empty box, which keeps it distinct from 0.
    auto plain = [&](const char *c) {
        const QVariant v = g.value(QString::fromLatin1(c));
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
    };
    // Prices take the mask from the session settings instead, again with null left empty.
    auto price = [&](const char *c) {
        const QVariant v = g.value(QString::fromLatin1(c));
        return v.isNull() ? QString() : FormatWithMask(v.toDouble(), SystemSettings.dj);
    };
    codeEdit->setText(text("spbh"));
    nameEdit->setText(text("spmc"));
    barcodeEdit->setText(text("sptxm"));
    specEdit->setText(text("spgg"));
    unitCombo->setEditText(text("spdwmc"));
    m_categoryCode = text("spflbh");
    categoryEdit->setText(text("spflmc"));
    lowerEdit->setText(plain("spkcxx"));
    upperEdit->setText(plain("spkcsx"));
    costEdit->setText(price("spcbj"));
    purchaseEdit->setText(price("spjj"));
    saleEdit->setText(price("spsj"));
    remarkEdit->setPlainText(text("spbz"));
    // Only an exact "Y" ticks the box; null, empty and "N" all leave it clear.
    stoppedCheck->setChecked(text("spty") == QLatin1String("Y"));
    // currentTextChanged stays silent when the stored unit is empty, because the box was empty
    // already. This call informs the tabs in that case too.
    tabs->setStockUnit(unitCombo->currentText());
}

// The opening steps run at the first show only, so hiding and showing the dialog again keeps the
// current tab and the chosen category.
void GoodsEditDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    tabs->setCurrentIndex(0);
    if (m_mode == Add) {
        m_categoryCode.clear();
        // Numbering is settled here, not in the constructor, and m_autoNumber is false until then.
        // A change of the setting while the dialog is open has no effect on it.
        m_autoNumber = SystemSettings.bh == 1;
        if (m_autoNumber) {
            codeLabel->setStyleSheet(QStringLiteral("color: blue;"));
            codeEdit->setReadOnly(true);
            codeEdit->setStyleSheet(QStringLiteral("background: aqua;"));
            nameEdit->setFocus();
        } else {
            codeEdit->setFocus();
        }
    } else {
        nameEdit->setFocus();
    }
}

GoodsFields GoodsEditDialog::fields() const
{
    GoodsFields f;
    f.spbh = codeEdit->text();
    f.spmc = nameEdit->text();
    f.sptxm = barcodeEdit->text();
    f.spgg = specEdit->text();
    f.spdwmc = unitCombo->currentText();
    // The code counts only while a name is shown, so a leftover m_categoryCode cannot be stored
    // behind an empty box.
    f.spflbh = categoryEdit->text().isEmpty() ? QString() : m_categoryCode;
    f.spflmc = categoryEdit->text();
    f.spkcxx = lowerEdit->text();
    f.spkcsx = upperEdit->text();
    f.spcbj = costEdit->text();
    f.spjj = purchaseEdit->text();
    f.spsj = saleEdit->text();
    f.spbz = remarkEdit->toPlainText();
    // Without the box, in add mode, stopped is false.
    f.stopped = stoppedCheck && stoppedCheck->isChecked();
    return f;
}

// save() calls this straight after the check, even when the entry is refused, so the boxes show
// the numbers as the check left them.
void GoodsEditDialog::showNumbers(const GoodsFields &f)
{
    lowerEdit->setText(f.spkcxx);
    upperEdit->setText(f.spkcsx);
    costEdit->setText(f.spcbj);
    purchaseEdit->setText(f.spjj);
    saleEdit->setText(f.spsj);
}

// Turns the field number carried by a Refusal back into its box. Field::None, used for database
// failures, leaves the focus where it is.
void GoodsEditDialog::focusField(int field)
{
    QWidget *w = nullptr;
    switch (Field(field)) {
    case Field::Code: w = codeEdit; break;
    case Field::Name: w = nameEdit; break;
    case Field::Barcode: w = barcodeEdit; break;
    case Field::Spec: w = specEdit; break;
    case Field::Unit: w = unitCombo; break;
    case Field::Category: w = categoryEdit; break;
    case Field::Lower: w = lowerEdit; break;
    case Field::Upper: w = upperEdit; break;
    case Field::Cost: w = costEdit; break;
    case Field::Purchase: w = purchaseEdit; break;
    case Field::Sale: w = saleEdit; break;
    case Field::Remark: w = remarkEdit; break;
    case Field::None: break;
    }
    if (w)
        w->setFocus();
}

// Works in a fixed order: finish open tab edits, check the fields, store, tell the target, then
// close or clear. A false return comes only from before the store or from its failure, and it
// leaves the dialog open with its input.
bool GoodsEditDialog::save()
{
    nameLookup->hide();
    barcodeLookup->hide();
    LinkTabPage *page = nullptr;
    // An unfinished edit in a tab stops the save, and its page is brought forward with the focus
    // on its own save button. editingMessage has to set page whenever it returns a text, because
    // page is used below without a null test.
    const QString editing = tabs->editingMessage(&page);
    if (!editing.isEmpty()) {
        showInfo(editing, this);
        tabs->setCurrentWidget(page);
        page->saveButton->setFocus();
        return false;
    }
    GoodsFields f = fields();
    Refusal r;
    // A database failure during the check becomes a refusal without a field, so it leaves by the
    // same path as a bad entry.
    try {
        // The last argument is true only for an add with a hand-typed code; a modify cannot change
        // its code, and an automatic number does not exist yet.
        r = checkGoodsFields(m_db, f, m_units, m_mode == Add && !m_autoNumber);
    } catch (const DbError &e) {
        r = {dbFailureText(QStringLiteral("保存数据时出现错误!"), e), int(Field::None)};
    }
    showNumbers(f);
    if (r) {
        showInfo(r.message, this);
        focusField(r.field);
        return false;
    }
    QString code;
    try {
        if (m_mode == Add) {
            const QVariantMap row = addGoods(m_db, f, tabs->customers()->set(), tabs->suppliers()->set(),
                                             tabs->units()->set(), m_autoNumber, SystemSettings.sn, SystemSettings.dj);
            // With automatic numbering the code is first known from the returned row, so it is
            // read from there and not from f.
            code = row.value(QStringLiteral("spbh")).toString();
            codeEdit->setText(code);
        } else {
            modifyGoods(m_db, m_opened, f, tabs->customers()->set(), tabs->suppliers()->set(), tabs->units()->set(),
                        SystemSettings.sn, SystemSettings.dj);
            code = f.spbh;
        }
    } catch (const DbError &e) {
        showInfo(e.message(), this);
        return false;
    }
    // The goods is stored; a failed read-back is told, and the opener shows it at its next query.
    guarded(this, [&] { m_target.goodsSaved(code); }, QStringLiteral("商品信息已经保存,重新读取时出现错误!"));
    if (m_mode == Modify) {
        accept();
        return true;
    }
    // A yes keeps the dialog open for the next goods. The list has already heard of this one
    // through goodsSaved, so it need not wait for the dialog's result.
    if (askYesNo(QStringLiteral("还要添加数据吗?"), this))
        clearForNext();
    else
        accept();
    return true;
}

void GoodsEditDialog::clearForNext()
{
    for (QLineEdit *e : {codeEdit, nameEdit, barcodeEdit, specEdit, categoryEdit, lowerEdit, upperEdit, costEdit,
                         purchaseEdit, saleEdit})
        e->clear();
    // If a unit was shown, the signal connected in the constructor also passes the emptied text to
    // the tabs.
    unitCombo->setEditText(QString());
    remarkEdit->clear();
    m_categoryCode.clear();
    tabs->reset();
    (m_autoNumber ? nameEdit : codeEdit)->setFocus();
}

void GoodsEditDialog::pickCategory()
{
    QString code, name;
    // The qualification is needed: a plain pickCategory would find this member function instead of
    // the free one. Cancelling the picker leaves the category as it was.
    if (!kv::goods::pickCategory(this, &code, &name))
        return;
    setCategory(code, name);
}

// Turns Enter in a filtered box into a save. Returning false lets the box handle the key itself,
// and returning true swallows it.
bool GoodsEditDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == barcodeEdit)
                return !barcodeLookup->visible();  // never saves; with its look-up shown, takes its row
            if (o == nameEdit && nameLookup->visible())
                return false;
            // With the drop-down or the completer's list open, Enter has to choose an entry there.
            // The key may arrive at the combo or at its line edit, so both are tested.
            if ((o == unitCombo || o == unitCombo->lineEdit())
                && (unitCombo->view()->isVisible() || unitCombo->completer()->popup()->isVisible()))
                return false;
            save();
            // Swallowing the key keeps it from QDialog, where Enter presses a default button and
            // could start a second save.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Reached by clicks on the dialog's bare surface and on children that ignore the press, such as
// plain labels; either one closes the look-ups.
void GoodsEditDialog::mousePressEvent(QMouseEvent *e)
{
    nameLookup->hide();
    barcodeLookup->hide();
    QDialog::mousePressEvent(e);
}

// This class and the three below add no behaviour; they fix the mode and give each form its own
// object name.
Tsp_spadd_frm::Tsp_spadd_frm(GoodsListTarget &target, QWidget *parent) : GoodsEditDialog(Add, target, parent)
{
    setObjectName(QStringLiteral("sp_spadd_frm"));
}

Tsp_spupdate_frm::Tsp_spupdate_frm(GoodsListTarget &target, QWidget *parent) : GoodsEditDialog(Modify, target, parent)
{
    setObjectName(QStringLiteral("sp_spupdate_frm"));
}

Tsp_spselectadd_frm::Tsp_spselectadd_frm(GoodsListTarget &target, QWidget *parent) : Tsp_spadd_frm(target, parent)
{
    // Replaces the name set by the base constructor, which has already run.
    setObjectName(QStringLiteral("sp_spselectadd_frm"));
}

Tsp_spselectupdate_frm::Tsp_spselectupdate_frm(GoodsListTarget &target, QWidget *parent)
    : Tsp_spupdate_frm(target, parent)
{
    setObjectName(QStringLiteral("sp_spselectupdate_frm"));
}

int openGoodsAdd(QWidget *parent, GoodsListTarget &target, bool selectVariant)
{
    // The pointer deletes the dialog on return, so it does not pile up under its parent. The cast
    // gives both branches of the conditional a common type.
    std::unique_ptr<GoodsEditDialog> dlg(selectVariant ? static_cast<GoodsEditDialog *>(new Tsp_spselectadd_frm(target, parent))
                                                       : new Tsp_spadd_frm(target, parent));
    const int r = dlg->exec();
    // Called on either result, and only after exec(), when the dialog can no longer open the
    // category picker.
    FreeCodeTreePicker(CodeTree::Category);
    return r;
}

int openGoodsModify(QWidget *parent, GoodsListTarget &target, bool selectVariant)
{
    // The dialog's constructor reads currentGoods() again, so the target must stay on the same row
    // until then, or these links would belong to another goods.
    const QVariantMap current = target.currentGoods();
    if (current.isEmpty()) {
        showInfo(QStringLiteral("没有要修改的数据!"), parent);
        return QDialog::Rejected;
    }
    LinkSet customers(LinkKind::Customer), suppliers(LinkKind::Supplier), units(LinkKind::Unit);
    QString message;
    if (!loadGoodsLinks(target.database(), current.value(QStringLiteral("spbh")).toString(), customers, suppliers, units,
                        &message)) {
        showInfo(message, parent);
        return QDialog::Rejected;
    }
    std::unique_ptr<GoodsEditDialog> dlg(selectVariant
                                             ? static_cast<GoodsEditDialog *>(new Tsp_spselectupdate_frm(target, parent))
                                             : new Tsp_spupdate_frm(target, parent));
    // Has to come before exec(), because the user can save as soon as the dialog is up.
    dlg->setLinks(customers, suppliers, units);
    const int r = dlg->exec();
    FreeCodeTreePicker(CodeTree::Category);
    return r;
}

} // namespace kv::goods
