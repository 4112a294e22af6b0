#include "staffedit_frm.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/suggest.h"
#include "platform/dialogs.h"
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
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::staff {

namespace {

QLabel *caption(const QString &text, bool required, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(required ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    return l;
}

QLineEdit *readOnlyAqua(QLineEdit *e)
{
    e->setReadOnly(true);
    e->setStyleSheet(QStringLiteral("background: aqua;"));
    return e;
}

bool isEnter(QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

} // namespace

// ---- add and modify ----

StaffEditDialog::StaffEditDialog(Mode mode, StaffDataset &target, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_target(target), m_rules(target.db())
{
    const bool add = mode == Mode::Add;
    setObjectName(add ? QStringLiteral("sp_ryadd_frm") : QStringLiteral("sp_ryupdate_frm"));
    setWindowTitle(add ? QStringLiteral("添加人员信息") : QStringLiteral("修改人员信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    numberLabel = caption(QStringLiteral("人员编号"), true, this);
    nameLabel = caption(QStringLiteral("人员姓名"), true, this);
    departmentLabel = caption(QStringLiteral("所在部门"), false, this);
    postLabel = caption(QStringLiteral("职位名称"), false, this);
    remarkLabel = caption(QStringLiteral("备注"), false, this);
    numberEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    departmentEdit = readOnlyAqua(new QLineEdit(this));
    departmentButton = new QToolButton(this);
    departmentButton->setText(QStringLiteral("▼"));
    postEdit = new QLineEdit(this);
    remarkEdit = new QPlainTextEdit(this);
    remarkEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remarkEdit->setTabChangesFocus(true);
    remarkEdit->setFixedHeight(70);
    auto *departmentBox = new QHBoxLayout;
    departmentBox->setSpacing(0);
    departmentBox->addWidget(departmentEdit);
    departmentBox->addWidget(departmentButton);
    int row = 0;
    form->addWidget(numberLabel, row, 0);
    form->addWidget(numberEdit, row++, 1);
    form->addWidget(nameLabel, row, 0);
    form->addWidget(nameEdit, row++, 1);
    form->addWidget(departmentLabel, row, 0);
    form->addLayout(departmentBox, row++, 1);
    form->addWidget(postLabel, row, 0);
    form->addWidget(postEdit, row++, 1);
    if (!add) {
        stoppedCheck = new QCheckBox(QStringLiteral("停用"), this);
        stoppedCheck->setStyleSheet(QStringLiteral("color: blue;"));
        form->addWidget(stoppedCheck, row++, 1);
        numberEdit->setEnabled(false);  // the number never changes
    }
    form->addWidget(remarkLabel, row, 0, Qt::AlignTop);
    form->addWidget(remarkEdit, row++, 1);
    lay->addLayout(form);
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
    setFixedSize(340, add ? 250 : 275);

    // The suggestion list lies hidden over the dialog, under the name edit.
    suggestionList = new QListWidget(this);
    suggestionList->hide();
    m_suggester = new NameSuggester(nameEdit, suggestionList, [this](const QString &text) {
        QStringList names;
        for (const auto &p : m_rules.suggestions(text))
            names << p.first;
        return names;
    }, this);
    connect(m_suggester, &NameSuggester::enterPressed, this, [this] { save(); });
    connect(m_suggester, &NameSuggester::escapePressed, this, &QDialog::reject);

    setTabOrder(numberEdit, nameEdit);
    setTabOrder(nameEdit, departmentEdit);
    setTabOrder(departmentEdit, postEdit);
    setTabOrder(postEdit, stoppedCheck ? static_cast<QWidget *>(stoppedCheck) : remarkEdit);
    if (stoppedCheck)
        setTabOrder(stoppedCheck, remarkEdit);

    connect(okButton, &QPushButton::clicked, this, [this] { save(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(departmentButton, &QToolButton::clicked, this, &StaffEditDialog::pickDepartment);
    for (QWidget *w : std::initializer_list<QWidget *>{numberEdit, departmentEdit, postEdit, remarkEdit})
        w->installEventFilter(this);
    if (stoppedCheck)
        stoppedCheck->installEventFilter(this);

    if (add) {
        m_departmentCode.clear();
        if (autoNumber()) {
            numberLabel->setStyleSheet(QStringLiteral("color: blue;"));
            readOnlyAqua(numberEdit);
        }
    } else {
        const QVariantMap cur = m_target.current();
        numberEdit->setText(cur.value(QStringLiteral("rybh")).toString());
        nameEdit->setText(cur.value(QStringLiteral("ryxm")).toString());
        m_departmentCode = cur.value(QStringLiteral("bmbh")).toString();
        departmentEdit->setText(cur.value(QStringLiteral("rybm")).toString());
        postEdit->setText(cur.value(QStringLiteral("ryzw")).toString());
        stoppedCheck->setChecked(cur.value(QStringLiteral("ryty")).toString() == QLatin1String("Y"));
        remarkEdit->setPlainText(cur.value(QStringLiteral("rybz")).toString());
    }
}

StaffEditDialog::~StaffEditDialog()
{
    if (m_pickerUsed)
        FreeCodeTreePicker(CodeTree::Department);
}

bool StaffEditDialog::autoNumber() const { return SystemSettings.bh == 1; }

void StaffEditDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    suggestionList->setGeometry(nameEdit->x(), nameEdit->geometry().bottom() + 1, nameEdit->width(), 96);
    if (m_mode == Mode::Add && !autoNumber())
        numberEdit->setFocus();
    else
        nameEdit->setFocus();
}

void StaffEditDialog::mousePressEvent(QMouseEvent *e)
{
    m_suggester->hide();
    QDialog::mousePressEvent(e);
}

bool StaffEditDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (isEnter(k) && o != remarkEdit) {
            save();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void StaffEditDialog::setDepartment(const QString &code, const QString &name)
{
    m_departmentCode = code;
    departmentEdit->setText(name);
}

void StaffEditDialog::pickDepartment()
{
    m_pickerUsed = true;
    if (PickFromCodeTree(CodeTree::Department, this))
        setDepartment(PickedDepartment.code, PickedDepartment.name);
}

StaffEntry StaffEditDialog::entry() const
{
    StaffEntry e;
    e.rybh = numberEdit->text();
    e.ryxm = nameEdit->text();
    e.bmbh = departmentEdit->text().isEmpty() ? QString() : m_departmentCode;
    e.rybm = departmentEdit->text();
    e.ryzw = postEdit->text();
    e.stopped = stoppedCheck && stoppedCheck->isChecked();
    e.rybz = remarkEdit->toPlainText();
    return e;
}

void StaffEditDialog::focusField(Field f)
{
    switch (f) {
    case Field::Number: numberEdit->setFocus(); break;
    case Field::Name: nameEdit->setFocus(); break;
    case Field::Department: departmentEdit->setFocus(); break;
    case Field::Post: postEdit->setFocus(); break;
    case Field::Stopped: if (stoppedCheck) stoppedCheck->setFocus(); break;
    case Field::Remark: remarkEdit->setFocus(); break;
    case Field::None: break;
    }
}

void StaffEditDialog::clearEntries()
{
    numberEdit->clear();
    nameEdit->clear();
    setDepartment(QString(), QString());
    postEdit->clear();
    remarkEdit->clear();
    focusField(autoNumber() ? Field::Name : Field::Number);
}

bool StaffEditDialog::save()
{
    m_suggester->hide();
    const StaffEntry e = entry();
    const SaveResult r = m_mode == Mode::Add ? m_rules.add(e, autoNumber()) : m_rules.modify(m_target.current(), e);
    if (!r.ok) {
        showInfo(r.message, this);
        focusField(r.focus);
        return false;
    }
    if (m_mode == Mode::Modify) {
        m_target.replaceCurrent(r.row);
        accept();
        return true;
    }
    numberEdit->setText(r.row.value(QStringLiteral("rybh")).toString());
    m_target.append(r.row);
    if (askYesNo(QStringLiteral("还要添加数据吗?"), this))
        clearEntries();
    else
        accept();
    return true;
}

// ---- query ----

Tsp_ryfind_frm::Tsp_ryfind_frm(StaffDataset &target, QWidget *parent) : QDialog(parent), m_target(target)
{
    setObjectName(QStringLiteral("sp_ryfind_frm"));
    setWindowTitle(QStringLiteral("查询人员信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    numberEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    departmentEdit = readOnlyAqua(new QLineEdit(this));
    departmentButton = new QToolButton(this);
    departmentButton->setText(QStringLiteral("▼"));
    postEdit = new QLineEdit(this);
    stoppedCombo = new QComboBox(this);
    stoppedCombo->setEditable(true);
    stoppedCombo->addItems({QStringLiteral("Y"), QStringLiteral("N")});
    stoppedCombo->setCurrentIndex(-1);
    stoppedCombo->setEditText(QString());
    remarkEdit = new QLineEdit(this);
    auto *departmentBox = new QHBoxLayout;
    departmentBox->setSpacing(0);
    departmentBox->addWidget(departmentEdit);
    departmentBox->addWidget(departmentButton);
    int row = 0;
    auto put = [&](const QString &text, QWidget *w, QLayout *l = nullptr) {
        form->addWidget(new QLabel(text, this), row, 0);
        if (l)
            form->addLayout(l, row++, 1);
        else
            form->addWidget(w, row++, 1);
    };
    put(QStringLiteral("人员编号"), numberEdit);
    put(QStringLiteral("人员姓名%"), nameEdit);
    put(QStringLiteral("所在部门"), nullptr, departmentBox);
    put(QStringLiteral("职位名称%"), postEdit);
    put(QStringLiteral("停用"), stoppedCombo);
    put(QStringLiteral("备注%"), remarkEdit);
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
    setFixedSize(320, 250);
    connect(okButton, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(departmentButton, &QToolButton::clicked, this, &Tsp_ryfind_frm::pickDepartment);
    for (QWidget *w : std::initializer_list<QWidget *>{numberEdit, nameEdit, departmentEdit, postEdit, stoppedCombo,
                                                        stoppedCombo->lineEdit(), remarkEdit})
        w->installEventFilter(this);
}

Tsp_ryfind_frm::~Tsp_ryfind_frm()
{
    if (m_pickerUsed)
        FreeCodeTreePicker(CodeTree::Department);
}

void Tsp_ryfind_frm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_departmentCode.clear();
    departmentEdit->clear();
    numberEdit->setFocus();
}

bool Tsp_ryfind_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (isEnter(k)) {
            runQuery();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void Tsp_ryfind_frm::setDepartment(const QString &code, const QString &name)
{
    m_departmentCode = code;
    departmentEdit->setText(name);
}

void Tsp_ryfind_frm::pickDepartment()
{
    m_pickerUsed = true;
    if (PickFromCodeTree(CodeTree::Department, this))
        setDepartment(PickedDepartment.code, PickedDepartment.name);
}

FindCriteria Tsp_ryfind_frm::criteria() const
{
    FindCriteria c;
    c.rybh = numberEdit->text();
    c.ryxm = nameEdit->text();
    c.department = departmentEdit->text();
    c.departmentCode = m_departmentCode;
    c.ryzw = postEdit->text();
    c.ryty = stoppedCombo->currentText();
    c.rybz = remarkEdit->text();
    return c;
}

bool Tsp_ryfind_frm::runQuery()
{
    try {
        m_target.open(findQuery(m_target.db().dialect(), criteria()));
    } catch (const DbError &e) {
        showInfo(e.message(), this);
        return false;
    }
    return true;
}

} // namespace kv::staff
