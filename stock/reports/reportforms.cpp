/*
 * Shows the stock reports, daily, monthly, detail and summary, as grids filled from find dialogs.
 * A report form opens with columns but no rows; find() makes a fresh dialog, whose confirm() turns
 * its boxes into a ReportSql through query() and hands that to the report's runQuery, which loads
 * the grid. The document type's descriptor decides which columns and filters exist, so boxes for
 * absent features are never built and must be checked before use. The last part registers the form
 * classes with their menu numbers and installs document printing.
 */
#include "stock/reports/reportforms.h"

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
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentqueryform.h"
#include "stock/family/glsz_frm.h"
#include "stock/reports/documentprint.h"
#include "platform/nextrow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace kv {

namespace {

const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");

const QString kBlue = QStringLiteral("color: blue;");

using gridcol::column;
using gridcol::footed;

// NoInsert keeps typed text out of the drop-down list. The boxes are editable because a filter may
// hold text that is no list entry, such as the combined text of a multiple pick.
QComboBox *editableCombo(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(20);
    return c;
}

// Fills a find form's box with the first column of a statement; a failure leaves it empty and
// closes the form (openingList).
void fillCombo(QComboBox *c, Database &db, const QString &sql, const QString &keep = QString())
{
    c->clear();
    c->addItems(openingList(c, db, sql));
    // Qt selects the first item when items are added to an empty box, which would act as an
    // unwanted filter. Setting the text afterwards, empty by default, undoes that.
    c->setCurrentText(keep);
}

// Listens to textEdited, which fires for the user's typing but not for setText, so the handler
// does not call itself and texts put in by a picker keep their case. setText moves the cursor to
// the end, hence the saved position; without it, typing in the middle of a word would jump.
void upperCaseTyping(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = e->cursorPosition();
            e->setText(up);
            e->setCursorPosition(pos);
        }
    });
}


// Only the column cklb selects the stock-out categories; every other type column falls to the
// stock-in ones, so a type with a third catalogue needs its own case here.
MultiPick typePick(const DocumentType &t)
{
    return t.typeColumn == QLatin1String("cklb") ? MultiPick::StockOutTypes : MultiPick::StockInTypes;
}

// A date column as the detail shows it. A document's lines come together and share its dates, so
// each run of one stored value is converted once.
class DateRun {
public:
    explicit DateRun(bool withTime) : m_withTime(withTime) {}
    // Returns the cached text while the same value repeats. For a new value the quick path is
    // tried first, and the full date parse runs only if that declines. A null is passed back
    // untouched and does not disturb the cache, so a run may continue after it.
    QVariant shown(const QVariant &stored)
    {
        if (stored.isNull())
            return stored;
        if (stored != m_stored) {
            m_stored = stored;
            if (!plainText(stored)) {
                const QDateTime dt = dateTimeOf(stored);
                m_text = m_withTime ? documentDateText(dt) : dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            }
        }
        return m_text;
    }

private:
    // SQLite stores "yyyy-MM-dd HH:mm:ss"; the shown text is a part of it. Parsing it as a date-time
    // costs tens of microseconds a value, the bulk of a long detail's conversion.
    bool plainText(const QVariant &stored)
    {
        // Returning false means m_text has not been touched and the caller must convert the value
        // itself; true means m_text is ready.
        if (stored.typeId() != QMetaType::QString)
            return false;
        const QString s = stored.toString();
        // Checks the length and separators first, so the fixed offsets used below are all within
        // the text.
        if (s.size() != 19 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-') || s[10] != QLatin1Char(' ') || s[13] != QLatin1Char(':')
            || s[16] != QLatin1Char(':'))
            return false;
        auto number = [&](int from, int length) {
            int n = 0;
            for (int i = from; i < from + length; ++i) {
                // isDigit also accepts digits of other scripts, so the upper bound restricts it to
                // 0 to 9. The -1 can never be a parsed number, which makes it usable as the
                // failure mark.
                if (!s[i].isDigit() || s[i].unicode() > '9')
                    return -1;
                n = n * 10 + (s[i].unicode() - '0');
            }
            return n;
        };
        const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2), sec = number(17, 2);
        // A text of the right shape but with an impossible value, such as month 13 or hour 25, is
        // turned down here, so it is not shown as if it were a date.
        if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || !QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, sec))
            return false;
        const bool midnight = h == 0 && mi == 0 && sec == 0;
        // With time wanted, a value ending in 08:15:00 is shown whole and one ending in 00:00:00
        // is cut to its first ten characters. Without time the cut is always made.
        m_text = m_withTime && !midnight ? s : s.left(10);
        return true;
    }

    // Fixed for the life of the object, because the cached text was made under it.
    bool m_withTime;
    // The last value that was not null. It starts as a null variant, so the first real value
    // always counts as new.
    QVariant m_stored;
    // The shown text that belongs to m_stored; the two must change together.
    QString m_text;
};

// The detail's rows with their dates as it shows them: kdrq the day with the time only when it is
// not midnight, the term (fkqx, where the type has one) the day only. Each value is converted as it
// is read, while its row is at hand, instead of in a second pass over millions of rows.
RowSet detailRows(QSqlQuery &q)
{
    RowSet rs;
    const QSqlRecord rec = q.record();
    const int columns = rec.count();
    for (int i = 0; i < columns; ++i)
        rs.fields << rec.fieldName(i);
    // The positions are looked up once, before the loop. A column the query lacks must give an
    // index that matches no loop position, so that its comparison below simply never holds.
    const int at = rs.fieldIndex(QStringLiteral("kdrq"));
    const int term = rs.fieldIndex(QStringLiteral("fkqx"));
    // Each column has its own cache. A shared one would be overwritten at every cell, and the two
    // columns also differ in whether the time is shown.
    DateRun kdrq(true), fkqx(false);
    while (nextRow(q)) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(i == at ? kdrq.shown(q.value(i)) : i == term ? fkqx.shown(q.value(i)) : q.value(i));
        rs.rows.append(std::move(row));
    }
    return rs;
}

} // namespace

// ---- report form ----

// Wide enough for a whole document number, goods code, date and time, as the lists' columns are.
constexpr int kNumberWidth = 110, kCodeWidth = 80, kDateWidth = 85, kDateTimeWidth = 110;

// The columns for goods totals of types without the stock-take layout. The count sits under the
// goods code, and sums stand under quantity and amount only, since adding up average prices gives
// no meaningful figure.
QList<GridColumn> DocumentReportForm::perGoodsColumns()
{
    return {footed(column(QStringLiteral("spbh"), QStringLiteral("商品编号"), kCodeWidth), QStringLiteral("记录数"), FooterKind::Count),
            column(QStringLiteral("spmc"), QStringLiteral("商品名称"), 100),
            column(QStringLiteral("spgg"), QStringLiteral("商品规格"), 60),
            column(QStringLiteral("spflmc"), QStringLiteral("分类名称"), 60),
            column(QStringLiteral("spdwmc"), QStringLiteral("库存单位"), 60),
            footed(column(QStringLiteral("sumsl"), QStringLiteral("数量"), 60, ColumnKind::Quantity), QStringLiteral("总计"), FooterKind::Sum),
            column(QStringLiteral("avgwqsdj"), QStringLiteral("单价"), 60, ColumnKind::Price),
            footed(column(QStringLiteral("sumwqsje"), QStringLiteral("金额"), 70, ColumnKind::Amount), QStringLiteral("总额"), FooterKind::Sum),
            column(QStringLiteral("sptxm"), QStringLiteral("条形码"), 100),
            column(QStringLiteral("spbz"), QStringLiteral("备注"), 150)};
}

// A stock-take swaps the quantity, price and amount for the eight sum-prefixed figures and shows
// no price; all other layouts share the plain set.
QList<GridColumn> DocumentReportForm::perGoodsColumns(const DocumentType &type)
{
    if (type.lineLayout != LineLayout::StockTake)
        return perGoodsColumns();
    QList<GridColumn> c{footed(column(QStringLiteral("spbh"), QStringLiteral("商品编号"), kCodeWidth), QStringLiteral("记录数"), FooterKind::Count),
                        column(QStringLiteral("spmc"), QStringLiteral("商品名称"), 80), column(QStringLiteral("spgg"), QStringLiteral("商品规格"), 60),
                        column(QStringLiteral("spflmc"), QStringLiteral("分类名称"), 60), column(QStringLiteral("spdwmc"), QStringLiteral("库存单位"), 60)};
    c << stockTakeFigures(QStringLiteral("sum"));
    c << column(QStringLiteral("sptxm"), QStringLiteral("条形码"), 100) << column(QStringLiteral("spbz"), QStringLiteral("备注"), 200);
    return c;
}

// The prefix joins the field names to those of the query: "sum" gives sumqcsl to sumsyje, eight
// columns in all, while an empty prefix gives the line's own names and a ninth column, the price,
// between quantities and amounts.
QList<GridColumn> DocumentReportForm::stockTakeFigures(const QString &prefix)
{
    QList<GridColumn> c;
    const QList<QPair<QString, QString>> quantities{{QStringLiteral("qcsl"), QStringLiteral("期初数量")}, {QStringLiteral("kcsl"), QStringLiteral("库存数量")},
                                                    {QStringLiteral("pdsl"), QStringLiteral("盘点数量")}, {QStringLiteral("sysl"), QStringLiteral("损溢数量")}};
    const QList<QPair<QString, QString>> amounts{{QStringLiteral("qcje"), QStringLiteral("期初金额")}, {QStringLiteral("kcje"), QStringLiteral("库存金额")},
                                                 {QStringLiteral("pdje"), QStringLiteral("盘点金额")}, {QStringLiteral("syje"), QStringLiteral("损溢金额")}};
    for (const auto &[f, t] : quantities)
        c << footed(column(prefix + f, t, 60, ColumnKind::Quantity), QStringLiteral("总计"), FooterKind::Sum);
    // Only single lines have a price of their own, so the totals variant leaves it out.
    if (prefix.isEmpty())
        c << column(QStringLiteral("dj"), QStringLiteral("单价"), 60, ColumnKind::Price);
    for (const auto &[f, t] : amounts)
        c << footed(column(prefix + f, t, 60, ColumnKind::Amount), QStringLiteral("总额"), FooterKind::Sum);
    return c;
}

// Builds the line-by-line columns from the type's descriptor: a column appears only where the
// matching label, noun or flag is set. The stock-take returns early with its own list, so later
// additions to the general part do not reach it.
QList<GridColumn> DocumentReportForm::detailColumns(const DocumentType &type)
{
    const QString total = QStringLiteral("总计");
    if (type.lineLayout == LineLayout::StockTake) {
        QList<GridColumn> c{footed(column(QStringLiteral("djbh"), QStringLiteral("单据编号"), kNumberWidth), QStringLiteral("记录数"), FooterKind::Count),
                            column(QStringLiteral("kdrq"), type.dateLabel, kDateWidth), column(QStringLiteral("ckmc"), type.warehouseLabel, 80),
                            column(QStringLiteral("spbh"), QStringLiteral("商品编号"), kCodeWidth), column(QStringLiteral("spmc"), QStringLiteral("商品名称"), 100),
                            column(QStringLiteral("spgg"), QStringLiteral("商品规格"), 60), column(QStringLiteral("spflmc"), QStringLiteral("分类名称"), 60),
                            column(QStringLiteral("spdwmc"), QStringLiteral("库存单位"), 60)};
        c << stockTakeFigures(QString());
        c << column(QStringLiteral("sptxm"), QStringLiteral("条形码"), 100) << column(QStringLiteral("jbrxm"), QStringLiteral("经办人"), 60)
          << column(QStringLiteral("sfsh"), QStringLiteral("审核"), 40) << column(QStringLiteral("shrq"), QStringLiteral("审核日期"), kDateTimeWidth, ColumnKind::DateTime)
          << column(QStringLiteral("sfzf"), QStringLiteral("作废"), 40) << column(QStringLiteral("bz"), QStringLiteral("备注"), 150);
        return c;
    }
    QList<GridColumn> c{footed(column(QStringLiteral("djbh"), QStringLiteral("单据编号"), kNumberWidth), QStringLiteral("记录数"), FooterKind::Count),
                        column(QStringLiteral("kdrq"), type.dateLabel, kDateWidth)};
    // Independent of the single warehouse label below, so the descriptor alone decides whether a
    // type shows two warehouses, one or none.
    if (type.twoWarehouses)
        c << column(QStringLiteral("ckckmc"), QStringLiteral("出库仓库"), 80) << column(QStringLiteral("rkckmc"), QStringLiteral("入库仓库"), 80);
    if (!type.warehouseLabel.isEmpty())
        c << column(QStringLiteral("ckmc"), type.warehouseLabel, 80);
    if (!type.typeColumn.isEmpty())
        c << column(type.typeColumn, type.typeLabel, 80);
    c << column(QStringLiteral("spbh"), QStringLiteral("商品编号"), kCodeWidth) << column(QStringLiteral("spmc"), QStringLiteral("商品名称"), 100)
      << column(QStringLiteral("spgg"), QStringLiteral("商品规格"), 60) << column(QStringLiteral("spflmc"), QStringLiteral("分类名称"), 60)
      << column(QStringLiteral("spdwmc"), QStringLiteral("单位"), 60)
      << footed(column(QStringLiteral("sl"), QStringLiteral("数量"), 60, ColumnKind::Quantity), total, FooterKind::Sum)
      << column(QStringLiteral("dj"), QStringLiteral("单价"), 60, ColumnKind::Price)
      << footed(column(QStringLiteral("je"), QStringLiteral("金额"), 70, ColumnKind::Amount), QStringLiteral("总额"), FooterKind::Sum);
    // The same layout test as in the printed line table, so the stock unit and quantity appear on
    // screen and on paper for the same types.
    if (type.lineLayout == LineLayout::Stock)
        c << column(QStringLiteral("kcdw"), QStringLiteral("库存单位"), 60)
          << footed(column(QStringLiteral("kcsl"), QStringLiteral("库存数量"), 60, ColumnKind::Quantity), total, FooterKind::Sum);
    c << column(QStringLiteral("sptxm"), QStringLiteral("条形码"), 100);
    if (!type.partnerNoun.isEmpty())
        c << column(QStringLiteral("wldwbh"), type.partnerNoun + QStringLiteral("编号"), 80)
          << column(QStringLiteral("wldwmc"), type.partnerNoun + QStringLiteral("名称"), 100);
    // The term or the department right after the partner's name.
    if (!type.termLabel.isEmpty())
        c << column(QStringLiteral("fkqx"), type.termLabel, kDateWidth);
    if (!type.departmentLabel.isEmpty())
        c << column(QStringLiteral("bmmc"), type.departmentLabel, 60);
    // The partner's columns are added in two blocks, split around the term and department. Merging
    // the blocks would move those two behind the address and contact.
    if (!type.partnerNoun.isEmpty())
        c << column(QStringLiteral("dz"), QStringLiteral("地址"), 120) << column(QStringLiteral("dh"), QStringLiteral("电话"), 100)
          << column(QStringLiteral("cz"), QStringLiteral("传真"), 100) << column(QStringLiteral("lxr_xm"), QStringLiteral("联系人"), 60)
          << column(QStringLiteral("lxr_bm"), QStringLiteral("部门"), 60) << column(QStringLiteral("lxr_lxdh"), QStringLiteral("联系电话"), 100);
    c << column(QStringLiteral("jbrxm"), QStringLiteral("经办人"), 60) << column(QStringLiteral("sfsh"), QStringLiteral("审核"), 40)
      << column(QStringLiteral("sfzf"), QStringLiteral("作废"), 40) << column(QStringLiteral("bz"), QStringLiteral("备注"), 150);
    return c;
}

// Derives the report's settings from type and kind once, before the pane is built from them. The
// same perGoods() test picks the columns, the opening statement and, in runQuery, the way rows are
// read, so these have to agree.
DocumentReportForm::DocumentReportForm(const DocumentType &type, ReportKind kind, Database &db, QWidget *parent)
    : MdiListForm(parent), m_type(type), m_spec(reportSpec(type, kind)), m_db(db)
{
    setObjectName(m_spec.instanceName);
    setWindowTitle(m_spec.caption);
    setWithoutBorderIcons(this);
    buildPane(this, this, {m_spec.layoutKey, m_spec.caption, m_spec.templateName, m_spec.caption, false, 1, kBlue, QStringLiteral("DBGridEh1")},
              m_spec.perGoods() ? perGoodsColumns(type) : detailColumns(type));
    // Goods totals carry no audit or void column, so colouring by status applies to the detail
    // alone.
    if (!m_spec.perGoods())
        gridcol::colourDocumentStatus(grid);  // voided rows red (also when audited), audited rows blue
    connect(findButton, &QPushButton::clicked, this, &DocumentReportForm::find);
    gate(m_gating, m_spec.tokens);
    // Opens empty, with its columns; a failure is ignored.
    try {
        const ReportSql q = m_spec.perGoods() ? ReportQueries::emptyPerGoods(type, m_db.dialect()) : ReportQueries::emptyDetail(type);
        // Loaded directly and not through runQuery, so this opening read is not remembered as the
        // one to repeat and a failure brings up no message.
        grid->load(m_db, q.sql, q.params);
    } catch (const DbError &) {
    }
}

DocumentReportForm::~DocumentReportForm() = default;

// Runs a built query and fills the grid. Returns true only when rows were loaded; a refused query
// shows its message and leaves the grid as it was, while a database failure empties the grid.
bool DocumentReportForm::runQuery(const ReportSql &q, QWidget *messageParent)
{
    if (!q.ok) {
        showInfo(q.message, messageParent);
        return false;
    }
    // Keeps the query by value, because the dialog that built it is destroyed when find() ends;
    // for the same reason a repeat shows its messages over the report itself. It is stored before
    // running, so a query that fails can still be repeated, whereas a refused one never gets here.
    rememberRead([this, q] { return runQuery(q, this); });
    try {
        RowSet rows;
        {
            // The inner block destroys the query object before the grid takes the rows, so the
            // statement is not held open while the grid redraws.
            QSqlQuery result = m_db.exec(q.sql, q.params);
            rows = m_spec.perGoods() ? RowSet::fromQuery(result) : detailRows(result);
        }
        grid->setRows(rows);
        return true;
    } catch (const DbError &e) {
        // Cleared so that rows from an earlier query cannot be taken for the result of the one
        // that failed.
        grid->setRows(RowSet());
        showDbFailure(kQueryFailed, e, messageParent);
        return false;
    }
}

// A findFactory set on the form takes precedence over both built-in dialogs. The goods totals
// other than the summary ask for a period, the rest for full criteria. The caller owns the
// returned dialog.
QDialog *DocumentReportForm::createFindForm()
{
    if (findFactory)
        return findFactory(*this);
    if (m_spec.perGoods() && m_spec.kind != ReportKind::Summary)
        return new PeriodFindForm(this, this);
    return new CriteriaFindForm(this, this);
}

void DocumentReportForm::find()
{
    guarded(this, [&] {
        // The dialog has the report as its parent, yet it is deleted as soon as exec() returns or
        // throws. Each search therefore starts with a new dialog and its default filters, and old
        // dialogs do not pile up under the report.
        std::unique_ptr<QDialog> f(createFindForm());
        f->exec();
    });
}

// ---- the find forms' shared part ----

ReportFindForm::ReportFindForm(DocumentReportForm *report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(QStringLiteral("查询"));
    // Sets the complete set of flags, so the title bar has a close button but no minimise,
    // maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    openAtFirstBox(this);
}

ReportFindForm::~ReportFindForm() = default;

// Called by the derived constructors once their boxes are laid out, because the buttons go below
// whatever the layout already holds. The result of confirm() is ignored for a click.
void ReportFindForm::addButtons(QVBoxLayout *top, bool centred)
{
    addFindButtons(this, top, centred, &okButton, &quitButton, kBlue);
    connect(okButton, &QPushButton::clicked, this, &ReportFindForm::confirm);
}

// Sees the events of those boxes on which a derived form has installed it; a box added without
// installEventFilter does not get the confirm key. Returning true stops the key from reaching the
// box as well.
bool ReportFindForm::eventFilter(QObject *o, QEvent *e)
{
    if (dialogConfirmKey(o, e, this, [this] { confirm(); }))
        return true;
    return QDialog::eventFilter(o, e);
}

// The common end of the OK button and the confirm key. It does not close the dialog, so the user
// can change a filter and run again; false means that the typed date was not accepted or the query
// did not load.
bool ReportFindForm::confirm()
{
    // A date being typed is taken before the query is built.
    if (!commitTypedDate(this))
        return false;
    // query() is supplied by the derived form, and the dialog is passed as message parent so that
    // errors appear over it and not behind it.
    const bool ran = m_report->runQuery(query(), this);
    selectTypedDate(this);
    return ran;
}

// ---- daily and monthly find form ----

PeriodFindForm::PeriodFindForm(DocumentReportForm *report, QWidget *parent) : ReportFindForm(report, parent)
{
    const DocumentType &t = report->type();
    const bool monthly = report->spec().kind == ReportKind::Monthly;
    auto *top = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    int row = 0;
    // Builds one line of label, box and picker button, and hands the button back through b. It
    // captures locals by reference, so it may only be used inside this constructor.
    auto boxRow = [&](const QString &label, const QString &name, const QString &button, const QString &buttonName, QPushButton **b) {
        QComboBox *c = editableCombo(this, name);
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        upperCaseTyping(c->lineEdit());
        g->addWidget(new QLabel(label, this), row, 0);
        g->addWidget(c, row, 1);
        *b = new QPushButton(button, this);
        (*b)->setObjectName(buttonName);
        (*b)->setAutoDefault(false);
        pickerKeys(c, *b);
        g->addWidget(*b, row, 2);
        ++row;
        return c;
    };
    // Without a warehouse label neither box nor button is made, and query() then passes an empty
    // warehouse text.
    if (!t.warehouseLabel.isEmpty()) {
        warehouseCombo = boxRow(t.warehouseLabel, QStringLiteral("ComboBox3"), QStringLiteral("多仓库"), QStringLiteral("SpeedButton81"),
                                &warehousesButton);
        connect(warehousesButton, &QPushButton::clicked, this, [this] {
            guarded(this, [&] {
                // The text is replaced only when the pick is accepted; a cancelled one leaves what
                // was typed.
                if (PickMultiValue(MultiPick::Warehouses, this))
                    warehouseCombo->setCurrentText(PickedWarehouse.text);
            });
        });
        fillCombo(warehouseCombo, report->db(), QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc")));
    }
    if (!t.typeColumn.isEmpty()) {
        typeCombo = boxRow(t.typeLabel, QStringLiteral("ComboBox4"), QStringLiteral("多类别"), QStringLiteral("SpeedButton82"), &typesButton);
        const MultiPick kind = typePick(t);
        connect(typesButton, &QPushButton::clicked, this, [this, kind] {
            guarded(this, [&] {
                if (PickMultiValue(kind, this))
                    typeCombo->setCurrentText(multiPickSpec(kind).result->text);
            });
        });
        // Table and column names cannot be bound as parameters, so they are put into the
        // statement; they come from the type's descriptor and not from the user's input.
        fillCombo(typeCombo, report->db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(t.typeColumn, t.typeCatalogue, SqlDialect::ciOrder(t.typeColumn)));
    }
    date = new QDateEdit(this);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    if (monthly) {
        date->setDisplayFormat(QStringLiteral("yyyy'年'  MM'月'"));  // changed with the arrows
    } else {
        date->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        date->setCalendarPopup(true);
    }
    // The date box needs the filter too, or the confirm key would not work while the focus is in
    // it.
    date->installEventFilter(this);
    g->addWidget(new QLabel(t.dateLabel, this), row, 0);
    g->addWidget(date, row, 1);
    ++row;
    g->setColumnMinimumWidth(1, 220);
    top->addLayout(g);
    addButtons(top, false);
}

PeriodFindForm::~PeriodFindForm() = default;

// The date is set on every show, before the base class handles the event. For a month the day is
// set to 1, so stepping through the months never meets a day that a shorter month lacks, as would
// happen from the 31st.
void PeriodFindForm::showEvent(QShowEvent *e)
{
    const QDate today = QDate::currentDate();
    date->setDate(m_report->spec().kind == ReportKind::Monthly ? QDate(today.year(), today.month(), 1) : today);
    QDialog::showEvent(e);
}

// The whole date is passed even for a month, where only year and month are visible. Boxes that
// were not built count as empty texts.
ReportSql PeriodFindForm::query() const
{
    const DocumentType &t = m_report->type();
    const QString w = warehouseCombo ? warehouseCombo->currentText() : QString();
    const QString k = typeCombo ? typeCombo->currentText() : QString();
    const SqlDialect &d = m_report->db().dialect();
    return m_report->spec().kind == ReportKind::Monthly ? ReportQueries::monthly(t, d, date->date(), w, k)
                                                        : ReportQueries::daily(t, d, date->date(), w, k);
}

// ---- detail and summary find form ----

CriteriaFindForm::CriteriaFindForm(DocumentReportForm *report, QWidget *parent)
    : ReportFindForm(report, parent), m_names(DocumentExtensions::forType(report->type()).reportFindNames)
{
    // Builds the filters in reading order through the helpers below. The shared control names pass
    // through m_names, where a type can substitute its own; edit(), combo() and control() use the
    // same mapping, so a lookup must start from the shared name and not from the substituted one.
    const DocumentType &t = report->type();
    const bool summary = report->spec().kind == ReportKind::Summary;
    auto *top = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    int row = 0, side = 0;
    // Two filters to a row: label, control, button; Tab goes through them in that order, a box's
    // button right after it.
    QList<QWidget *> tabOrder;
    // The second filter of a row starts at grid column 3, so its label, control and button take
    // columns 3, 4 and 5. After it, side returns to 0 and the row advances: the third filter lands
    // in row 1, column 0.
    auto place = [&](const QString &label, QWidget *w, QPushButton *button = nullptr) {
        g->addWidget(new QLabel(label, this), row, side * 3);
        g->addWidget(w, row, side * 3 + 1);
        // A filter without a button adds a null entry, so tabChain has to cope with nulls in the
        // list.
        tabOrder << w << button;
        if (button) {
            g->addWidget(button, row, side * 3 + 2);
            pickerKeys(w, button);
        }
        if (++side == 2) {
            side = 0;
            ++row;
        }
    };
    auto lineEdit = [&](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(m_names.value(name, name));
        e->installEventFilter(this);
        return e;
    };
    auto comboBox = [&](const QString &name, bool upper) {
        QComboBox *c = editableCombo(this, m_names.value(name, name));
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        // Only boxes asked for with upper change the typed letters; the unit box is made without
        // it and keeps the case as typed.
        if (upper)
            upperCaseTyping(c->lineEdit());
        return c;
    };
    auto button = [&](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default in Qt, so without this Enter could press a
        // picker button in place of the confirm action.
        b->setAutoDefault(false);
        if (caption == QStringLiteral("▼"))
            b->setFixedWidth(28);
        return b;
    };
    auto *goodsB = button(QStringLiteral("▼"), QStringLiteral("SpeedButton6"));
    place(QStringLiteral("商品编号"), lineEdit(QStringLiteral("Edit50")), goodsB);
    place(QStringLiteral("商品名称%"), lineEdit(QStringLiteral("Edit51")));
    place(QStringLiteral("条形码%"), lineEdit(QStringLiteral("Edit52")));
    place(QStringLiteral("商品规格%"), lineEdit(QStringLiteral("Edit53")));
    QLineEdit *category = lineEdit(QStringLiteral("Edit54"));
    // Read-only because the query filters by the category's code, which only the picker supplies;
    // a typed name would have no code to go with it.
    category->setReadOnly(true);
    category->setStyleSheet(QStringLiteral("background: aqua; color: blue;"));
    auto *categoryB = button(QStringLiteral("▼"), QStringLiteral("SpeedButton8"));
    place(QStringLiteral("分类名称"), category, categoryB);
    place(summary ? QStringLiteral("库存单位") : QStringLiteral("单位"), comboBox(QStringLiteral("ComboBox50"), false));
    place(QStringLiteral("备注%"), lineEdit(QStringLiteral("Edit62")));
    QLineEdit *number = lineEdit(QStringLiteral("Edit61"));
    upperCaseTyping(number);
    place(QStringLiteral("单据编号"), number);
    QPushButton *partnerB = nullptr;
    if (!t.partnerNoun.isEmpty()) {
        partnerB = button(QStringLiteral("▼"), QStringLiteral("SpeedButton3"));
        place(t.partnerNoun + QStringLiteral("编号"), lineEdit(QStringLiteral("Edit55")), partnerB);
        place(t.partnerNoun + QStringLiteral("名称%"), lineEdit(QStringLiteral("Edit56")));
    }
    auto *personB = button(QStringLiteral("▼"), QStringLiteral("SpeedButton4"));
    place(QStringLiteral("经办人编号"), lineEdit(QStringLiteral("Edit57")), personB);
    place(QStringLiteral("经办人姓名"), lineEdit(QStringLiteral("Edit58")));
    QComboBox *audited = comboBox(QStringLiteral("ComboBox51"), true);
    audited->addItems({QStringLiteral("Y"), QStringLiteral("N")});
    // Adding the items selected Y, so the text is cleared again to start with no audit filter.
    audited->setCurrentText(QString());
    place(QStringLiteral("审核"), audited);
    QComboBox *voided = comboBox(QStringLiteral("ComboBox52"), true);
    voided->addItems({QStringLiteral("Y"), QStringLiteral("N")});
    // Starts at N, so the query is given that value unless the user changes or empties the box. It
    // is set here and not in showEvent, so showing the same dialog again keeps the user's choice.
    voided->setCurrentText(QStringLiteral("N"));
    place(QStringLiteral("作废"), voided);
    // These stay null when the type lacks the feature, and the connections further down test them
    // for that reason.
    QPushButton *warehousesB = nullptr, *typesB = nullptr;
    if (!t.warehouseLabel.isEmpty()) {
        warehousesB = button(QStringLiteral("多仓库"), QStringLiteral("SpeedButton81"));
        place(t.warehouseLabel, comboBox(QStringLiteral("ComboBox3"), true), warehousesB);
    }
    if (!t.typeColumn.isEmpty()) {
        typesB = button(QStringLiteral("多类别"), QStringLiteral("SpeedButton82"));
        place(t.typeLabel, comboBox(QStringLiteral("ComboBox4"), true), typesB);
    }
    // A member's own filters (the transfer's two warehouses) sit with the shared boxes.
    const DocumentExtensions e = DocumentExtensions::forType(t);
    // Not every type supplies a factory; without one m_extension stays null, which showEvent and
    // extensionConditions check.
    m_extension.reset(e.reportQuery ? e.reportQuery(t) : nullptr);
    if (m_extension)
        m_extension->build(this, [&](const QString &caption, QWidget *field) {
            // The combo boxes inside an extension's field must be editable, since lineEdit()
            // returns null for one that is not. They get the same event filter so that the confirm
            // key works in them too.
            for (QComboBox *c : field->findChildren<QComboBox *>()) {
                c->installEventFilter(this);
                c->lineEdit()->installEventFilter(this);
            }
            place(caption, field);
        });
    // Closes a half-filled row so that both date bounds share one. With a partner, a warehouse and
    // no further filter there are 15 filters: the last stands alone in row 7, and the dates go to
    // row 8.
    if (side == 1) {
        side = 0;
        ++row;
    }
    QWidget *from = tickedDate(QStringLiteral("DateTimePicker1"), &fromOn, &fromDate);
    QWidget *to = tickedDate(QStringLiteral("DateTimePicker2"), &toOn, &toDate);
    place(t.dateLabel, from);
    place(QStringLiteral("到"), to);
    // Columns 1 and 4 are the two control columns that place() fills, so both halves get the same
    // minimum width.
    g->setColumnMinimumWidth(1, 170);
    g->setColumnMinimumWidth(4, 170);
    top->addLayout(g);
    addButtons(top, true);
    tabChain(tabOrder);

    connect(goodsB, &QPushButton::clicked, this,
            [this] { m_goodsPicker.pickCodeInto(m_report->db(), this, edit(QStringLiteral("Edit50"))); });
    connect(categoryB, &QPushButton::clicked, this, [this] {
        guarded(this, [&] {
            if (PickFromCodeTree(CodeTree::Category, this))
                setCategory(PickedCategory.code, PickedCategory.name);
        });
    });
    if (partnerB)
        connect(partnerB, &QPushButton::clicked, this, [this] {
            guarded(this, [&] {
                // The picker is a hook that may not have been installed; the click then does
                // nothing.
                if (!EntrySettingsForm::partnerPicker())
                    return;
                EntrySettingsForm::partnerPicker()(this);
                // Only the code box is filled. The name filter beside it stays as it was, so an
                // old name there still narrows the search.
                if (pickAccepted(PickedPartner))
                    edit(QStringLiteral("Edit55"))->setText(PickedPartner.wldwbh());
            });
        });
    connect(personB, &QPushButton::clicked, this, [this] {
        guarded(this, [&] {
            if (!EntrySettingsForm::personPicker())
                return;
            EntrySettingsForm::personPicker()(this);
            if (pickAccepted(PickedPerson))
                edit(QStringLiteral("Edit57"))->setText(PickedPerson.rybh);
        });
    });
    if (warehousesB)
        connect(warehousesB, &QPushButton::clicked, this, [this] {
            guarded(this, [&] {
                if (PickMultiValue(MultiPick::Warehouses, this))
                    combo(QStringLiteral("ComboBox3"))->setCurrentText(PickedWarehouse.text);
            });
        });
    if (typesB) {
        // Captured by value, because the lambda runs long after this constructor's locals are
        // gone.
        const MultiPick kind = typePick(t);
        connect(typesB, &QPushButton::clicked, this, [this, kind] {
            guarded(this, [&] {
                if (PickMultiValue(kind, this))
                    combo(QStringLiteral("ComboBox4"))->setCurrentText(multiPickSpec(kind).result->text);
            });
        });
    }
}

CriteriaFindForm::~CriteriaFindForm()
{
    // The pickers this form opened go with it.
    m_goodsPicker.free();
    FreeCodeTreePicker(CodeTree::Category);
}

// Makes a tick box and a date in one widget and returns both through the out parameters. A date
// edit always holds some date, so the tick is what tells whether the bound applies.
QWidget *CriteriaFindForm::tickedDate(const QString &name, QCheckBox **tick, QDateEdit **date)
{
    auto *box = new QWidget(this);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    *tick = new QCheckBox(box);
    *date = new QDateEdit(box);
    (*date)->setObjectName(name);
    (*date)->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    (*date)->setCalendarPopup(true);
    (*date)->installEventFilter(this);
    tickOnChosenDate(*tick, *date);
    h->addWidget(*tick);
    h->addWidget(*date, 1);
    return box;
}

QWidget *CriteriaFindForm::control(const QString &name) const { return findChild<QWidget *>(m_names.value(name, name)); }
QLineEdit *CriteriaFindForm::edit(const QString &name) const { return findChild<QLineEdit *>(m_names.value(name, name)); }
// Like the two lookups above, gives null when the type has no such control or the class does not
// match; criteria() relies on that to tell line edits from combo boxes.
QComboBox *CriteriaFindForm::combo(const QString &name) const { return findChild<QComboBox *>(m_names.value(name, name)); }

// The code and the shown name must change together: the name is what the user sees, while the code
// is what the query receives.
void CriteriaFindForm::setCategory(const QString &code, const QString &name)
{
    m_categoryCode = code;
    edit(QStringLiteral("Edit54"))->setText(name);
}

void CriteriaFindForm::showEvent(QShowEvent *e)
{
    // The code is cleared with its text, so a category picked earlier cannot linger unseen.
    m_categoryCode.clear();
    edit(QStringLiteral("Edit54"))->clear();
    // The current month of the computer's calendar, both bounds ticked.
    const QDate today = QDate::currentDate();
    fromDate->setDate(QDate(today.year(), today.month(), 1));
    // daysInMonth supplies the last day, so a 30-day month runs from 1 to 30 and a leap February
    // from 1 to 29.
    toDate->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    // Ticked after the dates are set, so the final state does not depend on what setting a date
    // does to the tick.
    fromOn->setChecked(true);
    toOn->setChecked(true);
    const DocumentType &t = m_report->type();
    Database &db = m_report->db();
    fillCombo(combo(QStringLiteral("ComboBox50")), db, QStringLiteral("SELECT dwmc FROM sp_dwb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("dwmc")));
    // The same tests as in the constructor, because combo() would otherwise return null for a box
    // that was never built.
    if (!t.warehouseLabel.isEmpty())
        fillCombo(combo(QStringLiteral("ComboBox3")), db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc")));
    if (!t.typeColumn.isEmpty())
        fillCombo(combo(QStringLiteral("ComboBox4")), db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(t.typeColumn, t.typeCatalogue, SqlDialect::ciOrder(t.typeColumn)));
    if (m_extension) {
        // The extension's lists are filled first and its choices reset afterwards, so that filling
        // cannot leave an entry selected.
        m_extension->fill(db);
        m_extension->reset();
    }
    QDialog::showEvent(e);
}

// Collects every filter, whichever type is shown. A control that does not exist reads as empty
// text, so a type without a partner simply passes empty partner filters and no test per type is
// needed here.
ReportCriteria CriteriaFindForm::criteria() const
{
    auto text = [this](const char *name) -> QString {
        const QString n = QString::fromLatin1(name);
        if (QLineEdit *e = edit(n))
            return e->text();
        if (QComboBox *c = combo(n))
            return c->currentText();
        return {};
    };
    ReportCriteria c;
    c.spbh = text("Edit50");
    c.spmc = text("Edit51");
    c.sptxm = text("Edit52");
    c.spgg = text("Edit53");
    // The code counts only while a category name is shown, so clearing that box is enough to drop
    // the filter even if a code is still stored.
    if (!text("Edit54").isEmpty())
        c.categoryCode = m_categoryCode;
    c.unit = text("ComboBox50");
    c.remark = text("Edit62");
    c.number = text("Edit61");
    c.partnerCode = text("Edit55");
    c.partnerName = text("Edit56");
    c.handlerCode = text("Edit57");
    c.handlerName = text("Edit58");
    c.audited = text("ComboBox51");
    c.voided = text("ComboBox52");
    c.warehouse = text("ComboBox3");
    c.type = text("ComboBox4");
    c.period.from = fromDate->date();
    c.period.to = toDate->date();
    // The dates are passed along even when unticked; these flags are what tell the query builder
    // whether to use them.
    c.period.hasFrom = fromOn->isChecked();
    c.period.hasTo = toOn->isChecked();
    return c;
}

ReportConditions CriteriaFindForm::extensionConditions() const
{
    ReportConditions x;
    if (!m_extension)
        return x;
    // The extension writes into the criteria type of the document query, and only its extra SQL,
    // parameters and refusal are carried over. Anything else it set there would be lost. The SQL
    // and its parameters belong together and must be copied as a pair.
    DocumentCriteria c;
    m_extension->apply(c);
    x.sql = c.extraSql;
    x.params = c.extraParams;
    x.refusal = c.refusal;
    return x;
}

ReportSql CriteriaFindForm::query() const
{
    const DocumentType &t = m_report->type();
    const SqlDialect &d = m_report->db().dialect();
    const ReportConditions x = extensionConditions();
    return m_report->spec().kind == ReportKind::Summary ? ReportQueries::summary(t, d, criteria(), x)
                                                        : ReportQueries::detail(t, d, criteria(), x);
}

// ---- registration ----

namespace {

// Registers one form class under the menu number and class name from its report settings. The kind
// is not passed on to the form, whose constructor gets just a database and a parent, so the kind
// given here must be the one the class uses itself.
template <typename Form> void add(const QString &code, ReportKind kind)
{
    const ReportSpec s = reportSpec(DocumentTypes::get(code), kind);
    FormRegistry::instance().add(s.menuNumber, s.formClass, OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Form(SessionDb(), parent); });
}

} // namespace

// Adds the four reports of each of the two document types. A further type needs its descriptor
// available before its lines here run, because add() looks it up at once.
void registerStockReportForms()
{
    add<Tsp_sprkrbb_frm>(QStringLiteral("sprk"), ReportKind::Daily);
    add<Tsp_sprkybb_frm>(QStringLiteral("sprk"), ReportKind::Monthly);
    add<Tsp_sprkmx_frm>(QStringLiteral("sprk"), ReportKind::Detail);
    add<Tsp_sprkhz_frm>(QStringLiteral("sprk"), ReportKind::Summary);
    add<Tsp_spckrbb_frm>(QStringLiteral("spck"), ReportKind::Daily);
    add<Tsp_spckybb_frm>(QStringLiteral("spck"), ReportKind::Monthly);
    add<Tsp_spckmx_frm>(QStringLiteral("spck"), ReportKind::Detail);
    add<Tsp_spckhz_frm>(QStringLiteral("spck"), ReportKind::Summary);
    // Installed along with the reports, so this one call at start-up also makes the document
    // forms' print hooks work.
    installDocumentPrinting();
}

} // namespace kv
