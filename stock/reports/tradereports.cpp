#include "stock/reports/tradereports.h"

#include "masterdata/lists/codetree_frm.h"
#include "platform/dialogs.h"
#include "shell/formregistry.h"
#include "shell/session.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// Appends the trade types' own conditions to a shared statement: after its WHERE (or as a new one)
// and before the tail that starts with `tailMarker`, their values after the shared ones.
ReportSql withTradeConditions(ReportSql q, const DocumentType &type, const SqlDialect &d, const TradeCriteria &c,
                              const QString &tailMarker)
{
    if (!q.ok)
        return q;
    QString extra;
    if (!type.departmentLabel.isEmpty() && !c.departmentCode.isEmpty()) {
        extra += QStringLiteral(" AND ") + d.ciLike(QStringLiteral("a.bmbh"));
        q.params << c.departmentCode + QStringLiteral("%");
    }
    if (!type.termLabel.isEmpty())
        extra += c.term.clause(QStringLiteral("a.fkqx"), q.params);
    if (extra.isEmpty())
        return q;
    const int tail = q.sql.lastIndexOf(tailMarker);
    QString head = q.sql.left(tail);
    const QString rest = q.sql.mid(tail);
    if (head.contains(QLatin1String(" WHERE ")))
        head += extra;
    else
        head += QStringLiteral(" WHERE ") + extra.mid(5);
    q.sql = head + rest;
    return q;
}

// The detail selects the payment term beside the shared header columns.
ReportSql withTermColumn(ReportSql q, const DocumentType &type)
{
    if (q.ok && !type.termLabel.isEmpty())
        q.sql.replace(q.sql.indexOf(QLatin1String(" FROM ")), 6, QStringLiteral(", a.fkqx FROM "));
    return q;
}

// The term as the detail shows it: the day only.
void showTermDates(ListGrid *grid)
{
    RowSet &rows = grid->rowsRef();
    const int at = rows.fieldIndex(QStringLiteral("fkqx"));
    if (at < 0)
        return;
    for (QVariantList &r : rows.rows)
        if (!r[at].isNull())
            r[at] = dateTimeOf(r[at]).date().toString(QStringLiteral("yyyy-MM-dd"));
    grid->refreshRows();
}

void commitTyped(QDateEdit *d)
{
    if (d && d->hasFocus()) {
        d->setEnabled(false);
        d->setEnabled(true);
        d->interpretText();
    }
}

} // namespace

QStringList TradeReportQueries::typeCodes()
{
    return {QStringLiteral("cgsq"), QStringLiteral("cgdd"), QStringLiteral("cgzh"), QStringLiteral("xsdd"), QStringLiteral("xsch")};
}

ReportSql TradeReportQueries::detail(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c)
{
    return withTermColumn(withTradeConditions(ReportQueries::detail(type, d, c), type, d, c, QStringLiteral(" ORDER BY ")), type);
}

ReportSql TradeReportQueries::summary(const DocumentType &type, const SqlDialect &d, const TradeCriteria &c)
{
    return withTradeConditions(ReportQueries::summary(type, d, c), type, d, c, QStringLiteral(" GROUP BY "));
}

ReportSql TradeReportQueries::emptyDetail(const DocumentType &type)
{
    return withTermColumn(ReportQueries::emptyDetail(type), type);
}

QList<GridColumn> TradeReportQueries::detailColumns(const DocumentType &type)
{
    QList<GridColumn> cols = DocumentReportForm::detailColumns(type);
    if (type.termLabel.isEmpty())
        return cols;
    GridColumn term;
    term.field = QStringLiteral("fkqx");
    term.title = type.termLabel;
    term.width = 80;
    int at = static_cast<int>(cols.size());
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field == QLatin1String("lxr_lxdh"))
            at = i + 1;
    cols.insert(at, term);
    return cols;
}

// ---- find form ----

TradeFindForm::TradeFindForm(DocumentReportForm *report, QWidget *parent) : CriteriaFindForm(report, parent), m_trade(report)
{
    const DocumentType &t = report->type();
    // The added rows go under the shared ones, in their columns (label, control, button; twice).
    auto *top = qobject_cast<QVBoxLayout *>(layout());
    auto *shared = top && top->count() > 0 ? qobject_cast<QGridLayout *>(top->itemAt(0)->layout()) : nullptr;
    QGridLayout *g = shared ? shared : new QGridLayout;
    const int first = shared ? shared->rowCount() : 0;
    if (!t.departmentLabel.isEmpty()) {
        department = new QLineEdit(this);
        department->setObjectName(QStringLiteral("Edit25"));
        department->setReadOnly(true);
        department->setStyleSheet(QStringLiteral("background: aqua; color: blue;"));
        department->installEventFilter(this);
        auto *pick = new QPushButton(QStringLiteral("▼"), this);
        pick->setObjectName(QStringLiteral("SpeedButton7"));
        pick->setToolTip(QStringLiteral("选择"));
        pick->setAutoDefault(false);
        pick->setFixedWidth(28);
        g->addWidget(new QLabel(t.departmentLabel, this), first, 0);
        g->addWidget(department, first, 1);
        g->addWidget(pick, first, 2);
        connect(pick, &QPushButton::clicked, this, [this] {
            try {
                if (PickFromCodeTree(CodeTree::Department, this))
                    setDepartment(PickedDepartment.code, PickedDepartment.name);
            } catch (...) {
            }
        });
    }
    if (!t.termLabel.isEmpty()) {
        auto dateBox = [&](const QString &name, QCheckBox **tick, QDateEdit **date) {
            auto *box = new QWidget(this);
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            *tick = new QCheckBox(box);
            *date = new QDateEdit(box);
            (*date)->setObjectName(name);
            (*date)->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
            (*date)->setCalendarPopup(true);
            (*date)->installEventFilter(this);
            h->addWidget(*tick);
            h->addWidget(*date, 1);
            return box;
        };
        g->addWidget(new QLabel(t.termLabel, this), first + 1, 0);
        g->addWidget(dateBox(QStringLiteral("DateTimePicker5"), &termFromOn, &termFrom), first + 1, 1);
        g->addWidget(new QLabel(QStringLiteral("到"), this), first + 1, 3);
        g->addWidget(dateBox(QStringLiteral("DateTimePicker6"), &termToOn, &termTo), first + 1, 4);
    }
    if (top && !shared)
        top->insertLayout(1, g);
    // 确定 runs this form's query, which carries the two added filters.
    disconnect(okButton, &QPushButton::clicked, nullptr, nullptr);
    connect(okButton, &QPushButton::clicked, this, &TradeFindForm::confirmTrade);
}

void TradeFindForm::setDepartment(const QString &code, const QString &name)
{
    m_departmentCode = code;
    if (department)
        department->setText(name);
}

void TradeFindForm::showEvent(QShowEvent *e)
{
    CriteriaFindForm::showEvent(e);
    setDepartment(QString(), QString());
    if (termFrom) {
        // The current month offered, the term itself not applied until ticked.
        const QDate today = QDate::currentDate();
        termFrom->setDate(QDate(today.year(), today.month(), 1));
        termTo->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
        termFromOn->setChecked(false);
        termToOn->setChecked(false);
    }
}

bool TradeFindForm::eventFilter(QObject *o, QEvent *e)
{
    // Enter runs this form's query (in a combo box only while its list is closed).
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            auto *c = qobject_cast<QComboBox *>(o);
            if (!c && o->parent())
                c = qobject_cast<QComboBox *>(o->parent());
            if (c && c->view() && c->view()->isVisible())
                return false;
            confirmTrade();
            return true;
        }
    }
    return CriteriaFindForm::eventFilter(o, e);
}

TradeCriteria TradeFindForm::tradeCriteria() const
{
    TradeCriteria c;
    static_cast<ReportCriteria &>(c) = criteria();
    if (department && !department->text().isEmpty())
        c.departmentCode = m_departmentCode;
    if (termFrom) {
        c.term.from = termFrom->date();
        c.term.to = termTo->date();
        c.term.hasFrom = termFromOn->isChecked();
        c.term.hasTo = termToOn->isChecked();
    }
    return c;
}

ReportSql TradeFindForm::tradeQuery() const
{
    const DocumentType &t = m_trade->type();
    const SqlDialect &d = m_trade->db().dialect();
    return m_trade->spec().kind == ReportKind::Summary ? TradeReportQueries::summary(t, d, tradeCriteria())
                                                       : TradeReportQueries::detail(t, d, tradeCriteria());
}

bool TradeFindForm::confirmTrade()
{
    commitTyped(fromDate);
    commitTyped(toDate);
    commitTyped(termFrom);
    commitTyped(termTo);
    const bool ok = m_trade->runQuery(tradeQuery(), this);
    if (ok)
        showTermDates(m_trade->grid);
    return ok;
}

// ---- report form ----

TradeReportForm::TradeReportForm(const QString &code, ReportKind kind, Database &db, QWidget *parent)
    : DocumentReportForm(DocumentTypes::get(code), kind, db, parent)
{
    if (kind == ReportKind::Daily || kind == ReportKind::Monthly) {
        findFactory = [](DocumentReportForm &r) -> QDialog * { return new PeriodFindForm(&r, &r); };
        return;
    }
    findFactory = [](DocumentReportForm &r) -> QDialog * { return new TradeFindForm(&r, &r); };
    if (kind == ReportKind::Detail && !type().termLabel.isEmpty()) {
        grid->setColumns(TradeReportQueries::detailColumns(type()));
        // The saved layout was read against the shared columns: read it again with the term's.
        grid->setLayoutKey(spec().layoutKey);
        try {
            const ReportSql q = TradeReportQueries::emptyDetail(type());
            grid->load(db, q.sql, q.params);
        } catch (const DbError &) {
        }
    }
}

void registerTradeReportForms()
{
    for (const QString &code : TradeReportQueries::typeCodes()) {
        const DocumentType &t = DocumentTypes::get(code);
        for (ReportKind kind : reportKinds(t)) {
            const ReportSpec s = reportSpec(t, kind);
            FormRegistry::instance().add(s.menuNumber, s.formClass, OpenKind::MdiChild, [code, kind](QWidget *parent) -> QWidget * {
                return new TradeReportForm(code, kind, SessionDb(), parent);
            });
        }
    }
}

} // namespace kv
