/*
 * Holds the shared workings of the add, modify and query dialogs, all driven by lists of controls
 * that a derived dialog registers. In the edit dialog every field must be registered before
 * finish(), which looks up the code and name controls, wires the keys and, in modify, loads the
 * current row. On saving, values() reads the controls, store() answers with the row as stored, and
 * that row goes into the target dataset. The query dialog instead reopens the target with the SQL
 * of its query(). Event filters on the registered controls turn Enter and Escape into these
 * actions, and the destructors release the tree pickers that were opened.
 */
#include "masterdata/masterlist/masteredit.h"

#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/dialogkeys.h"
#include "masterdata/lists/suggest.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "shell/session.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace kv::masterlist {

namespace {

bool isEnter(QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

// The combo box a key went to (its own line edit included); null for any other control.
QComboBox *comboOf(QObject *o)
{
    if (auto *c = qobject_cast<QComboBox *>(o))
        return c;
    return o ? qobject_cast<QComboBox *>(o->parent()) : nullptr;
}

// While the popup list shows, Enter belongs to it; both event filters ask this before they save or
// query.
bool openCombo(QObject *o)
{
    QComboBox *c = comboOf(o);
    return c && c->view()->isVisible();
}

// Covers an editable combo box and the line edit inside it, so a key is caught whichever of the
// two receives it. The line edit is looked up now, so the box must already be editable.
void watch(QWidget *w, QObject *filter)
{
    w->installEventFilter(filter);
    if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
        c->lineEdit()->installEventFilter(filter);
}

} // namespace

// The buttons belong to `parent`, but the returned row has no owner until the caller adds it to a
// layout.
QHBoxLayout *okQuitRow(QWidget *parent, QPushButton **ok, QPushButton **quit)
{
    auto *row = new QHBoxLayout;
    *ok = new QPushButton(QStringLiteral("确定&Y"), parent);
    *quit = new QPushButton(QStringLiteral("退出&Q"), parent);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the dialog would click
    // one on Enter. With both properties off, Enter is left to the event filters.
    for (QPushButton *b : {*ok, *quit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*quit);
    return row;
}

QLabel *caption(const QString &text, const QString &colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (!colour.isEmpty())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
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
    // Adding items to an empty box selects the first one. Without this reset an untouched field
    // would be saved with that item, since values() reads the current text.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    return c;
}

// ---- field grid ----

void FieldGrid::add(QWidget *label, QWidget *field)
{
    // Each pair takes two grid columns. With m_pairs = 2, the fourth field (m_at = 3) gets row 1,
    // its label in column 2 and the field in column 3.
    const int r = m_at / m_pairs, c = (m_at % m_pairs) * 2;
    // A memo is several lines high, so its caption is set level with its first line instead of its
    // middle.
    m_grid->addWidget(label, r, c, qobject_cast<QPlainTextEdit *>(field) ? Qt::AlignTop : Qt::Alignment());
    m_grid->addWidget(field, r, c + 1);
    ++m_at;
}

void FieldGrid::add(QWidget *label, QLayout *field)
{
    const int r = m_at / m_pairs, c = (m_at % m_pairs) * 2;
    m_grid->addWidget(label, r, c);
    m_grid->addLayout(field, r, c + 1);
    ++m_at;
}

// The caption column of this place stays blank, which keeps the control in line with the fields
// above and below.
void FieldGrid::addField(QWidget *field)
{
    m_grid->addWidget(field, m_at / m_pairs, (m_at % m_pairs) * 2 + 1);
    ++m_at;
}

// ---- tree field ----

TreeField::TreeField(CodeTree tree, QWidget *parent) : QObject(parent), m_tree(tree)
{
    edit = readOnlyAqua(new QLineEdit(parent));
    button = new QToolButton(parent);
    button->setText(QStringLiteral("▼"));
    connect(button, &QToolButton::clicked, this, &TreeField::pick);
    pickerKeys(edit, button);
}

// The delegated constructor has created both widgets by the time they are handed out.
TreeField::TreeField(CodeTree tree, QWidget *parent, QLineEdit *&editOut, QToolButton *&buttonOut) : TreeField(tree, parent)
{
    editOut = edit;
    buttonOut = button;
}

// Makes a new layout at each call, for the caller to place; the zero spacing joins the ▼ to its
// edit.
QHBoxLayout *TreeField::layout()
{
    auto *h = new QHBoxLayout;
    h->setSpacing(0);
    h->addWidget(edit);
    h->addWidget(button);
    return h;
}

void TreeField::set(const QString &code, const QString &name)
{
    m_code = code;
    edit->setText(name);
}

QString TreeField::name() const { return edit->text(); }

void TreeField::pick()
{
    // Set before the picker opens, so that one closed without a choice is still freed with the
    // dialog.
    m_used = true;
    // Without a choice the earlier code and name stay as they were.
    if (PickFromCodeTree(m_tree, qobject_cast<QWidget *>(parent()))) {
        const Tsp_fl &chosen = *codeTreeSpec(m_tree).result;  // the root: both empty
        set(chosen.code, chosen.name);
    }
}

namespace {
void freePickers(const QList<TreeField *> &trees)
{
    for (TreeField *t : trees)
        if (t->pickerUsed())
            FreeCodeTreePicker(t->tree());
}
} // namespace

// ---- add and modify ----

MasterEditDialog::MasterEditDialog(Mode mode, GridDataset &target, const Names &names, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_target(target)
{
    const bool add = mode == Mode::Add;
    setObjectName(add ? names.addObject : names.modifyObject);
    setWindowTitle(add ? names.addTitle : names.modifyTitle);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    m_buttons = okQuitRow(this, &okButton, &quitButton);
    // The suggestion list lies hidden over the dialog, under the name edit.
    suggestionList = new QTableWidget(0, 2, this);
    suggestionList->verticalHeader()->hide();
    suggestionList->verticalHeader()->setDefaultSectionSize(18);
    suggestionList->horizontalHeader()->setStretchLastSection(true);
    suggestionList->setSelectionMode(QAbstractItemView::SingleSelection);
    suggestionList->hide();
    tabInReadingOrder(this);
    connect(okButton, &QPushButton::clicked, this, [this] { save(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs before QObject deletes the dialog's children, so tree fields parented to the dialog can
// still be asked about their pickers.
MasterEditDialog::~MasterEditDialog()
{
    QList<TreeField *> trees;
    for (const Slot &s : m_slots)
        if (s.tree)
            trees << s.tree;
    freePickers(trees);
}

void MasterEditDialog::addField(int id, const QString &column, QWidget *control)
{
    m_slots << Slot{id, column, QString(), control, nullptr};
}

// The slot's control is the field's edit, so focusing and key watching treat a tree field like any
// other.
void MasterEditDialog::addTreeField(int id, const QString &codeColumn, const QString &nameColumn, TreeField *field)
{
    m_slots << Slot{id, codeColumn, nameColumn, field->edit, field};
}

void MasterEditDialog::addFocusOnly(int id, QWidget *control)
{
    m_slots << Slot{id, QString(), QString(), control, nullptr, true};
}

// The first slot with the id wins. The pointer leads into m_slots and holds only until another
// field is added.
const MasterEditDialog::Slot *MasterEditDialog::slot(int id) const
{
    for (const Slot &s : m_slots)
        if (s.id == id)
            return &s;
    return nullptr;
}

QWidget *MasterEditDialog::control(int id) const
{
    const Slot *s = slot(id);
    return s ? s->control : nullptr;
}

void MasterEditDialog::finish(int codeId, QLabel *codeLabel, int nameId, const QStringList &suggestionTitles,
                              std::function<QList<QPair<QString, QString>>(const QString &)> suggestions)
{
    suggestionList->setHorizontalHeaderLabels(suggestionTitles);
    m_codeId = codeId;
    m_nameId = nameId;
    auto *codeEdit = qobject_cast<QLineEdit *>(control(codeId));
    auto *nameEdit = qobject_cast<QLineEdit *>(control(nameId));
    // A database error while looking for similar names is swallowed: the rows gathered so far are
    // offered and typing goes on undisturbed.
    m_suggester = new NameSuggester(nameEdit, suggestionList, [suggestions](const QString &text) {
        NameSuggester::Rows rows;
        try {
            for (const auto &p : suggestions(text))
                rows << QStringList{p.first, p.second};
        } catch (const DbError &) {
        }
        return rows;
    }, this);
    connect(m_suggester, &NameSuggester::enterPressed, this, [this] { save(); });
    connect(m_suggester, &NameSuggester::escapePressed, this, &QDialog::reject);
    // The name edit is left to the suggester, whose two signals carry its Enter and Escape.
    // Focus-only controls keep their own key handling.
    for (const Slot &s : m_slots)
        if (s.control != nameEdit && !s.focusOnly)
            watch(s.control, this);

    if (m_mode == Mode::Add) {
        // A drawn number cannot be typed; save() writes it into this edit from the stored row.
        if (autoNumber()) {
            codeLabel->setStyleSheet(QStringLiteral("color: blue;"));
            readOnlyAqua(codeEdit);
        }
    } else {
        codeEdit->setEnabled(false);  // the code never changes
        load(m_target.current());
    }
}

bool MasterEditDialog::autoNumber() const { return SystemSettings.bh == 1; }

QVariantMap MasterEditDialog::values() const
{
    QVariantMap out;
    for (const Slot &s : m_slots) {
        if (s.focusOnly)
            continue;
        // The tree test must come first: a tree slot's control is a QLineEdit too, and the next
        // branch would put the name into the code column.
        if (s.tree) {
            // A loaded row with code 0102 but an empty name gives an empty code, so what is stored
            // agrees with what the user sees.
            out.insert(s.column, s.tree->name().isEmpty() ? QString() : s.tree->code());
            out.insert(s.nameColumn, s.tree->name());
        } else if (auto *e = qobject_cast<QLineEdit *>(s.control)) {
            out.insert(s.column, e->text());
        } else if (auto *c = qobject_cast<QComboBox *>(s.control)) {
            out.insert(s.column, c->currentText());
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(s.control)) {
            out.insert(s.column, m->toPlainText());
        } else if (auto *b = qobject_cast<QCheckBox *>(s.control)) {
            out.insert(s.column, b->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
        }
    }
    return out;
}

void MasterEditDialog::load(const QVariantMap &row)
{
    for (const Slot &s : m_slots) {
        // A column the row lacks gives an empty string, which empties the field or unchecks the
        // box.
        const QString v = row.value(s.column).toString();
        if (s.focusOnly)
            continue;
        if (s.tree)
            s.tree->set(v, row.value(s.nameColumn).toString());
        else if (auto *e = qobject_cast<QLineEdit *>(s.control))
            e->setText(v);
        else if (auto *c = qobject_cast<QComboBox *>(s.control))
            c->setEditText(v);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(s.control))
            m->setPlainText(v);
        else if (auto *b = qobject_cast<QCheckBox *>(s.control))
            b->setChecked(v == QLatin1String("Y"));
    }
}

// Check boxes are not touched, so their state carries over to the next row.
void MasterEditDialog::clearFields()
{
    for (const Slot &s : m_slots) {
        if (s.focusOnly)
            continue;
        if (s.tree) {
            s.tree->set(QString(), QString());
        } else if (auto *e = qobject_cast<QLineEdit *>(s.control)) {
            e->clear();
        } else if (auto *c = qobject_cast<QComboBox *>(s.control)) {
            c->setCurrentIndex(-1);
            // Needed besides the index: text typed freely may stand while the index is already -1,
            // and then resetting the index changes nothing.
            c->setEditText(QString());
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(s.control)) {
            m->clear();
        }
    }
}

// An id without a slot, such as the 0 of a refusal that names no field, leaves the focus where it
// is.
void MasterEditDialog::focusField(int id)
{
    if (QWidget *w = control(id))
        w->setFocus();
}

void MasterEditDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    QWidget *name = control(m_nameId);
    // Worked out at show time, because the layout has not placed the name edit before then.
    const QPoint at = name->mapTo(this, QPoint(0, name->height() + 1));
    // The height is six 18-pixel rows plus 6, 114 in all. A name edit 180 wide gives a list of 240
    // with a first column of 120; one 300 wide gives 300 and 150.
    suggestionList->setGeometry(at.x(), at.y(), qMax(name->width(), 240), 18 * 6 + 6);
    suggestionList->setColumnWidth(0, suggestionList->width() / 2);
    // The code gets the focus only where it can be typed; otherwise it is read-only or disabled
    // and the name comes first.
    focusField(m_mode == Mode::Add && !autoNumber() ? m_codeId : m_nameId);
}

void MasterEditDialog::mousePressEvent(QMouseEvent *e)
{
    // A press on the dialog's bare surface moves no focus, so the filter's FocusIn branch would
    // not hide the list.
    m_suggester->hide();
    QDialog::mousePressEvent(e);
}

bool MasterEditDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter in a memo starts a new line; in an open combo box it chooses.
        if (isEnter(k) && !qobject_cast<QPlainTextEdit *>(o) && !openCombo(o)) {
            // The key is consumed whether or not the save succeeds, so the control never sees it.
            save();
            return true;
        }
    } else if (e->type() == QEvent::FocusIn) {
        // Reached only for watched controls; the name edit is not among them, so entering it does
        // not close its own list.
        m_suggester->hide();
    }
    return QDialog::eventFilter(o, e);
}

bool MasterEditDialog::save()
{
    m_suggester->hide();
    if (!readyToSave())
        return false;
    const Stored r = store(values());
    if (!r.ok) {
        // The entries stay for the next try.
        showInfo(r.message, this);
        focusField(r.focus);
        return false;
    }
    if (m_mode == Mode::Modify) {
        // Acts on the dataset's current row, the one load() showed, so that position must not move
        // while the dialog is open.
        m_target.replaceCurrent(r.row);
        accept();
        return true;
    }
    const Slot *code = slot(m_codeId);
    // Shows the code as stored, which under automatic numbering is known only now.
    qobject_cast<QLineEdit *>(code->control)->setText(r.row.value(code->column).toString());
    m_target.append(r.row);
    // The row is already stored and in the list; No merely closes the dialog.
    if (askYesNo(QStringLiteral("还要添加数据吗?"), this)) {
        clearFields();
        // Comes after the emptying, so values a derived dialog presets here survive.
        cleared();
        focusField(autoNumber() ? m_nameId : m_codeId);
    } else {
        accept();
    }
    return true;
}

// ---- query ----

MasterFindDialog::MasterFindDialog(GridDataset &target, const QString &objectName, const QString &title,
                                   const QString &queryError, QWidget *parent)
    : QDialog(parent), m_target(target), m_queryError(queryError)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    m_buttons = okQuitRow(this, &okButton, &quitButton);
    tabInReadingOrder(this);
    connect(okButton, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
}

MasterFindDialog::~MasterFindDialog()
{
    freePickers(m_trees);
}

// Replaces both lists, so call it once with everything. A tree field is watched for keys only if
// its edit is also among the controls.
void MasterFindDialog::addCriteria(const QList<QWidget *> &controls, const QList<TreeField *> &trees)
{
    m_controls = controls;
    m_trees = trees;
    for (QWidget *w : controls)
        watch(w, this);
}

void MasterFindDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The other criteria keep what was typed, ready for a repeated query.
    for (TreeField *t : m_trees)
        t->set(QString(), QString());
    if (!m_controls.isEmpty())
        m_controls.first()->setFocus();
}

bool MasterFindDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Unlike the edit dialog there is no exception for memos: Enter in one runs the query.
        if (isEnter(k) && !openCombo(o)) {
            runQuery();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool MasterFindDialog::runQuery()
{
    try {
        // query() is called inside the try, so a DbError raised while building the statement is
        // reported like one from running it.
        m_target.open(query());
    } catch (const DbError &e) {
        showDbFailure(m_queryError, e, this);
        return false;
    }
    return true;
}

} // namespace kv::masterlist
