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
// The entry forms with code of their own are also given a whole document, typed as a clerk types it
// (the boxes the opening leaves empty, two lines by their goods codes, a quantity each; the modify
// form's own lines changed too), with each read of the opening and of each keystroke failing in turn;
// the document saved must be the one the same typing saves with nothing failing, or none.
#include "filledset.h"
#include "mainonscreens.h"
#include "storedrows.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/report/designer.h"
#include "platform/report/report.h"
#include "shell/formregistry.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "stock/family/documenttype.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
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
// (its word), or in the entry form. A step whose control is not there (the form closed) is passed over.
struct Keystroke {
    enum Where { List, Opens, Form } where = Form;
    QString label;
    std::function<void(QWidget *)> act;           // in the list or the form
    std::function<void(QWidget *)> inModal = {};  // a dialog the step opens (a picker): gone through so
};

struct Typing {
    QString list;  // the list's class
    QString name;
    bool modify = false;
    QList<Keystroke> steps;
};

// What a typing ran: its statements and each step's share of them ([from, to), -1 when not taken).
struct Typed {
    QStringList statements;
    QList<int> from, to;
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

// A box typed over as the clerk does: its text replaced key by key, then Return, and left.
void typeOver(QWidget *window, const QString &name, const QString &text)
{
    QPointer<QWidget> w = namedIn(window, name);
    if (!w || !w->isVisible() || !w->isEnabled())
        return;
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
}

// An item of a list box chosen (the last for -1).
void choose(QWidget *window, const QString &name, int index)
{
    auto *c = qobject_cast<QComboBox *>(namedIn(window, name));
    if (!c || !c->isVisible() || !c->isEnabled() || c->count() == 0)
        return;
    c->setCurrentIndex(index < 0 ? c->count() - 1 : qMin(index, c->count() - 1));
}

// A cell of the line grid typed: the column by its caption, the line by its goods code (the first
// line for none); nothing when the grid holds no such line.
void typeCell(QWidget *window, const QString &goods, const QString &caption, const QString &value)
{
    auto *v = qobject_cast<QTableView *>(namedIn(window, QStringLiteral("DBGridEh1")));
    if (!v || !v->isEnabled() || !v->model())
        return;
    QAbstractItemModel *m = v->model();
    int code = -1, column = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString h = m->headerData(c, Qt::Horizontal).toString();
        if (h == QStringLiteral("商品编号"))
            code = c;
        if (h == caption)
            column = c;
    }
    // The last such line: the one just typed where the document already held the goods.
    for (int r = m->rowCount() - 1; code >= 0 && column >= 0 && r >= 0; --r)
        if (goods.isEmpty() ? r == 0 : m->index(r, code).data().toString() == goods) {
            v->setCurrentIndex(m->index(r, column));
            m->setData(m->index(r, column), value, Qt::EditRole);
            return;
        }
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
    QStringList m_goods;       // the first four goods codes: the documents hold the first two
    QString m_staff, m_partner;  // the second staff member's and partner's codes
    int m_target = -1;         // the list's row of the document the modify typing opens
    QStringList m_warehouses;  // the first two warehouses' names
    ScriptedDialogs *m_told = nullptr;  // what the typing was told

    // The first stock-in or stock-out type of the catalogue; empty for a type without one.
    static QString kindOf(const DocumentType &type)
    {
        if (type.typeColumn.isEmpty())
            return QString();
        return SessionDb().scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(type.typeColumn, type.typeCatalogue)).toString();
    }

    // The entry forms with code of their own: one document type of each kind of header, the transfer
    // and the stock-take, each added and modified.
    QList<Typing> typings()
    {
        QList<Typing> out;
        const QString typed = QStringLiteral("键入的备注");
        for (const char *code : {"sprk", "cgsq", "cgdd", "cgth", "lyd", "jrd", "spdb", "spbs", "sppd"}) {
            const DocumentType &type = DocumentTypes::get(QString::fromLatin1(code));
            const bool counting = type.lineLayout == LineLayout::StockTake;
            for (const bool modify : {false, true}) {
                Typing t{type.formClass(QStringLiteral("gl")), QString::fromLatin1(code) + (modify ? QStringLiteral(" modified") : QStringLiteral(" added")), modify, {}};
                if (modify)
                    t.steps << Keystroke{Keystroke::List, QStringLiteral("row moved to the document"), [this](QWidget *list) {
                        QAbstractItemView *v = documentsView(list);
                        if (!v || m_target < 0 || v->currentIndex().row() == m_target)
                            return;
                        v->setFocus(Qt::TabFocusReason);
                        QTest::keyClick(v, m_target > v->currentIndex().row() ? Qt::Key_Down : Qt::Key_Up);
                    }};
                t.steps << Keystroke{Keystroke::Opens, modify ? QStringLiteral("修改") : QStringLiteral("添加"), {}};
                const auto form = [&t](const QString &label, std::function<void(QWidget *)> act, std::function<void(QWidget *)> inModal = {}) {
                    t.steps << Keystroke{Keystroke::Form, label, std::move(act), std::move(inModal)};
                };
                if (counting && !modify)
                    form(QStringLiteral("盘仓库, the first warehouse"), [this](QWidget *w) {
                        for (const Control &c : controlsOf(w))
                            if (buttonWord(c.widget) == QStringLiteral("盘仓库") && usable(c.widget))
                                qobject_cast<QAbstractButton *>(c.widget.data())->click();
                    }, [this](QWidget *picker) {
                        QPointer<QWidget> guard = picker;
                        typeOver(picker, QStringLiteral("ComboBox1"), m_warehouses.value(0));
                        for (const Control &c : guard ? controlsOf(picker) : QList<Control>())
                            if (buttonWord(c.widget) == QStringLiteral("确定") && usable(c.widget))
                                take(c, StepKind::Press, {});
                    });
                if (modify) {
                    form(QStringLiteral("经办人编号 typed"), [this](QWidget *w) { typeOver(w, QStringLiteral("Edit1"), m_staff); });
                    if (!type.partnerNoun.isEmpty())
                        form(QStringLiteral("partner code typed"), [this](QWidget *w) { typeOver(w, QStringLiteral("Edit3"), m_partner); });
                }
                // The add form's handler and partner are left as its settings fill them: a form that
                // could not read its settings shows them empty. The warehouses and the type are typed
                // by their names (the transfer's two apart), the contact chosen from its list.
                if (!counting) {
                    const QString warehouse = m_warehouses.value(type.twoWarehouses ? 0 : 1);
                    const QString other = type.twoWarehouses ? m_warehouses.value(1) : kindOf(type);
                    form(QStringLiteral("warehouse and type typed"), [warehouse, other](QWidget *w) {
                        typeOver(w, QStringLiteral("ComboBox1"), warehouse);
                        if (!other.isEmpty())
                            typeOver(w, QStringLiteral("ComboBox2"), other);
                    });
                    if (!type.partnerNoun.isEmpty())
                        form(QStringLiteral("contact chosen"), [modify](QWidget *w) { choose(w, QStringLiteral("ComboBox51"), modify ? -1 : 0); });
                }
                form(QStringLiteral("备注 typed"), [counting, typed](QWidget *w) { typeOver(w, counting ? QStringLiteral("Edit8") : QStringLiteral("Edit10"), typed); });
                const QString quantity = counting ? QStringLiteral("盘点数量") : QStringLiteral("数量");
                // A line the document holds changed: a form that shows fewer lines than are stored
                // cannot do it.
                if (modify)
                    form(QStringLiteral("first line's quantity typed"), [quantity](QWidget *w) { typeCell(w, QString(), quantity, QStringLiteral("9")); });
                // Two lines by their codes, the modify form's beside the two it holds; the stock-take
                // counts the two lines its warehouse gives.
                for (int i = 0; i < 2; ++i) {
                    const int g = modify ? 2 + i : i;
                    const QString count = QString::number(4 + i + (modify ? 2 : 0));
                    if (!(counting && !modify))
                        form(QStringLiteral("goods %1 typed").arg(i + 1), [this, g](QWidget *w) { typeOver(w, QStringLiteral("Edit5"), m_goods.value(g)); });
                    form(QStringLiteral("quantity %1 typed").arg(i + 1), [this, g, quantity, count](QWidget *w) { typeCell(w, m_goods.value(g), quantity, count); });
                }
                out << t;
            }
        }
        return out;
    }

    // The typing run: opened from the menu, the list's steps, the entry form opened by its button and
    // its steps, 保存 pressed with nothing failing, the form closed. Step `failAt` is taken under the
    // failure. The tables as stored then, the filled set put back.
    QHash<QString, kvtest::StoredTable> typeDocument(const Typing &t, int failAt, const Failure &f, Typed *typed = nullptr)
    {
        const FormEntry *form = FormRegistry::instance().find(kvtest::menuNumber(t.list));
        Run run;
        run.steps = {Step{StepKind::Press, -1, QString()}};
        Typed local;
        Typed &out = typed ? *typed : local;
        out.from = QList<int>(t.steps.size(), -1);
        out.to = out.from;
        const QString path = t.name + QStringLiteral(" › ") + (failAt >= 0 ? t.steps[failAt].label : QStringLiteral("whole")) + QStringLiteral(" [")
            + (failAt >= 0 ? f.text() : QStringLiteral("nothing failing")) + QLatin1Char(']');
        m_path = QStringList{t.list, path};
        const auto step = [&](int i, QWidget *window) {
            QPointer<QWidget> guard = window;
            if (i == failAt)
                apply(f);
            out.from[i] = run.statements.size();
            if (qEnvironmentVariableIsSet("KORVANE_SWEEP_DEBUG"))
                qInfo("STEP %s%s", qPrintable(t.steps[i].label), guard ? "" : " (no window)");
            const int told = m_told ? int(m_told->shown.size()) : 0;
            act(t.steps[i].label, [&] {
                if (guard)
                    t.steps[i].act(guard);
            }, t.steps[i].inModal);
            out.to[i] = run.statements.size();
            if (i != failAt)
                return;
            remove();
            // Told of a failure, the clerk takes the step again.
            bool failed = false;
            for (int k = told; m_told && k < m_told->shown.size(); ++k)
                failed = failed || !m_told->shown[k].question;
            if (failed)
                act(t.steps[i].label + QStringLiteral(" again"), [&] {
                    if (guard)
                        t.steps[i].act(guard);
                }, t.steps[i].inModal);
        };
        openForm(*form, run, [&](QWidget *list) {
            if (t.modify) {
                // The current row beside the document: moving to it is a step of the typing.
                setRows(list, QStringLiteral("修改"));
                QAbstractItemView *v = documentsView(list);
                m_target = v && v->currentIndex().isValid() ? v->currentIndex().row() : -1;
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
                if (!button)
                    break;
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
                    for (int j = i + 1; j < t.steps.size(); ++j)
                        step(j, entry);
                    QPointer<QWidget> guard = entry;
                    for (const Control &c : controlsOf(entry))
                        if (guard && c.kind == Control::Button && buttonWord(c.widget) == QStringLiteral("保存"))
                            take(c, StepKind::Press, {});
                });
                if (out.to[i] < 0)
                    out.to[i] = run.statements.size();
                if (i == failAt)
                    remove();
                break;
            }
        });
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
        for (const QVariantList &r : SessionDb().rows(QStringLiteral("SELECT spbh FROM sp_spb ORDER BY spbh"), {}, 4))
            m_goods << r[0].toString();
        for (const QVariantList &r : SessionDb().rows(QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ckbh"), {}, 2))
            m_warehouses << r[0].toString();
        m_staff = SessionDb().rows(QStringLiteral("SELECT rybh FROM sp_ryb ORDER BY rybh"), {}, 2).value(1).value(0).toString();
        m_partner = SessionDb().rows(QStringLiteral("SELECT wldwbh FROM sp_wldwb ORDER BY wldwbh"), {}, 2).value(1).value(0).toString();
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


    void typingLosesNothing_data()
    {
        QTest::addColumn<int>("index");
        const QList<Typing> all = typings();
        for (int i = 0; i < all.size(); ++i)
            if (inShard(i))
                QTest::newRow(qPrintable(all[i].name)) << i;
    }
    // One row per entry form and mode: the whole document typed with each step's reads failing in
    // turn (the connection gone, each table unreadable, their third rows), then saved; a step that
    // told of its failure is taken again once the failure is gone, as the clerk would. What is stored
    // must be what was stored before or what the same typing stores with nothing failing.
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
        const QHash<QString, kvtest::StoredTable> whole = typeDocument(t, -1, Failure(), &clean);
        QVERIFY2(!storedAs(whole, {}), qPrintable(QStringLiteral("%1 stores nothing with nothing failing: %2").arg(t.name, m_faults.value(0))));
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
