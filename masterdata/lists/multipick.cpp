/*
 * Turns picked names into one delimited filter text, reads such a text back, and builds from it an
 * SQL condition with bound values. In the dialog the left grid lists the names on file and the
 * right grid holds the choice; the move buttons change the right grid's row set and then refresh
 * it. Confirming writes the text into the Tsp_result that the spec points to, and PickMultiValue
 * reads the outcome from there once the modal loop ends. One dialog per kind is kept and reused,
 * so the right list and the include/exclude choice are still there at the next opening.
 */
#include "multipick.h"
#include "dialogkeys.h"

#include "platform/dbfailure.h"
#include "platform/grid/listgrid.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

namespace kv {

QString BuildMultiValueFilter(const QStringList &names, bool exclude)
{
    // No names means no filter, in exclude mode too. A lone delimiter would be read back as a name
    // to compare with.
    if (names.isEmpty())
        return QString();
    const QChar d = exclude ? QLatin1Char('\\') : QLatin1Char('/');
    // The delimiter leads and then follows each name: A and B give "/A/B/", or "\A\B\" when
    // excluding. Parsing relies on both outer delimiters.
    QString text(d);
    for (const QString &n : names)
        text += n + d;
    return text;
}

MultiValueFilter ParseMultiValueFilter(const QString &text)
{
    MultiValueFilter f;
    if (text.isEmpty())
        return f;
    for (const QChar d : {QLatin1Char('/'), QLatin1Char('\\')}) {
        // A lone "/" both starts and ends with the delimiter; the length test leaves it to the
        // equality case below.
        if (text.size() >= 2 && text.startsWith(d) && text.endsWith(d)) {
            f.mode = d == QLatin1Char('/') ? MultiValueFilter::Include : MultiValueFilter::Exclude;
            // "/A/B/" loses its outer delimiters and splits into A and B. "//" leaves no names and
            // becomes None, so the condition builder never writes an empty "in ()".
            f.names = text.mid(1, text.size() - 2).split(d, Qt::SkipEmptyParts);
            if (f.names.isEmpty())
                f.mode = MultiValueFilter::None;
            return f;
        }
    }
    f.mode = MultiValueFilter::Equals;
    f.names = {text};
    return f;
}

QString MultiValueFilterCondition(const SqlDialect &dialect, const QString &column, const QString &text,
                                  QVariantList &params)
{
    const MultiValueFilter f = ParseMultiValueFilter(text);
    if (f.mode == MultiValueFilter::None)
        return QString();
    // Equals comes with exactly one name, so first() is valid here.
    if (f.mode == MultiValueFilter::Equals) {
        params << f.names.first();
        return dialect.ciEquals(column);
    }
    QStringList marks;
    for (const QString &n : f.names) {
        // Marks and params grow together and in the same order, behind whatever params already
        // holds; the caller must therefore put this condition after the ones whose values were
        // bound earlier. "/A/B/" on ckmc gives kv_fold(ckmc) in (kv_fold(?), kv_fold(?)) and
        // appends A, B.
        marks << QStringLiteral("kv_fold(?)");
        params << n;
    }
    // Trailing blanks aside, as ciEquals compares.
    return QStringLiteral("kv_fold(%1) %2 (%3)")
        .arg(column, f.mode == MultiValueFilter::Include ? QStringLiteral("in") : QStringLiteral("not in"),
             marks.join(QStringLiteral(", ")));
}

const MultiPickSpec &multiPickSpec(MultiPick p)
{
    // Indexed by the enumerator's value, so the entries must stay in the order of MultiPick:
    // Warehouses, StockInTypes, StockOutTypes.
    static const std::array<MultiPickSpec, 3> specs = {{
        {QStringLiteral("Tsp_find_ck_select_frm"), QStringLiteral("仓库信息"), QStringLiteral("sp_ckb"),
         QStringLiteral("ckmc"), QStringLiteral("仓库名称"), &PickedWarehouse},
        {QStringLiteral("Tsp_find_rklb_select_frm"), QStringLiteral("入库类别"), QStringLiteral("sp_rklbb"),
         QStringLiteral("rklb"), QStringLiteral("入库类别"), &PickedStockInType},
        {QStringLiteral("Tsp_find_cklb_select_frm"), QStringLiteral("出库类别"), QStringLiteral("sp_cklbb"),
         QStringLiteral("cklb"), QStringLiteral("出库类别"), &PickedStockOutType},
    }};
    return specs[static_cast<size_t>(p)];
}

namespace {

// Rejects the dialog on Escape pressed in a grid view. As an event filter it gets the key before
// the view does, and returning true keeps the view from handling it as well. The dialog is its
// parent and so deletes it.
class EscapeCloses : public QObject {
public:
    EscapeCloses(QDialog *d) : QObject(d), m_dialog(d) {}
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            m_dialog->reject();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
private:
    QDialog *m_dialog;
};

// Rows chosen in a grid: the selected ones, else the focused one (row-set indexes).
QList<int> pickedRows(ListGrid *g)
{
    QList<int> out;
    if (g->rowCount() == 0)
        return out;
    const QModelIndexList sel = g->view()->selectionModel()->selectedRows();
    for (const QModelIndex &i : sel)
        out << g->model()->sourceRow(i.row());
    // The selection model promises no order, so the rows are sorted by their place on screen;
    // names then reach the right list in the order the operator sees them.
    std::sort(out.begin(), out.end(), [g](int a, int b) { return g->model()->displayRow(a) < g->model()->displayRow(b); });
    if (out.isEmpty() && g->currentRow() >= 0)
        out << g->currentRow();
    return out;
}

} // namespace

MultiValuePicker::MultiValuePicker(MultiPick kind, QWidget *parent, Database *db)
    : QDialog(parent), m_spec(multiPickSpec(kind))
{
    setObjectName(m_spec.className);
    setWindowTitle(m_spec.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    tabInReadingOrder(this);

    const QList<GridColumn> cols = {GridColumn{m_spec.column, m_spec.title, 200}};
    m_left = new ListGrid(this);
    m_left->setObjectName(QStringLiteral("DBGridEh1"));
    m_left->setColumns(cols);
    m_left->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_right = new ListGrid(this);
    m_right->setObjectName(QStringLiteral("DBGridEh2"));
    m_right->setColumns(cols);
    m_right->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An empty row set that already names the column appendName() fills.
    RowSet empty;
    empty.fields << m_spec.column;
    m_right->setRows(empty);
    auto *esc = new EscapeCloses(this);
    m_left->view()->installEventFilter(esc);
    m_right->view()->installEventFilter(esc);

    auto mk = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then click
        // one of them; here Enter is left to the grid.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *add = mk(QStringLiteral("选中>"), "BitBtn1");
    add->setToolTip(QStringLiteral("选中"));
    QPushButton *all = mk(QStringLiteral("全选>>"), "BitBtn2");
    QPushButton *del = mk(QStringLiteral("删除<"), "BitBtn3");
    QPushButton *none = mk(QStringLiteral("全删<<"), "BitBtn4");
    m_ok = mk(QStringLiteral("确定&Y"), "BitBtn5");
    m_close = mk(QStringLiteral("退出&Q"), "BitBtn6");

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("RadioGroup1"));
    m_include = new QRadioButton(QStringLiteral("包含"), box);
    m_exclude = new QRadioButton(QStringLiteral("不包含"), box);
    m_include->setChecked(true);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(m_include);
    boxLayout->addWidget(m_exclude);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {add, all, del, none})
        middle->addWidget(b);
    middle->addStretch();
    auto *grids = new QHBoxLayout;
    grids->addWidget(m_left, 1);
    grids->addLayout(middle);
    grids->addWidget(m_right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(box);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_close);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grids, 1);
    main->addLayout(bottom);
    resize(560, 420);

    connect(add, &QPushButton::clicked, this, &MultiValuePicker::addSelected);
    connect(all, &QPushButton::clicked, this, &MultiValuePicker::addAll);
    connect(del, &QPushButton::clicked, this, &MultiValuePicker::removeSelected);
    connect(none, &QPushButton::clicked, this, &MultiValuePicker::removeAll);
    connect(m_ok, &QPushButton::clicked, this, &MultiValuePicker::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row does what the move button does; the row number is ignored because the slot
    // works from the selection, or from the focused row without one.
    connect(m_left, &ListGrid::activated, this, [this](int) { addSelected(); });
    connect(m_right, &ListGrid::activated, this, [this](int) { removeSelected(); });

    // The left list is read once: warehouses or types added later show after a restart.
    try {
        m_left->load(db ? *db : SessionDb(),
                     QStringLiteral("select * from %1 order by %2").arg(m_spec.table, SqlDialect::ciOrder(m_spec.column)));
    } catch (const DbError &e) {
        // After a failed load the grid still gets a row set with its column, and the dialog opens
        // with an empty left list.
        RowSet none;
        none.fields << m_spec.column;
        m_left->setRows(none);
        showDbFailure(QStringLiteral("加载%1时出现错误!").arg(m_spec.caption), e, this);
    }
}

QStringList MultiValuePicker::chosen() const
{
    QStringList out;
    for (int i = 0; i < m_right->rowCount(); ++i)
        out << m_right->value(i, m_spec.column).toString();
    return out;
}

// Replaces the left selection; names must match exactly, and unknown ones are ignored. Whole rows
// are selected because pickedRows() asks for selectedRows(). The loop runs over row-set indexes,
// while the view needs display rows, hence displayRow().
void MultiValuePicker::selectLeft(const QStringList &names)
{
    QItemSelectionModel *sm = m_left->view()->selectionModel();
    sm->clearSelection();
    for (int i = 0; i < m_left->rowCount(); ++i)
        if (names.contains(m_left->value(i, m_spec.column).toString()))
            sm->select(m_left->model()->index(m_left->model()->displayRow(i), 0),
                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Changes the row set only: the caller calls refreshRows() once after its last append.
void MultiValuePicker::appendName(const QString &name)
{
    // Names are kept whole; a name already in the right list is not added twice.
    if (chosen().contains(name))
        return;
    m_right->rowsRef().append({{m_spec.column, name}});
}

void MultiValuePicker::addSelected()
{
    for (int r : pickedRows(m_left))
        appendName(m_left->value(r, m_spec.column).toString());
    m_right->refreshRows();
}

void MultiValuePicker::addAll()
{
    // With nothing on the left the right list is kept, not cleared.
    if (m_left->rowCount() == 0)
        return;
    // Cleared first, so the result follows the left grid's current display order and not the order
    // of earlier picks.
    m_right->rowsRef().rows.clear();
    for (int r : m_left->displayOrder())
        appendName(m_left->value(r, m_spec.column).toString());
    m_right->refreshRows();
}

void MultiValuePicker::removeSelected()
{
    QList<int> rows = pickedRows(m_right);
    // Highest index first, because a removal shifts the rows behind it: with 1 and 3 chosen,
    // removing 1 first would turn 3 into 2. pickedRows() sorts by display position, which may
    // differ from this order.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows)
        m_right->rowsRef().remove(r);
    m_right->view()->clearSelection();
    m_right->refreshRows();
}

void MultiValuePicker::removeAll()
{
    m_right->rowsRef().rows.clear();
    m_right->refreshRows();
}

void MultiValuePicker::confirm()
{
    // The text is stored before the result is marked confirmed and the dialog closes. An empty
    // right list can be confirmed too; it stores an empty text, meaning no filter.
    m_spec.result->text = BuildMultiValueFilter(chosen(), m_exclude->isChecked());
    pickConfirmed(*m_spec.result);
    accept();
}

void MultiValuePicker::showEvent(QShowEvent *e)
{
    pickShown(*m_spec.result);
    QDialog::showEvent(e);
}

void MultiValuePicker::done(int r)
{
    // accept() and reject() both end here. Visibility is tested before QDialog::done() hides the
    // dialog, so pickClosing() runs only for one that was on show.
    if (isVisible())
        pickClosing(*m_spec.result);
    QDialog::done(r);
}

MultiValuePicker *multiValuePicker(MultiPick kind)
{
    // QPointer turns null when its dialog is deleted, and the next call then makes a new one. The
    // dialogs have no parent, so no other window takes them along when it closes.
    static std::array<QPointer<MultiValuePicker>, 3> pickers;
    QPointer<MultiValuePicker> &p = pickers[static_cast<size_t>(kind)];
    if (!p)
        p = new MultiValuePicker(kind, nullptr);
    return p;
}

bool PickMultiValue(MultiPick kind, QWidget *parent)
{
    // The pickers' guard: no choice when the picker cannot be shown.
    bool chosen = false;
    guarded(parent, [&] {
        MultiValuePicker *p = multiValuePicker(kind);
        p->exec();
        // The outcome comes from the shared result, not from exec()'s return value.
        chosen = pickAccepted(*p->spec().result);
    });
    return chosen;
}

} // namespace kv
