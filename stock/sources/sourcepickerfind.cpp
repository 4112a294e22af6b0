#include "stock/sources/sourcepickerfind.h"

#include "masterdata/lists/codetree_frm.h"
#include "platform/dialogs.h"
#include "schema/schema.h"
#include "shell/session.h"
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

SourcePickerFind::SourcePickerFind(const DocumentType &source, Database &db, Apply apply, QWidget *parent)
    : QDialog(parent), m_source(source), m_db(db), m_apply(std::move(apply))
{
    setObjectName(formName(source));
    setWindowTitle(QStringLiteral("查询"));
    const schema::Table *table = schema::table(source.headerTable());
    m_hasTerm = table && table->column(QStringLiteral("fkqx"));
    m_hasDepartment = table && table->column(QStringLiteral("bmbh"));

    auto *g = new QGridLayout(this);
    int row = 0;
    auto addRow = [&](const QString &caption, QWidget *field) {
        auto *l = new QLabel(caption, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(l, row, 0);
        g->addWidget(field, row, 1);
        ++row;
    };
    auto edit = [&](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->installEventFilter(this);
        m_controls.insert(name, e);
        return e;
    };
    auto button = [&](const QString &name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        m_controls.insert(name, b);
        return b;
    };
    auto withButton = [&](QWidget *e, const QString &buttonName) {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(e, 1);
        QToolButton *b = button(buttonName, QStringLiteral("▼"));
        b->setToolTip(QStringLiteral("选择"));
        h->addWidget(b);
        return w;
    };
    auto combo = [&](const QString &name) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->addItems({QStringLiteral("Y"), QStringLiteral("N")});
        c->setCurrentIndex(-1);
        c->lineEdit()->setValidator(nullptr);
        connect(c->lineEdit(), &QLineEdit::textEdited, c, [c](const QString &t) { c->setEditText(t.toUpper()); });
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        m_controls.insert(name, c);
        return c;
    };
    auto dateRange = [&](const QString &caption, int first) {
        for (int i = first; i <= first + 1; ++i) {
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
            const int year = QDate::currentDate().year();
            date->setDate(i == first ? QDate(year, 1, 1) : QDate(year, 12, 31));
            h->addWidget(tick);
            h->addWidget(date, 1);
            m_controls.insert(tick->objectName(), tick);
            m_controls.insert(date->objectName(), date);
            addRow(i == first ? caption : QStringLiteral("到"), box);
        }
    };

    QLineEdit *number = edit(QStringLiteral("Edit1"));
    connect(number, &QLineEdit::textEdited, number, [number](const QString &t) { number->setText(t.toUpper()); });
    addRow(QStringLiteral("单据编号"), number);
    addRow(QStringLiteral("备注%"), edit(QStringLiteral("Edit2")));
    if (!source.partnerNoun.isEmpty()) {
        addRow(source.partnerNoun + QStringLiteral("编号"), withButton(edit(QStringLiteral("Edit3")), QStringLiteral("SpeedButton3")));
        addRow(source.partnerNoun + QStringLiteral("名称%"), edit(QStringLiteral("Edit4")));
    }
    addRow(QStringLiteral("经办人编号"), withButton(edit(QStringLiteral("Edit5")), QStringLiteral("SpeedButton4")));
    addRow(QStringLiteral("经办人姓名"), edit(QStringLiteral("Edit6")));
    addRow(QStringLiteral("审核"), combo(QStringLiteral("ComboBox1")));
    addRow(QStringLiteral("作废"), combo(QStringLiteral("ComboBox2")));
    if (m_hasDepartment) {
        QLineEdit *dept = edit(QStringLiteral("Edit25"));
        dept->setReadOnly(true);
        dept->setStyleSheet(QStringLiteral("QLineEdit { background: aqua; }"));
        addRow(table->column(QStringLiteral("bmmc")) ? table->column(QStringLiteral("bmmc"))->caption : QStringLiteral("部门"),
               withButton(dept, QStringLiteral("SpeedButton7")));
    }
    dateRange(source.dateLabel, 1);
    if (m_hasTerm)
        dateRange(table->column(QStringLiteral("fkqx"))->caption, 5);

    auto *buttons = new QWidget(this);
    auto *bh = new QHBoxLayout(buttons);
    bh->addStretch(1);
    QToolButton *ok = button(QStringLiteral("SpeedButton1"), QStringLiteral("确定&Y"));
    QToolButton *quit = button(QStringLiteral("SpeedButton2"), QStringLiteral("退出&Q"));
    bh->addWidget(ok);
    bh->addWidget(quit);
    g->addWidget(buttons, row, 0, 1, 2);
    g->setColumnMinimumWidth(1, 240);

    connect(ok, &QToolButton::clicked, this, [this] { confirm(); });
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton3"))))
        connect(b, &QToolButton::clicked, this, [this] {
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
    if (auto *b = qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton7"))))
        connect(b, &QToolButton::clicked, this, [this] {
            if (PickFromCodeTree(CodeTree::Department, this))
                setDepartment(PickedDepartment.code, PickedDepartment.name);
        });
}

void SourcePickerFind::setDepartment(const QString &code, const QString &name)
{
    m_department = code;
    if (auto *e = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit25"))))
        e->setText(name);
}

DocumentQueryText SourcePickerFind::query() const
{
    auto text = [this](const QString &name) {
        if (auto *e = qobject_cast<QLineEdit *>(control(name)))
            return e->text();
        if (auto *c = qobject_cast<QComboBox *>(control(name)))
            return c->currentText();
        return QString();
    };
    auto ticked = [this](int i) { return qobject_cast<QCheckBox *>(control(QStringLiteral("CheckBox%1").arg(i)))->isChecked(); };
    auto date = [this](int i) { return qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker%1").arg(i)))->date(); };
    DocumentCriteria c;
    c.number = text(QStringLiteral("Edit1"));
    c.remark = text(QStringLiteral("Edit2"));
    c.partnerCode = text(QStringLiteral("Edit3"));
    c.partnerName = text(QStringLiteral("Edit4"));
    c.handlerCode = text(QStringLiteral("Edit5"));
    c.handlerName = text(QStringLiteral("Edit6"));
    c.audited = text(QStringLiteral("ComboBox1"));
    c.voided = text(QStringLiteral("ComboBox2"));
    c.period.hasFrom = ticked(1);
    c.period.hasTo = ticked(2);
    c.period.from = date(1);
    c.period.to = date(2);
    // The department and every department below it in the code tree.
    if (m_hasDepartment && !text(QStringLiteral("Edit25")).isEmpty()) {
        c.extraSql += QStringLiteral(" AND ") + m_db.dialect().ciLike(QStringLiteral("bmbh"));
        c.extraParams << m_department + QStringLiteral("%");
    }
    if (m_hasTerm) {
        ReportPeriod term;
        term.hasFrom = ticked(5);
        term.hasTo = ticked(6);
        term.from = date(5);
        term.to = date(6);
        c.extraSql += term.clause(QStringLiteral("fkqx"), c.extraParams);
    }
    return DocumentQuery::build(m_source, m_db.dialect(), c);
}

bool SourcePickerFind::confirm()
{
    // A date still being typed is taken over.
    if (auto *w = qobject_cast<QDateEdit *>(focusWidget()))
        w->interpretText();
    const DocumentQueryText q = query();
    try {
        if (!q.ok)
            throw DbError(q.message);
        QSqlQuery rows = m_db.exec(q.sql, q.params);
        m_apply(RowSet::fromQuery(rows));
        return true;
    } catch (const DbError &) {
        showInfo(QStringLiteral("查询过程中出现错误!"), this);
    }
    return false;
}

bool SourcePickerFind::eventFilter(QObject *watched, QEvent *event)
{
    if (dialogConfirmKey(watched, event, this, [this] { confirm(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
