/*
 * Shows one flat list in a grid and lets the operator add, rename, delete and search its entries.
 * The form fills the grid through loadRows, which remembers the read so that readAgain can repeat
 * it. The dialogs point back to the form, use its spec and database, and put the outcome of a
 * FlatListService call into its grid without reloading. They run modally from the form's slots and
 * must not outlive it. Rights are applied and the first rows loaded at the first show, not in the
 * constructor.
 */
#include "flatlist_frm.h"
#include "codetree.h"
#include "dialogkeys.h"
#include "suggest.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/grid/listgrid.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {

namespace {

// Auto-default is off because a QDialog would otherwise click such a button on Enter. Enter in the
// name edits already leads to confirm through its own signal, which would then run twice.
QPushButton *makeButton(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Calls the function on an Escape press and swallows the key, so the watched widget does not see
// it. Other events pass through unchanged.
class EscapeFilter : public QObject {
public:
    EscapeFilter(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            m_f();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
private:
    std::function<void()> m_f;
};

} // namespace

// ---- list form ----

std::function<void(QDialog *)> &FlatListForm::dialogRunner()
{
    // One runner serves the list forms together: assigning through the returned reference replaces
    // it for them all. A replacement must be done with the dialog when it returns, since the
    // callers keep the dialog on the stack.
    static std::function<void(QDialog *)> run = [](QDialog *d) { d->exec(); };
    return run;
}

// A null db means the session's database. Nothing is read here, so a form can be built without
// touching the database until it is shown.
FlatListForm::FlatListForm(FlatList list, QWidget *parent, Database *db)
    : QWidget(parent), m_spec(flatListSpec(list)), m_db(db)
{
    setObjectName(m_spec.listClass);
    setWindowTitle(m_spec.listCaption);
    // Closing deletes the form, whether by button or by Escape, so a pointer to it is not valid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_all = makeButton(this, QStringLiteral("全部&A"), "BitBtn1");
    m_add = makeButton(this, QStringLiteral("添加&N"), "BitBtn2");
    m_modify = makeButton(this, QStringLiteral("修改&E"), "BitBtn3");
    m_delete = makeButton(this, QStringLiteral("删除&D"), "BitBtn4");
    m_query = makeButton(this, QStringLiteral("查询&F"), "BitBtn5");
    m_close = makeButton(this, QStringLiteral("退出&Q"), "BitBtn6");
    noFocus({m_all, m_add, m_modify, m_delete, m_query, m_close});

    m_grid = new ListGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    GridColumn name{m_spec.column, m_spec.label, 260};
    // The one column carries two footers: the caption 记录数 first, then the count.
    name.footer = FooterKind::Text;
    name.footerText = QStringLiteral("记录数");
    name.moreFooters = {GridFooter{FooterKind::Count, QString()}};
    m_grid->setColumns({name});
    // The filter sits on the view, which is given the focus below and so receives the keys. The
    // form is its parent and deletes it.
    m_grid->view()->installEventFilter(new EscapeFilter(this, [this] { close(); }));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_all, m_add, m_modify, m_delete, m_query, m_close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addWidget(m_grid, 1);
    resize(520, 420);

    connect(m_all, &QPushButton::clicked, this, &FlatListForm::showAll);
    connect(m_add, &QPushButton::clicked, this, &FlatListForm::addRows);
    connect(m_modify, &QPushButton::clicked, this, &FlatListForm::modifyCurrent);
    connect(m_delete, &QPushButton::clicked, this, &FlatListForm::deleteCurrent);
    connect(m_query, &QPushButton::clicked, this, &FlatListForm::openQuery);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Activating a row does not go through the modify button, so a disabled button alone would not
    // stop it; the right is asked for here.
    connect(m_grid, &ListGrid::activated, this, [this](int) {
        if (m_modifyAllowed)
            modifyCurrent();
    });
    openWithFocus(m_grid->view());
}

// The session's database is fetched at each call and not stored, so the form does not hold on to
// one from an earlier call.
Database &FlatListForm::db() const
{
    return m_db ? *m_db : SessionDb();
}

void FlatListForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A maximised MDI child is shown again at every activation: that must not reload the list
    // (the user's 全部 or 查询 rows and current row would be lost).
    if (m_opened)
        return;
    m_opened = true;
    // The right's name is the list's prefix plus a suffix: for warehouses 03a3f1z governs the add
    // button. Show-all and query share one right.
    RightsGating gating;
    gating.add(m_spec.rightsPrefix + QStringLiteral("f1z"), {m_add})
        .add(m_spec.rightsPrefix + QStringLiteral("f2z"), {m_modify})
        .add(m_spec.rightsPrefix + QStringLiteral("f3z"), {m_delete})
        .add(m_spec.rightsPrefix + QStringLiteral("f4z"), {m_all, m_query})
        .apply();
    // Must come after apply(), which settles the button's state; row activation then follows the
    // same right as the button.
    m_modifyAllowed = m_modify->isEnabled();
    loadFirst();
}

bool FlatListForm::loadRows(const std::function<RowSet()> &read, const QString &failed, QWidget *messageParent)
{
    // Noted before the read runs, so a read that fails can still be repeated by readAgain.
    m_read = read;
    m_readFailed = failed;
    try {
        m_grid->setRows(read());
    } catch (const DbError &e) {
        m_grid->setRows(RowSet());
        showDbFailure(failed, e, messageParent);
        return false;
    }
    return true;
}

// Notes the key of the current row, runs the last read once more, then searches for that key. The
// key has to be taken first, because loading replaces the rows.
ReadsAgain::Outcome FlatListForm::readAgain()
{
    if (!m_read)
        return {};
    // By code a warehouse is found again even after a rename; in the other lists a renamed row
    // counts as another one.
    const QString key = m_spec.hasCode() ? m_spec.codeColumn : m_spec.column;
    const QString current = m_grid->currentRow() >= 0 ? m_grid->currentValue(key).toString() : QString();
    // Copies: the read notes itself again as it runs.
    const std::function<RowSet()> read = m_read;
    const QString failed = m_readFailed;
    if (!loadRows(read, failed, this))
        return Outcome::nothing();
    // An empty key skips the search. If the row is gone, the current row stays as the grid left it
    // after loading.
    for (int row = 0; !current.isEmpty() && row < m_grid->rowCount(); ++row)
        if (m_grid->value(row, key).toString() == current) {
            m_grid->setCurrentRow(row);
            break;
        }
    return {};
}

// Capturing this is sound because the read is kept in the form's own member and goes away with it.
void FlatListForm::loadFirst()
{
    loadRows([this] { return FlatListService(db(), m_spec).firstRows(); },
             QStringLiteral("加载%1时出现错误!").arg(m_spec.listCaption), this);
}

// Becomes the remembered read, so a later readAgain fetches the whole list again and not just the
// first 100 rows.
void FlatListForm::showAll()
{
    loadRows([this] { return FlatListService(db(), m_spec).allRows(); },
             QStringLiteral("加载%1时出现错误!").arg(m_spec.listCaption), this);
}

void FlatListForm::addRows()
{
    FlatListEditDialog d(this, false, this);
    dialogRunner()(&d);
}

void FlatListForm::modifyCurrent()
{
    // Has to be checked before the dialog is built, as its constructor fills the edit from the
    // current row.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0) {
        showInfo(kNoRowToModify, this);
        return;
    }
    FlatListEditDialog d(this, true, this);
    dialogRunner()(&d);
}

// Works on the row index and the key values taken at the start, so the question and the delete
// concern the same row.
void FlatListForm::deleteCurrent()
{
    const int row = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || row < 0) {
        showInfo(kNoRowToDelete, this);
        return;
    }
    const QString name = m_grid->value(row, m_spec.column).toString();
    const QString code = m_spec.hasCode() ? m_grid->value(row, m_spec.codeColumn).toString() : QString();
    FlatListService service(db(), m_spec);
    try {
        // Asked ahead of the question so that the operator does not confirm a delete that is bound
        // to be refused. The service checks again when it deletes.
        if (m_spec.hasCode() && service.warehouseHasStock(code)) {
            showInfo(kWarehouseInStock, this);
            return;
        }
    } catch (const DbError &e) {
        showDbFailure(kDeleteErrorMessage, e, this);
        return;
    }
    if (!askYesNo(kAskDelete, this))
        return;
    // No try is needed around this call: remove turns a DbError into the message of its result.
    const FlatListService::Result r = service.remove(name, code);
    if (!r.ok) {
        showInfo(r.message, this);
        return;
    }
    // Only this row leaves the grid; a reload would replace the rows of a query or of show-all.
    // The rows are changed behind the view, hence the refresh.
    m_grid->rowsRef().remove(row);
    m_grid->refreshRows();
}

void FlatListForm::openQuery()
{
    FlatListQueryDialog d(this, this);
    dialogRunner()(&d);
}

// ---- add and modify ----

FlatListEditDialog::FlatListEditDialog(FlatListForm *list, bool modifying, QWidget *parent)
    : QDialog(parent), m_list(list), m_modifying(modifying)
{
    const FlatListSpec &s = list->spec();
    setObjectName(modifying ? s.modifyClass : s.addClass);
    setWindowTitle(modifying ? s.modifyCaption : s.addCaption);
    // CustomizeWindowHint switches off the default decorations, leaving just the title and the
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    tabInReadingOrder(this);

    m_label = new QLabel(s.label, this);
    m_label->setStyleSheet(QStringLiteral("color: red;"));  // a required field
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_suggestList = new QListWidget(this);
    m_suggestList->setObjectName(QStringLiteral("DBGrid1"));
    m_suggestList->setFixedHeight(96);
    m_ok = makeButton(this, QStringLiteral("确定&Y"), "BitBtn1");
    m_close = makeButton(this, QStringLiteral("退出&Q"), "BitBtn2");

    auto *row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_name, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto *main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addWidget(m_suggestList);
    main->addStretch();
    main->addLayout(buttons);
    setFixedSize(380, 200);

    // A service is made for each lookup, from the form's spec and database. Escape and Enter in
    // the edit also arrive through the suggester, as the two signals connected below.
    m_suggester = new NameSuggester(m_name, m_suggestList, [this](const QString &text) {
        return FlatListService(m_list->db(), m_list->spec()).suggestions(text);
    }, this);
    connect(m_suggester, &NameSuggester::escapePressed, this, &QDialog::reject);
    connect(m_suggester, &NameSuggester::enterPressed, this, &FlatListEditDialog::confirm);
    connect(m_ok, &QPushButton::clicked, this, &FlatListEditDialog::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // If the text is confirmed untouched, modify sees equal names and writes nothing, but still
    // brings the grid row up to date.
    if (m_modifying)
        m_name->setText(list->grid()->currentValue(s.column).toString());
}

// A refused save leaves the dialog open with the text intact and the focus in the edit. After a
// successful add it can stay for the next name; after a successful modify it closes.
void FlatListEditDialog::confirm()
{
    const FlatListSpec &s = m_list->spec();
    FlatListService service(m_list->db(), s);
    ListGrid *grid = m_list->grid();
    const QString name = m_name->text();
    if (!m_modifying) {
        FlatListService::Result r;
        // The duplicate lookup in add can throw. The default Result has ok false, so filling in
        // the message is enough to take the refusal path.
        try {
            r = service.add(name);
        } catch (const DbError &e) {
            r.message = dbFailureText(QStringLiteral("保存数据时出现错误!"), e);
        }
        if (!r.ok) {
            showInfo(r.message, this);
            m_name->setFocus();
            return;
        }
        // The new row stays at the end of the list until it is reloaded.
        QVariantMap values{{s.column, name}};
        // Modify and delete find a warehouse by its code, so the appended row needs the drawn one
        // to be usable before the next reload.
        if (s.hasCode())
            values.insert(s.codeColumn, r.code);
        const int added = grid->rowsRef().append(values);
        grid->refreshRows();
        grid->setCurrentRow(added);
        // Yes empties the edit and keeps the dialog open for another name; no closes it.
        if (askYesNo(kAskAddMore, this)) {
            m_name->clear();
            m_name->setFocus();
        } else {
            accept();
        }
        return;
    }
    // The old name and the code come from the grid row, since the edit already holds the new name.
    const int row = grid->currentRow();
    const QString oldName = grid->value(row, s.column).toString();
    const QString code = s.hasCode() ? grid->value(row, s.codeColumn).toString() : QString();
    const FlatListService::Result r = service.modify(oldName, name, code);
    if (!r.ok) {
        showInfo(r.message, this);
        m_name->setFocus();
        return;
    }
    // The row as stored, written or not (another station may have renamed or deleted it).
    if (r.row.isEmpty()) {
        grid->rowsRef().remove(row);
        grid->refreshRows();
    } else {
        // Each column read back is copied, not just the name, so changes made by another station
        // to the same row show up too.
        for (auto it = r.row.cbegin(); it != r.row.cend(); ++it)
            grid->rowsRef().setValue(row, it.key(), it.value());
        grid->refreshRows();
        grid->setCurrentRow(row);
    }
    accept();
}

// ---- query ----

FlatListQueryDialog::FlatListQueryDialog(FlatListForm *list, QWidget *parent) : QDialog(parent), m_list(list)
{
    // This dialog has no suggester, so Enter is taken straight from the edit's returnPressed and
    // Escape is left to QDialog.
    const FlatListSpec &s = list->spec();
    setObjectName(s.queryClass);
    setWindowTitle(s.queryCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    tabInReadingOrder(this);
    auto *label = new QLabel(s.label, this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_ok = makeButton(this, QStringLiteral("确定&Y"), "BitBtn1");
    m_close = makeButton(this, QStringLiteral("退出&Q"), "BitBtn2");
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_name, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto *main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addStretch();
    main->addLayout(buttons);
    setFixedSize(360, 130);
    connect(m_ok, &QPushButton::clicked, this, &FlatListQueryDialog::confirm);
    connect(m_name, &QLineEdit::returnPressed, this, &FlatListQueryDialog::confirm);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces the rows in the form's grid and leaves the dialog open, whether the read worked or not.
// An empty edit needs no check, as the service then returns every row. A failure is told over this
// dialog, not over the form.
void FlatListQueryDialog::confirm()
{
    // The list keeps this read for a later re-read, after the dialog is gone: it holds the name, not the box.
    FlatListForm *list = m_list;
    const QString name = m_name->text();
    m_list->loadRows([list, name] { return FlatListService(list->db(), list->spec()).query(name); },
                     QStringLiteral("查询过程中出现错误!"), this);
}

} // namespace kv
