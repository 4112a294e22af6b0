// Every form of the menu on a filled account set under a failing database. Each form is opened as the
// menu opens it and its grids' current rows are set; then one failure comes (the connection closed,
// one table that the next step reads made unreadable, each such table in turn, or those tables failing
// at their third row) and one step is
// taken: the opening itself, a grid's current row moved, Return in a grid, a box typed in and left,
// a button pressed; and so in each dialog a step opens, two dialogs deep. Once the failure is gone the
// window's 修改, 保存 and 确定 are pressed. What is stored then must be what was stored before the step
// or what the step and those presses store when nothing fails; nothing may reach the program's last
// line and no window may be left stuck. Which tables a step reads is learnt by running it first with
// nothing failing and recording the statements it runs.
// Every document type of the registry is also given a whole document, added and modified, typed as a
// clerk types it: each box of the entry form's header, two lines by their goods codes (the new
// stock-in's through the goods picker, in a unit of their own) with a quantity and a price each, the
// modify form's own first line changed too. Typed with nothing failing, every step must find what it
// types and the document stored must be the one typed, header and lines, as literal values; then
// typed with each read of the opening and of each keystroke failing in turn, the document saved must
// be the one the typing saves with nothing failing, or none.
#include "filledset.h"
#include "mainonscreens.h"
#include "storedrows.h"

#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/nextrow.h"
#include "platform/report/designer.h"
#include "platform/report/report.h"
#include "shell/formregistry.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "stock/family/documenttype.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QtTest>
#include <sqlite3.h>

using namespace kv;

namespace {

enum class StepKind { Open, Row, Return, Type, Press };

// One step in a window: on the window's n-th control (see controlsOf), named for the messages and
// to know the control found again in a new instance of the window is the same.
struct Step {
    StepKind kind = StepKind::Open;
    int control = -1;
    QString name;
};

struct Failure {
    // Unreadable: the table refuses every statement; LaterRow: each of the tables fails when its third
    // row is read, the first two read as before.
    enum Kind { None, Unreadable, LaterRow, Gone } kind = None;
    QStringList tables;
    QString text() const
    {
        switch (kind) {
        case Gone: return QStringLiteral("connection gone");
        case Unreadable: return tables.value(0) + QStringLiteral(" unreadable");
        case LaterRow: return QStringLiteral("third row of ") + tables.join(QStringLiteral(", ")) + QStringLiteral(" unreadable");
        case None: break;
        }
        return QStringLiteral("nothing failing");
    }
};

// A run of a form: its steps (the last one taken under the failure), and what it found.
struct Run {
    QList<Step> steps;
    Failure failure;
    bool ran = false;             // the last step was taken
    int readFrom = -1, readTo = -1;  // the statements of the last step (until a dialog it opened stood open)
    QStringList statements;       // every statement of the run
};

// Steps learnt with nothing failing: the tables the last one read, and whether it ran any statement
// (one that runs none cannot meet a failure).
struct Learnt {
    QList<Step> steps;
    QStringList reads;
    bool ranStatements = false;
};

struct Control {
    QPointer<QWidget> widget;
    enum Kind { View, Box, Button } kind;
    QString name;
};

// Buttons that only leave the form or the dialog.
bool onlyLeaves(const QAbstractButton *b)
{
    QString text = b->text();
    text.remove(QLatin1Char('&'));
    for (const char *word : {"退出", "关闭", "取消", "返回"})
        if (text.startsWith(QString::fromUtf8(word)))
            return true;
    return false;
}

QString buttonText(const QWidget *w)
{
    auto *b = qobject_cast<const QAbstractButton *>(w);
    return b ? b->text().remove(QLatin1Char('&')) : QString();
}

// A button's caption without its accelerator: "修改&E" is 修改.
QString buttonWord(const QWidget *w)
{
    auto *b = qobject_cast<const QAbstractButton *>(w);
    if (!b)
        return QString();
    static const QRegularExpression accelerator(QStringLiteral("&[A-Za-z0-9]$"));
    return b->text().remove(accelerator).remove(QLatin1Char('&')).trimmed();
}

QString nameOf(QWidget *w)
{
    const QString text = buttonText(w);
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text);
    return name;
}

// The program's own dialogs are gone through; the toolkit's (print, file, message) only closed.
bool ownWindow(QWidget *w) { return !QByteArray(w->metaObject()->className()).startsWith('Q'); }

ListGrid *gridOf(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *g = qobject_cast<ListGrid *>(p))
            return g;
    return nullptr;
}

// The tab page of a tab widget that holds w, outermost first.
QList<QPair<QTabWidget *, QWidget *>> pagesOf(QWidget *w, QWidget *root)
{
    QList<QPair<QTabWidget *, QWidget *>> pages;
    for (QWidget *a = w; a && a != root; a = a->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(a->parentWidget()))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                pages.prepend({tabs, a});
    return pages;
}

// Shown once its tab pages are chosen.
bool reachable(QWidget *w, QWidget *root)
{
    for (QWidget *a = w; a && a != root; a = a->parentWidget())
        if (a->isHidden() && !(qobject_cast<QStackedWidget *>(a->parentWidget()) && qobject_cast<QTabWidget *>(a->parentWidget()->parentWidget())))
            return false;
    return true;
}

// The window's item views (a list grid's own view), boxes and buttons, in the order it holds them.
QList<Control> controlsOf(QWidget *root)
{
    QList<Control> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->window() != root->window() || !reachable(w, root))
            continue;
        if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            if (qobject_cast<QHeaderView *>(v))
                continue;
            if (ListGrid *g = gridOf(v); g && g->view() != v)
                continue;
            out << Control{w, Control::View, nameOf(w)};
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()) && !qobject_cast<QComboBox *>(e->parentWidget()) && !e->isReadOnly())
                out << Control{w, Control::Box, nameOf(w)};
        } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) {
            out << Control{w, Control::Box, nameOf(w)};
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (!onlyLeaves(b) && !qobject_cast<QTabBar *>(b->parentWidget()))
                out << Control{w, Control::Button, nameOf(w)};
        }
    }
    return out;
}

// A dialog by its class and its name without a document type's code: one type's entry form of a mode
// (its settings, its find dialog) is gone through two dialogs deep, those of the other types, the same
// code, only opened. A dialog without a name goes by its controls.
QString signatureOf(QWidget *dialog)
{
    QString name = dialog->objectName();
    QString code;  // the longest code the name starts with ("spck" rather than "sp")
    for (const DocumentType &t : DocumentTypes::all())
        for (const QString &head : {QStringLiteral("sp_"), QStringLiteral("Tsp_")})
            if (name.startsWith(head + t.code) && head.size() + t.code.size() > code.size())
                code = head + t.code;
    if (!code.isEmpty())
        name = code.left(code.indexOf(QLatin1Char('_')) + 1) + QLatin1Char('*') + name.mid(code.size());
    QStringList parts{QString::fromLatin1(dialog->metaObject()->className()), name};
    if (dialog->objectName().isEmpty())
        for (const Control &c : controlsOf(dialog))
            parts << c.name;
    return parts.join(QLatin1Char('|'));
}

QList<Step> stepsOf(QWidget *root)
{
    QList<Step> steps;
    const QList<Control> controls = controlsOf(root);
    for (int i = 0; i < controls.size(); ++i) {
        const Control &c = controls[i];
        if (c.kind == Control::View)
            steps << Step{StepKind::Row, i, c.name} << Step{StepKind::Return, i, c.name};
        else
            steps << Step{c.kind == Control::Box ? StepKind::Type : StepKind::Press, i, c.name};
    }
    return steps;
}

QString stepText(const Step &s)
{
    switch (s.kind) {
    case StepKind::Open: return QStringLiteral("opening");
    case StepKind::Row: return s.name + QStringLiteral(" row changed");
    case StepKind::Return: return s.name + QStringLiteral(" Return");
    case StepKind::Type: return s.name + QStringLiteral(" typed in");
    case StepKind::Press: return s.name;
    }
    return QString();
}

// The tables a statement names, and whether it writes.
struct Named {
    QStringList tables;
    bool writes = false;
};
Named namedIn(const QString &sql)
{
    static const QRegularExpression name(QStringLiteral("\\b(sp_[a-z0-9_]+)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression write(QStringLiteral("\\b(insert|update|delete|alter|drop|create|truncate)\\b"), QRegularExpression::CaseInsensitiveOption);
    Named n;
    for (auto it = name.globalMatch(sql); it.hasNext();) {
        const QString t = it.next().captured(1).toLower();
        if (schema::isAccountSetTable(t) && !n.tables.contains(t))
            n.tables << t;
    }
    n.writes = write.match(sql).hasMatch();
    return n;
}

// The tables read by statements [from, to), a write's own table left out unless it also reads it.
QStringList readsOf(const QStringList &statements, int from, int to)
{
    static const QRegularExpression target(QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from)\\s+(sp_[a-z0-9_]+)"), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (int i = qMax(0, from); i < qMin(to, int(statements.size())); ++i) {
        const Named n = namedIn(statements[i]);
        const QString own = target.match(statements[i]).captured(1).toLower();
        for (const QString &t : n.tables)
            if ((t != own || statements[i].count(t, Qt::CaseInsensitive) > 1) && !out.contains(t))
                out << t;
    }
    std::sort(out.begin(), out.end());
    return out;
}

QStringList writtenIn(const QStringList &statements)
{
    QStringList out;
    for (const QString &s : statements) {
        const Named n = namedIn(s);
        if (n.writes)
            for (const QString &t : n.tables)
                if (!out.contains(t))
                    out << t;
    }
    return out;
}

// Questions answered Yes, so that the step asked about goes on to the database; file dialogs cancelled.
class YesDialogs : public ScriptedDialogs {
public:
    bool question(QWidget *parent, const QString &text, const QString &caption) override
    {
        ScriptedDialogs::question(parent, text, caption);
        if (qEnvironmentVariableIsSet("KORVANE_SWEEP_DEBUG"))
            qInfo("ASKED %s", qPrintable(text));
        return true;
    }
    void information(QWidget *parent, const QString &text, const QString &caption) override
    {
        ScriptedDialogs::information(parent, text, caption);
        if (qEnvironmentVariableIsSet("KORVANE_SWEEP_DEBUG"))
            qInfo("TOLD %s", qPrintable(text.left(160)));
    }
};

// KORVANE_SWEEP_SHARD "k/n": this run takes every n-th form from the k-th on (0 ≤ k < n), so several
// runs share the menu.
bool inShard(int index)
{
    const QStringList shard = qEnvironmentVariable("KORVANE_SWEEP_SHARD").split(QLatin1Char('/'));
    const int k = shard.value(0).toInt(), n = shard.value(1).toInt();
    return n <= 0 || index % n == k;
}


// ---- A document typed as a clerk types it ----

// One step of the typing: in the list before the entry form opens, the list's button that opens it
// (its word), or in the entry form. Each returns what it did not find (a box, a line, a button),
// empty when it was taken; with nothing failing every step must be taken.
struct Keystroke {
    enum Where { List, Opens, Form } where = Form;
    QString label;
    std::function<QString(QWidget *)> act;        // in the list or the form
    std::function<void(QWidget *)> inModal = {};  // a dialog the step opens (a picker): gone through so
};

// A document as stored, column by column, as the typing gave it: literal texts, numbers and dates.
struct StoredDocument {
    QString headerTable, lineTable;
    QVariantMap header;
    QList<QVariantMap> lines;  // each found by its goods code (spbh)
    int lineCount = -1;        // the lines stored; -1 where the warehouse decides (a stock-take's lines)
};

struct Typing {
    QString list;  // the list's class
    QString name;
    bool modify = false;
    QList<Keystroke> steps;
    QStringList boxes;  // the entry form's boxes it types: every other one of its header is a fault
    StoredDocument expected;
};

// What a typing ran: its statements and each step's share of them ([from, to), -1 when not taken);
// the steps that found something missing, the form's boxes it left untyped, the number the form
// showed after 保存.
struct Typed {
    QStringList statements;
    QList<int> from, to;
    QStringList missing;
    QStringList untyped;
    QString number;
};

QWidget *namedIn(QWidget *window, const QString &name)
{
    if (!window)
        return nullptr;
    for (QWidget *w : window->findChildren<QWidget *>(name))
        if (w->window() == window->window())
            return w;
    return nullptr;
}

// "" when the box can be typed in, else why not.
QString unusable(QWidget *w, const QString &name)
{
    if (!w)
        return name + QStringLiteral(" missing");
    if (!w->isVisible())
        return name + QStringLiteral(" hidden");
    if (!w->isEnabled())
        return name + QStringLiteral(" disabled");
    return QString();
}

// A box typed over as the clerk does: its text replaced key by key, then Return, and left.
QString typeOver(QWidget *window, const QString &name, const QString &text)
{
    QPointer<QWidget> w = namedIn(window, name);
    if (const QString why = unusable(w, name); !why.isEmpty())
        return why;
    w->window()->activateWindow();
    w->setFocus(Qt::TabFocusReason);
    auto *box = qobject_cast<QComboBox *>(w.data());
    QLineEdit *e = box ? box->lineEdit() : qobject_cast<QLineEdit *>(w.data());
    if (e)
        e->selectAll();
    // Ideographs come whole from the input method; the rest key by key.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (e && !ascii)
        e->insert(text);
    else
        QTest::keyClicks(e ? e : w.data(), text);
    if (w)
        QTest::keyClick(w, Qt::Key_Return);
    if (w && w->hasFocus())
        w->clearFocus();
    return QString();
}

// A date box typed section by section, each section selected as a click on it selects it, then
// Return, and left.
QString typeDate(QWidget *window, const QString &name, const QDate &date)
{
    QPointer<QDateEdit> d = qobject_cast<QDateEdit *>(namedIn(window, name));
    if (const QString why = unusable(d, name); !why.isEmpty())
        return why;
    d->window()->activateWindow();
    d->setFocus(Qt::TabFocusReason);
    for (const auto &[section, value] : {std::pair{QDateTimeEdit::YearSection, date.year()}, std::pair{QDateTimeEdit::MonthSection, date.month()},
                                         std::pair{QDateTimeEdit::DaySection, date.day()}}) {
        if (!d)
            break;
        d->setSelectedSection(section);
        QTest::keyClicks(d, QString::number(value));
    }
    if (d)
        QTest::keyClick(d, Qt::Key_Return);
    if (d && d->hasFocus())
        d->clearFocus();
    return QString();
}

// An item of a list box chosen (the last for -1); `chosen` gets its text.
QString choose(QWidget *window, const QString &name, int index, QString *chosen = nullptr)
{
    auto *c = qobject_cast<QComboBox *>(namedIn(window, name));
    if (const QString why = unusable(c, name); !why.isEmpty())
        return why;
    if (c->count() == 0)
        return name + QStringLiteral(" lists nothing");
    c->setCurrentIndex(index < 0 ? c->count() - 1 : qMin(index, c->count() - 1));
    if (chosen)
        *chosen = c->currentText();
    return QString();
}

// A button of the window pressed by its caption without the accelerator, or by its name.
QString press(QWidget *window, const QString &word)
{
    QList<QAbstractButton *> found;
    for (QAbstractButton *b : window ? window->findChildren<QAbstractButton *>() : QList<QAbstractButton *>())
        if (b->window() == window->window() && (buttonWord(b) == word || b->objectName() == word))
            found << b;
    if (found.isEmpty())
        return QStringLiteral("no button ") + word;
    if (const QString why = unusable(found.first(), word); !why.isEmpty())
        return why;
    found.first()->click();
    return QString();
}

// A cell of the line grid typed: the column by its caption, the line by its goods code (the first
// line for none).
QString typeCell(QWidget *window, const QString &goods, const QString &caption, const QString &value)
{
    auto *v = qobject_cast<QTableView *>(namedIn(window, QStringLiteral("DBGridEh1")));
    if (const QString why = unusable(v, QStringLiteral("the line grid")); !why.isEmpty())
        return why;
    QAbstractItemModel *m = v->model();
    int code = -1, column = -1;
    for (int c = 0; m && c < m->columnCount(); ++c) {
        const QString h = m->headerData(c, Qt::Horizontal).toString();
        if (h == QStringLiteral("商品编号"))
            code = c;
        if (h == caption)
            column = c;
    }
    if (code < 0 || column < 0)
        return QStringLiteral("no column ") + (column < 0 ? caption : QStringLiteral("商品编号"));
    // The last such line: the one just typed where the document already held the goods.
    for (int r = m->rowCount() - 1; r >= 0; --r)
        if (goods.isEmpty() ? r == 0 : m->index(r, code).data().toString() == goods) {
            v->setCurrentIndex(m->index(r, column));
            if (!(m->flags(m->index(r, column)) & Qt::ItemIsEditable))
                return caption + QStringLiteral(" of ") + (goods.isEmpty() ? QStringLiteral("the first line") : goods) + QStringLiteral(" not editable");
            m->setData(m->index(r, column), value, Qt::EditRole);
            return QString();
        }
    return QStringLiteral("no line ") + (goods.isEmpty() ? QStringLiteral("at all") : goods);
}

// The list's grid of documents.
QAbstractItemView *documentsView(QWidget *list)
{
    for (const Control &c : controlsOf(list))
        if (auto *v = qobject_cast<QAbstractItemView *>(c.widget.data()))
            if (ListGrid *g = gridOf(v); g && g->rows().fieldIndex(QStringLiteral("sfsh")) >= 0)
                return v;
    return nullptr;
}

// How a stored value reads against the one expected: dates by their day, numbers by their value,
// the rest as text; "" when they agree.
QString disagreement(const QString &column, const QVariant &stored, const QVariant &expected)
{
    bool same;
    if (expected.typeId() == QMetaType::QDate)
        same = kv::dateTimeOf(stored).date() == expected.toDate();
    else if (expected.typeId() == QMetaType::Double)
        same = !stored.isNull() && qAbs(stored.toDouble() - expected.toDouble()) < 1e-9;
    else
        same = stored.toString() == expected.toString();
    if (same)
        return QString();
    return QStringLiteral("%1 stored \"%2\", typed \"%3\"").arg(column, stored.isNull() ? QStringLiteral("∅") : stored.toString(), expected.toString());
}

QVariantMap rowAt(const kvtest::StoredTable &t, int row)
{
    QVariantMap m;
    for (int c = 0; c < t.columns.size(); ++c)
        m.insert(t.columns[c], t.rows[row][c]);
    return m;
}

// The document numbered `number` in `stored` against what was typed; each difference named.
QStringList documentDifferences(const QHash<QString, kvtest::StoredTable> &stored, const StoredDocument &want, const QString &number)
{
    QStringList out;
    if (number.isEmpty())
        return {QStringLiteral("the form shows no number after 保存")};
    if (!stored.contains(want.headerTable) || !stored.contains(want.lineTable))
        return {QStringLiteral("%1 or %2 not written").arg(want.headerTable, want.lineTable)};
    const kvtest::StoredTable &h = stored[want.headerTable], &l = stored[want.lineTable];
    const int djbh = h.columns.indexOf(QStringLiteral("djbh")), lineDjbh = l.columns.indexOf(QStringLiteral("djbh"));
    QVariantMap header;
    for (int r = 0; r < h.rows.size(); ++r)
        if (h.rows[r][djbh].toString() == number)
            header = rowAt(h, r);
    if (header.isEmpty())
        return {QStringLiteral("no header %1 stored").arg(number)};
    for (auto it = want.header.cbegin(); it != want.header.cend(); ++it) {
        if (!header.contains(it.key()))
            out << QStringLiteral("%1 has no column %2").arg(want.headerTable, it.key());
        else if (const QString d = disagreement(it.key(), header[it.key()], it.value()); !d.isEmpty())
            out << QStringLiteral("header ") + d;
    }
    QHash<QString, QVariantMap> lines;
    int count = 0;
    for (int r = 0; r < l.rows.size(); ++r)
        if (l.rows[r][lineDjbh].toString() == number) {
            ++count;
            const QVariantMap line = rowAt(l, r);
            if (lines.contains(line.value(QStringLiteral("spbh")).toString()))
                out << QStringLiteral("goods %1 stored twice").arg(line.value(QStringLiteral("spbh")).toString());
            lines.insert(line.value(QStringLiteral("spbh")).toString(), line);
        }
    if (want.lineCount >= 0 && count != want.lineCount)
        out << QStringLiteral("%1 lines stored, %2 typed").arg(count).arg(want.lineCount);
    for (const QVariantMap &w : want.lines) {
        const QString goods = w.value(QStringLiteral("spbh")).toString();
        if (!lines.contains(goods)) {
            out << QStringLiteral("no line of %1 stored").arg(goods);
            continue;
        }
        for (auto it = w.cbegin(); it != w.cend(); ++it) {
            if (!lines[goods].contains(it.key()))
                out << QStringLiteral("%1 has no column %2").arg(want.lineTable, it.key());
            else if (const QString d = disagreement(it.key(), lines[goods][it.key()], it.value()); !d.isEmpty())
                out << QStringLiteral("line %1: ").arg(goods) + d;
        }
    }
    return out;
}

} // namespace

class TestFailureSweep : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;
    QTemporaryDir m_home;
    QStringList m_path;         // the step being taken, in its form and dialog
    QStringList m_faults;       // of the form being swept
    QList<QPointer<QWidget>> m_busy;  // the windows being gone through (not stuck)
    QTimer m_guard;
    QPointer<QWidget> m_lastModal;    // the modal window in front and since when
    QElapsedTimer m_modalSeen;
    Run *m_run = nullptr;       // the run whose statements are recorded
    int m_putFrom = 0;          // its statements whose writes were put back
    bool m_own = false;         // the sweep's own statements: not recorded
    Failure m_applied;          // the failure in force
    QByteArray m_refused;       // the table the embedded engine refuses
    kvtest::StoredRows m_before;  // every table as filled
    QStringList m_allTables;
    std::unique_ptr<kvtest::RowTexts> m_compare;
    QSet<QString> m_dialogsSwept;  // dialogs already gone through, by their look
    QHash<QString, QHash<QString, kvtest::StoredTable>> m_clean;  // what steps store with nothing failing

    struct Own {
        bool &flag;
        bool was;
        explicit Own(bool &f) : flag(f), was(f) { flag = true; }
        ~Own() { flag = was; }
    };

    void fault(const QString &text)
    {
        m_faults << QStringLiteral("%1: %2").arg(m_path.join(QStringLiteral(" › ")), text);
        if (qEnvironmentVariableIsSet("KORVANE_SWEEP_DEBUG"))
            qInfo("FAULT %s", qPrintable(m_faults.last()));
    }

    // Runs `step` from the event loop as the user's action would. Each own modal window it opens is
    // handed to `inModal` once active, the toolkit's only closed; a window still open then is closed.
    void act(const QString &label, const std::function<void()> &step, const std::function<void(QWidget *)> &inModal = {})
    {
        m_path << label;
        bool done = false;
        QWidget *before = QApplication::activeModalWidget();
        QTimer watch;
        int waited = 0;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == before || m_busy.contains(m) || !m->isVisible())
                return;
            // A progress window does the step's work and closes itself: it runs its course.
            if (ownWindow(m) && m->findChildren<QAbstractButton *>().isEmpty() && controlsOf(m).isEmpty())
                return;
            // Gone through once active; one that never becomes active is gone through all the same.
            if (QApplication::activeWindow() != m && ++waited < 250) {
                m->activateWindow();
                return;
            }
            waited = 0;
            QPointer<QWidget> modal = m;
            if (inModal && ownWindow(m)) {
                m_busy << modal;
                m_path << nameOf(m);
                inModal(m);
                m_path.removeLast();
                m_busy.removeAll(modal);
            }
            if (modal && modal->isVisible())
                closeWindow(modal);
        });
        watch.start(2);
        struct Done {
            bool &d;
            ~Done() { d = true; }
        };
        QTimer::singleShot(0, this, [&] {
            Done mark{done};
            step();
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        m_path.removeLast();
    }

    static void closeWindow(QWidget *w)
    {
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    }

    // A modal window left open past its time, not being gone through, is closed: the sweep goes on.
    void closeStuck()
    {
        QWidget *m = QApplication::activeModalWidget();
        if (!m)
            return;
        for (const QPointer<QWidget> &b : m_busy)
            if (b == m) {
                m_lastModal = nullptr;
                return;
            }
        // Timed from when it came in front (a dialog on the stack comes again at the same address).
        if (m != m_lastModal) {
            m_lastModal = m;
            m_modalSeen.start();
            return;
        }
        if (m_modalSeen.elapsed() < 15000)
            return;
        fault(QStringLiteral("%1 left stuck").arg(nameOf(m)));
        m_lastModal = nullptr;
        closeWindow(m);
    }

    // A table made unreadable: the embedded engine refuses every statement that uses it (its
    // authorizer, which no file change needs); PostgreSQL finds no table of that name.
    static int refuseTable(void *table, int action, const char *name, const char *, const char *, const char *)
    {
        const bool named = action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
        return named && name && sqlite3_stricmp(name, static_cast<const QByteArray *>(table)->constData()) == 0 ? SQLITE_DENY : SQLITE_OK;
    }
    static sqlite3 *sqliteOf(Database &db)
    {
        const QVariant v = db.handle().driver()->handle();
        return *static_cast<sqlite3 *const *>(v.constData());
    }
    void makeUnreadable(const QString &table, bool unreadable)
    {
        Database &db = SessionDb();
        if (db.engine() == Engine::Sqlite) {
            m_refused = table.toLatin1();
            sqlite3_set_authorizer(sqliteOf(db), unreadable ? refuseTable : nullptr, &m_refused);
        } else if (unreadable) {
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_unreadable").arg(table));
        } else {
            db.exec(QStringLiteral("ALTER TABLE %1_unreadable RENAME TO %1").arg(table));
        }
    }

    // The table becomes a view of its rows that fails where its third row is read (a value the
    // engine cannot compute, made of the row's own columns so that it is computed there), every
    // other row reading as before. Names come from the schema's own list.
    static void breakThirdRow(Database &db, const QString &table, bool broken)
    {
        const QString rows = table + QStringLiteral("_rows");
        if (!broken) {
            db.exec(QStringLiteral("DROP VIEW %1").arg(table));
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rows, table));
            return;
        }
        const QString failing = db.engine() == Engine::Sqlite
            // abs() of the smallest integer overflows.
            ? QStringLiteral("CASE WHEN rowid = (SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET 2) THEN abs(rowid - rowid - 9223372036854775807 - 1) END IS NULL")
            : QStringLiteral("1 / CASE WHEN ctid = (SELECT ctid FROM %1 ORDER BY ctid LIMIT 1 OFFSET 2) THEN 0 ELSE 1 END = 1");
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, rows));
        db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2 WHERE ").arg(table, rows) + failing.arg(rows));
    }

    void apply(const Failure &f)
    {
        Own own(m_own);
        Database &db = SessionDb();
        if (f.kind == Failure::Unreadable) {
            makeUnreadable(f.tables.value(0), true);
        } else if (f.kind == Failure::LaterRow) {
            for (const QString &t : f.tables)
                breakThirdRow(db, t, true);
        } else if (f.kind == Failure::Gone) {
            if (db.engine() == Engine::Postgres) {
                const QVariant pid = db.scalar(QStringLiteral("select pg_backend_pid()"));
                QVERIFY(m_on.session.set->db().scalar(QStringLiteral("select pg_terminate_backend(?, 30000)"), {pid}).toBool());
            } else {
                db.close();
            }
        }
        m_applied = f;
    }

    void remove()
    {
        const Failure f = std::exchange(m_applied, Failure());
        if (f.kind == Failure::None)
            return;
        Own own(m_own);
        Database &db = SessionDb();
        if (db.inTransaction()) {
            fault(QStringLiteral("a transaction left open"));
            try { db.rollback(); } catch (const DbError &) {}
        }
        if (f.kind == Failure::Unreadable) {
            makeUnreadable(f.tables.value(0), false);
        } else if (f.kind == Failure::LaterRow) {
            for (const QString &t : f.tables)
                breakThirdRow(db, t, false);
        } else {
            QString error;
            QVERIFY2(db.open(m_on.session.set->server(), m_on.session.set->name(), &error), qPrintable(error));
        }
    }

    // The current row of each grid of the window: the first open document (for 反审 and 作废 the
    // first audited one that is not voided), else the first row.
    static void setRows(QWidget *window, const QString &word)
    {
        const bool audited = word.startsWith(QStringLiteral("反审")) || word.startsWith(QStringLiteral("作废"));
        for (const Control &c : controlsOf(window)) {
            auto *v = qobject_cast<QAbstractItemView *>(c.widget.data());
            if (!v || !v->isVisible() || !v->model())
                continue;
            const int rows = v->model()->rowCount(v->rootIndex());
            if (rows == 0)
                continue;
            int want = 0;
            if (ListGrid *g = gridOf(v); g && g->rows().fieldIndex(QStringLiteral("sfsh")) >= 0) {
                for (int r = 0; r < rows; ++r) {
                    const int source = g->model()->sourceRow(r);
                    const bool sh = g->value(source, QStringLiteral("sfsh")).toString() == QLatin1String("Y");
                    const bool zf = g->value(source, QStringLiteral("sfzf")).toString() == QLatin1String("Y");
                    if (audited ? sh && !zf : !sh && !zf) {
                        want = r;
                        break;
                    }
                }
            }
            if (v->currentIndex().isValid() && v->currentIndex().row() == want)
                continue;
            int column = 0;
            if (auto *t = qobject_cast<QTableView *>(v))
                while (column + 1 < v->model()->columnCount(v->rootIndex()) && t->isColumnHidden(column))
                    ++column;
            v->setCurrentIndex(v->model()->index(want, column, v->rootIndex()));
        }
    }

    static bool usable(QWidget *w) { return w && w->isVisible() && w->isEnabled(); }

    // Takes one step on the control; false when it cannot be taken (hidden, disabled, too few rows).
    bool take(const Control &c, StepKind kind, const std::function<void(QWidget *)> &inModal)
    {
        QPointer<QWidget> w = c.widget;
        if (!usable(w))
            return false;
        if (kind == StepKind::Row || kind == StepKind::Return) {
            auto *v = qobject_cast<QAbstractItemView *>(w.data());
            const int rows = v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
            if (rows < (kind == StepKind::Row ? 2 : 1))
                return false;
            const Qt::Key key = kind == StepKind::Return ? Qt::Key_Return : v->currentIndex().row() + 1 < rows ? Qt::Key_Down : Qt::Key_Up;
            act(stepText(Step{kind, 0, c.name}), [v, key] {
                if (!v)
                    return;
                v->window()->activateWindow();
                v->setFocus(Qt::TabFocusReason);
                QTest::keyClick(v, key);
            }, inModal);
        } else if (kind == StepKind::Type) {
            act(stepText(Step{kind, 0, c.name}), [w] {
                if (!w)
                    return;
                w->window()->activateWindow();
                w->setFocus(Qt::TabFocusReason);
                if (w)
                    QTest::keyClick(w, Qt::Key_1);
                if (w)
                    QTest::keyClick(w, Qt::Key_Return);
                if (w && w->hasFocus())
                    w->clearFocus();
            }, inModal);
        } else {
            act(c.name, [w] {
                if (auto *b = qobject_cast<QAbstractButton *>(w.data()))
                    b->click();
            }, inModal);
        }
        return true;
    }

    // What the clerk does to keep what the window shows: 修改, then 保存 and 确定, each button that is
    // there and enabled, and so in a dialog they open (two deeper than the form at most).
    void pressSaves(QWidget *window, int depth)
    {
        QPointer<QWidget> guard = window;
        for (const char *word : {"修改", "保存", "确定", "確定"}) {
            for (const Control &c : controlsOf(window)) {
                if (!guard)
                    return;
                if (c.kind != Control::Button || buttonWord(c.widget) != QString::fromUtf8(word) || !usable(c.widget))
                    continue;
                take(c, StepKind::Press, [this, depth](QWidget *d) {
                    if (depth < 2)
                        pressSaves(d, depth + 1);
                });
            }
        }
    }

    // The run's steps from `depth` on, in `window` (the form, or a dialog a step opened): the last one
    // under the run's failure, then the failure removed and the window's saves pressed.
    void inWindow(QWidget *window, Run &run, int depth)
    {
        const Step &s = run.steps[depth];
        const QList<Control> controls = controlsOf(window);
        if (s.control >= controls.size() || controls[s.control].name != s.name) {
            fault(QStringLiteral("%1 not found again").arg(s.name));
            return;
        }
        const Control c = controls[s.control];
        for (const auto &[tabs, page] : pagesOf(c.widget, window))
            tabs->setCurrentWidget(page);
        setRows(window, buttonWord(c.widget));
        QPointer<QWidget> guard = window;
        if (depth + 1 < run.steps.size()) {
            take(c, s.kind, [this, &run, depth](QWidget *d) { inWindow(d, run, depth + 1); });
            return;
        }
        apply(run.failure);
        run.readFrom = run.statements.size();
        run.ran = take(c, s.kind, [this, &run, depth](QWidget *d) {
            run.readTo = run.statements.size();
            remove();
            pressSaves(d, depth + 1);
        });
        if (run.readTo < 0)
            run.readTo = run.statements.size();
        remove();
        if (guard && guard->isVisible())
            pressSaves(guard, depth);
    }

    // Opens the form as the menu does, hands it to `body` and closes it. The run's opening fails when
    // its only step is the opening: the failure is removed as the form (or a dialog of its opening)
    // stands open, and its saves are pressed.
    void openForm(const FormEntry &form, Run &run, const std::function<void(QWidget *)> &body)
    {
        QVERIFY(m_applied.kind == Failure::None);
        m_run = &run;
        m_putFrom = 0;
        const bool opening = run.steps.size() == 1 && run.steps.first().kind == StepKind::Open;
        const auto opened = [this, &run, opening] {
            if (run.readTo < 0)
                run.readTo = run.statements.size();
            if (opening) {
                run.ran = true;
                remove();
            }
        };
        if (opening) {
            apply(run.failure);
            run.readFrom = 0;
        }
        if (form.kind == OpenKind::Modal) {
            act(QStringLiteral("menu"), [&] { m_on.main->openMenuItem(form.number); }, [&](QWidget *w) {
                opened();
                body(w);
            });
        } else {
            // A dialog the opening shows (a report's conditions) is confirmed as the clerk would.
            act(QStringLiteral("menu"), [&] { m_on.main->openMenuItem(form.number); }, [&](QWidget *d) {
                if (opening)
                    opened();
                pressSaves(d, 1);
            });
            if (QMdiSubWindow *sub = m_on.main->openChild(form.className)) {
                m_on.main->mdiArea()->setActiveSubWindow(sub);
                QCoreApplication::processEvents();
                opened();
                body(sub->widget());
            }
            opened();
            act(QStringLiteral("close"), [this] { m_on.main->mdiArea()->closeAllSubWindows(); });
        }
        remove();
        m_on.closeChildren();
        m_run = nullptr;
    }

    // The run's steps in the form opened anew, then the saves pressed; the tables it wrote.
    QStringList runSteps(const FormEntry &form, Run &run)
    {
        const bool opening = run.steps.size() == 1 && run.steps.first().kind == StepKind::Open;
        openForm(form, run, [&](QWidget *w) {
            if (opening)
                pressSaves(w, 0);
            else
                inWindow(w, run, 0);
        });
        return writtenIn(run.statements);
    }

    // One run under its failure: its steps taken, the saves pressed, what is stored compared with what
    // was stored before and, when that differs, with what the same steps store with nothing failing.
    void failingRun(const FormEntry &form, const Learnt &l, const Failure &f)
    {
        Run run;
        run.steps = l.steps;
        run.failure = f;
        m_path = QStringList{form.className, pathText(run)};
        QElapsedTimer took;
        took.start();
        const auto debug = qScopeGuard([&] {
            if (qEnvironmentVariableIsSet("KORVANE_SWEEP_DEBUG"))
                qInfo("RUN %lld ms %s", took.elapsed(), qPrintable(pathText(run)));
        });
        const QHash<QString, kvtest::StoredTable> stored = storedNow(runSteps(form, run));
        QStringList changes = m_compare->changes(m_before.tables, stored);
        if (!changes.isEmpty()) {
            const QHash<QString, kvtest::StoredTable> &clean = cleanAfter(form, l);
            QHash<QString, kvtest::StoredTable> all = clean;
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                if (!all.contains(it.key()))
                    all.insert(it.key(), m_before.tables[it.key()]);
            QHash<QString, kvtest::StoredTable> mine = stored;
            for (auto it = clean.cbegin(); it != clean.cend(); ++it)
                if (!mine.contains(it.key()))
                    mine.insert(it.key(), m_before.tables[it.key()]);
            m_path = QStringList{form.className, pathText(run)};
            if (!m_compare->changes(all, mine).isEmpty())
                fault(QStringLiteral("stored data changed: %1").arg(changes.join(QStringLiteral(" / "))));
        }
        m_path = QStringList{form.className};
    }

    // What the learnt steps and the saves store with nothing failing; run once, when needed.
    const QHash<QString, kvtest::StoredTable> &cleanAfter(const FormEntry &form, const Learnt &l)
    {
        QString key = form.className;
        for (const Step &s : l.steps)
            key += QStringLiteral("/%1:%2").arg(int(s.kind)).arg(s.control);
        auto it = m_clean.find(key);
        if (it != m_clean.end())
            return *it;
        Run run;
        run.steps = l.steps;
        m_path = QStringList{form.className, pathText(run)};
        return *m_clean.insert(key, storedNow(runSteps(form, run)));
    }

    // The tables as they are now; every one that differs from the filled set is put back.
    QHash<QString, kvtest::StoredTable> storedNow(const QStringList &tables)
    {
        Own own(m_own);
        QHash<QString, kvtest::StoredTable> out;
        for (const QString &t : tables) {
            out.insert(t, kvtest::StoredRows::readTable(SessionDb(), t));
            if (!m_compare->sameRows(t, out[t], m_before.tables[t]))
                kvtest::putBack(SessionDb(), t, m_before.tables[t]);
        }
        return out;
    }

    static QString pathText(const QList<Step> &steps, const Failure &failure)
    {
        QStringList texts;
        for (const Step &s : steps)
            texts << stepText(s);
        return texts.join(QStringLiteral(" › ")) + QStringLiteral(" [") + failure.text() + QLatin1Char(']');
    }
    static QString pathText(const Run &run) { return pathText(run.steps, run.failure); }

    // The tables the run wrote since the last time, put back as filled.
    void putBack()
    {
        storedNow(writtenIn(m_run->statements.mid(m_putFrom)));
        m_putFrom = m_run->statements.size();
    }

    // A window's state as the steps meet it: its controls shown and enabled, its grids' rows and
    // current rows.
    static QString stateOf(QWidget *window)
    {
        QStringList parts;
        for (const Control &c : controlsOf(window)) {
            QString p = c.name + (c.widget->isVisible() ? QLatin1Char('v') : QLatin1Char('h')) + (c.widget->isEnabled() ? QLatin1Char('e') : QLatin1Char('d'));
            if (auto *v = qobject_cast<QAbstractItemView *>(c.widget.data()); v && v->model())
                p += QString::number(v->model()->rowCount(v->rootIndex())) + QLatin1Char(':') + QString::number(v->currentIndex().row());
            parts << p;
        }
        return parts.join(QLatin1Char('|'));
    }

    // Learns the steps [i, end) of the window, all in this instance of it while its state stays as it
    // opened (the filled set put back after each step); the index of the first step not learnt. A
    // dialog a step opens is learnt too, two deep from the form, the first time one of its look is met.
    int learnIn(QWidget *window, const QList<Step> &prefix, const QList<Step> &steps, int i, QList<Learnt> &out)
    {
        QPointer<QWidget> guard = window;
        setRows(window, QString());
        const QString opened = stateOf(window);
        while (i < steps.size() && guard) {
            const Step s = steps[i++];
            putBack();
            const QList<Control> controls = controlsOf(window);
            if (s.control >= controls.size() || controls[s.control].name != s.name)
                return i;
            const Control c = controls[s.control];
            for (const auto &[tabs, page] : pagesOf(c.widget, window))
                tabs->setCurrentWidget(page);
            setRows(window, buttonWord(c.widget));
            const int from = m_run->statements.size();
            int to = -1;
            QList<Step> dialogSteps;
            int dialogNext = 0;
            const bool ran = take(c, s.kind, [&](QWidget *d) {
                to = m_run->statements.size();
                if (prefix.size() >= 2)
                    return;
                const QString look = signatureOf(d);
                if (m_dialogsSwept.contains(look))
                    return;
                m_dialogsSwept.insert(look);
                dialogSteps = stepsOf(d);
                dialogNext = learnIn(d, prefix + QList<Step>{s}, dialogSteps, 0, out);
            });
            if (to < 0)
                to = m_run->statements.size();
            if (ran)
                out << Learnt{prefix + QList<Step>{s}, readsOf(m_run->statements, from, to), to > from};
            // A dialog not learnt whole is opened again by the same step.
            while (dialogNext < dialogSteps.size() && guard) {
                putBack();
                const QList<Control> again = controlsOf(window);
                if (s.control >= again.size() || again[s.control].name != s.name)
                    break;
                setRows(window, buttonWord(again[s.control].widget));
                const int was = dialogNext;
                take(again[s.control], s.kind, [&](QWidget *d) { dialogNext = learnIn(d, prefix + QList<Step>{s}, dialogSteps, dialogNext, out); });
                if (dialogNext == was)
                    break;
            }
            if (!guard || !guard->isVisible())
                return i;
            setRows(window, QString());
            if (stateOf(window) != opened)
                return i;
        }
        return i;
    }

    // Every step of the form and of its dialogs two deep, with the tables each reads.
    QList<Learnt> learn(const FormEntry &form)
    {
        QList<Learnt> out;
        QList<Step> steps;
        int next = 0;
        bool first = true;
        do {
            Run run;
            run.steps = {Step{StepKind::Press, -1, QString()}};
            m_path = QStringList{form.className, QStringLiteral("learning")};
            const int was = next;
            openForm(form, run, [&](QWidget *w) {
                if (first) {
                    out << Learnt{{Step{}}, readsOf(run.statements, 0, run.readTo), run.readTo > 0};
                    steps = stepsOf(w);
                    first = false;
                }
                next = learnIn(w, {}, steps, next, out);
            });
            storedNow(writtenIn(run.statements));
            if (first) {
                // The form did not open: its opening is all there is.
                out << Learnt{{Step{}}, readsOf(run.statements, 0, run.statements.size()), !run.statements.isEmpty()};
                break;
            }
            if (next == was)
                ++next;
        } while (next < steps.size());
        m_path = QStringList{form.className};
        return out;
    }


    // ---- Typing ----
    // What is typed names the filled set's rows by their literal codes and names: the generator's
    // second staff member, partner and warehouse, its third department, its first four goods (in 个,
    // with 打 of twelve), the types 其他入库 and 其他出库. The documents of the filled set hold the
    // first two goods, three of each at 5, the first warehouse and partner.
    int m_target = -1;         // the list's row of the document the modify typing opens
    ScriptedDialogs *m_told = nullptr;  // what the typing was told
    QString m_missed;          // what a dialog of the step being taken did not find
    QString m_contact;         // the contact last chosen, as its list shows it: name【id】

    void miss(const QString &what)
    {
        if (m_missed.isEmpty())
            m_missed = what;
    }

    // Every document type of the registry, added and modified: each box of the entry form's header
    // typed (the date, the handler, the type's own block, its warehouses and stock type, the partner
    // and a contact of it, the remark) and two lines by their goods codes, each with its quantity and
    // price; the modify form's first line changed too. The new stock-in takes its lines through the
    // goods picker as the clerk does (its 商品编号 box, 选中) and types their units. What each stores
    // is written beside it, as typed.
    QList<Typing> typings()
    {
        QList<Typing> out;
        const QString remark = QStringLiteral("键入的备注");
        const QDate day(2025, 3, 5), term(2025, 4, 30);
        for (const DocumentType &type : DocumentTypes::all()) {
            const bool counting = type.lineLayout == LineLayout::StockTake;
            const bool stock = type.lineLayout == LineLayout::Stock;
            for (const bool modify : {false, true}) {
                Typing t;
                t.list = type.formClass(QStringLiteral("gl"));
                t.name = type.code + (modify ? QStringLiteral(" modified") : QStringLiteral(" added"));
                t.modify = modify;
                StoredDocument &want = t.expected;
                want.headerTable = type.headerTable();
                want.lineTable = type.lineTable();
                const bool picked = type.code == QLatin1String("sprk") && !modify;
                if (modify)
                    t.steps << Keystroke{Keystroke::List, QStringLiteral("row moved to the document"), [this](QWidget *list) -> QString {
                        QAbstractItemView *v = documentsView(list);
                        if (!v)
                            return QStringLiteral("no grid of documents");
                        if (m_target < 0)
                            return QStringLiteral("no open document to modify");
                        if (v->currentIndex().row() == m_target)
                            return QString();
                        v->setFocus(Qt::TabFocusReason);
                        QTest::keyClick(v, m_target > v->currentIndex().row() ? Qt::Key_Down : Qt::Key_Up);
                        return v->currentIndex().row() == m_target ? QString() : QStringLiteral("the row did not move to the document");
                    }};
                t.steps << Keystroke{Keystroke::Opens, modify ? QStringLiteral("修改") : QStringLiteral("添加"), {}};
                const auto form = [&t](const QString &label, std::function<QString(QWidget *)> act, std::function<void(QWidget *)> inModal = {}) {
                    t.steps << Keystroke{Keystroke::Form, label, std::move(act), std::move(inModal)};
                };
                const auto box = [&](const QString &label, const QString &name, const QString &text) {
                    form(label, [name, text](QWidget *w) { return typeOver(w, name, text); });
                    t.boxes << name;
                };
                const auto header = [&want](std::initializer_list<std::pair<const char *, QVariant>> values) {
                    for (const auto &[column, value] : values)
                        want.header.insert(QString::fromLatin1(column), value);
                };

                if (counting && !modify) {
                    form(QStringLiteral("盘仓库, 1号仓库"), [](QWidget *w) { return press(w, QStringLiteral("盘仓库")); }, [this](QWidget *picker) {
                        QPointer<QWidget> guard = picker;
                        if (const QString why = typeOver(picker, QStringLiteral("ComboBox1"), QStringLiteral("1号仓库")); !why.isEmpty())
                            return miss(QStringLiteral("the warehouse picker's ") + why);
                        // Return in the box is 确定.
                        if (guard && guard->isVisible())
                            if (const QString why = press(picker, QStringLiteral("确定")); !why.isEmpty())
                                miss(QStringLiteral("the warehouse picker's ") + why);
                    });
                }
                // The stock-take's warehouse: chosen by the new one, kept by the modified one.
                if (counting)
                    header({{"ckbh", QStringLiteral("CK001")}, {"ckmc", QStringLiteral("1号仓库")}});
                form(QStringLiteral("date typed"), [day](QWidget *w) { return typeDate(w, QStringLiteral("DateTimePicker1"), day); });
                t.boxes << QStringLiteral("DateTimePicker1");
                header({{"kdrq", day}});
                box(QStringLiteral("经办人编号 typed"), QStringLiteral("Edit1"), QStringLiteral("RY0002"));
                header({{"jbrbh", QStringLiteral("RY0002")}, {"jbrxm", QStringLiteral("张伟2")}});
                if (type.twoWarehouses) {
                    box(QStringLiteral("出库仓库 typed"), QStringLiteral("ComboBox1"), QStringLiteral("2号仓库"));
                    box(QStringLiteral("入库仓库 typed"), QStringLiteral("ComboBox2"), QStringLiteral("1号仓库"));
                    header({{"ckckbh", QStringLiteral("CK002")}, {"ckckmc", QStringLiteral("2号仓库")},
                            {"rkckbh", QStringLiteral("CK001")}, {"rkckmc", QStringLiteral("1号仓库")}});
                } else if (!type.warehouseLabel.isEmpty() && !counting) {
                    box(type.warehouseLabel + QStringLiteral(" typed"), QStringLiteral("ComboBox1"), QStringLiteral("2号仓库"));
                    header({{"ckbh", QStringLiteral("CK002")}, {"ckmc", QStringLiteral("2号仓库")}});
                }
                if (!type.typeColumn.isEmpty()) {
                    const QString kind = type.typeColumn == QLatin1String("rklb") ? QStringLiteral("其他入库") : QStringLiteral("其他出库");
                    box(type.typeLabel + QStringLiteral(" typed"), QStringLiteral("ComboBox2"), kind);
                    want.header.insert(type.typeColumn, kind);
                }
                if (!type.termLabel.isEmpty()) {
                    form(type.termLabel + QStringLiteral(" ticked and typed"), [term](QWidget *w) -> QString {
                        auto *tick = qobject_cast<QCheckBox *>(namedIn(w, QStringLiteral("DateTimePicker3Check")));
                        if (const QString why = unusable(tick, QStringLiteral("DateTimePicker3Check")); !why.isEmpty())
                            return why;
                        if (!tick->isChecked())
                            tick->click();
                        return typeDate(w, QStringLiteral("DateTimePicker3"), term);
                    });
                    t.boxes << QStringLiteral("DateTimePicker3");
                    header({{"fkqx", term}});
                } else if (!type.departmentLabel.isEmpty()) {
                    // Chosen only through the department picker.
                    form(type.departmentLabel + QStringLiteral(" chosen"), [](QWidget *w) { return press(w, QStringLiteral("SpeedButton11")); }, [this](QWidget *picker) {
                        auto *tree = qobject_cast<QTreeWidget *>(namedIn(picker, QStringLiteral("TreeView1")));
                        const QList<QTreeWidgetItem *> found = tree ? tree->findItems(QStringLiteral("仓储部"), Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem *>();
                        if (found.isEmpty())
                            return miss(QStringLiteral("仓储部 not in the department picker"));
                        tree->setCurrentItem(found.first());
                        if (const QString why = press(picker, QStringLiteral("选中")); !why.isEmpty())
                            miss(QStringLiteral("the department picker's ") + why);
                    });
                    header({{"bmbh", QStringLiteral("00000003")}, {"bmmc", QStringLiteral("仓储部")}});
                }
                if (!type.partnerNoun.isEmpty()) {
                    box(type.partnerNoun + QStringLiteral("编号 typed"), QStringLiteral("Edit3"), QStringLiteral("WL00002"));
                    header({{"wldwbh", QStringLiteral("WL00002")}, {"wldwmc", QStringLiteral("张市第2贸易公司")}, {"dz", QStringLiteral("工业路2号")},
                            {"dh", QStringLiteral("0571-80000002")}});
                    // Its contacts, as the form lists them for the partner typed: the first, or the last.
                    form(QStringLiteral("contact chosen"), [this, modify](QWidget *w) { return choose(w, QStringLiteral("ComboBox51"), modify ? -1 : 0, &m_contact); });
                    t.boxes << QStringLiteral("ComboBox51");
                }
                box(QStringLiteral("备注 typed"), counting ? QStringLiteral("Edit8") : QStringLiteral("Edit10"), remark);
                header({{"bz", remark}});

                // The lines, each as stored: goods, quantity, price, amount (worked by hand), unit and,
                // where the type keeps stock, the stock unit and quantity.
                const QString quantity = counting ? QStringLiteral("盘点数量") : QStringLiteral("数量");
                const QString quantityColumn = counting ? QStringLiteral("pdsl") : QStringLiteral("sl");
                const auto line = [&](const QString &goods, double q, double price, double amount, const QString &unit, double stockQuantity) {
                    QVariantMap l{{QStringLiteral("spbh"), goods}, {quantityColumn, q}, {QStringLiteral("dj"), price}};
                    if (!counting)
                        l.insert({{QStringLiteral("je"), amount}, {QStringLiteral("spdwmc"), unit}});
                    if (stock)
                        l.insert({{QStringLiteral("kcdw"), QStringLiteral("个")}, {QStringLiteral("kcsl"), stockQuantity}});
                    want.lines << l;
                };
                if (modify) {
                    // A line the document holds changed: a form that shows fewer lines than are stored
                    // cannot do it.
                    form(QStringLiteral("first line's quantity typed"), [quantity](QWidget *w) { return typeCell(w, QString(), quantity, QStringLiteral("9")); });
                    line(QStringLiteral("SP000001"), 9, 5, 45, QStringLiteral("个"), 9);
                    line(QStringLiteral("SP000002"), 3, 5, 15, QStringLiteral("个"), 3);
                }
                // Two lines by their codes, the modify form's beside the two it holds; the stock-take
                // counts two of the lines its warehouse gives. Picked lines are typed in 打 of twelve.
                struct TypedLine {
                    const char *goods, *quantity, *price;
                    double amount, stockQuantity;
                };
                const QList<TypedLine> typedLines = modify ? QList<TypedLine>{{"SP000003", "6", "2.5", 15, 6}, {"SP000004", "7", "3", 21, 7}}
                                            : picked   ? QList<TypedLine>{{"SP000001", "4", "2.5", 10, 48}, {"SP000002", "5", "3", 15, 60}}
                                                       : QList<TypedLine>{{"SP000001", "4", "2.5", 10, 4}, {"SP000002", "5", "3", 15, 5}};
                for (int i = 0; i < typedLines.size(); ++i) {
                    const TypedLine &l = typedLines[i];
                    const QString goods = QString::fromLatin1(l.goods), count = QString::fromLatin1(l.quantity), price = QString::fromLatin1(l.price);
                    const QString n = QString::number(i + 1);
                    if (picked) {
                        form(QStringLiteral("goods %1 picked").arg(n), [](QWidget *w) { return press(w, QStringLiteral("商品信息")); }, [this, goods](QWidget *picker) {
                            QPointer<QWidget> guard = picker;
                            if (const QString why = typeOver(picker, QStringLiteral("Edit1"), goods); !why.isEmpty())
                                return miss(QStringLiteral("the goods picker's ") + why);
                            auto *p = qobject_cast<Tsp_spselect_frm *>(guard.data());
                            if (!p)
                                return miss(QStringLiteral("the goods picker closed"));
                            if (p->currentGoods().value(QStringLiteral("spbh")).toString() != goods)
                                return miss(QStringLiteral("the goods picker's current goods is not ") + goods);
                            if (const QString why = press(picker, QStringLiteral("选中")); !why.isEmpty())
                                miss(QStringLiteral("the goods picker's ") + why);
                        });
                        form(QStringLiteral("unit %1 typed").arg(n), [goods](QWidget *w) { return typeCell(w, goods, QStringLiteral("单位"), QStringLiteral("打")); });
                    } else if (!(counting && !modify)) {
                        form(QStringLiteral("goods %1 typed").arg(n), [goods](QWidget *w) { return typeOver(w, QStringLiteral("Edit5"), goods); });
                    }
                    form(QStringLiteral("quantity %1 typed").arg(n), [goods, quantity, count](QWidget *w) { return typeCell(w, goods, quantity, count); });
                    form(QStringLiteral("price %1 typed").arg(n), [goods, price](QWidget *w) { return typeCell(w, goods, QStringLiteral("单价"), price); });
                    line(goods, count.toDouble(), price.toDouble(), l.amount, picked ? QStringLiteral("打") : QStringLiteral("个"), l.stockQuantity);
                }
                if (!counting) {
                    want.lineCount = int(want.lines.size());
                    header({{"ze", modify ? 96.0 : 25.0}});
                }
                out << t;
            }
        }
        return out;
    }

    // The number of the filled set's first open document of a type (its remark 备注1).
    QString filledDocument(const QString &headerTable) const
    {
        const auto t = m_before.tables.constFind(headerTable);
        if (t == m_before.tables.cend())
            return QString();
        const int bz = t->columns.indexOf(QStringLiteral("bz")), djbh = t->columns.indexOf(QStringLiteral("djbh"));
        for (const QVariantList &row : t->rows)
            if (row.value(bz).toString() == QStringLiteral("备注1"))
                return row.value(djbh).toString();
        return QString();
    }

    // The typing run: opened from the menu, the list's steps, the entry form opened by its button and
    // its steps, 保存 pressed with nothing failing, the form closed. Step `failAt` is taken under the
    // failure. The tables as stored then, the filled set put back.
    QHash<QString, kvtest::StoredTable> typeDocument(const Typing &t, int failAt, const Failure &f, Typed *typed = nullptr)
    {
        const FormEntry *form = FormRegistry::instance().find(kvtest::menuNumber(t.list));
        Typed local;
        Typed &out = typed ? *typed : local;
        out.from = QList<int>(t.steps.size(), -1);
        out.to = out.from;
        if (!form) {
            out.missing << t.list + QStringLiteral(" not on the menu");
            return {};
        }
        Run run;
        run.steps = {Step{StepKind::Press, -1, QString()}};
        const QString path = t.name + QStringLiteral(" › ") + (failAt >= 0 ? t.steps[failAt].label : QStringLiteral("whole")) + QStringLiteral(" [")
            + (failAt >= 0 ? f.text() : QStringLiteral("nothing failing")) + QLatin1Char(']');
        m_path = QStringList{t.list, path};
        // The step taken in the window (the list or the entry form); what it did not find is kept.
        const auto takeStep = [&](int i, const QPointer<QWidget> &guard, const QString &label) {
            m_missed.clear();
            QString missed;
            act(label, [&] {
                missed = guard ? t.steps[i].act(guard) : QStringLiteral("the window closed");
            }, t.steps[i].inModal);
            if (missed.isEmpty())
                missed = m_missed;
            return missed;
        };
        const auto step = [&](int i, QWidget *window) {
            QPointer<QWidget> guard = window;
            if (i == failAt)
                apply(f);
            out.from[i] = run.statements.size();
            if (qEnvironmentVariableIsSet("KORVANE_SWEEP_DEBUG"))
                qInfo("STEP %s%s", qPrintable(t.steps[i].label), guard ? "" : " (no window)");
            const int told = m_told ? int(m_told->shown.size()) : 0;
            if (const QString missed = takeStep(i, guard, t.steps[i].label); !missed.isEmpty())
                out.missing << t.steps[i].label + QStringLiteral(": ") + missed;
            out.to[i] = run.statements.size();
            if (i != failAt)
                return;
            remove();
            // Told of a failure, the clerk takes the step again.
            bool failed = false;
            for (int k = told; m_told && k < m_told->shown.size(); ++k)
                failed = failed || !m_told->shown[k].question;
            if (failed)
                takeStep(i, guard, t.steps[i].label + QStringLiteral(" again"));
        };
        openForm(*form, run, [&](QWidget *list) {
            if (t.modify) {
                // The filled set's first open document of the type, the current row beside it: moving
                // to it is a step of the typing.
                setRows(list, QStringLiteral("修改"));
                QAbstractItemView *v = documentsView(list);
                ListGrid *g = v ? gridOf(v) : nullptr;
                const QString number = filledDocument(t.expected.headerTable);
                m_target = -1;
                for (int r = 0; g && !number.isEmpty() && r < v->model()->rowCount(v->rootIndex()); ++r)
                    if (g->value(g->model()->sourceRow(r), QStringLiteral("djbh")).toString() == number)
                        m_target = r;
                if (v && m_target >= 0 && v->model()->rowCount(v->rootIndex()) > 1) {
                    const int beside = m_target + 1 < v->model()->rowCount(v->rootIndex()) ? m_target + 1 : m_target - 1;
                    v->setCurrentIndex(v->currentIndex().siblingAtRow(beside));
                }
            }
            for (int i = 0; i < t.steps.size(); ++i) {
                if (t.steps[i].where == Keystroke::List) {
                    step(i, list);
                    continue;
                }
                // The opening: its reads end when the entry form stands open.
                QPointer<QAbstractButton> button;
                for (const Control &c : controlsOf(list))
                    if (c.kind == Control::Button && buttonWord(c.widget) == t.steps[i].label && usable(c.widget))
                        button = qobject_cast<QAbstractButton *>(c.widget.data());
                if (!button) {
                    out.missing << QStringLiteral("no usable %1 in the list").arg(t.steps[i].label);
                    break;
                }
                if (i == failAt)
                    apply(f);
                out.from[i] = run.statements.size();
                act(t.steps[i].label, [button] {
                    if (button)
                        button->click();
                }, [&, i](QWidget *entry) {
                    out.to[i] = run.statements.size();
                    if (i == failAt)
                        remove();
                    // Each box of the form, the line bar's aside, is one the typing types.
                    if (failAt < 0)
                        for (const Control &c : controlsOf(entry))
                            if (c.kind == Control::Box && !t.boxes.contains(c.widget->objectName())
                                && !QStringList{QStringLiteral("Edit5"), QStringLiteral("Edit7")}.contains(c.widget->objectName()))
                                out.untyped << c.name;
                    for (int j = i + 1; j < t.steps.size(); ++j)
                        step(j, entry);
                    QPointer<QWidget> guard = entry;
                    bool saved = false;
                    for (const Control &c : guard ? controlsOf(entry) : QList<Control>())
                        if (guard && c.kind == Control::Button && buttonWord(c.widget) == QStringLiteral("保存"))
                            saved = take(c, StepKind::Press, {}) || saved;
                    if (!saved)
                        out.missing << (guard ? QStringLiteral("保存 not there or disabled") : QStringLiteral("the form closed before 保存"));
                    if (auto *number = qobject_cast<QLineEdit *>(namedIn(guard, QStringLiteral("Edit6"))))
                        out.number = number->text();
                });
                if (out.to[i] < 0)
                    out.to[i] = run.statements.size();
                if (i == failAt)
                    remove();
                break;
            }
        });
        for (int i = 0; i < t.steps.size(); ++i)
            if (out.from[i] < 0)
                out.missing << t.steps[i].label + QStringLiteral(": not taken");
        out.statements = run.statements;
        return storedNow(writtenIn(run.statements));
    }

    // The stored tables against what a run is allowed to leave: the same tables of `allowed` (those
    // it lacks as filled); true when they read the same.
    bool storedAs(const QHash<QString, kvtest::StoredTable> &stored, const QHash<QString, kvtest::StoredTable> &allowed) const
    {
        QHash<QString, kvtest::StoredTable> all = allowed, mine = stored;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (!all.contains(it.key()))
                all.insert(it.key(), m_before.tables[it.key()]);
        for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
            if (!mine.contains(it.key()))
                mine.insert(it.key(), m_before.tables[it.key()]);
        return m_compare->changes(all, mine).isEmpty();
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        qputenv("KORVANE_HOME", m_home.path().toUtf8());
        m_on.start(kvtest::fillAccountSet);
        QVERIFY(!QTest::currentTestFailed());
        const QDateTime since = SessionDb().serverNow().addSecs(-60);
        m_allTables = kvtest::StoredRows::allTables();
        m_before = kvtest::StoredRows::read(SessionDb(), m_allTables);
        const qint64 logFrom = SessionDb().scalar(QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM sp_czrzb")).toLongLong();
        m_compare = std::make_unique<kvtest::RowTexts>(since, logFrom);
        // No designer nor real printing: the preview and the designer are the toolkit's windows.
        report::ReportUi::instance().design = [](report::ReportDesigner &) {};
        Application::setEscapeWatcher([this](const QString &text) { fault(QStringLiteral("last line: ") + text); });
        Database::setStatementWatcher([this](const QString &sql) {
            if (m_run && !m_own)
                m_run->statements << sql;
        });
        connect(&m_guard, &QTimer::timeout, this, &TestFailureSweep::closeStuck);
        m_guard.start(500);
    }
    void cleanupTestCase()
    {
        Database::setStatementWatcher(nullptr);
        Application::setEscapeWatcher(nullptr);
        report::ReportUi::instance().design = nullptr;
        m_on.finish();
    }

    void failureLosesNothing_data()
    {
        QTest::addColumn<QString>("className");
        int index = 0;
        for (const FormEntry &e : FormRegistry::instance().entries())
            if (inShard(index++))
                QTest::newRow(qPrintable(e.className)) << e.className;
    }
    // One row per form: every step of it and two dialogs deep, under each failure of the tables
    // the step reads and under the connection gone.
    void failureLosesNothing()
    {
        QFETCH(QString, className);
        const FormEntry *form = FormRegistry::instance().find(kvtest::menuNumber(className));
        QVERIFY(form);
        YesDialogs dialogs;
        m_faults.clear();
        QElapsedTimer took;
        took.start();
        const QList<Learnt> learnt = learn(*form);
        int runs = 0;
        for (const Learnt &l : learnt) {
            if (!l.ranStatements)
                continue;
            failingRun(*form, l, Failure{Failure::Gone, {}});
            for (const QString &t : l.reads)
                failingRun(*form, l, Failure{Failure::Unreadable, {t}});
            if (!l.reads.isEmpty())
                failingRun(*form, l, Failure{Failure::LaterRow, l.reads});
            runs += 1 + l.reads.size() + (l.reads.isEmpty() ? 0 : 1);
        }
        qInfo("%s: %d steps, %d runs under failure, %lld ms", qPrintable(className), int(learnt.size()), runs, took.elapsed());
        for (const QString &f : std::as_const(m_faults))
            qWarning("%s", qPrintable(f));
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, the first: %2").arg(m_faults.size()).arg(m_faults.value(0))));
    }


    // Every document type of the registry is typed, added and modified, through its own list on the
    // menu: a type left out, or one whose list the menu lacks, is named.
    void everyTypeIsTyped()
    {
        QStringList typed, lacking;
        for (const Typing &t : typings()) {
            typed << t.name;
            if (kvtest::menuNumber(t.list) < 0)
                lacking << t.list;
        }
        QStringList left;
        for (const DocumentType &type : DocumentTypes::all())
            for (const QString &mode : {QStringLiteral(" added"), QStringLiteral(" modified")})
                if (!typed.contains(type.code + mode))
                    left << type.code + mode;
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("not typed: ") + left.join(QStringLiteral(", "))));
        QVERIFY2(lacking.isEmpty(), qPrintable(QStringLiteral("lists not on the menu: ") + lacking.join(QStringLiteral(", "))));
    }

    void typingLosesNothing_data()
    {
        QTest::addColumn<int>("index");
        const QList<Typing> all = typings();
        for (int i = 0; i < all.size(); ++i)
            if (inShard(i))
                QTest::newRow(qPrintable(all[i].name)) << i;
    }
    // One row per document type and mode. First the whole document typed with nothing failing: every
    // step must find its box, line or button, the form must hold no box the typing leaves out, and
    // the document stored must be the one typed, header and lines. Then typed again with each step's
    // reads failing in turn (the connection gone, each table unreadable, their third rows), and saved;
    // a step that told of its failure is taken again once the failure is gone, as the clerk would.
    // What is stored must be what was stored before or what the typing stores with nothing failing.
    void typingLosesNothing()
    {
        QFETCH(int, index);
        const Typing t = typings().at(index);
        YesDialogs dialogs;
        m_told = &dialogs;
        const auto forget = qScopeGuard([this] { m_told = nullptr; });
        m_faults.clear();
        QElapsedTimer took;
        took.start();
        Typed clean;
        m_contact.clear();
        const QHash<QString, kvtest::StoredTable> whole = typeDocument(t, -1, Failure(), &clean);
        QVERIFY2(clean.missing.isEmpty(), qPrintable(QStringLiteral("%1 with nothing failing: %2").arg(t.name, clean.missing.join(QStringLiteral("; ")))));
        QVERIFY2(clean.untyped.isEmpty(), qPrintable(QStringLiteral("%1: boxes not typed: %2").arg(t.name, clean.untyped.join(QStringLiteral("; ")))));
        StoredDocument want = t.expected;
        if (t.boxes.contains(QStringLiteral("ComboBox51"))) {
            // The contact as its list showed it, name【id】; its department and telephone as filled.
            static const QRegularExpression item(QStringLiteral("^(.+)【(\\d+)】$"));
            const QRegularExpressionMatch m = item.match(m_contact);
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("%1: the contact chosen reads \"%2\"").arg(t.name, m_contact)));
            const QVariantList contact = SessionDb().firstRow(QStringLiteral("SELECT bm, lxdh FROM sp_wldw_lxrb WHERE id = ? AND wldwbh = 'WL00002'"), {m.captured(2).toLongLong()});
            QVERIFY2(!contact.isEmpty(), qPrintable(QStringLiteral("%1: the contact chosen, %2, is not WL00002's").arg(t.name, m_contact)));
            want.header.insert({{QStringLiteral("lxr_bh"), m.captured(2)}, {QStringLiteral("lxr_xm"), m.captured(1)},
                                {QStringLiteral("lxr_bm"), contact[0]}, {QStringLiteral("lxr_lxdh"), contact[1]}});
        }
        const QStringList differs = documentDifferences(whole, want, clean.number);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("%1 %2 stored not as typed: %3").arg(t.name, clean.number, differs.join(QStringLiteral("; ")))));
        int runs = 0;
        for (int i = 0; i < t.steps.size(); ++i) {
            if (clean.from[i] < 0 || clean.to[i] <= clean.from[i])
                continue;
            const QStringList reads = readsOf(clean.statements, clean.from[i], clean.to[i]);
            QList<Failure> failures{Failure{Failure::Gone, {}}};
            for (const QString &table : reads)
                failures << Failure{Failure::Unreadable, {table}};
            if (!reads.isEmpty())
                failures << Failure{Failure::LaterRow, reads};
            for (const Failure &f : failures) {
                ++runs;
                const QHash<QString, kvtest::StoredTable> stored = typeDocument(t, i, f);
                if (storedAs(stored, {}) || storedAs(stored, whole))
                    continue;
                m_path = QStringList{t.list, t.name + QStringLiteral(" › ") + t.steps[i].label + QStringLiteral(" [") + f.text() + QLatin1Char(']')};
                fault(QStringLiteral("stored: %1").arg(m_compare->changes(whole, stored).join(QStringLiteral(" / "))));
            }
        }
        qInfo("%s: %d steps, %d runs under failure, %lld ms", qPrintable(t.name), int(t.steps.size()), runs, took.elapsed());
        for (const QString &f : std::as_const(m_faults))
            qWarning("%s", qPrintable(f));
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, the first: %2").arg(m_faults.size()).arg(m_faults.value(0))));
    }

    void cleanup() { m_on.closeChildren(); }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFailureSweep t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_failure_sweep.moc"
