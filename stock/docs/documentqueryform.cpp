#include "stock/docs/documentqueryform.h"

#include "masterdata/lists/multipick.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/glsz_frm.h"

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

void DocumentQueryDialog::addPeriodRows(CaptionRows &rows, const QString &caption, int first)
{
    const int year = QDate::currentDate().year();
    rows.add(caption, addTickedDate(first, QDate(year, 1, 1)));
    rows.add(QStringLiteral("到"), addTickedDate(first + 1, QDate(year, 12, 31)));
}

void DocumentQueryDialog::connectPickers()
{
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton3"))))
        connect(b, &QToolButton::clicked, this, [this] {
            try {
                if (!EntrySettingsForm::partnerPicker()) return;
                EntrySettingsForm::partnerPicker()(this);
                if (pickAccepted(PickedPartner))
                    lineEdit(QStringLiteral("Edit3"))->setText(PickedPartner.wldwbh());
            } catch (...) {}
        });
    connect(qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton4"))), &QToolButton::clicked, this, [this] {
        try {
            if (!EntrySettingsForm::personPicker()) return;
            EntrySettingsForm::personPicker()(this);
            if (pickAccepted(PickedPerson))
                lineEdit(QStringLiteral("Edit5"))->setText(PickedPerson.rybh);
        } catch (...) {}
    });
}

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
    auto multiList = [&](const QString &caption, const QString &box, const QString &button, const QString &text) {
        QComboBox *c = addUpperList(box, {});
        auto *b = new QToolButton(this);
        b->setObjectName(button);
        b->setText(text);
        addControl(b);
        rows.add(caption, withButton(c, b));
    };
    if (!type.warehouseLabel.isEmpty())
        multiList(type.warehouseLabel, QStringLiteral("ComboBox3"), QStringLiteral("SpeedButton81"), QStringLiteral("多仓库"));
    if (!type.typeColumn.isEmpty())
        multiList(type.typeLabel, QStringLiteral("ComboBox4"), QStringLiteral("SpeedButton82"), QStringLiteral("多类别"));
    m_extension.reset(DocumentExtensions::forType(type).query ? DocumentExtensions::forType(type).query(type) : nullptr);
    const auto buildExtension = [&] {
        m_extension->build(this, [&](const QString &caption, QWidget *field) {
            QList<QWidget *> named = field->findChildren<QWidget *>();
            named << field;
            for (QWidget *w : named)
                if (!w->objectName().isEmpty()) {
                    addControl(w);
                    w->installEventFilter(this);
                }
            rows.add(caption, field);
        });
    };
    if (m_extension && m_extension->beforePeriod())
        buildExtension();
    addPeriodRows(rows, type.dateLabel, 1);
    if (m_extension && !m_extension->beforePeriod())
        buildExtension();
    g->addWidget(addConfirmRowRight(), rows.row(), 0, 1, 2);
    g->setColumnMinimumWidth(1, 260);

    connectPickers();
    auto multi = [this](const QString &buttonName, const QString &boxName, MultiPick kind) {
        if (auto *b = qobject_cast<QToolButton *>(control(buttonName)))
            connect(b, &QToolButton::clicked, this, [this, boxName, kind] {
                try {
                    if (PickMultiValue(kind, this))
                        qobject_cast<QComboBox *>(control(boxName))->setCurrentText(multiPickSpec(kind).result->text);
                } catch (...) {}
            });
    };
    multi(QStringLiteral("SpeedButton81"), QStringLiteral("ComboBox3"), MultiPick::Warehouses);
    multi(QStringLiteral("SpeedButton82"), QStringLiteral("ComboBox4"),
          type.typeColumn == QLatin1String("cklb") ? MultiPick::StockOutTypes : MultiPick::StockInTypes);
    fillLists();
}

DocumentQueryForm::~DocumentQueryForm() = default;

void DocumentQueryForm::fillLists()
{
    if (m_filled)
        return;
    m_filled = true;
    auto fill = [this](const QString &name, const QString &sql) {
        auto *c = qobject_cast<QComboBox *>(control(name));
        if (!c)
            return;
        try {
            c->clear();
            QSqlQuery q = m_db.exec(sql);
            while (q.next())
                c->addItem(q.value(0).toString());
            c->setCurrentIndex(-1);
        } catch (const DbError &) {
        }
    };
    fill(QStringLiteral("ComboBox3"), QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ckmc"));
    if (!m_type.typeColumn.isEmpty())
        fill(QStringLiteral("ComboBox4"), QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(m_type.typeColumn, m_type.typeCatalogue));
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
    if (m_extension)
        m_extension->apply(c);
    return c;
}

bool DocumentQueryForm::confirm()
{
    // A date still being typed is taken over.
    if (auto *w = qobject_cast<QDateEdit *>(focusWidget()))
        w->interpretText();
    const DocumentQueryText q = DocumentQuery::build(m_type, m_db.dialect(), criteria());
    if (!q.ok) {
        showInfo(q.message, this);
        return false;
    }
    if (!m_list)
        return false;
    return m_list->runQuery(q.sql, q.params);
}

} // namespace kv
