/*
 * Builds the three stock windows and their search forms on one shared page class. A search form
 * turns its boxes into criteria, the window has a statement made from them, and ViewPage runs it
 * into its grid. The page keeps the rows it fetched, so the quantity filter can narrow them again
 * and again without another read. The two tabbed windows read their first tab while being built
 * and their second when it is first shown; the balance sheet starts empty and waits for a search.
 * Failed reads and refused filter texts end as a message and a false return, so callers need no
 * handling of their own for these.
 */
#include "stock/views/stockviews.h"

#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/multipick.h"
#include "platform/dbfailure.h"
#include "platform/openinglists.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridkit.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabWidget>
#include <QThreadPool>
#include <QTableView>
#include <QVBoxLayout>

#ifdef KV_POSTING_WITH_DOCS
#include "stock/posting/statusadapter.h"
#include "platform/nextrow.h"
#endif

namespace kv::stockviews {

namespace {

// Only the opening reads pass this; 全部 and the searches pass 0, which lifts the limit.
const int kFirstRows = 100;  // the views open on their first 100 rows; 全部 shows them all
const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");

using gridcol::column;
using gridcol::counted;

// A caption above the column's sum, formatted with the column's mask.
GridColumn summed(GridColumn c, const char *caption)
{
    // The captions are Chinese literals, so they must be decoded as UTF-8; the Latin-1 conversion
    // that serves for field names would garble them.
    return gridcol::footed(std::move(c), QString::fromUtf8(caption), FooterKind::Sum);
}

// Reads a cell by field name, so it does not depend on the order of the columns. Text that is not
// a number also gives 0.
double number(const RowSet &rows, int row, const char *field)
{
    return rows.value(row, QString::fromLatin1(field)).toDouble();  // empty counts as 0
}

// An editable box would by default add typed text to its list on Enter; NoInsert keeps the list to
// the items put in by code while free text can still be typed.
QComboBox *editableCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Fills a find form's box with the first column of a statement; a failure leaves it empty and
// closes the form (openingList).
void fillCombo(QComboBox *c, Database &db, const QString &sql)
{
    // Clearing an editable box also clears its text, and adding items to an empty box selects the
    // first one. Putting the old text back keeps what the user typed, even if it is no longer in
    // the list, and keeps an empty box empty instead of showing the first name.
    const QString keep = c->currentText();
    c->clear();
    c->addItems(openingList(c, db, sql));
    c->setCurrentText(keep);
}

// Typed letters become capitals, as the balance sheet's type and warehouse boxes do.
void upperCaseTyping(QComboBox *c)
{
    // textEdited fires for the user's typing only, not for setText. So the rewrite below does not
    // call this handler again, and text set by code, such as a picked list, is left as it is.
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [c](const QString &t) {
        const QString up = t.toUpper();
        if (up != t) {
            // setText moves the cursor to the end. With c typed between AB and D the text is ABcD
            // with the cursor at 3; without restoring it the next letter would land after the D.
            const int pos = c->lineEdit()->cursorPosition();
            c->lineEdit()->setText(up);
            c->lineEdit()->setCursorPosition(pos);
        }
    });
}


} // namespace

// ---- ViewPage ----

ViewPage::ViewPage(const Spec &spec, const QList<GridColumn> &columns, QWidget *form) : QWidget(form)
{
    // buildPane comes first, since the lines below need the bar it makes.
    buildPane(this, form, {spec.layoutKey, spec.exportTitle, spec.templateName, spec.printNoun, spec.allButton, 2, {}, {}}, columns);
    if (spec.quantityFilter) {
        // The stretch is the bar's last item and has to stay last. With 7 items at is 6, the three
        // inserts take places 6, 7 and 8, and the stretch moves to 9.
        const int at = bar()->count() - 1;  // before the stretch
        bar()->insertSpacing(at, 16);
        bar()->insertWidget(at + 1, new QLabel(QStringLiteral("库存数量"), this));
        quantityFilter = new QComboBox(this);
        // The blank item must stay first: run goes back to index 0 to switch the filter off.
        // applyQuantityFilter compares these very texts, and one it does not know is treated as
        // "<0", so a new item needs a branch there too.
        quantityFilter->addItems({QStringLiteral("  "), QStringLiteral(">0"), QStringLiteral(">=0"), QStringLiteral("=0"),
                                  QStringLiteral("<=0"), QStringLiteral("<0")});
        quantityFilter->setMinimumWidth(70);
        bar()->insertWidget(at + 2, quantityFilter);
        // Connected after the items are in, because filling an empty box selects item 0 and would
        // run the filter while the page is still being built.
        connect(quantityFilter, &QComboBox::currentIndexChanged, this, &ViewPage::applyQuantityFilter);
    }
}

// The remembered read holds a copy of the statement but only a reference to the database, which
// must therefore outlive the page. It shows its messages over the page itself, since the
// messageParent of the first call can be a search form that is gone by then.
bool ViewPage::run(Database &db, const SqlText &q, QWidget *messageParent)
{
    // Read again, the page keeps the 库存数量 item chosen over those rows.
    rememberRead([this, &db, q] {
        // Taken before run, which sets the box back to index 0.
        const int item = quantityFilter ? quantityFilter->currentIndex() : 0;
        if (!run(db, q, this))
            return false;
        // run left the box at 0, so this is a real change of index and its signal applies the
        // filter to the new rows. For item 0 the grid already shows everything.
        if (item > 0)
            quantityFilter->setCurrentIndex(item);
        return true;
    });
    if (quantityFilter) {
        // Without the blocker the reset would call applyQuantityFilter, which would put the old
        // rows back into the grid just before they are replaced.
        const QSignalBlocker block(quantityFilter);
        quantityFilter->setCurrentIndex(0);
    }
    // The rows shown before are released on another thread once the new ones are in: thousands
    // of values read long ago (out of the processor's caches), which nobody waits for.
    RowSet previous = std::move(m_fetched);
    // A moved-from object promises nothing about its contents, so m_fetched is made empty
    // explicitly before the read, which may fail.
    m_fetched = RowSet();
    // Runs on every way out, after a failed read too. It is declared after previous and so is
    // destroyed before it, while the rows are still there to be moved into the job, which then
    // owns them.
    auto release = qScopeGuard([&previous] {
        if (!previous.rows.isEmpty())
            QThreadPool::globalInstance()->start([rows = std::move(previous)]() mutable { rows = RowSet(); });
    });
    try {
        grid->load(db, q.sql, q.params);
        // Taken straight after the load, before any filter can shorten the grid's rows. This is
        // the full set that applyQuantityFilter starts from each time.
        m_fetched = grid->rows();
        m_opened = true;
        return true;
    } catch (const DbError &e) {
        m_fetched = RowSet();
        // A failed read, even a failed search, counts as not opened, so the second tab of a tabbed
        // window reads its first rows again when it is next switched to.
        m_opened = false;
        showDbFailure(kQueryFailed, e, messageParent);
        return false;
    }
}

// The statement is made before run touches anything, so a refused filter leaves the grid, the
// fetched rows and the chosen quantity item as they were. Only FilterRefused is caught here;
// database errors are dealt with inside run.
bool ViewPage::runChecked(Database &db, const std::function<SqlText()> &make, QWidget *messageParent)
{
    SqlText q;
    try {
        q = make();
    } catch (const FilterRefused &r) {
        showInfo(r.text(), messageParent);
        return false;
    }
    return run(db, q, messageParent);
}

// Starts from m_fetched and not from the grid's rows, so going from ">0" to "<0" finds rows the
// first choice had hidden. A page without the box, or with the blank item chosen, gets all rows
// back.
void ViewPage::applyQuantityFilter()
{
    const QString item = quantityFilter ? quantityFilter->currentText().trimmed() : QString();
    if (item.isEmpty()) {
        grid->setRows(m_fetched);
    } else {
        RowSet kept;
        // Values are found through the field list, so it goes along even when no row passes.
        kept.fields = m_fetched.fields;
        const int at = m_fetched.fieldIndex(QStringLiteral("sumkcsl"));
        for (const QVariantList &r : m_fetched.rows) {
            // An empty quantity counts as 0, and so does every row if the statement has no sumkcsl
            // field. For quantities 5, 0 and -2, ">=0" keeps 5 and 0, "=0" keeps 0, and "<=0"
            // keeps 0 and -2.
            const double v = at >= 0 ? r.value(at).toDouble() : 0;
            const bool pass = item == QLatin1String(">0") ? v > 0 : item == QLatin1String(">=0") ? v >= 0
                            : item == QLatin1String("=0") ? v == 0 : item == QLatin1String("<=0") ? v <= 0 : v < 0;
            if (pass)
                kept.rows << r;
        }
        grid->setRows(kept);
    }
    // The current row becomes the first one in display order, which need not be row 0 of the data.
    // An empty list has no first element, hence the test.
    if (grid->rowCount() > 0)
        grid->setCurrentRow(grid->displayOrder().first());
}

// ---- ViewFindForm ----

ViewFindForm::ViewFindForm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    // The boxes do not exist yet: codeEdit and categoryEdit stay null until the derived
    // constructor makes them.
    openAtFirstBox(this);
}

ViewFindForm::~ViewFindForm()
{
    // The pickers this form opened go with it.
    m_goodsPicker.free();
    FreeCodeTreePicker(CodeTree::Category);
}

void ViewFindForm::showEvent(QShowEvent *e)
{
    // Code and name are cleared together so that no code is left without its name. A derived form
    // must have made categoryEdit before it is shown, as it is used here without a test.
    m_categoryCode.clear();
    categoryEdit->clear();
    prepareShow();
    QDialog::showEvent(e);
}

bool ViewFindForm::eventFilter(QObject *o, QEvent *e)
{
    // confirm is virtual, so the key runs the derived form's own search; its result is not used
    // here. Keys that dialogConfirmKey does not take go on to QDialog.
    if (dialogConfirmKey(o, e, this, [this] { confirm(); }))
        return true;
    return QDialog::eventFilter(o, e);
}

void ViewFindForm::setCategory(const QString &code, const QString &name)
{
    m_categoryCode = code;
    categoryEdit->setText(name);
}

QString ViewFindForm::categoryCode() const
{
    // The code alone does not count. If the box has been emptied, m_categoryCode may still hold
    // the last pick, but the search gets an empty code and so no category condition.
    return categoryEdit->text().isEmpty() ? QString() : m_categoryCode;
}

void ViewFindForm::pickGoods()
{
    m_goodsPicker.pickCodeInto(m_db, this, codeEdit);
}

// The picker leaves its choice in the shared PickedCategory. It is read only after a true return,
// so giving up keeps the category chosen before.
void ViewFindForm::pickCategory()
{
    if (PickFromCodeTree(CodeTree::Category, this))
        setCategory(PickedCategory.code, PickedCategory.name);
}

// ---- GoodsFindForm ----

GoodsFindForm::GoodsFindForm(Database &db, const Options &o, std::function<bool(const GoodsCriteria &)> run, QWidget *parent)
    : ViewFindForm(db, parent), m_run(std::move(run))
{
    setWindowTitle(QStringLiteral("查询"));
    auto *top = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    int row = 0;
    // Each call fills one grid row and moves on to the next, so the order of the calls below is
    // the order on screen. Passing a button pointer also puts a ▼ button in the third column.
    auto edit = [&](const QString &caption, QPushButton **button = nullptr) {
        auto *e = new QLineEdit(this);
        e->installEventFilter(this);
        g->addWidget(new QLabel(caption, this), row, 0);
        g->addWidget(e, row, 1);
        if (button) {
            *button = new QPushButton(QStringLiteral("▼"), this);
            (*button)->setFixedWidth(28);
            (*button)->setAutoDefault(false);
            pickerKeys(e, *button);
            g->addWidget(*button, row, 2);
        }
        ++row;
        return e;
    };
    auto combo = [&](const QString &caption) {
        QComboBox *c = editableCombo(this);
        c->installEventFilter(this);
        // An editable box and its inner line edit are two objects; with the filter on both, Enter
        // is caught whichever of them receives the key.
        c->lineEdit()->installEventFilter(this);
        g->addWidget(new QLabel(caption, this), row, 0);
        g->addWidget(c, row, 1);
        ++row;
        return c;
    };
    codeEdit = edit(QStringLiteral("商品编号"), &goodsButton);
    nameEdit = edit(QStringLiteral("商品名称%"));
    barcodeEdit = edit(QStringLiteral("条形码%"));
    specEdit = edit(QStringLiteral("商品规格%"));
    categoryEdit = edit(QStringLiteral("分类名称"), &categoryButton);
    categoryEdit->setReadOnly(true);
    categoryEdit->setStyleSheet(QStringLiteral("background: aqua"));
    unitCombo = combo(QStringLiteral("库存单位"));
    fillCombo(unitCombo, db, QStringLiteral("SELECT dwmc FROM sp_dwb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("dwmc")));
    unitCombo->setCurrentText(QString());
    // Boxes the options do not ask for stay null, and criteria and pickWarehouses test for that.
    // The rows below move up, since the row counter advances only when a box is made.
    if (o.warehouse) {
        warehouseCombo = combo(QStringLiteral("仓库名称"));
        fillCombo(warehouseCombo, db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc")));
        warehouseCombo->setCurrentText(QString());
        warehousesButton = new QPushButton(QStringLiteral("多仓库"), this);
        // Buttons in a QDialog are auto-default, so Enter could press this one and open the picker
        // instead of starting the search.
        warehousesButton->setAutoDefault(false);
        // combo has already moved on to the next row. The warehouse box sits in row 6 and row is
        // now 7, so row - 1 puts the button beside its box.
        g->addWidget(warehousesButton, row - 1, 2);
        connect(warehousesButton, &QPushButton::clicked, this, &GoodsFindForm::pickWarehouses);
    }
    if (o.stopped) {
        stoppedCombo = combo(QStringLiteral("停用"));
        stoppedCombo->addItems({QStringLiteral("Y"), QStringLiteral("N")});
        // addItems has just selected Y. Left so, each search would be limited to stopped goods
        // without the user having asked for it.
        stoppedCombo->setCurrentText(QString());
    }
    remarkEdit = edit(QStringLiteral("备注%"));
    top->addLayout(g);
    addFindButtons(this, top, false, &okButton, &quitButton);
    resize(380, 0);
    connect(okButton, &QPushButton::clicked, this, &GoodsFindForm::confirm);
    connect(goodsButton, &QPushButton::clicked, this, &GoodsFindForm::pickGoods);
    connect(categoryButton, &QPushButton::clicked, this, &GoodsFindForm::pickCategory);
}

// Texts are passed as typed. The two optional fields keep their empty default when the form has no
// such box, and an empty field adds no condition.
GoodsCriteria GoodsFindForm::criteria() const
{
    GoodsCriteria c;
    c.spbh = codeEdit->text();
    c.spmc = nameEdit->text();
    c.sptxm = barcodeEdit->text();
    c.spgg = specEdit->text();
    c.categoryCode = categoryCode();
    c.spdwmc = unitCombo->currentText();
    c.spbz = remarkEdit->text();
    if (stoppedCombo)
        c.spty = stoppedCombo->currentText();
    if (warehouseCombo)
        c.warehouse = warehouseCombo->currentText();
    return c;
}

// Hands the criteria to the window's callback and does not close the dialog itself, so the user
// can change a box and search again.
bool GoodsFindForm::confirm()
{
    return m_run(criteria());
}

void GoodsFindForm::pickWarehouses()
{
    // The picked text replaces the whole content of the box and is not added to it. Its form is
    // checked later, when the statement is made.
    if (warehouseCombo && PickMultiValue(MultiPick::Warehouses, this))
        warehouseCombo->setCurrentText(PickedWarehouse.text);
}

// ---- StockViewForm ----

StockViewForm::StockViewForm(Database &db, QWidget *parent) : MdiListForm(parent), m_db(db) {}

// Call once, first in a window's constructor: it installs the window's layout, and addTab needs
// the tab widget it makes. Without tabs the member tabs stays null and the caller adds its page to
// the returned layout.
QVBoxLayout *StockViewForm::frame(const QString &caption, const QString &name, bool withTabs)
{
    setWindowTitle(caption);
    setObjectName(name);
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    if (withTabs) {
        tabs = new QTabWidget(this);
        tabs->setDocumentMode(true);
        top->addWidget(tabs);
    }
    return top;
}

// The spaces only widen the tab; partName is built from the bare caption, as in “总仓库”页. The order
// of the calls fixes the tab index that the currentChanged handlers test.
void StockViewForm::addTab(ViewPage *page, const QString &caption)
{
    const QString pad = QStringLiteral("     ");
    tabs->addTab(page, pad + caption + pad);
    page->partName = QStringLiteral("“%1”页").arg(caption);
}

// ---- 商品库存信息 ----

Tsp_spkc_frm::Tsp_spkc_frm(Database &db, QWidget *parent) : StockViewForm(db, parent)
{
    frame(QStringLiteral("商品库存信息"), QStringLiteral("sp_spkc_frm"), true);
    // One column definition serves both pages. Its field name sumkcsl is also what the quantity
    // filter and the row colours look up, so a rename has to be made in all of these places.
    const GridColumn quantity = summed(column("sumkcsl", "库存数量", 80, ColumnKind::Quantity), "总计");
    // The two flags at the end of the Spec ask for the 全部 button, which is connected below, and
    // for the 库存数量 filter.
    whole = new ViewPage({QStringLiteral("spkc1"), QStringLiteral("总库存信息"), QStringLiteral("spkc1"), QStringLiteral("总仓库"), true, true},
                         {counted(column("spbh", "商品编号", 90)), column("spmc", "商品名称", 140), column("spgg", "商品规格", 90),
                          column("spflmc", "分类名称", 90), column("spdwmc", "库存单位", 60), quantity,
                          column("spkcxx", "库存下限", 70, ColumnKind::Quantity), column("spkcsx", "库存上限", 70, ColumnKind::Quantity),
                          column("sptxm", "条形码", 110), column("spbz", "备注", 140)},
                         this);
    perWarehouse = new ViewPage({QStringLiteral("spkc2"), QStringLiteral("子库存信息"), QStringLiteral("spkc2"), QStringLiteral("子仓库"), true, true},
                                {counted(column("spbh", "商品编号", 90)), column("spmc", "商品名称", 140), column("spgg", "商品规格", 90),
                                 column("spflmc", "分类名称", 90), column("spdwmc", "库存单位", 60), quantity, column("ckmc", "仓库名称", 100),
                                 column("spkcxx", "库存下限", 70, ColumnKind::Quantity), column("spkcsx", "库存上限", 70, ColumnKind::Quantity),
                                 column("sptxm", "条形码", 110), column("spbz", "备注", 140)},
                                this);
    addTab(whole, QStringLiteral("总仓库"));
    addTab(perWarehouse, QStringLiteral("子仓库"));
    // Green below the lower limit, blue above an upper limit that is set.
    whole->grid->setRowColorizer([](const RowSet &rows, int r) {
        // With limits 10 and 50, a stock of 60 is blue, 5 is green, and 10, 30 and 50 keep the
        // default colour. An upper limit of 0 counts as not set, so 60 is then not blue. Blue is
        // tested first and wins if the limits cross: 20 with lower 50 and upper 10 is blue.
        const double q = number(rows, r, "sumkcsl"), lower = number(rows, r, "spkcxx"), upper = number(rows, r, "spkcsx");
        if (q > upper && upper > 0)
            return QColor(0, 0, 255);
        if (lower > q)
            return QColor(0, 128, 0);
        return QColor();
    });
    for (ViewPage *p : {whole, perWarehouse})
        p->gate(m_gating, {QStringLiteral("06b6f1z"), QStringLiteral("06b6f2z"), QStringLiteral("06b6f3z"), QStringLiteral("06b6f4z")});
    connect(whole->allButton, &QPushButton::clicked, this, &Tsp_spkc_frm::showAllWhole);
    connect(perWarehouse->allButton, &QPushButton::clicked, this, &Tsp_spkc_frm::showAllPerWarehouse);
    // The form lives only as long as exec runs, so each press starts with fresh, empty boxes, and
    // the callback's this outlasts it.
    connect(whole->findButton, &QPushButton::clicked, this, [this] {
        Tsp_spkc1_find_frm f(m_db, {}, [this](const GoodsCriteria &c) { return searchWhole(c); }, this);
        f.exec();
    });
    connect(perWarehouse->findButton, &QPushButton::clicked, this, [this] {
        // Options in order: no 停用 box, but the 仓库名称 box with its 多仓库 button.
        Tsp_spkc2_find_frm f(m_db, {false, true}, [this](const GoodsCriteria &c) { return searchPerWarehouse(c); }, this);
        f.exec();
    });
    // 子仓库 opens when it is first shown.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        // Index 1 is 子仓库 because it was added second. Once it has been read, coming back to the
        // tab keeps its rows, including those of a search.
        if (i == 1 && !perWarehouse->opened())
            perWarehouse->run(m_db, warehouseStockQuery(m_db.dialect(), kFirstRows), this);
    });
    whole->run(m_db, wholeStockQuery(m_db.dialect(), kFirstRows), this);
    pagesWithFocus(tabs, {whole->grid->view(), perWarehouse->grid->view()});
}

void Tsp_spkc_frm::showAllWhole()
{
    whole->run(m_db, wholeStockQuery(m_db.dialect(), 0), this);
}

void Tsp_spkc_frm::showAllPerWarehouse()
{
    perWarehouse->run(m_db, warehouseStockQuery(m_db.dialect(), 0), this);
}

// This search form has no warehouse box, so there is no multi-value text that could be refused,
// and run is called without the check. The limit 0 makes a search cover all goods, not just the
// first 100.
bool Tsp_spkc_frm::searchWhole(const GoodsCriteria &c)
{
    return whole->run(m_db, wholeStockQuery(m_db.dialect(), 0, c), this);
}

// The warehouse text may be malformed, so the statement is made inside runChecked. The lambda can
// hold c by reference because runChecked calls it before returning and does not store it.
bool Tsp_spkc_frm::searchPerWarehouse(const GoodsCriteria &c)
{
    return perWarehouse->runChecked(m_db, [&] { return warehouseStockQuery(m_db.dialect(), 0, c); }, this);
}

// ---- 库存报警信息 ----

Tsp_kcbj_frm::Tsp_kcbj_frm(Database &db, QWidget *parent) : StockViewForm(db, parent)
{
    frame(QStringLiteral("库存报警信息"), QStringLiteral("sp_kcbj_frm"), true);
    // Both pages show the same fields, so they share one list. The quantity has no sum below it
    // here, and the pages have no quantity filter.
    const QList<GridColumn> columns = {counted(column("spbh", "商品编号", 90)), column("spmc", "商品名称", 140), column("spgg", "商品规格", 90),
                                       column("spflmc", "分类名称", 90), column("spdwmc", "库存单位", 60),
                                       column("sumkcsl", "库存数量", 80, ColumnKind::Quantity),
                                       column("spkcxx", "库存下限", 70, ColumnKind::Quantity), column("spkcsx", "库存上限", 70, ColumnKind::Quantity),
                                       column("sptxm", "条形码", 110), column("spbz", "备注", 140), column("spty", "停用", 40)};
    const QString lowTitle = QStringLiteral("库存数量小于库存下限"), highTitle = QStringLiteral("库存数量大于库存上限");
    low = new ViewPage({QStringLiteral("kcbj1"), lowTitle, QStringLiteral("kcbj1"), lowTitle, true, false}, columns, this);
    high = new ViewPage({QStringLiteral("kcbj2"), highTitle, QStringLiteral("kcbj2"), highTitle, true, false}, columns, this);
    addTab(low, lowTitle);
    addTab(high, highTitle);
    for (ViewPage *p : {low, high}) {
        gridcol::colourStopped(p->grid);
        p->gate(m_gating, {QStringLiteral("06b7f1z"), QStringLiteral("06b7f2z"), QStringLiteral("06b7f3z"), QStringLiteral("06b7f4z")});
    }
    connect(low->allButton, &QPushButton::clicked, this, &Tsp_kcbj_frm::showAllLow);
    connect(high->allButton, &QPushButton::clicked, this, &Tsp_kcbj_frm::showAllHigh);
    connect(low->findButton, &QPushButton::clicked, this, [this] {
        // Options in order: the 停用 box, no warehouse box. The box starts empty, so stopped and
        // active goods are both searched until Y or N is entered.
        Tsp_kcbj1_find_frm f(m_db, {true, false}, [this](const GoodsCriteria &c) { return searchLow(c); }, this);
        f.exec();
    });
    connect(high->findButton, &QPushButton::clicked, this, [this] {
        Tsp_kcbj2_find_frm f(m_db, {true, false}, [this](const GoodsCriteria &c) { return searchHigh(c); }, this);
        f.exec();
    });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        // Same rule as in the stock window: the second tab is read when first shown, and again
        // after a failed read.
        if (i == 1 && !high->opened())
            high->run(m_db, highStockQuery(m_db.dialect(), kFirstRows), this);
    });
    low->run(m_db, lowStockQuery(m_db.dialect(), kFirstRows), this);
    pagesWithFocus(tabs, {low->grid->view(), high->grid->view()});
}

void Tsp_kcbj_frm::showAllLow() { low->run(m_db, lowStockQuery(m_db.dialect(), 0), this); }
void Tsp_kcbj_frm::showAllHigh() { high->run(m_db, highStockQuery(m_db.dialect(), 0), this); }
// Replaces the page's rows with every match, without a row limit; false tells the search form that
// the read failed.
bool Tsp_kcbj_frm::searchLow(const GoodsCriteria &c) { return low->run(m_db, lowStockQuery(m_db.dialect(), 0, c), this); }
bool Tsp_kcbj_frm::searchHigh(const GoodsCriteria &c) { return high->run(m_db, highStockQuery(m_db.dialect(), 0, c), this); }

// ---- 库存结存单 ----

Tsp_kcjcd_frm::Tsp_kcjcd_frm(Database &db, QWidget *parent) : StockViewForm(db, parent)
{
    QVBoxLayout *top = frame(QStringLiteral("库存结存单"), QStringLiteral("sp_kcjcd_frm"), false);
    const char *total = "总计";
    const char *money = "总额";
    // Neither 全部 nor the quantity filter: the rows come only from the query form, and allButton is
    // not connected for this page.
    sheet = new ViewPage({QStringLiteral("kcjcd"), QStringLiteral("库存结存单"), QStringLiteral("kcjcd"), QStringLiteral("库存结存单"), false, false},
                         {counted(column("spbh", "商品编号", 90)), column("spmc", "商品名称", 130), column("spgg", "商品规格", 80),
                          column("spflmc", "分类名称", 80), column("spdwmc", "库存单位", 60),
                          summed(column("sumqcsl", "期初数量", 75, ColumnKind::Quantity), total),
                          summed(column("sumqcje", "期初金额", 85, ColumnKind::Amount), money),
                          summed(column("sumrksl", "入库数量", 75, ColumnKind::Quantity), total),
                          summed(column("sumrkje", "入库金额", 85, ColumnKind::Amount), money),
                          summed(column("sumcksl", "出库数量", 75, ColumnKind::Quantity), total),
                          summed(column("sumckje", "出库金额", 85, ColumnKind::Amount), money),
                          summed(column("sumkcsl", "期末数量", 75, ColumnKind::Quantity), total),
                          summed(column("sumkcje", "期末金额", 85, ColumnKind::Amount), money),
                          column("sptxm", "条形码", 110), column("spbz", "备注", 120)},
                         this);
    top->addWidget(sheet);
    sheet->gate(m_gating, {QStringLiteral("06b8f1z"), QStringLiteral("06b8f2z"), QStringLiteral("06b8f3z"), QStringLiteral("06b8f4z")});
    connect(sheet->findButton, &QPushButton::clicked, this, &Tsp_kcjcd_frm::find);
    // Opens empty, with its columns; errors are ignored.
    try {
        // Loads the grid directly and not through run, so a failure shows no message, no read is
        // remembered for repeating, and the page does not count as opened.
        const SqlText q = balanceEmptyQuery(m_db.dialect());
        sheet->grid->load(m_db, q.sql, q.params);
    } catch (const DbError &) {
    }
}

void Tsp_kcjcd_frm::find()
{
    guarded(this, [&] {
        // The window is passed twice: as the sheet whose runQuery the form calls, and as the
        // dialog's parent.
        Tsp_kcjcdfind_frm f(this, this);
        f.exec();
    });
}

// messageParent is the query form, so a refused filter or a failed read is reported over the
// dialog the user is working in.
bool Tsp_kcjcd_frm::runQuery(const BalanceCriteria &c, QWidget *messageParent)
{
    return sheet->runChecked(m_db, [&] { return balanceQuery(m_db.dialect(), c); }, messageParent);
}

Tsp_kcjcdfind_frm::Tsp_kcjcdfind_frm(Tsp_kcjcd_frm *sheet, QWidget *parent)
    : ViewFindForm(sheet->db(), parent), m_sheet(sheet)
{
    setWindowTitle(QStringLiteral("查询"));
    auto *top = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    // Unlike in GoodsFindForm, button, edit and combo do not advance the row, so a box and its
    // button can share one. Each row must end with ++row, or the next widgets land on top of it;
    // only dateRow does this itself.
    int row = 0;
    auto button = [&](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        if (caption == QStringLiteral("▼"))
            b->setFixedWidth(28);
        g->addWidget(b, row, 2);
        return b;
    };
    auto edit = [&](const QString &caption) {
        auto *e = new QLineEdit(this);
        e->installEventFilter(this);
        g->addWidget(new QLabel(caption, this), row, 0);
        g->addWidget(e, row, 1);
        return e;
    };
    // upper turns on capitals for the audit, type and warehouse boxes; the unit is taken as typed.
    auto combo = [&](const QString &caption, bool upper) {
        QComboBox *c = editableCombo(this);
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        if (upper)
            upperCaseTyping(c);
        g->addWidget(new QLabel(caption, this), row, 0);
        g->addWidget(c, row, 1);
        return c;
    };
    codeEdit = edit(QStringLiteral("商品编号"));
    goodsButton = button(QStringLiteral("▼"));
    pickerKeys(codeEdit, goodsButton);
    ++row;
    nameEdit = edit(QStringLiteral("商品名称%")); ++row;
    barcodeEdit = edit(QStringLiteral("条形码%")); ++row;
    specEdit = edit(QStringLiteral("商品规格%")); ++row;
    categoryEdit = edit(QStringLiteral("分类名称"));
    categoryEdit->setReadOnly(true);
    categoryEdit->setStyleSheet(QStringLiteral("background: aqua"));
    categoryButton = button(QStringLiteral("▼"));
    pickerKeys(categoryEdit, categoryButton);
    ++row;
    // This box, the two type boxes and the warehouse box get their lists in prepareShow, not here.
    unitCombo = combo(QStringLiteral("库存单位"), false); ++row;
    remarkEdit = edit(QStringLiteral("备注%")); ++row;
    auditCombo = combo(QStringLiteral("审核"), true);
    auditCombo->addItems({QStringLiteral("Y"), QStringLiteral("N")});
    // The same default as BalanceCriteria::sfsh. prepareShow does not touch this box, so the
    // choice is set only when the form is built.
    auditCombo->setCurrentText(QStringLiteral("Y"));
    ++row;
    stockInCombo = combo(QStringLiteral("入库类别"), true);
    stockInButton = button(QStringLiteral("多类别"));
    ++row;
    stockOutCombo = combo(QStringLiteral("出库类别"), true);
    stockOutButton = button(QStringLiteral("多类别"));
    ++row;
    warehouseCombo = combo(QStringLiteral("仓库名称"), true);
    warehousesButton = button(QStringLiteral("多仓库"));
    ++row;
    // Takes pointers to the members because it makes both widgets itself and stores them there.
    auto dateRow = [&](const QString &caption, QCheckBox **tick, QDateEdit **date) {
        *tick = new QCheckBox(caption, this);
        *date = new QDateEdit(this);
        (*date)->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        (*date)->setCalendarPopup(true);
        (*date)->installEventFilter(this);
        tickOnChosenDate(*tick, *date);
        g->addWidget(*tick, row, 0);
        g->addWidget(*date, row, 1);
        ++row;
    };
    dateRow(QStringLiteral("统计日期"), &fromOn, &fromDate);
    dateRow(QStringLiteral("到"), &toOn, &toDate);
    top->addLayout(g);
    addFindButtons(this, top, false, &okButton, &quitButton);
    resize(400, 0);
    connect(okButton, &QPushButton::clicked, this, &Tsp_kcjcdfind_frm::confirm);
    connect(goodsButton, &QPushButton::clicked, this, &Tsp_kcjcdfind_frm::pickGoods);
    connect(categoryButton, &QPushButton::clicked, this, &Tsp_kcjcdfind_frm::pickCategory);
    // Each picker returns its text in a shared variable of its own, read only after a true return.
    // setCurrentText does not count as typing, so picked names are not turned into capitals.
    connect(stockInButton, &QPushButton::clicked, this, [this] {
        if (PickMultiValue(MultiPick::StockInTypes, this))
            stockInCombo->setCurrentText(PickedStockInType.text);
    });
    connect(stockOutButton, &QPushButton::clicked, this, [this] {
        if (PickMultiValue(MultiPick::StockOutTypes, this))
            stockOutCombo->setCurrentText(PickedStockOutType.text);
    });
    connect(warehousesButton, &QPushButton::clicked, this, [this] {
        if (PickMultiValue(MultiPick::Warehouses, this))
            warehouseCombo->setCurrentText(PickedWarehouse.text);
    });
}

// Called from showEvent, before the base class handles the event, so the dates and lists are in
// place by then.
void Tsp_kcjcdfind_frm::prepareShow()
{
    // The current month of the computer's calendar, both bounds ticked.
    const QDate today = QDate::currentDate();
    fromDate->setDate(QDate(today.year(), today.month(), 1));
    // daysInMonth handles short months and leap years: on any day of February 2024 the period is 1
    // to 29 February.
    toDate->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    fromOn->setChecked(true);
    toOn->setChecked(true);
    Database &db = m_sheet->db();
    // A new form's boxes are empty and fillCombo keeps them so; none of the four adds a condition
    // until the user fills it.
    fillCombo(unitCombo, db, QStringLiteral("SELECT dwmc FROM sp_dwb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("dwmc")));
    fillCombo(stockInCombo, db, QStringLiteral("SELECT rklb FROM sp_rklbb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("rklb")));
    fillCombo(stockOutCombo, db, QStringLiteral("SELECT cklb FROM sp_cklbb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("cklb")));
    fillCombo(warehouseCombo, db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc")));
}

// The dates are passed even when unticked; fromOn and toOn say whether they count. The warehouse
// text goes into warehouses, not goods.warehouse, which stays empty like goods.spty.
BalanceCriteria Tsp_kcjcdfind_frm::criteria() const
{
    BalanceCriteria c;
    c.goods.spbh = codeEdit->text();
    c.goods.spmc = nameEdit->text();
    c.goods.sptxm = barcodeEdit->text();
    c.goods.spgg = specEdit->text();
    c.goods.categoryCode = categoryCode();
    c.goods.spdwmc = unitCombo->currentText();
    c.goods.spbz = remarkEdit->text();
    c.sfsh = auditCombo->currentText();
    c.stockInTypes = stockInCombo->currentText();
    c.stockOutTypes = stockOutCombo->currentText();
    c.warehouses = warehouseCombo->currentText();
    c.fromOn = fromOn->isChecked();
    c.toOn = toOn->isChecked();
    c.from = fromDate->date();
    c.to = toDate->date();
    return c;
}

bool Tsp_kcjcdfind_frm::confirm()
{
    // A date being typed is taken before the query runs.
    if (!commitTypedDate(this))
        return false;
    // criteria must be read after the commit above, or it would still hold the date from before
    // the typing. The form is passed as the parent for messages and is not closed here.
    const bool ran = m_sheet->runQuery(criteria(), this);
    // Done whether or not the query succeeded, since the form stays open for another try.
    selectTypedDate(this);
    return ran;
}

} // namespace kv::stockviews

namespace kv {

void registerStockViewForms()
{
    using namespace stockviews;
    // The number and the class name are the keys the form is registered under. SessionDb is called
    // when a window is opened, not here, so registering needs no database connection.
    FormRegistry::instance().add(646, QStringLiteral("Tsp_spkc_frm"), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Tsp_spkc_frm(SessionDb(), parent); });
    FormRegistry::instance().add(647, QStringLiteral("Tsp_kcbj_frm"), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Tsp_kcbj_frm(SessionDb(), parent); });
    FormRegistry::instance().add(648, QStringLiteral("Tsp_kcjcd_frm"), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Tsp_kcjcd_frm(SessionDb(), parent); });
#ifdef KV_POSTING_WITH_DOCS
    // Compiled in only with KV_POSTING_WITH_DOCS, the same switch that includes the posting
    // headers at the top.
    registerStockPosting();
#endif
}

} // namespace kv
