#include "wldwedit_frm.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/suggest.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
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

QLabel *caption(const QString &text, const char *colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (colour)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return l;
}

QLineEdit *readOnlyAqua(QLineEdit *e)
{
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background: aqua;"));
    return e;
}

QComboBox *combo(const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    return c;
}

QToolButton *dropButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(QStringLiteral("▼"));
    return b;
}

QHBoxLayout *withButton(QLineEdit *e, QToolButton *b)
{
    auto *h = new QHBoxLayout;
    h->setSpacing(0);
    h->addWidget(e);
    h->addWidget(b);
    return h;
}

bool isEnter(QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

// Picks from a code tree into code and name; false when the user did not choose.
bool pickTree(CodeTree tree, QWidget *parent, QString *code, QString *name)
{
    if (!PickFromCodeTree(tree, parent))
        return false;
    const CodeTreeSpec &spec = codeTreeSpec(tree);
    *code = spec.result->code;
    *name = spec.result->name;
    if (*code == kRootCode) {
        code->clear();
        name->clear();
    }
    return true;
}

void freeTreePickers()
{
    for (CodeTree t : {CodeTree::PartnerCategory, CodeTree::Region, CodeTree::Industry})
        FreeCodeTreePicker(t);
}

QStringList settlementItems(Database &db)
{
    try {
        return PartnerRules(db).settlementMethods();
    } catch (const DbError &) {
        return {};
    }
}

} // namespace

// ---- contact editor ----

ContactEditor::ContactEditor(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *form = new QGridLayout;
    nameLabel = caption(QStringLiteral("姓名"), "red", this);
    nameEdit = new QLineEdit(this);
    phoneEdit = new QLineEdit(this);
    departmentEdit = new QLineEdit(this);
    postEdit = new QLineEdit(this);
    sexCombo = combo(sexes(), this);
    remarkEdit = new QPlainTextEdit(this);
    remarkEdit->setTabChangesFocus(true);
    remarkEdit->setFixedHeight(46);
    int row = 0;
    form->addWidget(nameLabel, row, 0);
    form->addWidget(nameEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("联系电话"), nullptr, this), row, 0);
    form->addWidget(phoneEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("部门"), nullptr, this), row, 0);
    form->addWidget(departmentEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("职位"), nullptr, this), row, 0);
    form->addWidget(postEdit, row++, 1);
    form->addWidget(caption(QStringLiteral("性别"), nullptr, this), row, 0);
    form->addWidget(sexCombo, row++, 1);
    form->addWidget(caption(QStringLiteral("备注"), nullptr, this), row, 0, Qt::AlignTop);
    form->addWidget(remarkEdit, row++, 1);
    left->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, this);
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
        if (!m_editing)
            showCurrent();
    });
    for (QWidget *w : std::initializer_list<QWidget *>{nameEdit, phoneEdit, departmentEdit, postEdit, sexCombo, remarkEdit,
                                                        grid->view()})
        w->installEventFilter(this);
    refreshGrid(-1);
    setEditing(false);
}

void ContactEditor::setContacts(const QList<Contact> &contacts)
{
    m_buffer = contacts;
    m_editing = false;
    refreshGrid(m_buffer.isEmpty() ? -1 : 0);
    setEditing(false);
}

int ContactEditor::currentIndex() const
{
    return m_buffer.isEmpty() ? -1 : grid->currentRow();
}

void ContactEditor::setCurrentIndex(int i)
{
    grid->setCurrentRow(i);
    showCurrent();
}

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
    refreshGrid(qMin(i, static_cast<int>(m_buffer.size()) - 1));
}

bool ContactEditor::saveContact()
{
    if (!m_editing)
        return false;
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
        m_buffer << c;
        at = static_cast<int>(m_buffer.size()) - 1;
    }
    setEditing(false);
    refreshGrid(at);
    return true;
}

void ContactEditor::cancelContact()
{
    setEditing(false);
    showCurrent();
}

bool ContactEditor::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            emit escapePressed();
            return true;
        }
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
    : QDialog(parent), m_mode(mode), m_target(target), m_rules(target.db())
{
    const bool add = mode == Mode::Add;
    setObjectName(add ? QStringLiteral("sp_wldwadd_frm") : QStringLiteral("sp_wldwupdate_frm"));
    setWindowTitle(add ? QStringLiteral("添加往来单位信息") : QStringLiteral("修改往来单位信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    codeLabel = caption(QStringLiteral("往来单位编号"), "red", this);
    nameLabel = caption(QStringLiteral("往来单位名称"), "red", this);
    codeEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    categoryEdit = readOnlyAqua(new QLineEdit(this));
    categoryButton = dropButton(this);
    addressEdit = new QLineEdit(this);
    phoneEdit = new QLineEdit(this);
    faxEdit = new QLineEdit(this);
    postcodeEdit = new QLineEdit(this);
    sizeCombo = combo(companySizes(), this);
    typeCombo = combo(companyTypes(), this);
    regionEdit = readOnlyAqua(new QLineEdit(this));
    regionButton = dropButton(this);
    industryEdit = readOnlyAqua(new QLineEdit(this));
    industryButton = dropButton(this);
    settlementCombo = combo(settlementItems(target.db()), this);
    tradingCombo = combo(tradingStates(), this);
    productsEdit = new QPlainTextEdit(this);
    remarkEdit = new QPlainTextEdit(this);
    for (QPlainTextEdit *m : {productsEdit, remarkEdit}) {
        m->setTabChangesFocus(true);
        m->setFixedHeight(52);
    }
    // Three label-and-field pairs per row, in the table's order.
    struct Item { QWidget *label; QWidget *field; QLayout *box; };
    const QList<Item> items{
        {codeLabel, codeEdit, nullptr},
        {nameLabel, nameEdit, nullptr},
        {caption(QStringLiteral("分类名称"), nullptr, this), nullptr, withButton(categoryEdit, categoryButton)},
        {caption(QStringLiteral("地址"), nullptr, this), addressEdit, nullptr},
        {caption(QStringLiteral("电话"), nullptr, this), phoneEdit, nullptr},
        {caption(QStringLiteral("传真"), nullptr, this), faxEdit, nullptr},
        {caption(QStringLiteral("邮编"), nullptr, this), postcodeEdit, nullptr},
        {caption(QStringLiteral("企业规模"), nullptr, this), sizeCombo, nullptr},
        {caption(QStringLiteral("企业性质"), nullptr, this), typeCombo, nullptr},
        {caption(QStringLiteral("所在地区"), nullptr, this), nullptr, withButton(regionEdit, regionButton)},
        {caption(QStringLiteral("所属行业"), nullptr, this), nullptr, withButton(industryEdit, industryButton)},
        {caption(QStringLiteral("结帐方式"), nullptr, this), settlementCombo, nullptr},
        {caption(QStringLiteral("交易状态"), nullptr, this), tradingCombo, nullptr},
    };
    int i = 0;
    for (const Item &it : items) {
        const int r = i / 3, c = (i % 3) * 2;
        form->addWidget(it.label, r, c);
        if (it.box)
            form->addLayout(it.box, r, c + 1);
        else
            form->addWidget(it.field, r, c + 1);
        ++i;
    }
    if (!add) {
        stoppedCheck = new QCheckBox(QStringLiteral("停用"), this);
        stoppedCheck->setStyleSheet(QStringLiteral("color: blue;"));
        form->addWidget(stoppedCheck, i / 3, (i % 3) * 2 + 1);
        codeEdit->setEnabled(false);  // the code never changes
    }
    for (int c = 1; c < 6; c += 2)
        form->setColumnStretch(c, 1);
    lay->addLayout(form);
    auto *memos = new QHBoxLayout;
    auto *pl = new QVBoxLayout;
    pl->addWidget(caption(QStringLiteral("经营产品"), nullptr, this));
    pl->addWidget(productsEdit);
    auto *rl = new QVBoxLayout;
    rl->addWidget(caption(QStringLiteral("备注"), nullptr, this));
    rl->addWidget(remarkEdit);
    memos->addLayout(pl);
    memos->addLayout(rl);
    lay->addLayout(memos);
    tabs = new QTabWidget(this);
    contacts = new ContactEditor(tabs);
    tabs->addTab(contacts, QStringLiteral("  联系人  "));
    lay->addWidget(tabs, 1);
    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定&Y"), this);
    quitButton = new QPushButton(QStringLiteral("退出&Q"), this);
    for (QPushButton *b : {okButton, quitButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(quitButton);
    lay->addLayout(buttons);
    setFixedSize(720, 560);

    // The similar-names list lies hidden over the dialog, under the name edit.
    suggestionList = new QListWidget(this);
    suggestionList->hide();
    m_suggester = new NameSuggester(nameEdit, suggestionList, [this](const QString &text) {
        QStringList names;
        try {
            for (const auto &p : m_rules.suggestions(text))
                names << p.first;
        } catch (const DbError &) {
        }
        return names;
    }, this);
    connect(m_suggester, &NameSuggester::enterPressed, this, [this] { save(); });
    connect(m_suggester, &NameSuggester::escapePressed, this, &QDialog::reject);

    connect(okButton, &QPushButton::clicked, this, [this] { save(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(categoryButton, &QToolButton::clicked, this, &PartnerEditDialog::pickCategory);
    connect(regionButton, &QToolButton::clicked, this, &PartnerEditDialog::pickRegion);
    connect(industryButton, &QToolButton::clicked, this, &PartnerEditDialog::pickIndustry);
    connect(contacts, &ContactEditor::escapePressed, this, &QDialog::reject);
    for (QWidget *w : std::initializer_list<QWidget *>{codeEdit, categoryEdit, addressEdit, phoneEdit, faxEdit, postcodeEdit,
                                                        sizeCombo, typeCombo, regionEdit, industryEdit, settlementCombo,
                                                        tradingCombo, productsEdit, remarkEdit})
        w->installEventFilter(this);
    if (stoppedCheck)
        stoppedCheck->installEventFilter(this);

    if (add) {
        if (autoNumber()) {
            codeLabel->setStyleSheet(QStringLiteral("color: blue;"));
            readOnlyAqua(codeEdit);
        }
    } else {
        const QVariantMap cur = m_target.current();
        const PartnerEntry e = entryOf(cur);
        codeEdit->setText(e.wldwbh);
        nameEdit->setText(e.wldwmc);
        setCategory(e.flbh, e.flmc);
        addressEdit->setText(e.dz);
        phoneEdit->setText(e.dh);
        faxEdit->setText(e.cz);
        postcodeEdit->setText(e.yb);
        sizeCombo->setEditText(e.qygm);
        typeCombo->setEditText(e.qyxz);
        setRegion(e.dqbh, e.dqmc);
        setIndustry(e.hybh, e.hymc);
        settlementCombo->setEditText(e.jzfs);
        tradingCombo->setEditText(e.jyzt);
        productsEdit->setPlainText(e.jycp);
        remarkEdit->setPlainText(e.bz);
        stoppedCheck->setChecked(e.stopped);
        // The buffer starts from the list's contacts of this partner (its ADOQuery3).
        m_original = m_target.contacts();
        contacts->setContacts(m_original);
    }
}

PartnerEditDialog::~PartnerEditDialog()
{
    if (m_pickersUsed)
        freeTreePickers();
}

bool PartnerEditDialog::autoNumber() const { return SystemSettings.bh == 1; }

void PartnerEditDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    const QPoint at = nameEdit->mapTo(this, QPoint(0, nameEdit->height() + 1));
    suggestionList->setGeometry(at.x(), at.y(), nameEdit->width(), 96);
    if (m_mode == Mode::Add && !autoNumber())
        codeEdit->setFocus();
    else
        nameEdit->setFocus();
}

void PartnerEditDialog::mousePressEvent(QMouseEvent *e)
{
    m_suggester->hide();
    QDialog::mousePressEvent(e);
}

bool PartnerEditDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        auto *box = qobject_cast<QComboBox *>(o);
        const bool closedCombo = !box || !box->view()->isVisible();
        if (isEnter(k) && o != productsEdit && o != remarkEdit && closedCombo) {
            save();
            return true;
        }
    } else if (e->type() == QEvent::FocusIn && o != nameEdit) {
        m_suggester->hide();
    }
    return QDialog::eventFilter(o, e);
}

void PartnerEditDialog::setCategory(const QString &code, const QString &name)
{
    m_flbh = code;
    categoryEdit->setText(name);
}

void PartnerEditDialog::setRegion(const QString &code, const QString &name)
{
    m_dqbh = code;
    regionEdit->setText(name);
}

void PartnerEditDialog::setIndustry(const QString &code, const QString &name)
{
    m_hybh = code;
    industryEdit->setText(name);
}

void PartnerEditDialog::pickCategory()
{
    m_pickersUsed = true;
    QString code, name;
    if (pickTree(CodeTree::PartnerCategory, this, &code, &name))
        setCategory(code, name);
}

void PartnerEditDialog::pickRegion()
{
    m_pickersUsed = true;
    QString code, name;
    if (pickTree(CodeTree::Region, this, &code, &name))
        setRegion(code, name);
}

void PartnerEditDialog::pickIndustry()
{
    m_pickersUsed = true;
    QString code, name;
    if (pickTree(CodeTree::Industry, this, &code, &name))
        setIndustry(code, name);
}

PartnerEntry PartnerEditDialog::entry() const
{
    PartnerEntry e;
    e.wldwbh = codeEdit->text();
    e.wldwmc = nameEdit->text();
    e.flmc = categoryEdit->text();
    e.flbh = e.flmc.isEmpty() ? QString() : m_flbh;
    e.dz = addressEdit->text();
    e.dh = phoneEdit->text();
    e.cz = faxEdit->text();
    e.yb = postcodeEdit->text();
    e.qygm = sizeCombo->currentText();
    e.qyxz = typeCombo->currentText();
    e.dqmc = regionEdit->text();
    e.dqbh = e.dqmc.isEmpty() ? QString() : m_dqbh;
    e.hymc = industryEdit->text();
    e.hybh = e.hymc.isEmpty() ? QString() : m_hybh;
    e.jzfs = settlementCombo->currentText();
    e.jyzt = tradingCombo->currentText();
    e.jycp = productsEdit->toPlainText();
    e.bz = remarkEdit->toPlainText();
    e.stopped = stoppedCheck && stoppedCheck->isChecked();
    return e;
}

void PartnerEditDialog::focusField(Field f)
{
    QWidget *w = nullptr;
    switch (f) {
    case Field::Code: w = codeEdit; break;
    case Field::Name: w = nameEdit; break;
    case Field::Category: w = categoryEdit; break;
    case Field::Address: w = addressEdit; break;
    case Field::Phone: w = phoneEdit; break;
    case Field::Fax: w = faxEdit; break;
    case Field::Postcode: w = postcodeEdit; break;
    case Field::Size: w = sizeCombo; break;
    case Field::Type: w = typeCombo; break;
    case Field::Region: w = regionEdit; break;
    case Field::Industry: w = industryEdit; break;
    case Field::Settlement: w = settlementCombo; break;
    case Field::Trading: w = tradingCombo; break;
    case Field::Products: w = productsEdit; break;
    case Field::Remark: w = remarkEdit; break;
    case Field::Stopped: w = stoppedCheck; break;
    case Field::Contacts: w = contacts->grid->view(); break;
    case Field::None: break;
    }
    if (w)
        w->setFocus();
}

void PartnerEditDialog::clearEntries()
{
    for (QLineEdit *e : {codeEdit, nameEdit, addressEdit, phoneEdit, faxEdit, postcodeEdit})
        e->clear();
    for (QComboBox *c : {sizeCombo, typeCombo, settlementCombo, tradingCombo}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    setCategory(QString(), QString());
    setRegion(QString(), QString());
    setIndustry(QString(), QString());
    productsEdit->clear();
    remarkEdit->clear();
    contacts->setContacts({});
    focusField(autoNumber() ? Field::Name : Field::Code);
}

bool PartnerEditDialog::save()
{
    m_suggester->hide();
    if (contacts->editing()) {
        showInfo(QStringLiteral("联系人没有保存!"), this);
        contacts->nameEdit->setFocus();
        return false;
    }
    const PartnerEntry e = entry();
    const SaveResult r = m_mode == Mode::Add ? m_rules.add(e, contacts->contacts(), autoNumber())
                                             : m_rules.modify(m_target.current(), e, m_original, contacts->contacts());
    if (!r.ok) {
        // The entries and the contact buffer stay for the next try.
        showInfo(r.message, this);
        focusField(r.focus);
        return false;
    }
    if (m_mode == Mode::Modify) {
        m_target.replaceCurrent(r.row);
        accept();
        return true;
    }
    codeEdit->setText(r.row.value(QStringLiteral("wldwbh")).toString());
    m_target.append(r.row);
    if (askYesNo(QStringLiteral("还要添加数据吗?"), this))
        clearEntries();
    else
        accept();
    return true;
}

// ---- query ----

Tsp_wldwfind_frm::Tsp_wldwfind_frm(PartnerDataset &target, QWidget *parent) : QDialog(parent), m_target(target)
{
    setObjectName(QStringLiteral("sp_wldwfind_frm"));
    setWindowTitle(QStringLiteral("查询往来单位信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    codeEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    categoryEdit = readOnlyAqua(new QLineEdit(this));
    categoryButton = dropButton(this);
    addressEdit = new QLineEdit(this);
    phoneEdit = new QLineEdit(this);
    faxEdit = new QLineEdit(this);
    postcodeEdit = new QLineEdit(this);
    sizeCombo = combo(companySizes(), this);
    typeCombo = combo(companyTypes(), this);
    regionEdit = readOnlyAqua(new QLineEdit(this));
    regionButton = dropButton(this);
    industryEdit = readOnlyAqua(new QLineEdit(this));
    industryButton = dropButton(this);
    settlementCombo = combo(settlementItems(target.db()), this);
    tradingCombo = combo(tradingStates(), this);
    productsEdit = new QLineEdit(this);
    remarkEdit = new QLineEdit(this);
    stoppedCombo = combo({QStringLiteral("Y"), QStringLiteral("N")}, this);
    struct Item { const char *label; QWidget *field; QLayout *box; };
    const QList<Item> items{
        {"往来单位编号", codeEdit, nullptr},
        {"往来单位名称%", nameEdit, nullptr},
        {"分类名称", nullptr, withButton(categoryEdit, categoryButton)},
        {"地址%", addressEdit, nullptr},
        {"电话%", phoneEdit, nullptr},
        {"传真%", faxEdit, nullptr},
        {"邮编%", postcodeEdit, nullptr},
        {"企业规模", sizeCombo, nullptr},
        {"企业性质", typeCombo, nullptr},
        {"所在地区", nullptr, withButton(regionEdit, regionButton)},
        {"所属行业", nullptr, withButton(industryEdit, industryButton)},
        {"结帐方式", settlementCombo, nullptr},
        {"交易状态", tradingCombo, nullptr},
        {"经营产品%", productsEdit, nullptr},
        {"备注%", remarkEdit, nullptr},
        {"停用", stoppedCombo, nullptr},
    };
    int i = 0;
    for (const Item &it : items) {
        const int r = i / 2, c = (i % 2) * 2;
        form->addWidget(new QLabel(QString::fromUtf8(it.label), this), r, c);
        if (it.box)
            form->addLayout(it.box, r, c + 1);
        else
            form->addWidget(it.field, r, c + 1);
        ++i;
    }
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定&Y"), this);
    quitButton = new QPushButton(QStringLiteral("退出&Q"), this);
    for (QPushButton *b : {okButton, quitButton})
        b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(quitButton);
    lay->addLayout(buttons);
    setFixedSize(560, 330);

    connect(okButton, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(categoryButton, &QToolButton::clicked, this, [this] {
        m_pickersUsed = true;
        QString code, name;
        if (pickTree(CodeTree::PartnerCategory, this, &code, &name))
            setCategory(code, name);
    });
    connect(regionButton, &QToolButton::clicked, this, [this] {
        m_pickersUsed = true;
        QString code, name;
        if (pickTree(CodeTree::Region, this, &code, &name))
            setRegion(code, name);
    });
    connect(industryButton, &QToolButton::clicked, this, [this] {
        m_pickersUsed = true;
        QString code, name;
        if (pickTree(CodeTree::Industry, this, &code, &name))
            setIndustry(code, name);
    });
    for (QWidget *w : std::initializer_list<QWidget *>{codeEdit, nameEdit, categoryEdit, addressEdit, phoneEdit, faxEdit,
                                                        postcodeEdit, sizeCombo, typeCombo, regionEdit, industryEdit,
                                                        settlementCombo, tradingCombo, productsEdit, remarkEdit, stoppedCombo})
        w->installEventFilter(this);
}

Tsp_wldwfind_frm::~Tsp_wldwfind_frm()
{
    if (m_pickersUsed)
        freeTreePickers();
}

void Tsp_wldwfind_frm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    setCategory(QString(), QString());
    setRegion(QString(), QString());
    setIndustry(QString(), QString());
    codeEdit->setFocus();
}

bool Tsp_wldwfind_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        auto *box = qobject_cast<QComboBox *>(o);
        if (isEnter(k) && (!box || !box->view()->isVisible())) {
            runQuery();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void Tsp_wldwfind_frm::setCategory(const QString &code, const QString &name)
{
    m_flbh = code;
    categoryEdit->setText(name);
}

void Tsp_wldwfind_frm::setRegion(const QString &code, const QString &name)
{
    m_dqbh = code;
    regionEdit->setText(name);
}

void Tsp_wldwfind_frm::setIndustry(const QString &code, const QString &name)
{
    m_hybh = code;
    industryEdit->setText(name);
}

FindCriteria Tsp_wldwfind_frm::criteria() const
{
    FindCriteria c;
    c.wldwbh = codeEdit->text();
    c.wldwmc = nameEdit->text();
    c.category = categoryEdit->text();
    c.flbh = m_flbh;
    c.dz = addressEdit->text();
    c.dh = phoneEdit->text();
    c.cz = faxEdit->text();
    c.yb = postcodeEdit->text();
    c.qygm = sizeCombo->currentText();
    c.qyxz = typeCombo->currentText();
    c.region = regionEdit->text();
    c.dqbh = m_dqbh;
    c.industry = industryEdit->text();
    c.hybh = m_hybh;
    c.jzfs = settlementCombo->currentText();
    c.jyzt = tradingCombo->currentText();
    c.jycp = productsEdit->text();
    c.bz = remarkEdit->text();
    c.ty = stoppedCombo->currentText();
    return c;
}

bool Tsp_wldwfind_frm::runQuery()
{
    try {
        m_target.open(findQuery(m_target.db().dialect(), criteria()));
    } catch (const DbError &) {
        showInfo(kQueryError, this);
        return false;
    }
    return true;
}

} // namespace kv::partners
