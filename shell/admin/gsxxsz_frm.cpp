/*
 * Shows the companies in a grid and lets the operator list, add, change, delete and query them.
 * The list form opens one dialog class in three modes, and that dialog works through the list's
 * store and grid. Adding, changing and deleting write to the database first and touch the grid
 * only after that succeeded; the one affected row is then patched in place, so the list is not
 * read again. 全部 and a query replace all rows instead.
 */
#include "gsxxsz_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/grid/listgrid.h"

#include <QTableView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace kv::admin {

Tsp_gsxxsz_frm::Tsp_gsxxsz_frm(Database &db, QWidget *parent) : AdminMdiForm(parent), m_db(db), m_store(db)
{
    setWindowTitle(QStringLiteral("公司信息设置"));
    setObjectName(QStringLiteral("sp_gsxxsz_frm"));
    resize(980, 560);
    auto *top = new QVBoxLayout(this);
    const auto buttons = addButtonRow(top, this, {QStringLiteral("全部&A"), QStringLiteral("添加&N"), QStringLiteral("修改&E"),
                                                  QStringLiteral("删除&D"), QStringLiteral("查询&F"), QStringLiteral("退出&Q")});
    allButton = buttons[0];
    addButton = buttons[1];
    modifyButton = buttons[2];
    deleteButton = buttons[3];
    findButton = buttons[4];
    quitButton = buttons[5];
    grid = new ListGrid(this);
    top->addWidget(grid, 1);
    // Columns in the table's order.
    const QStringList order = {QStringLiteral("gsmc"), QStringLiteral("gsdz"), QStringLiteral("frdb"),
                               QStringLiteral("lxdh"), QStringLiteral("gscz"), QStringLiteral("yzbm"),
                               QStringLiteral("gswz"), QStringLiteral("yhzh"), QStringLiteral("bz")};
    QList<GridColumn> cols;
    // Each label is looked up by field name, so this order may differ from that of
    // companyFields(). A name missing there would give index -1 and an access outside the label
    // list, so a new column must be added to both.
    for (const QString &f : order)
        cols.append({f, companyLabels()[companyFields().indexOf(f)], f == QLatin1String("bz") ? 200 : 120});
    grid->setColumns(cols);

    // This only records which right governs which buttons; the base class applies it when the form
    // is first shown. 全部 and 查询 hang on the same right.
    gating().add(QStringLiteral("09a2f1z"), {addButton})
        .add(QStringLiteral("09a2f2z"), {modifyButton})
        .add(QStringLiteral("09a2f3z"), {deleteButton})
        .add(QStringLiteral("09a2f4z"), {allButton, findButton});

    // Not caught here, unlike in reloadAll: a failed opening read leaves the constructor as an
    // exception, and the code that opens the form has to deal with it.
    grid->load(m_db, CompanyStore::openingSql());

    connect(allButton, &QPushButton::clicked, this, &Tsp_gsxxsz_frm::reloadAll);
    connect(addButton, &QPushButton::clicked, this, &Tsp_gsxxsz_frm::addCompany);
    connect(modifyButton, &QPushButton::clicked, this, &Tsp_gsxxsz_frm::modifyCompany);
    connect(deleteButton, &QPushButton::clicked, this, &Tsp_gsxxsz_frm::deleteCompany);
    connect(findButton, &QPushButton::clicked, this, &Tsp_gsxxsz_frm::findCompanies);
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
    // Activating a row bypasses the button, so the button's state is asked first; otherwise the
    // dialog would open even while 修改 is disabled.
    connect(grid, &ListGrid::activated, this, [this] {
        if (modifyButton->isEnabled())
            modifyCompany();
    });
    // Esc is bound to the grid, which also gets the opening focus; the tool buttons never take it
    // away.
    closeOnEscape(grid, this);
    openWithFocus(grid->view());
}

void Tsp_gsxxsz_frm::reloadAll()
{
    try {
        grid->load(m_db, CompanyStore::allSql());
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("加载公司信息时出现错误!"), e, this);
    }
}

void Tsp_gsxxsz_frm::addCompany()
{
    guarded(this, [&] {
        Tsp_gsxxszadd_frm dlg(this);
        dlg.exec();
    });
}

void Tsp_gsxxsz_frm::modifyCompany()
{
    // The dialog copies the current row when it is built, so it must not be opened without one.
    if (grid->rowCount() == 0 || grid->currentRow() < 0) {
        showInfo(QStringLiteral("没有要修改的数据!"), this);
        return;
    }
    guarded(this, [&] {
        Tsp_gsxxszupdate_frm dlg(this);
        dlg.exec();
    });
}

void Tsp_gsxxsz_frm::deleteCompany()
{
    // Taken once, before the question, so the row deleted in the database and the row removed from
    // the grid are the same.
    const int row = grid->currentRow();
    if (grid->rowCount() == 0 || row < 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    try {
        // The company is identified by its name alone. If this fails, the early return leaves the
        // row in the grid.
        m_store.remove(grid->value(row, QStringLiteral("gsmc")).toString());
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("删除数据时出现错误!"), e, this);
        return;
    }
    // Changing the rows does not redraw them; refreshRows has to follow each edit made through
    // rowsRef().
    grid->rowsRef().remove(row);
    grid->refreshRows();
}

void Tsp_gsxxsz_frm::findCompanies()
{
    guarded(this, [&] {
        Tsp_gsxxszfind_frm dlg(this);
        dlg.exec();
    });
}

// ---- dialogs ----

CompanyDialog::CompanyDialog(Mode mode, Tsp_gsxxsz_frm *list, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_list(list)
{
    setWindowTitle(mode == Add ? QStringLiteral("添加公司信息") : mode == Modify ? QStringLiteral("修改公司信息")
                                                                            : QStringLiteral("查询"));
    setObjectName(mode == Add ? QStringLiteral("sp_gsxxszadd_frm") : mode == Modify ? QStringLiteral("sp_gsxxszupdate_frm")
                                                                                 : QStringLiteral("sp_gsxxszfind_frm"));
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const QStringList &labels = companyLabels();
    // The index i is the field's position everywhere in the dialog: 0 to 7 are the line edits, 8
    // is the remark. values(), setValues(), focusField() and companyFields() must keep this same
    // order.
    for (int i = 0; i < 9; ++i) {
        QWidget *field;
        const QString caption = mode == Find ? labels[i] + QLatin1Char('%') : labels[i];
        if (i < 8) {
            auto *e = new QLineEdit(this);
            edits.append(e);
            e->installEventFilter(this);
            field = e;
        } else {
            remark = new QPlainTextEdit(this);
            remark->setFixedHeight(70);
            remark->installEventFilter(this);
            field = remark;
        }
        // Only the name, field 0, is marked as required when adding or changing. A query requires
        // nothing, so its captions are plain labels.
        grid->addWidget(mode == Find ? new QLabel(caption, this) : makeCaption(caption, i == 0, this), i, 0,
                        Qt::AlignTop);
        grid->addWidget(field, i, 1);
        if (i == 0 && mode != Find) {
            suggestions = new SuggestionList(edits[0], [this](const QString &t) { return m_list->store().suggestions(t); }, this);
            // Enter with the list shown takes a name; with it hidden, Enter saves, as in every box.
            connect(suggestions->keys(), &NameSuggester::enterPressed, this, &CompanyDialog::confirm);
            connect(suggestions->keys(), &NameSuggester::escapePressed, this, &QDialog::reject);
        }
    }
    top->addLayout(grid);
    addOkQuitBar(this, top, &okButton, &quitButton);
    resize(520, 0);
    connect(okButton, &QPushButton::clicked, this, &CompanyDialog::confirm);

    // The boxes are filled from the grid row, not from a new read. The old name is kept apart
    // because the name box can be edited, and the store needs the former name to find the record.
    if (mode == Modify) {
        m_row = m_list->grid->currentRow();
        QStringList v;
        for (const QString &f : companyFields())
            v.append(m_list->grid->value(m_row, f).toString());
        setValues(v);
        m_oldName = v.value(0);
    }
}

QStringList CompanyDialog::values() const
{
    QStringList v;
    for (QLineEdit *e : edits)
        v.append(e->text());
    v.append(remark->toPlainText());
    return v;
}

void CompanyDialog::setValues(const QStringList &v)
{
    // value(i) gives an empty string past the end of the list, so passing an empty QStringList
    // clears all nine fields; confirm() uses this before another company is added.
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(v.value(i));
    remark->setPlainText(v.value(8));
}

// Takes the field number of a failed check: 3 goes to the fourth edit, 8 to the remark, and any
// other number leaves the focus where it is.
void CompanyDialog::focusField(int field)
{
    if (field >= 0 && field < edits.size())
        edits[field]->setFocus();
    else if (field == 8)
        remark->setFocus();
}

// Sees the keys of all nine fields before the fields do. Returning true swallows the key, so
// neither the field nor QDialog handles it a second time.
bool CompanyDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter.
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool inRemark = o == remark;
        // In the remark, Enter starts a new line while adding or changing, and runs the query in
        // Find mode, where line breaks are not wanted. While the suggestion list shows, Enter is
        // left to it.
        if (enter && (!inRemark || m_mode == Find) && !(suggestions && suggestions->isVisible())) {
            confirm();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Find loads the grid and keeps the dialog open, whether the query worked or failed, so the
// conditions can be altered and run again. The other modes save first and then mirror the saved
// values in the grid.
void CompanyDialog::confirm()
{
    const QStringList v = values();
    if (m_mode == Find) {
        const CompanyStore::Query q = m_list->store().query(v);
        try {
            m_list->grid->load(m_list->db(), q.sql, q.params);
        } catch (const DbError &e) {
            showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
        }
        return;
    }
    CompanyCheck c;
    try {
        c = m_mode == Add ? m_list->store().add(v) : m_list->store().modify(m_oldName, v);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("保存数据时出现错误!"), e, this);
        return;
    }
    // A field number of 0 or more means the store refused the values: the message is shown, the
    // cursor goes to that field and what was typed stays.
    if (c.field >= 0) {
        showInfo(c.message, this);
        focusField(c.field);
        return;
    }
    ListGrid *grid = m_list->grid;
    if (m_mode == Modify) {
        // m_row is the row noted when the dialog opened. Values and field names are paired by
        // position, so v must have an entry for each company field.
        for (int i = 0; i < companyFields().size(); ++i)
            grid->rowsRef().setValue(m_row, companyFields()[i], v[i]);
        grid->refreshRows();
        grid->setCurrentRow(m_row);
        accept();
        return;
    }
    QVariantMap row;
    for (int i = 0; i < companyFields().size(); ++i)
        row.insert(companyFields()[i], v[i]);
    // The new company goes to the end of the grid, whatever order the list was read in; the
    // returned index makes it the current row.
    const int r = grid->rowsRef().append(row);
    grid->refreshRows();
    grid->setCurrentRow(r);
    if (askYesNo(QStringLiteral("还要添加数据吗?"), this)) {
        // Yes keeps the dialog open with cleared boxes for the next company; the one just saved is
        // already in the list.
        setValues(QStringList());
        edits[0]->setFocus();
    } else {
        accept();
    }
}

} // namespace kv::admin
