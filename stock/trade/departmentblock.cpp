/*
 * Supplies the department to the entry form, the list query, the list columns and the print memo
 * of a document type. The header block and the query field share one box builder and each hold a
 * DepartmentChoice, which pairs the shown name with the held code. On an entry form the pair
 * travels through in.extra: readFields puts it there, and checkRequired and columns take it out.
 * The choice is null until the fields are built, so the methods that use it test it first.
 */
#include "stock/trade/departmentblock.h"

#include "masterdata/lists/departmentchoice.h"
#include "platform/focus.h"
#include "stock/docs/documentquery.h"
#include "shell/gridkit/listform.h"
#include "shell/session.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kv {

namespace {

// The word stands for the department among the required fields and the defaults; the other two are
// the header's columns and the keys in in.extra.
const QString kWord = QStringLiteral("sqbm");
const QString kCode = QStringLiteral("bmbh");
const QString kName = QStringLiteral("bmmc");

// The name box with its ▼, as one field.
QWidget *departmentBox(QWidget *parent, const QString &buttonName, DepartmentChoice **choice)
{
    // Edit and button belong to this widget and the widget to parent, so the form frees them all.
    // The choice goes back through the pointer argument.
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *name = new QLineEdit(w);
    name->setObjectName(QStringLiteral("Edit25"));
    auto *button = new QToolButton(w);
    button->setObjectName(buttonName);
    button->setText(QStringLiteral("▼"));
    noFocus({button});  // as the staff and partner ▼: Tab goes from box to box
    h->addWidget(name, 1);
    h->addWidget(button);
    *choice = new DepartmentChoice(name, button);
    return w;
}

} // namespace

SaveCheck DepartmentBlock::checkRequired(const DocumentType &type, const DocumentHeaderInput &in)
{
    SaveCheck c;
    // The shown name is tested, and only if the settings require sqbm. With the label 部门 an empty
    // name gives 部门不能为空!.
    if (in.required.contains(kWord) && in.extra.value(kName).toString().isEmpty()) {
        c.ok = false;
        c.message = type.departmentLabel + QStringLiteral("不能为空!");
        // The same word that createFields gives its HeaderField, so the refusal names the field it
        // concerns.
        c.field = kWord;
    }
    return c;
}

void DepartmentBlock::columns(const DocumentType &, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out)
{
    // The held code is written as it is; only its presence is ever tested.
    out << qMakePair(kCode, QVariant(in.extra.value(kCode).toString())) << qMakePair(kName, QVariant(in.extra.value(kName).toString()));
}

QList<HeaderField> DepartmentBlock::createFields(QWidget *parent)
{
    // Sets m_choice as well; before this call clearing, defaults and loading have no effect.
    QWidget *box = departmentBox(parent, QStringLiteral("SpeedButton11"), &m_choice);
    // A department's name of five ideographs.
    return {HeaderField{QStringLiteral("Label13"), m_type.departmentLabel, box, kWord, box->findChild<QLineEdit *>(), false,
                        QString(5, QChar(0x6C49))}};
}

void DepartmentBlock::clearFields()
{
    if (m_choice)
        m_choice->clear();
}

// Other words belong to other fields and are ignored. An empty default leaves the present
// department alone instead of clearing it.
void DepartmentBlock::applyDefault(Database &db, const QString &word, const QString &sz)
{
    // A default that is no longer in sp_bmb leaves the department empty.
    if (word == kWord && m_choice && !sz.isEmpty())
        m_choice->setStored(db, sz);
}

void DepartmentBlock::loadFields(const QVariantMap &header)
{
    // The stored department as stored, without looking it up.
    if (m_choice)
        m_choice->set(header.value(kCode).toString(), header.value(kName).toString());
}

void DepartmentBlock::readFields(DocumentHeaderInput &in) const
{
    // Both keys are written even without a choice, as empty texts, so the save gets the same two
    // columns either way.
    in.extra.insert(kCode, m_choice ? m_choice->code() : QString());
    in.extra.insert(kName, m_choice ? m_choice->name() : QString());
}

void DepartmentQuery::build(QWidget *form, const AddRow &addRow)
{
    addRow(m_type.departmentLabel, departmentBox(form, QStringLiteral("SpeedButton7"), &m_choice));
}

void DepartmentQuery::reset()
{
    if (m_choice)
        m_choice->clear();
}

void DepartmentQuery::apply(DocumentCriteria &c) const
{
    // Criteria that carry no dialect fall back to that of the session's database.
    if (m_choice)
        m_choice->addFilter(c.dialect ? *c.dialect : SessionDb().dialect(), kCode, c.extraSql, c.extraParams);
}

void addDepartmentExtensions(const DocumentType &t, DocumentExtensions &e)
{
    // These lambdas are stored and run later, so they take the type as an argument and capture
    // nothing; t serves only for the choice of column place below.
    e.headerBlock = [](const DocumentType &type) -> HeaderBlock * { return new DepartmentBlock(type); };
    e.query = [](const DocumentType &type) -> QueryExtension * { return new DepartmentQuery(type); };
    auto column = [](const DocumentType &type) { return QList<GridColumn>{gridcol::column(kName, type.departmentLabel, 80, ColumnKind::Text)}; };
    // A type without a partner shows the department in the partner's column; one with a partner
    // gets it as an additional header column.
    if (t.partnerNoun.isEmpty())
        e.partyColumns = column;
    else
        e.headerColumns = column;
}

DocumentMemo departmentMemo() { return DocumentMemo{QStringLiteral("Memo29"), DocumentMemo::Field, kName, QStringLiteral("Edit25")}; }

} // namespace kv
