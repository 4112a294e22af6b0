/*
 * Edits the entry defaults of one document type: which fields are required, what they start with
 * and where line prices come from. The constructor lays out only the rows the type's settings
 * words ask for and fills the lists; the first showEvent then loads the stored rows into the
 * boxes. Confirming gathers the boxes into one EntrySettingsValues, has EntrySettings check it and
 * saves it only when nothing was refused. Ticks and default boxes are found by settings word
 * through m_ticks and m_defaults; the department is held apart in m_department.
 */
#include "shell/gridkit/confirmdialog.h"
#include "stock/family/glsz_frm.h"

#include "masterdata/lists/departmentchoice.h"
#include "platform/dbfailure.h"
#include "platform/openinglists.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "schema/schema.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

// The static sits inside the function, so it is constructed on the first call and a picker can be
// registered whatever the initialisation order of the program's globals. Until one is assigned it
// is empty, and pickStaff() does nothing.
std::function<void(QWidget *)> &EntrySettingsForm::personPicker()
{
    static std::function<void(QWidget *)> f;
    return f;
}

// Returned by reference so that the registering code assigns straight into it; while it is empty
// pickPartner() returns at once.
std::function<void(QWidget *)> &EntrySettingsForm::partnerPicker()
{
    static std::function<void(QWidget *)> f;
    return f;
}

namespace {

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}


// A null widget gives an empty text, because qobject_cast of null is null. Callers can therefore
// pass m_defaults.value(word) without testing whether the type has that word.
QString comboText(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    return QString();
}

// Setting the edit text, rather than an index, lets a list box show a stored name that is no
// longer among its items.
void setComboText(QWidget *w, const QString &text)
{
    if (auto *c = qobject_cast<QComboBox *>(w)) c->setEditText(text);
    else if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(text);
}

const QString kLookupFailed = QStringLiteral("查询过程中出现错误!");

} // namespace

// The database and the type are kept as references, so both must outlive the dialog.
EntrySettingsForm::EntrySettingsForm(const DocumentType &type, Database &db, QWidget *parent)
    : ConfirmDialog(parent), m_db(db), m_type(type), m_settings(db, type)
{
    setWindowTitle(QStringLiteral("设置"));
    setWindowFlags(kFixedDialogFlags);
    setObjectName(type.formClass(QStringLiteral("glsz")));
    setFixedSize(389, 274);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(6);

    // 必填项: the ticks of the words that have one, in the original dialog's order.
    auto *requiredBox = new QGroupBox(QStringLiteral("必填项"), this);
    auto *reqLayout = new QHBoxLayout(requiredBox);
    reqLayout->setContentsMargins(8, 4, 8, 4);
    struct Tick { const char *word; const char *name; };
    const QList<Tick> ticks{{"jbr", "CheckBox1"}, {"sqbm", "CheckBox2"}, {"wldw", "CheckBox3"},
                            {"lxr", "CheckBox4"}, {"rklb", "CheckBox5"}, {"cklb", "CheckBox5"}};
    // A word the type lacks gets no box and no entry in m_ticks, so values() carries no tick for
    // it.
    for (const Tick &t : ticks) {
        const QString word = QString::fromLatin1(t.word);
        if (!m_type.hasSettingsWord(word))
            continue;
        auto *cb = new QCheckBox(m_type.settingsCaption(word), requiredBox);
        cb->setObjectName(QString::fromLatin1(t.name));
        m_ticks.insert(word, cb);
        addControl(cb);
        reqLayout->addWidget(cb);
    }
    reqLayout->addStretch();
    root->addWidget(requiredBox);

    // 默认值.
    auto *defaultsBox = new QGroupBox(QStringLiteral("默认值"), this);
    auto *grid = new QGridLayout(defaultsBox);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    int row = 0;
    // Places one code and name pair on the grid. It takes row by reference and advances it, so the
    // calls must follow the order on screen. Only the code box enters m_defaults; the read-only
    // name goes back through nameEdit for display and is not part of values().
    auto codeRow = [&](const QString &word, const QString &codeLabel, const QString &nameLabel,
                       const QString &editName, const QString &nameEditName, const QString &buttonName,
                       QLineEdit **nameEdit) {
        auto *code = new QLineEdit(defaultsBox);
        code->setObjectName(editName);
        QToolButton *button = addDropButton(buttonName, 0, true, defaultsBox);
        auto *name = new QLineEdit(defaultsBox);
        name->setObjectName(nameEditName);
        name->setReadOnly(true);
        grid->addWidget(label(codeLabel, defaultsBox), row, 0);
        grid->addLayout(boxWithButton(code, button), row, 1);
        grid->addWidget(label(nameLabel, defaultsBox), row, 2);
        grid->addWidget(name, row, 3);
        ++row;
        m_defaults.insert(word, code);
        addControl(code);
        addControl(name);
        *nameEdit = name;
        return std::make_pair(code, button);
    };

    if (m_type.hasSettingsWord(QStringLiteral("jbr"))) {
        auto [code, button] = codeRow(QStringLiteral("jbr"), QStringLiteral("经办人编号"), QStringLiteral("经办人姓名"),
                                      QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("SpeedButton5"), &m_staffName);
        onLeavingBox(code, this, [this] { lookUpStaff(); });
        connect(button, &QToolButton::clicked, this, &EntrySettingsForm::pickStaff);
    }
    // Warehouse and type lists share one row, as on the stock dialogs.
    QList<QPair<QString, QString>> lists;  // word, control name
    // The first warehouse list is named ComboBox1, a type list ComboBox2. A type with ckck and
    // rkck gets ComboBox1 and ComboBox2 in the order of its settings words, and so does one with
    // ckmc followed by rklb.
    for (const SettingsWord &w : m_type.settingsWords) {
        if (EntrySettings::isWarehouseWord(w.word))
            lists << qMakePair(w.word, lists.isEmpty() ? QStringLiteral("ComboBox1") : QStringLiteral("ComboBox2"));
        else if (EntrySettings::isTypeWord(w.word))
            lists << qMakePair(w.word, QStringLiteral("ComboBox2"));
    }
    if (!lists.isEmpty()) {
        int col = 0;
        // Each list takes a caption column and a box column: the first uses columns 0 and 1, the
        // second 2 and 3, matching the code and name rows.
        for (const auto &[word, name] : lists) {
            QComboBox *c = completingListBox(defaultsBox);
            c->setObjectName(name);
            grid->addWidget(label(m_type.settingsCaption(word), defaultsBox), row, col);
            grid->addWidget(c, row, col + 1);
            col += 2;
            m_defaults.insert(word, c);
            addControl(c);
        }
        ++row;
    }
    if (m_type.hasSettingsWord(QStringLiteral("sqbm"))) {
        // The default department: chosen through the picker only, its code held behind the name.
        auto *dept = new QLineEdit(defaultsBox);
        dept->setObjectName(QStringLiteral("Edit25"));
        QToolButton *button = addDropButton(QStringLiteral("SpeedButton11"), 0, true, defaultsBox);
        // The department is not put into m_defaults, so loadRows() and values() handle it
        // separately and widgetFor() finds no box for it.
        m_department = new DepartmentChoice(dept, button);
        grid->addWidget(label(m_type.departmentLabel, defaultsBox), row, 0);
        grid->addLayout(boxWithButton(dept, button), row, 1);
        ++row;
        addControl(dept);
    }
    if (m_type.hasSettingsWord(QStringLiteral("wldw"))) {
        auto [code, button] = codeRow(QStringLiteral("wldw"), m_type.partnerNoun + QStringLiteral("编号"),
                                      m_type.partnerNoun + QStringLiteral("名称"), QStringLiteral("Edit3"),
                                      QStringLiteral("Edit4"), QStringLiteral("SpeedButton6"), &m_partnerName);
        onLeavingBox(code, this, [this] { lookUpPartner(); });
        connect(button, &QToolButton::clicked, this, &EntrySettingsForm::pickPartner);
    }
    // 单价.
    auto *priceRow = new QHBoxLayout;
    // The position of a caption is its stored meaning: index i is saved as i + 1. 售价 at index 2 is
    // stored as "3", which GoodsLineInsert::priceColumn reads as spsj; the last one, "4", means a
    // price of zero. Reordering the captions would change what existing rows select.
    const QStringList priceCaptions{QStringLiteral("成本价"), QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("0")};
    for (int i = 0; i < 4; ++i) {
        auto *rb = new QRadioButton(priceCaptions[i], defaultsBox);
        rb->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        m_prices << rb;
        addControl(rb);
        priceRow->addWidget(rb);
    }
    priceRow->addStretch();
    grid->addWidget(label(QStringLiteral("单价"), defaultsBox), row, 0);
    grid->addLayout(priceRow, row, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    root->addWidget(defaultsBox, 1);

    root->addLayout(addConfirmRow());

    // Only controls registered so far are reached, so a new box must be added above this loop.
    for (QWidget *w : controls())
        if (!qobject_cast<QToolButton *>(w))
            w->installEventFilter(this);

    // Has to come after the boxes are in m_defaults, since that is where fillLists() finds the
    // list boxes.
    fillLists();
}

// The child boxes still exist here, as the base class deletes them later. By then m_settings and
// m_defaults, which the lookups use, are already destroyed, so the connections must be cut in this
// body.
EntrySettingsForm::~EntrySettingsForm()
{
    // Destroyed while shown, the dialog hides after its own parts are gone: the code box that loses
    // the focus then must look nothing up.
    for (QWidget *w : std::as_const(m_defaults))
        disconnect(w, nullptr, this, nullptr);
}

void EntrySettingsForm::fillLists()
{
    const QStringList warehouses = openingList(this, m_db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc")));
    // Column and table come from the compiled-in descriptor.
    const QStringList types = m_type.typeColumn.isEmpty()
                                ? QStringList()
                                : openingList(this, m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(m_type.typeColumn, m_type.typeCatalogue, SqlDialect::ciOrder(m_type.typeColumn)));
    // The code boxes for jbr and wldw are also in this map; the cast skips them.
    for (auto it = m_defaults.begin(); it != m_defaults.end(); ++it) {
        auto *c = qobject_cast<QComboBox *>(it.value());
        if (!c) continue;
        c->clear();
        c->addItems(EntrySettings::isTypeWord(it.key()) ? types : warehouses);
        // Filling an empty combo box makes Qt select its first item. Without this an unset default
        // would look like the first warehouse or type and be saved as such.
        c->setEditText(QString());
    }
}

// Loads once, on the first show, so hiding and showing again keeps what the user typed. The flag
// is set before the read, so a failed load is not tried again.
void EntrySettingsForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_loaded && !openingFailed(this)) {
        m_loaded = true;
        // 确定 writes every key of the type: a dialog that could not read them all closes unwritten.
        try {
            loadRows();
        } catch (const DbError &e) {
            closeFailedOpening(this, dbFailureText(kOpenFailed, e));
        }
    }
}

// Words without a stored value come out of the hashes as false or empty text, which clears their
// boxes. The names are looked up after the codes are set, because the lookup reads the code back
// from its box.
void EntrySettingsForm::loadRows()
{
    const EntrySettingsValues v = m_settings.load();
    for (auto it = m_ticks.begin(); it != m_ticks.end(); ++it)
        it.value()->setChecked(v.required.value(it.key()));
    for (auto it = m_defaults.begin(); it != m_defaults.end(); ++it)
        setComboText(it.value(), v.defaults.value(it.key()));
    // A stored department that is gone shows none, so the next 确定 stores none.
    if (m_department)
        m_department->setStored(m_db, v.defaults.value(QStringLiteral("sqbm")));
    // Stored defaults are shown as stored, stopped or not; a deleted one shows an empty name.
    if (m_staffName) m_staffName->setText(m_settings.staffName(comboText(m_defaults.value(QStringLiteral("jbr")))));
    if (m_partnerName) m_partnerName->setText(m_settings.partnerName(comboText(m_defaults.value(QStringLiteral("wldw")))));
    // "2" gives index 1, 进价. Text that is not a number converts to 0 and gives index -1, so no
    // button is touched.
    const int index = v.priceSource.toInt() - 1;
    if (index >= 0 && index < m_prices.size())
        m_prices[index]->setChecked(true);
}

// Reads the boxes as they stand, without checking them. With no radio button selected priceSource
// stays empty, and judging that is left to check().
EntrySettingsValues EntrySettingsForm::values() const
{
    EntrySettingsValues v;
    for (auto it = m_ticks.begin(); it != m_ticks.end(); ++it)
        v.required.insert(it.key(), it.value()->isChecked());
    for (auto it = m_defaults.begin(); it != m_defaults.end(); ++it)
        v.defaults.insert(it.key(), comboText(it.value()));
    if (m_department)
        v.defaults.insert(QStringLiteral("sqbm"), m_department->code());
    for (int i = 0; i < m_prices.size(); ++i)
        if (m_prices[i]->isChecked())
            v.priceSource = QString::number(i + 1);
    return v;
}

// Null for an empty or unlisted word, so callers must test the result.
QWidget *EntrySettingsForm::widgetFor(const QString &word) const
{
    return m_defaults.value(word);
}

// A type without a staff row counts as success, and confirmed() depends on that.
bool EntrySettingsForm::lookUpStaff()
{
    if (!m_staffName) return true;
    return guarded(this, [this] {
        m_staffName->setText(m_settings.staffName(comboText(m_defaults.value(QStringLiteral("jbr")))));
    }, kLookupFailed);
}

bool EntrySettingsForm::lookUpPartner()
{
    if (!m_partnerName) return true;
    return guarded(this, [this] {
        m_partnerName->setText(m_settings.partnerName(comboText(m_defaults.value(QStringLiteral("wldw")))));
    }, kLookupFailed);
}

// The name comes with the picked person, so no lookup is needed. A cancelled pick leaves both
// boxes as they were.
void EntrySettingsForm::pickStaff()
{
    if (!personPicker()) return;
    guarded(this, [&] {
        personPicker()(this);
        if (pickAccepted(PickedPerson)) {
            setComboText(m_defaults.value(QStringLiteral("jbr")), PickedPerson.rybh);
            m_staffName->setText(PickedPerson.ryxm);
        }
    });
}

void EntrySettingsForm::pickPartner()
{
    if (!partnerPicker()) return;
    guarded(this, [&] {
        partnerPicker()(this);
        if (pickAccepted(PickedPartner)) {
            setComboText(m_defaults.value(QStringLiteral("wldw")), PickedPartner.wldwbh());
            m_partnerName->setText(PickedPartner.wldwmc());
        }
    });
}

// Check, then save, then close: a refusal or failure at either step returns early and leaves the
// dialog open with the entries intact.
void EntrySettingsForm::confirm()
{
    QStringList warehouses, types;
    // check() compares the defaults with the items the user was offered, not with a fresh read.
    // Two warehouse boxes simply add the same names twice.
    for (auto it = m_defaults.begin(); it != m_defaults.end(); ++it) {
        auto *c = qobject_cast<QComboBox *>(it.value());
        if (!c) continue;
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        (EntrySettings::isTypeWord(it.key()) ? types : warehouses) << items;
    }
    EntrySettingsValues v = values();
    QString field, staff, partner;
    QString refusal;
    try {
        // May rewrite the defaults in v to their stored spelling, so v, and not a second call of
        // values(), is what must be saved.
        refusal = m_settings.check(v, warehouses, types, &field, &staff, &partner);
    } catch (const DbError &e) {
        // A failed lookup is treated as a refusal, so nothing is saved on an unchecked value.
        refusal = dbFailureText(kLookupFailed, e);
    }
    if (!refusal.isEmpty()) {
        showInfo(refusal, this);
        if (QWidget *w = widgetFor(field)) w->setFocus();
        return;
    }
    if (m_staffName) m_staffName->setText(staff);
    if (m_partnerName) m_partnerName->setText(partner);
    try {
        m_settings.save(v);
    } catch (const schema::TextTooLong &e) {
        showInfo(e.message(), this);
        return;
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("保存数据时出现错误!"), e, this);
        return;
    }
    showInfo(QStringLiteral("数据保存成功!"), this);
    accept();
}

void EntrySettingsForm::confirmed(QObject *from)
{
    // A lookup that failed has said so; 确定 waits for the next Enter.
    if (from) {
        // If the sender is no line edit and the type has no jbr, both sides are null and compare
        // equal; lookUpStaff() then returns true and confirming goes on. The partner test below
        // works the same way.
        if (qobject_cast<QLineEdit *>(from) == m_defaults.value(QStringLiteral("jbr")) && !lookUpStaff()) return;
        if (qobject_cast<QLineEdit *>(from) == m_defaults.value(QStringLiteral("wldw")) && !lookUpPartner()) return;
    }
    confirm();
}

Tsp_sprkglsz_frm::Tsp_sprkglsz_frm(Database &db, QWidget *parent)
    : EntrySettingsForm(DocumentTypes::get(QStringLiteral("sprk")), db, parent)
{
}

Tsp_spckglsz_frm::Tsp_spckglsz_frm(Database &db, QWidget *parent)
    : EntrySettingsForm(DocumentTypes::get(QStringLiteral("spck")), db, parent)
{
}

} // namespace kv
