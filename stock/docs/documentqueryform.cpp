#include "stock/docs/documentqueryform.h"

#include "masterdata/lists/multipick.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/glsz_frm.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kv {

DocumentQueryForm::DocumentQueryForm(const DocumentType &type, Database &db, DocumentListForm *list, QWidget *parent)
    : QDialog(parent), m_type(type), m_db(db), m_list(list)
{
    setObjectName(QStringLiteral("sp_") + type.code + QStringLiteral("glfind_frm"));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *g = new QGridLayout(this);
    int row = 0;
    auto upper = [](QLineEdit *e) {
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    };
    auto addRow = [&](const QString &caption, QWidget *w, QWidget *button = nullptr) {
        g->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        if (button) {
            auto *box = new QWidget(this);
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            h->addWidget(w, 1);
            h->addWidget(button);
            g->addWidget(box, row, 1);
        } else {
            g->addWidget(w, row, 1);
        }
        ++row;
    };
    auto edit = [&](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->installEventFilter(this);
        m_controls.insert(name, e);
        return e;
    };
    auto combo = [&](const QString &name, const QStringList &items) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        c->setCurrentIndex(-1);
        upper(c->lineEdit());
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        m_controls.insert(name, c);
        return c;
    };
    auto button = [&](const QString &name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        m_controls.insert(name, b);
        return b;
    };
    auto *number = edit(QStringLiteral("Edit1"));
    upper(number);
    addRow(QStringLiteral("单据编号"), number);
    addRow(QStringLiteral("备注%"), edit(QStringLiteral("Edit2")));
    if (!type.partnerNoun.isEmpty()) {
        addRow(type.partnerNoun + QStringLiteral("编号"), edit(QStringLiteral("Edit3")), button(QStringLiteral("SpeedButton3"), QStringLiteral("▼")));
        addRow(type.partnerNoun + QStringLiteral("名称%"), edit(QStringLiteral("Edit4")));
    }
    addRow(QStringLiteral("经办人编号"), edit(QStringLiteral("Edit5")), button(QStringLiteral("SpeedButton4"), QStringLiteral("▼")));
    addRow(QStringLiteral("经办人姓名"), edit(QStringLiteral("Edit6")));
    addRow(QStringLiteral("审核"), combo(QStringLiteral("ComboBox1"), {QStringLiteral("Y"), QStringLiteral("N")}));
    addRow(QStringLiteral("作废"), combo(QStringLiteral("ComboBox2"), {QStringLiteral("Y"), QStringLiteral("N")}));
    if (!type.warehouseLabel.isEmpty())
        addRow(type.warehouseLabel, combo(QStringLiteral("ComboBox3"), {}), button(QStringLiteral("SpeedButton81"), QStringLiteral("多仓库")));
    if (!type.typeColumn.isEmpty())
        addRow(type.typeLabel, combo(QStringLiteral("ComboBox4"), {}), button(QStringLiteral("SpeedButton82"), QStringLiteral("多类别")));
    for (int i = 1; i <= 2; ++i) {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *tick = new QCheckBox(box);
        tick->setObjectName(QStringLiteral("CheckBox%1").arg(i));
        auto *date = new QDateEdit(box);
        date->setObjectName(QStringLiteral("DateTimePicker%1").arg(i));
        date->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        date->setCalendarPopup(true);
        date->installEventFilter(this);
        h->addWidget(tick);
        h->addWidget(date, 1);
        m_controls.insert(tick->objectName(), tick);
        m_controls.insert(date->objectName(), date);
        addRow(i == 1 ? type.dateLabel : QStringLiteral("到"), box);
    }
    m_extension.reset(DocumentExtensions::forType(type).query ? DocumentExtensions::forType(type).query(type) : nullptr);
    if (m_extension)
        m_extension->build(this, [&](const QString &caption, QWidget *field) {
            QList<QWidget *> named = field->findChildren<QWidget *>();
            named << field;
            for (QWidget *w : named)
                if (!w->objectName().isEmpty()) {
                    m_controls.insert(w->objectName(), w);
                    w->installEventFilter(this);
                }
            addRow(caption, field);
        });
    auto *buttons = new QWidget(this);
    auto *bh = new QHBoxLayout(buttons);
    bh->addStretch(1);
    auto *ok = button(QStringLiteral("SpeedButton1"), QStringLiteral("确定&Y"));
    auto *quit = button(QStringLiteral("SpeedButton2"), QStringLiteral("退出&Q"));
    bh->addWidget(ok);
    bh->addWidget(quit);
    g->addWidget(buttons, row, 0, 1, 2);
    g->setColumnMinimumWidth(1, 260);

    connect(ok, &QToolButton::clicked, this, [this] { confirm(); });
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);
    if (QWidget *b = control(QStringLiteral("SpeedButton3")))
        connect(qobject_cast<QToolButton *>(b), &QToolButton::clicked, this, [this] {
            try {
                if (!EntrySettingsForm::partnerPicker()) return;
                EntrySettingsForm::partnerPicker()(this);
                if (pickAccepted(PickedPartner))
                    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit3")))->setText(PickedPartner.wldwbh());
            } catch (...) {}
        });
    connect(qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton4"))), &QToolButton::clicked, this, [this] {
        try {
            if (!EntrySettingsForm::personPicker()) return;
            EntrySettingsForm::personPicker()(this);
            if (pickAccepted(PickedPerson))
                qobject_cast<QLineEdit *>(control(QStringLiteral("Edit5")))->setText(PickedPerson.rybh);
        } catch (...) {}
    });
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
    const int year = QDate::currentDate().year();
    qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->setDate(QDate(year, 1, 1));
    qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker2")))->setDate(QDate(year, 12, 31));
    qobject_cast<QCheckBox *>(control(QStringLiteral("CheckBox1")))->setChecked(false);
    qobject_cast<QCheckBox *>(control(QStringLiteral("CheckBox2")))->setChecked(false);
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
    auto text = [this](const QString &name) {
        if (auto *e = qobject_cast<QLineEdit *>(control(name)))
            return e->text();
        if (auto *c = qobject_cast<QComboBox *>(control(name)))
            return c->currentText();
        return QString();
    };
    DocumentCriteria c;
    c.number = text(QStringLiteral("Edit1"));
    c.remark = text(QStringLiteral("Edit2"));
    c.partnerCode = text(QStringLiteral("Edit3"));
    c.partnerName = text(QStringLiteral("Edit4"));
    c.handlerCode = text(QStringLiteral("Edit5"));
    c.handlerName = text(QStringLiteral("Edit6"));
    c.audited = text(QStringLiteral("ComboBox1"));
    c.voided = text(QStringLiteral("ComboBox2"));
    c.warehouse = text(QStringLiteral("ComboBox3"));
    c.type = text(QStringLiteral("ComboBox4"));
    c.period.hasFrom = qobject_cast<QCheckBox *>(control(QStringLiteral("CheckBox1")))->isChecked();
    c.period.hasTo = qobject_cast<QCheckBox *>(control(QStringLiteral("CheckBox2")))->isChecked();
    c.period.from = qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->date();
    c.period.to = qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker2")))->date();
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

bool DocumentQueryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (dialogConfirmKey(watched, event, this, [this] { confirm(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
