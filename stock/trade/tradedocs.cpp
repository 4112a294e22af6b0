/*
 * Supplies the trade documents' additions to the shared document forms and hands them over by type
 * code. Registration reads the type's descriptor, builds the print memo list and a set of
 * factories, and stores both under the code; the factories then make the header block, query
 * fields and line rules on demand. A term travels from the tick and date box through the header
 * input's extra values into the saved column, and comes back from the loaded header map. The
 * picker wiring at the end is separate from types and fills only empty slots.
 */
#include "stock/trade/tradedocs.h"

#include "masterdata/partners/partnerpick.h"
#include "masterdata/staff/staffpick.h"
#include "platform/datetyping.h"
#include "platform/focus.h"
#include "shell/gridkit/listform.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/documentquery.h"
#include "stock/family/glsz_frm.h"
#include "stock/pickers/linepickers.h"
#include "stock/reports/tradereports.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>

namespace kv {

namespace {

// One key serves as the saved column, the key in the header maps, the list column and the query
// condition, so these must change together.
const QString kTerm = QStringLiteral("fkqx");

// The widgets may arrive without a parent: the row takes them over and so deletes them with
// itself. Ticks and tool buttons get stretch 0 and keep their size, while the others share the
// remaining width.
QWidget *row(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (QWidget *c : widgets) {
        c->setParent(w);
        h->addWidget(c, qobject_cast<QToolButton *>(c) || qobject_cast<QCheckBox *>(c) ? 0 : 1);
    }
    return w;
}

QDateEdit *dateBox(const QString &name)
{
    auto *d = new QDateEdit;
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    d->setCalendarPopup(true);
    return d;
}

QCheckBox *tickBox(const QString &name)
{
    auto *t = new QCheckBox;
    t->setObjectName(name);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------------
void TermQuery::build(QWidget *form, const AddRow &addRow)
{
    // Index 0 is the start and 1 the end of the range: the first pass makes CheckBox5 with
    // DateTimePicker5, the second CheckBox6 with DateTimePicker6.
    for (int i = 0; i < 2; ++i) {
        m_tick[i] = tickBox(QStringLiteral("CheckBox%1").arg(5 + i));
        m_date[i] = dateBox(QStringLiteral("DateTimePicker%1").arg(5 + i));
        tickOnChosenDate(m_tick[i], m_date[i]);
        addRow(i == 0 ? m_type.termLabel : QStringLiteral("到"), row(form, {m_tick[i], m_date[i]}));
    }
}

void TermQuery::reset()
{
    // Proposes the whole current year, 1 January to 31 December. The ticks are cleared after the
    // dates are set, because the two are linked in build() and a date change must not leave a tick
    // behind.
    const int year = QDate::currentDate().year();
    m_date[0]->setDate(QDate(year, 1, 1));
    m_date[1]->setDate(QDate(year, 12, 31));
    m_tick[0]->setChecked(false);
    m_tick[1]->setChecked(false);
}

void TermQuery::apply(DocumentCriteria &c) const
{
    ReportPeriod p;
    p.hasFrom = m_tick[0]->isChecked();
    p.hasTo = m_tick[1]->isChecked();
    p.from = m_date[0]->date();
    p.to = m_date[1]->date();
    // The condition text and its values are appended in the same call, which keeps them in step
    // with what other fields have already added to the criteria.
    c.extraSql += p.clause(kTerm, c.extraParams);
}

// ---------------------------------------------------------------------------------------------
// ---------------------------------------------------------------------------------------------
void TradeLineRules::apply(Database &db, QVariantMap &line, const QSet<QString> &changed, bool existing) const
{
    // QuantityPriceChanged: a change of either re-checks both; the amount is checked on every post.
    QSet<QString> flags = changed;
    // With only dj changed, the base rules receive dj, sl and je; with nothing changed, they still
    // receive je.
    if (changed.contains(QStringLiteral("sl")) || changed.contains(QStringLiteral("dj")))
        flags << QStringLiteral("sl") << QStringLiteral("dj");
    flags << QStringLiteral("je");
    StandardLineRules::apply(db, line, flags, existing);
}

// ---------------------------------------------------------------------------------------------
QVariant TermBlock::stored(bool ticked, const QDate &date)
{
    // The NULL carries the date-time type, and the date passed in is ignored.
    if (!ticked)
        return QVariant(QMetaType::fromType<QDateTime>());
    return QDateTime(date, QTime(0, 0));
}

void TermBlock::columns(const DocumentType &, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out)
{
    // A header input without a term entry still yields the column, with NULL as its value.
    out << qMakePair(kTerm, in.extra.value(kTerm, stored(false, {})));
}

// Must run before the fields are cleared, loaded or read, since those methods use the two widgets
// unchecked.
QList<HeaderField> TermBlock::createFields(QWidget *parent)
{
    m_tick = tickBox(QStringLiteral("DateTimePicker3Check"));
    m_date = dateBox(QStringLiteral("DateTimePicker3"));
    QObject::connect(m_tick, &QCheckBox::toggled, m_date, [this](bool on) { m_date->setEnabled(on); });
    QWidget *box = row(parent, {m_tick, m_date});
    return {HeaderField{QStringLiteral("Label22"), m_type.termLabel, box, QString(), m_date, false, QString()}};
}

void TermBlock::clearFields()
{
    m_date->setDate(QDate::currentDate());
    m_tick->setChecked(false);
    // Set directly because toggled fires only on a change: on a new form the tick is already off,
    // and the date box would otherwise stay enabled.
    m_date->setEnabled(false);
}

void TermBlock::loadFields(const QVariantMap &header)
{
    // An invalid date-time counts as no term: the tick goes off and the disabled box shows today
    // instead of the previous document's date.
    const QDateTime term = dateTimeOf(header.value(kTerm));
    m_tick->setChecked(term.isValid());
    m_date->setDate(term.isValid() ? term.date() : QDate::currentDate());
    m_date->setEnabled(term.isValid());
}

void TermBlock::readFields(DocumentHeaderInput &in) const
{
    // A date still being typed is taken over.
    takeTypedDate(m_date);
    // An unticked term is inserted as NULL rather than left out, so it replaces any earlier entry
    // and clears the column on saving.
    in.extra.insert(kTerm, stored(m_tick->isChecked(), m_date->date()));
}

// ---------------------------------------------------------------------------------------------
// ---------------------------------------------------------------------------------------------
QList<DocumentMemo> tradeMemoMap(const DocumentType &type)
{
    using S = DocumentMemo;
    const auto memo = [](const char *name, S::Source s, const char *field = "", const char *control = "") {
        return DocumentMemo{QString::fromLatin1(name), s, QString::fromLatin1(field), QString::fromLatin1(control)};
    };
    QList<DocumentMemo> m{memo("Memo100", S::Company), memo("Memo18", S::Operator, "czyxm"), memo("Memo22", S::Field, "djbh", "Edit6"),
                          memo("Memo15", S::ShortDate, "kdrq", "DateTimePicker1"), memo("Memo23", S::Field, "jbrxm", "Edit2")};
    // Tested independently of the term, unlike in tradeExtensions(), where a term label rules out
    // the department block.
    if (!type.departmentLabel.isEmpty())
        m << departmentMemo();
    if (!type.partnerNoun.isEmpty())
        m << memo("Memo24", S::Field, "wldwbh", "Edit3") << memo("Memo25", S::Field, "wldwmc", "Edit4")
          << memo("Memo14", S::Field, "dh", "Edit51") << memo("Memo17", S::Field, "cz", "Edit52") << memo("Memo43", S::Field, "dz", "Edit50")
          << memo("Memo33", S::Contact, "lxr_xm", "ComboBox51") << memo("Memo36", S::Field, "lxr_bm", "Edit56")
          << memo("Memo42", S::Field, "lxr_lxdh", "Edit58");
    m << memo("Memo26", S::Field, "bz", "Edit10") << memo("Memo88", S::Capitals);
    return m;
}

DocumentExtensions tradeExtensions(const DocumentType &t)
{
    DocumentExtensions e;
    e.sourceButtons = true;
    e.lineRules = [](const DocumentType &) -> std::unique_ptr<LineRules> { return std::make_unique<TradeLineRules>(); };
    // The factories take the type as an argument instead of capturing t, so they hold no reference
    // to it. The blocks they create do keep one, so the type passed in must outlive them.
    if (!t.termLabel.isEmpty()) {
        e.headerBlock = [](const DocumentType &type) -> HeaderBlock * { return new TermBlock(type); };
        e.query = [](const DocumentType &type) -> QueryExtension * { return new TermQuery(type); };
        e.headerColumns = [](const DocumentType &type) {
            return QList<GridColumn>{gridcol::column(kTerm, type.termLabel, 85, ColumnKind::Date)};
        };
    } else if (!t.departmentLabel.isEmpty()) {
        addDepartmentExtensions(t, e);
    }
    return e;
}

void registerTradeExtensions(const QString &code, const QList<DocumentMemo> &firstMemos)
{
    const DocumentType &t = DocumentTypes::get(code);
    // List order is what puts firstMemos ahead of the type's own memos.
    DocumentMemoMaps::registerFor(code, firstMemos + tradeMemoMap(t));
    DocumentExtensions::registerFor(code, tradeExtensions(t));
}

void registerTradeMember(const QString &code, const QList<DocumentMemo> &firstMemos)
{
    registerTradeExtensions(code, firstMemos);
    registerTradeReportForms(DocumentTypes::get(code));
}

void wireSharedPickers()
{
    // Each slot is tested before it is set, so calling this again, or after another module has
    // wired its own picker, changes nothing.
    if (!EntrySettingsForm::personPicker())
        EntrySettingsForm::personPicker() = [](QWidget *parent) { staff::PickPerson(parent); };
    if (!EntrySettingsForm::partnerPicker())
        EntrySettingsForm::partnerPicker() = [](QWidget *parent) { partners::PickPartner(parent); };
    if (!DocumentLinePickers::lowStock())
        DocumentLinePickers::lowStock() = [](DocumentEntryForm &form) {
            LinePickers::openLowStock(&form, form.database(), LinePickers::targetOf(form));
        };
    if (!DocumentLinePickers::partnerGoods())
        DocumentLinePickers::partnerGoods() = [](DocumentEntryForm &form) {
            // Read from the form at each call, so one picker serves all types. Any value other
            // than "customer", an empty one included, opens the supplier's goods.
            const LinePickerKind kind = form.type().partnerGoodsKind == QLatin1String("customer") ? LinePickerKind::Customer
                                                                                                  : LinePickerKind::Supplier;
            LinePickers::openPartnerGoods(kind, &form, form.database(), LinePickers::targetOf(form));
        };
}

} // namespace kv
