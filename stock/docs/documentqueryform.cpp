/*
 * Lays out the document query dialog, fills its lists and turns the entries into criteria for
 * DocumentQuery. Controls are found again by object name, so the names given while building rows
 * must agree with those that the pickers, the list filling and the criteria look up. The form's
 * constructor adds the rows, connects the pickers and then fills the lists, since the later steps
 * need the controls to exist. On confirmation the entries become one statement, which is handed to
 * the document list.
 */
#include "stock/docs/documentqueryform.h"

#include "masterdata/lists/multipick.h"
#include "platform/datetyping.h"
#include "platform/dbfailure.h"
#include "platform/openinglists.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/glsz_frm.h"
#include "platform/nextrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kv {

QWidget *DocumentQueryDialog::withButton(QWidget *box, QToolButton *button)
{
    QWidget *pair = boxWithButtonWidget(this, box, button, m_look == Look::List ? 2 : 0);
    // Moving the two into their row reorders the focus chain; Tab goes from the box to its button.
    setTabOrder(box, button);
    return pair;
}

// Without a partner noun, Edit3, Edit4 and SpeedButton3 do not exist, and the later boxes keep
// their numbers. The captions ending in % belong to the boxes that DocumentQuery::build matches by
// part of the text; the others are compared whole.
void DocumentQueryDialog::addCommonRows(CaptionRows &rows, const DocumentType &type)
{
    const bool list = m_look == Look::List;
    auto coded = [&](const QString &edit, const QString &button) {
        QLineEdit *e = addEdit(edit);
        return withButton(e, addDropButton(button, 0, !list));
    };
    QLineEdit *number = addEdit(QStringLiteral("Edit1"));
    upperCaseInput(number, list);
    rows.add(QStringLiteral("单据编号"), number);
    rows.add(QStringLiteral("备注%"), addEdit(QStringLiteral("Edit2")));
    if (!type.partnerNoun.isEmpty()) {
        rows.add(type.partnerNoun + QStringLiteral("编号"), coded(QStringLiteral("Edit3"), QStringLiteral("SpeedButton3")));
        rows.add(type.partnerNoun + QStringLiteral("名称%"), addEdit(QStringLiteral("Edit4")));
    }
    rows.add(QStringLiteral("经办人编号"), coded(QStringLiteral("Edit5"), QStringLiteral("SpeedButton4")));
    rows.add(QStringLiteral("经办人姓名"), addEdit(QStringLiteral("Edit6")));
    rows.add(QStringLiteral("审核"), addYesNo(QStringLiteral("ComboBox1"), list));
    rows.add(QStringLiteral("作废"), addYesNo(QStringLiteral("ComboBox2"), list));
}

// `first` numbers the pair: 1 gives the controls numbered 1 and 2, which period(1) reads back. The
// year is taken when the rows are built, and a date limits the query only while its box is ticked.
void DocumentQueryDialog::addPeriodRows(CaptionRows &rows, const QString &caption, int first)
{
    const int year = QDate::currentDate().year();
    rows.add(caption, addTickedDate(first, QDate(year, 1, 1)));
    rows.add(QStringLiteral("到"), addTickedDate(first + 1, QDate(year, 12, 31)));
}

void DocumentQueryDialog::connectPickers()
{
    // This button exists only for types with a partner, hence the test; addCommonRows adds the
    // handler's button for every type. Both must have been built before this runs.
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton3"))))
        connect(b, &QToolButton::clicked, this, [this] {
            guarded(this, [&] {
                // The picker is a hook that may be unset, and the click then does nothing. The
                // choice comes back through the shared PickedPartner, which is read only once
                // pickAccepted confirms it, so otherwise the box keeps its text.
                if (!EntrySettingsForm::partnerPicker()) return;
                EntrySettingsForm::partnerPicker()(this);
                if (pickAccepted(PickedPartner))
                    lineEdit(QStringLiteral("Edit3"))->setText(PickedPartner.wldwbh());
            });
        });
    connect(qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton4"))), &QToolButton::clicked, this, [this] {
        guarded(this, [&] {
            if (!EntrySettingsForm::personPicker()) return;
            EntrySettingsForm::personPicker()(this);
            if (pickAccepted(PickedPerson))
                lineEdit(QStringLiteral("Edit5"))->setText(PickedPerson.rybh);
        });
    });
}

// The names are set here because addFieldRow later finds the box and button inside the returned
// widget by their object names.
QWidget *multiValueField(QWidget *parent, const QString &boxName, const QString &buttonName, const QString &buttonText, MultiPick kind,
                         bool keepCursor, int gap)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(boxName);
    box->setEditable(true);
    // Keeps typed texts such as "/A/B/" from being added to the list when Enter is pressed.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    // The box has a line edit only once it is editable, so this must follow setEditable.
    upperCaseInput(box->lineEdit(), keepCursor);
    auto *button = new QToolButton(parent);
    button->setObjectName(buttonName);
    button->setText(buttonText);
    // With the box as context object, the connection ends when the box is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(button, &QToolButton::clicked, box, [box, kind] {
        guarded(box->window(), [&] {
            // On an editable box setCurrentText writes into the edit field, so the picked text
            // need not be an item of the list.
            if (PickMultiValue(kind, box->window()))
                box->setCurrentText(multiPickSpec(kind).result->text);
        });
    });
    QWidget *pair = boxWithButtonWidget(parent, box, button, gap);
    QWidget::setTabOrder(box, button);
    return pair;
}

void fillWarehouseList(QComboBox *box, Database &db)
{
    if (!box)
        return;
    box->clear();
    box->addItems(openingList(box, db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc"))));
    // Adding items to an empty box selects the first one. Clearing the selection leaves the box
    // blank, which means no warehouse condition.
    box->setCurrentIndex(-1);
}

void DocumentQueryDialog::addFieldRow(CaptionRows &rows, const QString &caption, QWidget *field)
{
    // findChildren does not return the field itself, so it is added by hand; a plain box passed
    // without a wrapper is then handled too.
    QList<QWidget *> named = field->findChildren<QWidget *>();
    named << field;
    for (QWidget *w : named) {
        // Unnamed widgets and Qt's own inner parts, whose names start with "qt_", are not controls
        // of the form.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        addControl(w);
        if (qobject_cast<QToolButton *>(w))
            continue;
        w->installEventFilter(this);
        // The line edit inside an editable box is a widget of its own, and a filter on the box
        // does not see its events.
        if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
            c->lineEdit()->installEventFilter(this);
    }
    rows.add(caption, field);
}

void DocumentQueryDialog::addWarehouseRow(CaptionRows &rows, const DocumentType &type)
{
    if (type.warehouseLabel.isEmpty())
        return;
    addFieldRow(rows, type.warehouseLabel,
                multiValueField(this, QStringLiteral("ComboBox3"), QStringLiteral("SpeedButton81"), QStringLiteral("多仓库"),
                                MultiPick::Warehouses, m_look == Look::List, m_look == Look::List ? 2 : 0));
}

// The form calls this twice, before and after the date range. The extension's own answer matches
// one of the calls, so its rows are built once.
void DocumentQueryDialog::addExtensionRows(CaptionRows &rows, QueryExtension *extension, bool beforePeriod)
{
    if (!extension || extension->beforePeriod() != beforePeriod)
        return;
    extension->build(this, [&](const QString &caption, QWidget *field) { addFieldRow(rows, caption, field); });
}

void DocumentQueryDialog::fillBoxLists(Database &db, const DocumentType &type, QueryExtension *extension)
{
    // The same test as in addWarehouseRow, so the list is filled exactly where the box was made.
    if (!type.warehouseLabel.isEmpty())
        fillWarehouseList(qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox3"))), db);
    if (extension)
        extension->fill(db);
}

// Needs the rows that addPeriodRows made with the same `first`, as the controls are used without a
// null test. The dates are copied even when unticked; the two flags decide whether
// ReportPeriod::clause uses them.
ReportPeriod DocumentQueryDialog::period(int first) const
{
    auto ticked = [this](int i) { return qobject_cast<QCheckBox *>(control(QStringLiteral("CheckBox%1").arg(i)))->isChecked(); };
    auto date = [this](int i) { return qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker%1").arg(i)))->date(); };
    ReportPeriod p;
    p.hasFrom = ticked(first);
    p.hasTo = ticked(first + 1);
    p.from = date(first);
    p.to = date(first + 1);
    return p;
}

// Partner boxes are read for every type; DocumentQuery::build leaves their values out where the
// type has no partner.
DocumentCriteria DocumentQueryDialog::commonCriteria() const
{
    DocumentCriteria c;
    c.number = text(QStringLiteral("Edit1"));
    c.remark = text(QStringLiteral("Edit2"));
    c.partnerCode = text(QStringLiteral("Edit3"));
    c.partnerName = text(QStringLiteral("Edit4"));
    c.handlerCode = text(QStringLiteral("Edit5"));
    c.handlerName = text(QStringLiteral("Edit6"));
    c.audited = text(QStringLiteral("ComboBox1"));
    c.voided = text(QStringLiteral("ComboBox2"));
    c.period = period(1);
    return c;
}

// The type and database are kept as references, so both must outlive the form.
DocumentQueryForm::DocumentQueryForm(const DocumentType &type, Database &db, DocumentListForm *list, QWidget *parent)
    : DocumentQueryDialog(Look::List, parent), m_type(type), m_db(db), m_list(list)
{
    setObjectName(QStringLiteral("sp_") + type.code + QStringLiteral("glfind_frm"));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *g = new QGridLayout(this);
    CaptionRows rows = captionRows(g);
    addCommonRows(rows, type);
    // The warehouse and type lists with their multi-value buttons.
    addWarehouseRow(rows, type);
    // The column also selects the picker: "cklb" opens the stock-out types, any other column the
    // stock-in types.
    if (!type.typeColumn.isEmpty())
        addFieldRow(rows, type.typeLabel,
                    multiValueField(this, QStringLiteral("ComboBox4"), QStringLiteral("SpeedButton82"), QStringLiteral("多类别"),
                                    type.typeColumn == QLatin1String("cklb") ? MultiPick::StockOutTypes : MultiPick::StockInTypes, true, 2));
    // Stays null for a type without a query hook, so later uses test it first.
    m_extension.reset(DocumentExtensions::forType(type).query ? DocumentExtensions::forType(type).query(type) : nullptr);
    addExtensionRows(rows, m_extension.get(), true);
    addPeriodRows(rows, type.dateLabel, 1);
    addExtensionRows(rows, m_extension.get(), false);
    g->addWidget(addConfirmRowRight(), rows.row(), 0, 1, 2);
    g->setColumnMinimumWidth(1, 260);

    connectPickers();
    fillLists();
}

// Defined here because the header only declares QueryExtension, and the unique_ptr needs the
// complete type to delete it.
DocumentQueryForm::~DocumentQueryForm() = default;

void DocumentQueryForm::fillLists()
{
    if (m_filled)
        return;
    // Set before the reads, so a fill that fails is not tried again when the form is shown. The
    // lists are read once per form, and a warehouse added later appears only in a new form.
    m_filled = true;
    fillBoxLists(m_db, m_type, m_extension.get());
    if (auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox4"))); c && !m_type.typeColumn.isEmpty()) {
        c->clear();
        c->addItems(openingList(c, m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(m_type.typeColumn, m_type.typeCatalogue, SqlDialect::ciOrder(m_type.typeColumn))));
        c->setCurrentIndex(-1);
    }
    // This is the extension's own reset(), run after its fill(); it does not release the pointer,
    // as m_extension.reset() would.
    if (m_extension)
        m_extension->reset();
}

void DocumentQueryForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    fillLists();
}

DocumentCriteria DocumentQueryForm::criteria() const
{
    DocumentCriteria c = commonCriteria();
    c.warehouse = text(QStringLiteral("ComboBox3"));
    c.type = text(QStringLiteral("ComboBox4"));
    // The extension goes last, so it receives the filled criteria and can add its conditions or
    // set `refusal`.
    if (m_extension)
        m_extension->apply(c);
    return c;
}

bool DocumentQueryForm::confirm()
{
    // A date still being typed is taken over.
    if (auto *w = qobject_cast<QDateEdit *>(focusWidget()); w && !takeTypedDate(w))
        return false;
    // The criteria are read after the typed date is taken over, so that date counts in this query.
    const DocumentQueryText q = DocumentQuery::build(m_type, m_db.dialect(), criteria());
    if (!q.ok) {
        showInfo(q.message, this);
        return false;
    }
    // Tested after the build, so a malformed text is still reported when there is no list to run
    // the query.
    if (!m_list)
        return false;
    return m_list->runQuery(q.sql, q.params);
}

} // namespace kv
