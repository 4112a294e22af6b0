/*
 * Builds the partner add, modify and query dialogs and the contact tab inside the first two.
 * Contacts are edited in ContactEditor's own buffer: an edit is opened, checked and written back
 * there, and the grid is refilled from it. readyToSave() refuses while such an edit is open, and
 * store() hands the entry and the whole buffer to PartnerRules. The query dialog shares most
 * fields but only turns its boxes into criteria and then into SQL text.
 */
#include "wldwedit_frm.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/dialogkeys.h"
#include "masterdata/lists/suggest.h"
#include "platform/dialogs.h"
#include "platform/openinglists.h"
#include "platform/grid/listgrid.h"
#include "platform/screenfit.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

using masterlist::caption;
using masterlist::combo;

bool isEnter(QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

// The fields the add/modify and the query dialogs both have.
template <class Dialog>
void addPartnerFields(Dialog *d, Database &db, masterlist::TreeField *&category, masterlist::TreeField *&region,
                      masterlist::TreeField *&industry)
{
    // Both dialogs declare these members under the same names, so a template can fill either
    // without a common base. Products, remark and stopped differ in widget type and stay with the
    // constructors.
    d->codeEdit = new QLineEdit(d);
    d->nameEdit = new QLineEdit(d);
    // TreeField gets the edit and button pointers to fill; nothing else here assigns categoryEdit
    // or categoryButton, so they can't be used before this line.
    category = new masterlist::TreeField(CodeTree::PartnerCategory, d, d->categoryEdit, d->categoryButton);
    region = new masterlist::TreeField(CodeTree::Region, d, d->regionEdit, d->regionButton);
    industry = new masterlist::TreeField(CodeTree::Industry, d, d->industryEdit, d->industryButton);
    d->addressEdit = new QLineEdit(d);
    d->phoneEdit = new QLineEdit(d);
    d->faxEdit = new QLineEdit(d);
    d->postcodeEdit = new QLineEdit(d);
    d->sizeCombo = combo(companySizes(), d);
    d->typeCombo = combo(companyTypes(), d);
    d->settlementCombo = combo(openingList(d, db, PartnerRules::settlementMethodsSql()), d);
    d->tradingCombo = combo(tradingStates(), d);
}

} // namespace

// ---- contact editor ----

ContactEditor::ContactEditor(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *form = new QGridLayout;
    nameLabel = caption(QStringLiteral("姓名"), QStringLiteral("red"), this);
    nameEdit = new QLineEdit(this);
    phoneEdit = new QLineEdit(this);
    departmentEdit = new QLineEdit(this);
    postEdit = new QLineEdit(this);
    sexCombo = combo(sexes(), this);
    remarkEdit = dialogMemo(this, 46);
    int row = 0;
    form->addWidget(nameLabel, row, 0);
    form->addWidget(nameEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("联系电话"), QString(), this), row, 0);
    form->addWidget(phoneEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("部门"), QString(), this), row, 0);
    form->addWidget(departmentEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("职位"), QString(), this), row, 0);
    form->addWidget(postEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("性别"), QString(), this), row, 0);
    form->addWidget(sexCombo, row++, 1);
    form->addWidget(caption(QStringLiteral("備注"), QString(), this), row, 0, Qt::AlignTop);
    form->addWidget(remarkEdit, row++, 1);
    left->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a box
        // could then press one of them.
        b->setAutoDefault(false);
        b->setMinimumWidth(10);
        b->setFixedWidth(52);
        buttons->addWidget(b);
        return b;
    };
    addButton = button(QStringLiteral("添加&N"));
    modifyButton = button(QStringLiteral("修改&E"));
    deleteButton = button(QStringLiteral("删除&D"));
    saveButton = button(QStringLiteral("保存&S"));
    cancelButton = button(QStringLiteral("取消&C"));
    left->addLayout(buttons);
    lay->addLayout(left);
    grid = new ListGrid(this);
    QList<GridColumn> cols;
    // Each name serves as grid field, as key for the title and to choose the width: lxdh gets 80,
    // and xm, matching no case, 64.
    for (const char *f : {"xm", "lxdh", "bm", "zw", "xb", "bz"}) {
        GridColumn c;
        c.field = QString::fromLatin1(f);
        c.title = contactLabel(c.field);
        c.width = c.field == QLatin1String("bz") ? 120 : c.field == QLatin1String("xb") ? 36 : c.field == QLatin1String("lxdh") ? 80 : 64;
        cols << c;
    }
    grid->setColumns(cols);
    lay->addWidget(grid, 1);

    connect(addButton, &QPushButton::clicked, this, &ContactEditor::addContact);
    connect(modifyButton, &QPushButton::clicked, this, &ContactEditor::modifyContact);
    connect(deleteButton, &QPushButton::clicked, this, &ContactEditor::deleteContact);
    connect(saveButton, &QPushButton::clicked, this, [this] { saveContact(); });
    connect(cancelButton, &QPushButton::clicked, this, &ContactEditor::cancelContact);
    connect(grid, &ListGrid::currentRowChanged, this, [this] {
        // Without this test a row change during an edit would overwrite what has been typed.
        if (!m_editing)
            showCurrent();
    });
    // A filter sees keys before the watched widget does, so eventFilter() can take Escape and
    // Enter ahead of the boxes and the grid.
    for (QWidget *w : std::initializer_list<QWidget *>{nameEdit, phoneEdit, departmentEdit, postEdit, sexCombo, remarkEdit,
                                                        grid->view()})
        w->installEventFilter(this);
    refreshGrid(-1);
    setEditing(false);
}

// Replaces the buffer and drops any edit in progress without asking. The first contact becomes
// current; an empty list passes -1, which sets no row.
void ContactEditor::setContacts(const QList<Contact> &contacts)
{
    m_buffer = contacts;
    m_editing = false;
    refreshGrid(m_buffer.isEmpty() ? -1 : 0);
    setEditing(false);
}

// The buffer is tested first, so the answer for no contacts is -1 whatever row the grid reports.
int ContactEditor::currentIndex() const
{
    return m_buffer.isEmpty() ? -1 : grid->currentRow();
}

void ContactEditor::setCurrentIndex(int i)
{
    grid->setCurrentRow(i);
    showCurrent();
}

// Refills the grid in the buffer's order, which is what lets currentIndex() serve as an index into
// m_buffer. A current outside the buffer, such as -1, sets no row.
void ContactEditor::refreshGrid(int current)
{
    RowSet rows;
    rows.fields = contactFields();
    for (const Contact &c : m_buffer)
        rows.append(rowOf(c));
    grid->setRows(rows);
    if (current >= 0 && current < m_buffer.size())
        grid->setCurrentRow(current);
    showCurrent();
}

// With no valid row a default Contact is shown instead. The upper bound matters after a delete:
// the buffer is already shorter while the grid may still report the old row.
void ContactEditor::showCurrent()
{
    const int i = currentIndex();
    const Contact c = i >= 0 && i < m_buffer.size() ? m_buffer[i] : Contact();
    nameEdit->setText(c.xm);
    phoneEdit->setText(c.lxdh);
    departmentEdit->setText(c.bm);
    postEdit->setText(c.zw);
    sexCombo->setEditText(c.xb);
    remarkEdit->setPlainText(c.bz);
}

// Switches between browsing and editing: add, modify and delete are open in one state, save and
// cancel in the other. The grid is locked during an edit, so the user can't move to another row
// while m_editIndex names the one being changed.
void ContactEditor::setEditing(bool on)
{
    m_editing = on;
    addButton->setEnabled(!on);
    modifyButton->setEnabled(!on);
    deleteButton->setEnabled(!on);
    saveButton->setEnabled(on);
    cancelButton->setEnabled(on);
    for (QLineEdit *e : {nameEdit, phoneEdit, departmentEdit, postEdit})
        e->setReadOnly(!on);
    sexCombo->setEnabled(on);
    remarkEdit->setReadOnly(!on);
    grid->setEnabled(!on);
    if (on)
        nameEdit->setFocus();
}

// Only clears the boxes; the buffer gains a contact when saveContact() accepts it, so a cancel
// leaves nothing behind. The -1 in m_editIndex tells saving to append.
void ContactEditor::addContact()
{
    m_editIndex = -1;
    nameEdit->clear();
    phoneEdit->clear();
    departmentEdit->clear();
    postEdit->clear();
    sexCombo->setCurrentIndex(-1);
    sexCombo->setEditText(QString());
    remarkEdit->clear();
    setEditing(true);
}

void ContactEditor::modifyContact()
{
    if (currentIndex() < 0) {
        showInfo(kNoRowToModify, this);
        return;
    }
    m_editIndex = currentIndex();
    showCurrent();
    setEditing(true);
}

void ContactEditor::deleteContact()
{
    const int i = currentIndex();
    if (i < 0) {
        showInfo(kNoRowToDelete, this);
        return;
    }
    if (!askYesNo(kAskDelete, this))
        return;
    m_buffer.removeAt(i);
    // The contact after the deleted one moves up and becomes current. With three contacts,
    // deleting index 2 gives qMin(2, 1) = 1, the new last; deleting the only one gives qMin(0, -1)
    // = -1, so no row is set.
    refreshGrid(qMin(i, static_cast<int>(m_buffer.size()) - 1));
}

// Writes the boxes into the buffer, not the database. Outside an edit it returns false without a
// message; a refused contact keeps the edit open with its input.
bool ContactEditor::saveContact()
{
    if (!m_editing)
        return false;
    // Starts from the buffered contact when modifying, so whatever it holds beyond the six boxes
    // is kept.
    Contact c = m_editIndex >= 0 ? m_buffer[m_editIndex] : Contact();
    c.xm = nameEdit->text();
    c.lxdh = phoneEdit->text();
    c.bm = departmentEdit->text();
    c.zw = postEdit->text();
    c.xb = sexCombo->currentText();
    c.bz = remarkEdit->toPlainText();
    const ContactCheck k = checkContact(c);
    if (!k.ok()) {
        showInfo(k.message, this);
        switch (k.focus) {
        case ContactField::Phone: phoneEdit->setFocus(); break;
        case ContactField::Department: departmentEdit->setFocus(); break;
        case ContactField::Post: postEdit->setFocus(); break;
        case ContactField::Sex: sexCombo->setFocus(); break;
        case ContactField::Remark: remarkEdit->setFocus(); break;
        default: nameEdit->setFocus(); break;
        }
        return false;
    }
    int at = m_editIndex;
    if (at >= 0) {
        m_buffer[at] = c;
    } else {
        // A new contact goes to the end: with two in the buffer it gets index 2, which
        // refreshGrid() then makes current.
        m_buffer << c;
        at = static_cast<int>(m_buffer.size()) - 1;
    }
    setEditing(false);
    refreshGrid(at);
    return true;
}

// The buffer was not touched and the grid was locked, so the boxes return to the row that was
// current before, also after a cancelled add.
void ContactEditor::cancelContact()
{
    setEditing(false);
    showCurrent();
}

// Escape goes out as a signal, even during a contact edit. Enter saves the contact only while
// editing, and returning true stops the key from reaching the box or the dialog.
bool ContactEditor::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            emit escapePressed();
            return true;
        }
        // Enter with the sex list open must choose an entry, and in the remark box it must start a
        // new line, so neither saves.
        const bool closedCombo = o != sexCombo || !sexCombo->view()->isVisible();
        if (isEnter(k) && m_editing && o != remarkEdit && closedCombo) {
            saveContact();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- add and modify ----

PartnerEditDialog::PartnerEditDialog(Mode mode, PartnerDataset &target, QWidget *parent)
    : MasterEditDialog(mode, target,
                       {QStringLiteral("sp_wldwadd_frm"), QStringLiteral("sp_wldwupdate_frm"), QStringLiteral("添加往来单位信息"),
                        QStringLiteral("修改往来单位信息")},
                       parent),
      m_rules(target.db())
{
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    codeLabel = caption(QStringLiteral("往来单位编号"), QStringLiteral("red"), this);
    nameLabel = caption(QStringLiteral("往来单位名称"), QStringLiteral("red"), this);
    addPartnerFields(this, target.db(), m_category, m_region, m_industry);
    productsEdit = dialogMemo(this, 52);
    remarkEdit = dialogMemo(this, 52);
    // Three caption-and-field pairs per row, in the table's order.
    masterlist::FieldGrid fields(form, 3);
    fields.add(codeLabel, codeEdit);
    fields.add(nameLabel, nameEdit);
    fields.add(caption(QStringLiteral("分类名称"), QString(), this), m_category->layout());
    fields.add(caption(QStringLiteral("地址"), QString(), this), addressEdit);
    fields.add(caption(QStringLiteral("电话"), QString(), this), phoneEdit);
    fields.add(caption(QStringLiteral("传真"), QString(), this), faxEdit);
    fields.add(caption(QStringLiteral("邮编"), QString(), this), postcodeEdit);
    fields.add(caption(QStringLiteral("企业规模"), QString(), this), sizeCombo);
    fields.add(caption(QStringLiteral("企业性质"), QString(), this), typeCombo);
    fields.add(caption(QStringLiteral("所在地区"), QString(), this), m_region->layout());
    fields.add(caption(QStringLiteral("所属行业"), QString(), this), m_industry->layout());
    fields.add(caption(QStringLiteral("结帐方式"), QString(), this), settlementCombo);
    fields.add(caption(QStringLiteral("交易状态"), QString(), this), tradingCombo);
    // The stopped box exists in modify only; in add the pointer stays null, which the later test
    // before addField() relies on.
    if (mode == Mode::Modify) {
        stoppedCheck = new QCheckBox(QStringLiteral("停用"), this);
        stoppedCheck->setStyleSheet(QStringLiteral("color: blue;"));
        fields.addField(stoppedCheck);
    }
    // Captions sit in columns 0, 2 and 4 and fields in 1, 3 and 5; only the fields share the spare
    // width.
    for (int c = 1; c < 6; c += 2)
        form->setColumnStretch(c, 1);
    lay->addLayout(form);
    auto *memos = new QHBoxLayout;
    auto *pl = new QVBoxLayout;
    pl->addWidget(caption(QStringLiteral("经营产品"), QString(), this));
    pl->addWidget(productsEdit);
    auto *rl = new QVBoxLayout;
    rl->addWidget(caption(QStringLiteral("备注"), QString(), this));
    rl->addWidget(remarkEdit);
    memos->addLayout(pl);
    memos->addLayout(rl);
    lay->addLayout(memos);
    tabs = new QTabWidget(this);
    contacts = new ContactEditor(tabs);
    tabs->addTab(contacts, QStringLiteral("  联系人  "));
    lay->addWidget(tabs, 1);
    lay->addLayout(buttonRow());
    // Over the list that opens it, within that screen (a small one takes a little off its height).
    fitToScreen(this, QSize(720, 560));
    // Freezes the size fitToScreen() has arrived at, so this must come after it.
    setFixedSize(size());
    // The contact tab consumes Escape itself, so the dialog has to be closed through this signal.
    connect(contacts, &ContactEditor::escapePressed, this, &QDialog::reject);

    // Ties each field number to its column and widget. store() returns its focus in the same
    // numbers, so a refusal can point at the box to correct.
    addField(int(Field::Code), QStringLiteral("wldwbh"), codeEdit);
    addField(int(Field::Name), QStringLiteral("wldwmc"), nameEdit);
    addTreeField(int(Field::Category), QStringLiteral("flbh"), QStringLiteral("flmc"), m_category);
    addField(int(Field::Address), QStringLiteral("dz"), addressEdit);
    addField(int(Field::Phone), QStringLiteral("dh"), phoneEdit);
    addField(int(Field::Fax), QStringLiteral("cz"), faxEdit);
    addField(int(Field::Postcode), QStringLiteral("yb"), postcodeEdit);
    addField(int(Field::Size), QStringLiteral("qygm"), sizeCombo);
    addField(int(Field::Type), QStringLiteral("qyxz"), typeCombo);
    addTreeField(int(Field::Region), QStringLiteral("dqbh"), QStringLiteral("dqmc"), m_region);
    addTreeField(int(Field::Industry), QStringLiteral("hybh"), QStringLiteral("hymc"), m_industry);
    addField(int(Field::Settlement), QStringLiteral("jzfs"), settlementCombo);
    addField(int(Field::Trading), QStringLiteral("jyzt"), tradingCombo);
    addField(int(Field::Products), QStringLiteral("jycp"), productsEdit);
    addField(int(Field::Remark), QStringLiteral("bz"), remarkEdit);
    if (stoppedCheck)
        addField(int(Field::Stopped), QStringLiteral("ty"), stoppedCheck);
    // The contact grid has no column among the entries but can still be named as the place to
    // focus.
    addFocusOnly(int(Field::Contacts), contacts->grid->view());
    finish(int(Field::Code), codeLabel, int(Field::Name), {QStringLiteral("往来单位名称"), QStringLiteral("往来单位编号")}, [this](const QString &text) { return m_rules.suggestions(text); });
    if (mode == Mode::Modify) {
        // The buffer starts from the list's contacts of this partner.
        m_original = target.contacts();
        // m_original stays as loaded while the editor changes its own copy; store() passes both
        // states when modifying.
        contacts->setContacts(m_original);
    }
}

// store() sends the contact buffer, which lacks what is still in the boxes of an open edit; saving
// now would lose that input without a word.
bool PartnerEditDialog::readyToSave()
{
    if (!contacts->editing())
        return true;
    showInfo(QStringLiteral("联系人没有保存!"), this);
    contacts->nameEdit->setFocus();
    return false;
}

void PartnerEditDialog::cleared()
{
    contacts->setContacts({});
}

// Add takes the contact buffer alone; modify also gets the current row and the contacts as loaded.
// The focus enum goes back as int to match the numbers given to addField().
masterlist::Stored PartnerEditDialog::store(const QVariantMap &values)
{
    const PartnerEntry e = entryOf(values);
    // The entries and the contact buffer stay for the next try when refused.
    const SaveResult r = mode() == Mode::Add ? m_rules.add(e, contacts->contacts(), autoNumber())
                                             : m_rules.modify(target().current(), e, m_original, contacts->contacts());
    return {r.ok, r.message, int(r.focus), r.row};
}

// ---- query ----

Tsp_wldwfind_frm::Tsp_wldwfind_frm(PartnerDataset &target, QWidget *parent)
    : MasterFindDialog(target, QStringLiteral("sp_wldwfind_frm"), QStringLiteral("查询往来单位信息"), kQueryError, parent),
      m_db(target.db())
{
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    addPartnerFields(this, target.db(), m_category, m_region, m_industry);
    productsEdit = new QLineEdit(this);
    remarkEdit = new QLineEdit(this);
    stoppedCombo = combo({QStringLiteral("Y"), QStringLiteral("N")}, this);
    masterlist::FieldGrid fields(form, 2);
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    fields.add(label("往来单位编号"), codeEdit);
    fields.add(label("往来单位名称%"), nameEdit);
    fields.add(label("分类名称"), m_category->layout());
    fields.add(label("地址%"), addressEdit);
    fields.add(label("电话%"), phoneEdit);
    fields.add(label("传真%"), faxEdit);
    fields.add(label("邮编%"), postcodeEdit);
    fields.add(label("企业规模"), sizeCombo);
    fields.add(label("企业性质"), typeCombo);
    fields.add(label("所在地区"), m_region->layout());
    fields.add(label("所属行业"), m_industry->layout());
    fields.add(label("结帐方式"), settlementCombo);
    fields.add(label("交易状态"), tradingCombo);
    fields.add(label("经营产品%"), productsEdit);
    fields.add(label("备注%"), remarkEdit);
    fields.add(label("停用"), stoppedCombo);
    lay->addLayout(form);
    lay->addLayout(buttonRow());
    setFixedSize(560, 330);
    // Lists the sixteen boxes criteria() reads; the tree fields are passed as well because each
    // holds a code besides its text.
    addCriteria({codeEdit, nameEdit, categoryEdit, addressEdit, phoneEdit, faxEdit, postcodeEdit, sizeCombo, typeCombo, regionEdit,
                 industryEdit, settlementCombo, tradingCombo, productsEdit, remarkEdit, stoppedCombo},
                {m_category, m_region, m_industry});
}

// Takes the texts as entered, untrimmed. Category, region and industry give both the box text and
// the tree field's code, and findQuery() receives the two.
FindCriteria Tsp_wldwfind_frm::criteria() const
{
    FindCriteria c;
    c.wldwbh = codeEdit->text();
    c.wldwmc = nameEdit->text();
    c.category = categoryEdit->text();
    c.flbh = m_category->code();
    c.dz = addressEdit->text();
    c.dh = phoneEdit->text();
    c.cz = faxEdit->text();
    c.yb = postcodeEdit->text();
    c.qygm = sizeCombo->currentText();
    c.qyxz = typeCombo->currentText();
    c.region = regionEdit->text();
    c.dqbh = m_region->code();
    c.industry = industryEdit->text();
    c.hybh = m_industry->code();
    c.jzfs = settlementCombo->currentText();
    c.jyzt = tradingCombo->currentText();
    c.jycp = productsEdit->text();
    c.bz = remarkEdit->text();
    c.ty = stoppedCombo->currentText();
    return c;
}

// Reads the boxes afresh on each call and builds the text for this database's dialect.
SqlText Tsp_wldwfind_frm::query() const
{
    return findQuery(m_db.dialect(), criteria());
}

} // namespace kv::partners
