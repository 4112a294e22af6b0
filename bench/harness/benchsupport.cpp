/*
 * Gives the benchmark programs their shared frame: benchMain reads the command line and runs a
 * body once for each engine asked for, each time on a fresh account set. Inside a body, the
 * product's way of doing something is timed in turn with hand-written SQL, medians are taken, and
 * report prints the BENCH line that the harness reads back. The faster of the hand-written
 * statement and the product's own statement run by hand is the floor the product is measured
 * against. Helpers turn rows into sorted text so that both sides can be checked for equal results,
 * and Inserter, HandDocumentSave and handStockTakeAudit do by hand the writes to compare with.
 */
#include "benchsupport.h"

#include "platform/dialogs.h"
#include "schema/schema.h"
#include "shell/session.h"
#include "testdb.h"
#include "platform/nextrow.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

using namespace kv;

namespace kvbench {

// An option without a value name becomes a plain switch. The choices are only added to the help
// text here; parse() is what enforces them.
CommandLine::CommandLine(const QString &program, const QString &description, const QList<Option> &options)
    : m_program(program), m_options(options)
{
    m_parser.setApplicationDescription(description);
    // Reads -small as --small instead of as the bundled letters s, m, a, l, l.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    for (const Option &o : options) {
        QString help = o.help;
        if (!o.choices.isEmpty())
            help += QStringLiteral(" (%1)").arg(o.choices.join(QLatin1Char('|')));
        m_parser.addOption(o.valueName.isEmpty() ? QCommandLineOption(o.name, help)
                                                 : QCommandLineOption(o.name, help, o.valueName));
    }
}

// Returns nothing when the program should go on, otherwise its exit code: 0 after printing the
// help to stdout, 2 after an error with the usage on stderr. It uses the parser's parse(), not
// process(), which would end the program by itself.
std::optional<int> CommandLine::parse(const QStringList &args)
{
    QString wrong;
    if (!m_parser.parse(args)) {
        wrong = m_parser.errorText();
    } else if (m_parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(usage()), stdout);
        std::fflush(stdout);
        return 0;
    } else if (!m_parser.positionalArguments().isEmpty()) {
        wrong = QStringLiteral("Unexpected argument '%1'.").arg(m_parser.positionalArguments().first());
    } else {
        for (const Option &o : m_options) {
            // Checks only options that were given, so a fallback passed to value() is not held
            // against the choices.
            if (!o.choices.isEmpty() && m_parser.isSet(o.name) && !o.choices.contains(m_parser.value(o.name))) {
                wrong = QStringLiteral("Invalid value '%1' for --%2.").arg(m_parser.value(o.name), o.name);
                break;
            }
        }
    }
    if (wrong.isEmpty())
        return std::nullopt;
    std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(m_program), qPrintable(wrong), qPrintable(usage()));
    return 2;
}

QString CommandLine::value(const QString &name, const QString &fallback) const
{
    return m_parser.isSet(name) ? m_parser.value(name) : fallback;
}

QList<CommandLine::Option> benchOptionList()
{
    return {{QStringLiteral("small"), {}, QStringLiteral("the quick run with small account sets")},
            {QStringLiteral("engine"), QStringLiteral("engine"), QStringLiteral("the engines to run on, default all"),
             {QStringLiteral("sqlite"), QStringLiteral("pg"), QStringLiteral("all")}},
            {QStringLiteral("plans"), {}, QStringLiteral("print the server's plans of the statements")}};
}

BenchOptions benchOptions(const CommandLine &line)
{
    BenchOptions o;
    o.small = line.isSet(QStringLiteral("small"));
    o.plans = line.isSet(QStringLiteral("plans"));
    // Here the default is all even without a server; runOnEngines then skips PostgreSQL with a
    // note.
    o.engine = line.value(QStringLiteral("engine"), QStringLiteral("all"));
    return o;
}

// Runs body on sqlite and then pg, as far as the options allow, and returns the exit code. A
// failure on one engine is remembered but does not keep the other from running. A skipped engine
// is no failure here, so a run that skips everything returns 0.
int runOnEngines(const BenchOptions &options, const std::function<bool(const QString &engine, Database &db)> &body)
{
    bool ok = true;
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pg")}) {
        if (options.engine != QLatin1String("all") && options.engine != engine)
            continue;
        // Must come before wantsPostgres() and the account set below, neither of which is passed
        // the engine.
        qputenv("KORVANE_TEST_ENGINE", engine.toUtf8());
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable()) {
            std::printf("# %s skipped: no PostgreSQL server configured (KORVANE_TEST_PG_HOST)\n", qPrintable(engine));
            continue;
        }
        kvtest::FreshAccountSet a;
        if (!a.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(a.error()));
            ok = false;
            continue;
        }
        // Made anew for each engine, so messages from one are not charged to the other. They are
        // checked after the catch too, so what was shown before a DbError is still printed.
        ScriptedDialogs dialogs;  // nothing may ask; a message would show here
        // Set again before each body, so a change made on one engine does not carry over.
        // handStockTakeAudit writes the same number and name, which keeps both sides' rows alike.
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        try {
            ok &= body(engine, a.db());
        } catch (const DbError &e) {
            std::printf("# %s failed: %s\n", qPrintable(engine), qPrintable(e.message()));
            ok = false;
        }
        if (!dialogs.shown.isEmpty()) {
            std::printf("# %s showed: %s\n", qPrintable(engine), qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

int benchMain(int argc, char **argv, const std::function<bool(const BenchOptions &options, const QString &engine, kv::Database &db)> &body,
              const QList<CommandLine::Option> &extra)
{
    // Must be set before QApplication is made, since that is when Qt picks its platform plugin;
    // offscreen lets forms run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    CommandLine line(program, QStringLiteral("A benchmark: one line per scenario and engine with our time, the hand-written SQL's and their ratio."),
                     benchOptionList() + extra);
    if (const auto end = line.parse(app.arguments()))
        return *end;
    const BenchOptions options = benchOptions(line);
    return runOnEngines(options, [&](const QString &engine, Database &db) { return body(options, engine, db); });
}

// Prints the line that runProgram in bench_main.cpp takes apart, so its six fields and their order
// must stay as they are. With ours 12 and sql 8 the ratio is 1.50; with sql 0 it is 0.00 instead
// of a division by zero. The flush lets the harness show the line at once, as a pipe would
// otherwise hold it back.
void report(const char *scenario, const QString &engine, double ours, double sql)
{
    std::printf("BENCH %s %s %.2f %.2f %.2f\n", scenario, qPrintable(engine), ours, sql, sql > 0 ? ours / sql : 0.0);
    std::fflush(stdout);
}

namespace {

// The statement with its values written in, for a plan on the server. A repeat mark ("/*=*/", see
// SqlDialect::ciEquals) stands for the value before it once more.
QString withConstants(const QString &sql, const QVariantList &params)
{
    static const QString repeat = QStringLiteral("/*=*/");
    QString out, last;
    int next = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] == QLatin1Char('?')) {
            // Values are used up in the order of the question marks. Each is written as a quoted
            // literal, numbers too, and PostgreSQL works out the type from where it stands.
            const QVariant p = params.value(next++);
            const QString v = p.metaType().id() == QMetaType::QDateTime ? p.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : p.toString();
            last = QLatin1Char('\'') + v + QLatin1Char('\'');
            out += last;
        } else if (QStringView(sql).mid(i).startsWith(repeat)) {
            out += last;
            i += repeat.size() - 1;
        } else {
            out += sql[i];
        }
    }
    return out;
}

} // namespace

QString plan(Database &db, QString sql, QVariantList params)
{
    // PostgreSQL gets the values in the text, so nothing is left to bind and params must be
    // emptied; SQLite keeps its placeholders and bound values.
    if (db.engine() == Engine::Postgres) {
        sql = withConstants(sql, params);
        params.clear();
    }
    QSqlQuery q = db.exec((db.engine() == Engine::Sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql, params);
    QStringList lines;
    // EXPLAIN QUERY PLAN returns four columns in SQLite with the readable text in the last, index
    // 3; PostgreSQL returns one text column.
    while (nextRow(q))
        lines << q.value(db.engine() == Engine::Sqlite ? 3 : 0).toString().trimmed();
    return lines.join(QStringLiteral(" | "));
}

// EXPLAIN ANALYZE really runs the statement, so one that writes would change the data. Does
// nothing on SQLite.
void printPlan(Database &db, const char *scenario, const QString &sql, const QVariantList &params)
{
    if (db.engine() != Engine::Postgres)
        return;
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN ANALYZE ") + withConstants(sql, params));
    std::printf("# plan %s:\n", scenario);
    while (nextRow(q))
        std::printf("#   %s\n", qPrintable(q.value(0).toString()));
}

// Call it once the rows are in, since ANALYZE samples what the tables hold at that moment and the
// planner goes by those figures. Does nothing on SQLite.
void statisticsAsInUse(Database &db)
{
    if (db.engine() != Engine::Postgres)
        return;
    // A bare ANALYZE visits the server's catalogues too, which only a superuser may analyze (a
    // WARNING for each under any other login); the plans need only the account set's tables.
    QStringList tables;
    for (const schema::Table &t : schema::accountSetTables())
        tables << quoteIdentifier(t.name);
    db.exec(QStringLiteral("ANALYZE ") + tables.join(QStringLiteral(", ")));
}

// Touches each cell, so a timing includes fetching and converting the values and not just the
// execution. The result counts cells that are not null, not rows: 10 rows of 3 columns with 2
// nulls give 28.
int readAll(Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = db.exec(sql, params);
    const int columns = q.record().count();
    int n = 0;
    while (nextRow(q))
        for (int c = 0; c < columns; ++c)
            n += q.value(c).isNull() ? 0 : 1;
    return n;
}

namespace {

QString valueText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("-");
    if (v.metaType().id() == QMetaType::QDateTime)
        return dateTimeText(v.toDateTime());
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Numbers compare by value: PostgreSQL returns numeric as text or double, SQLite as double or integer.
    return ok ? QString::number(d, 'g', 12) : v.toString();
}

} // namespace

QStringList rowTexts(const QList<QVariantList> &rows)
{
    QStringList out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows) {
        QStringList cells;
        for (const QVariant &v : r)
            cells << valueText(v);
        out << cells.join(QLatin1Char('|'));
    }
    // Sorted, so two results compare equal whatever order their rows came in; duplicates stay and
    // still count.
    out.sort();
    return out;
}

QStringList rowTexts(Database &db, const QString &sql, const QVariantList &params)
{
    return rowTexts(keepAll(db, sql, params));
}

// Copies the whole result into memory. measureForm times exactly this for its two SQL sides, so
// they pay for fetching and keeping the rows as well.
QList<QVariantList> keepAll(Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = db.exec(sql, params);
    const int columns = q.record().count();
    QList<QVariantList> rows;
    while (nextRow(q)) {
        QVariantList r;
        r.reserve(columns);
        for (int c = 0; c < columns; ++c)
            r << q.value(c);
        rows << r;
    }
    return rows;
}

// Expects rows as rowTexts gives them, with two key cells and then a quantity. It goes through the
// keys of after and returns the differences in key order: G1|01|5 before and G1|01|8 after give
// G1|01|3. A key that before lacks counts from 0, and unchanged ones are left out.
QStringList quantityChange(const QStringList &before, const QStringList &after)
{
    auto parse = [](const QStringList &rows) {
        QMap<QString, double> m;
        for (const QString &r : rows) {
            const QStringList f = r.split(QLatin1Char('|'));
            m[f[0] + QLatin1Char('|') + f[1]] = f[2].toDouble();
        }
        return m;
    };
    const QMap<QString, double> b = parse(before), a = parse(after);
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (qAbs(it.value() - b.value(it.key())) > 1e-9)
            out << it.key() + QLatin1Char('|') + QString::number(it.value() - b.value(it.key()), 'g', 12);
    return out;
}

// Compares line by line, so both lists must be in the same order, as rowTexts leaves them. When
// one list is just the start of the other, the first difference is at the shorter one's length and
// the missing side prints as (none).
bool sameRows(const char *scenario, const QString &engine, const QStringList &ours, const QStringList &hand)
{
    if (ours == hand)
        return true;
    int i = 0;
    while (i < ours.size() && i < hand.size() && ours[i] == hand[i])
        ++i;
    std::printf("# SAME ROWS FAILED %s %s: ours %d rows, hand %d rows; first difference at %d:\n#   ours %s\n#   hand %s\n", scenario,
                qPrintable(engine), int(ours.size()), int(hand.size()), i, qPrintable(ours.value(i, QStringLiteral("(none)"))),
                qPrintable(hand.value(i, QStringLiteral("(none)"))));
    std::fflush(stdout);
    return false;
}

// With hand 10 ms and the product's statement 8 ms, the floor is 8, so a product run of 12 ms
// reports 1.50 and not 1.20. This way a slow hand-written statement cannot flatter the product.
double floorOf(const char *scenario, const QString &engine, double hand, double productByHand)
{
    if (productByHand < hand)
        std::printf("# %s %s: the product's statement by hand (%.2f ms) beats the hand-written one (%.2f ms) and is the floor\n", scenario,
                    qPrintable(engine), productByHand, hand);
    return qMin(hand, productByHand);
}

// Takes its own copy, as it sorts it. The list must not be empty; both callers measure at least
// once before calling. An even count gives the mean of the middle two: 4, 1, 3, 2 gives 2.5.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times three things in each round: the hand-written SQL, the form's statement run directly, and
// the form itself. Then it reports the form against the faster of the first two. Returns false if
// any run failed or the form shows another number of rows than the hand-written SQL found.
bool measureForm(kv::Database &db, const char *scenario, const QString &engine, const FormRun &form, const QString &hand,
                 const QVariantList &handParams, bool plans)
{
    bool ok = true;
    QList<double> sql, byHand, mine;
    int expected = 0;
    QElapsedTimer all;
    all.start();
    // At least 3 rounds however slow, then up to 7 while 20 seconds have not passed. Taking turns
    // within a round spreads a warming cache or a busy machine over all three.
    while (sql.size() < 3 || (sql.size() < 7 && all.elapsed() < 20000)) {
        sql << timed(1, [&] { expected = static_cast<int>(keepAll(db, hand, handParams).size()); });
        byHand << timed(1, [&] { keepAll(db, form.sql, form.params); });
        // Emptied outside the timing, so each run fills an empty form and the clearing is not
        // charged to it.
        form.clear();
        mine << timed(1, [&] { ok &= form.run(); });
    }
    std::printf("# %s %s: hand-written %.2f ms, the form's own statement by hand %.2f ms\n", scenario, qPrintable(engine), median(sql),
                median(byHand));
    report(scenario, engine, median(mine), floorOf(scenario, engine, median(sql), median(byHand)));
    if (plans)
        printPlan(db, scenario, form.sql, form.params);
    // Must be read before clear() empties the form.
    const int shown = form.shown();
    form.clear();
    // Two empty results would agree, so a form that wants rows also fails when the hand-written
    // SQL finds none.
    if (shown != expected || (form.rowsWanted && expected == 0)) {
        std::printf("# %s %s showed %d rows, the statement by hand %d\n", scenario, qPrintable(engine), shown, expected);
        ok = false;
    }
    return ok;
}

// The same turn-taking for any three actions. It makes at least the given number of rounds, then
// goes on to 15 while 10 seconds have not passed: with rounds 3 and 4 seconds a round it stops
// after 3, and with rounds 20 it makes all 20. The floor returned is the smaller of the two SQL
// medians.
Medians inTurn(const char *scenario, const QString &engine, int rounds, const std::function<void()> &ours, const std::function<void()> &hand,
               const std::function<void()> &productByHand)
{
    QList<double> o, h, p;
    QElapsedTimer all;
    all.start();
    while (o.size() < rounds || (o.size() < 15 && all.elapsed() < 10000)) {
        h << timed(1, hand);
        p << timed(1, productByHand);
        o << timed(1, ours);
    }
    return {median(o), floorOf(scenario, engine, median(h), median(p)), median(h), median(p)};
}

// Audits a stock count in set-based SQL, in one transaction: refresh the counted lines from the
// current stock, add lines for stock nobody counted, replace the stock rows of ckbh with the
// count, and mark the header. The order matters, because the first two steps read the stock rows
// that the delete then removes.
void handStockTakeAudit(kv::Database &db, const QString &djbh, const QString &ckbh)
{
    kv::Transaction t(db);
    db.exec(QStringLiteral("SELECT sfsh FROM sp_sppdb WHERE kv_fold(djbh) = kv_fold(?)") + db.dialect().forUpdate(), {djbh});
    if (db.engine() == kv::Engine::Postgres)
        db.exec(QStringLiteral("SELECT 1 FROM sp_ckb WHERE kv_fold(ckbh) = kv_fold(?) FOR UPDATE"), {ckbh});
    // With stock 10, a count of 8 and a price dj of 2.5, a line gets sysl -2, kcje 25, pdje 20 and
    // syje -5. A goods without a stock row counts as stock 0. The WHERE at the end leaves lines
    // alone whose figures are already right.
    db.exec(QStringLiteral("UPDATE sp_sppdjlb AS l SET kcsl = c.nk, qcsl = c.nq, sysl = c.ns, qcje = c.nqj, kcje = c.nkj, pdje = c.npj, syje = c.nsj "
                           "FROM (SELECT b.id, b.nk, b.nq, round(b.pdsl - b.nk, 2) AS ns, round(b.nq * b.dj, 2) AS nqj, round(b.nk * b.dj, 2) AS nkj, "
                           "round(b.pdsl * b.dj, 2) AS npj, round(round(b.pdsl * b.dj, 2) - round(b.nk * b.dj, 2), 2) AS nsj FROM "
                           "(SELECT x.id, x.pdsl, x.dj, round(coalesce(s.kcsl, 0), 2) AS nk, round(coalesce(s.qcsl, 0), 2) AS nq FROM sp_sppdjlb x "
                           "LEFT JOIN sp_spkcb s ON kv_fold(s.spbh) = kv_fold(x.spbh) AND kv_fold(s.ckbh) = kv_fold(?) WHERE kv_fold(x.djbh) = kv_fold(?)) b) c "
                           "WHERE l.id = c.id AND (l.kcsl <> c.nk OR l.qcsl <> c.nq OR l.sysl <> c.ns OR l.qcje <> c.nqj OR l.kcje <> c.nkj "
                           "OR l.pdje <> c.npj OR l.syje <> c.nsj)"),
            {ckbh, djbh});
    // Read before the next insert, as it marks where the counted lines end: lines added afterwards
    // get higher ids, and the rebuild of the stock below leaves them out.
    const qint64 lastCounted = db.scalar(QStringLiteral("SELECT coalesce(max(id), 0) FROM sp_sppdjlb WHERE kv_fold(djbh) = kv_fold(?)"), {djbh}).toLongLong();
    // Stock that has no line in the count is entered as counted 0, so a stock of 4 gives sysl -4.
    // The price and all amounts are 0.
    db.exec(QStringLiteral("INSERT INTO sp_sppdjlb (djbh, spbh, qcsl, kcsl, pdsl, sysl, dj, qcje, kcje, pdje, syje) "
                           "SELECT ?, s.spbh, s.qcsl, s.kcsl, 0, 0 - s.kcsl, 0, 0, 0, 0, 0 FROM sp_spkcb s WHERE kv_fold(s.ckbh) = kv_fold(?) "
                           "AND NOT EXISTS (SELECT 1 FROM sp_sppdjlb x WHERE kv_fold(x.djbh) = kv_fold(?) AND kv_fold(x.spbh) = kv_fold(s.spbh))"),
            {djbh, ckbh, djbh});
    db.exec(QStringLiteral("DELETE FROM sp_spkcb WHERE kv_fold(ckbh) = kv_fold(?)"), {ckbh});
    // One stock row per line of the count, a goods counted 0 included; none for the lines just added.
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, ?, round(pdsl, 2), round(pdsl, 2) FROM sp_sppdjlb "
                           "WHERE kv_fold(djbh) = kv_fold(?) AND id <= ?"),
            {ckbh, djbh, lastCounted});
    db.exec(QStringLiteral("UPDATE sp_sppdb SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = ? WHERE kv_fold(djbh) = kv_fold(?) AND sfsh <> 'Y'"),
            {QStringLiteral("00000"), QStringLiteral("管理员"), db.serverNow(), djbh});
    t.commit();
}

// Columns that the schema's table lacks are dropped without an error, so one list of wanted
// columns can serve tables that differ. m_keep remembers the positions that stay. An unknown table
// throws.
Inserter::Inserter(Database &db, const QString &table, const QStringList &wanted) : m_db(db), m_table(table)
{
    const schema::Table *t = schema::table(table);
    if (!t)
        throw DbError(QStringLiteral("no table ") + table);
    for (int i = 0; i < wanted.size(); ++i)
        if (t->column(wanted[i])) {
            m_keep << i;
            m_columns << wanted[i];
        }
    // Qt binds values in time that grows with the statement's size, so ~700 values per statement is
    // the sweet spot; still far fewer round trips than one row at a time.
    m_batch = qBound(1, 700 / int(m_columns.size()), 64);
}

// Does not write pending rows: whoever adds rows must call flush() after the last one.
Inserter::~Inserter() = default;

// The row must follow the order of the wanted columns, dropped ones included, since m_keep picks
// values by position. A full batch is written at once.
void Inserter::add(const QVariantList &row)
{
    for (int i : m_keep)
        m_pending << m_db.dialect().toDb(row[i]);
    if (++m_rows == m_batch)
        flush();
}

void Inserter::flush()
{
    // Nothing pending means nothing to do, which also covers a row count that filled the last
    // batch exactly.
    if (m_rows == 0)
        return;
    QSqlQuery &q = statement(m_rows);
    // The pending values lie row after row, the same order as the question marks in the statement.
    for (int i = 0; i < m_pending.size(); ++i)
        q.bindValue(i, m_pending[i]);
    if (!q.exec())
        throw DbError(QStringLiteral("%1: %2").arg(m_table, q.lastError().text()));
    m_written += m_rows;
    m_rows = 0;
    m_pending.clear();
}

// Keeps one prepared statement for each row count. With 20 columns a batch is 700 / 20 = 35 rows,
// so 80 rows go out as 35, 35 and 10, and only two statements are prepared.
QSqlQuery &Inserter::statement(int rows)
{
    auto &slot = m_statements[rows];
    if (!slot) {
        const QString one = QLatin1Char('(') + QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_columns.join(QLatin1Char(',')));
        sql += QStringList(rows, one).join(QLatin1Char(','));
        slot = std::make_shared<QSqlQuery>(m_db.handle());
        if (!slot->prepare(sql))
            throw DbError(QStringLiteral("%1: %2").arg(m_table, slot->lastError().text()));
    }
    return *slot;
}

// Prepares the counter and header statements once, so save() only binds and runs them. The
// header's first column must be the document number, because save() puts the new number there. The
// line columns are taken from the first line, so the other lines need the same columns in the same
// order.
HandDocumentSave::HandDocumentSave(Database &db, const QString &headerTable, const QString &lineTable, Columns header, QList<Columns> lines)
    : m_db(db), m_lineTable(lineTable), m_header(std::move(header)), m_lines(std::move(lines)), m_insertHeader(db.handle()),
      m_counter(db.handle())
{
    // The product draws each number from the counter table; so does this side, from a row of its own.
    db.exec(QStringLiteral("INSERT INTO sp_lsh (dh, lsh, mc) VALUES ('HS', '0', 'bench') ON CONFLICT DO NOTHING"));
    // Goes on from the number left in the row, so a second object on the same account set does not
    // hand out the first one's numbers again once they are saved.
    m_counterStart = db.scalar(QStringLiteral("SELECT lsh FROM sp_lsh WHERE dh = 'HS'")).toString().toInt();
    if (!m_counter.prepare(QStringLiteral("UPDATE sp_lsh SET lsh = ?, zhdh = ? WHERE dh = 'HS'")))
        throw DbError(m_counter.lastError().text());
    QStringList headerNames;
    for (const auto &p : m_header)
        headerNames << p.first;
    if (!m_lines.isEmpty())
        for (const auto &p : m_lines.first())
            m_lineNames << p.first;
    m_djbhAt = m_lineNames.indexOf(QStringLiteral("djbh"));
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(headerTable, headerNames.join(QStringLiteral(", ")),
                                 QStringList(headerNames.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    if (!m_insertHeader.prepare(sql))
        throw DbError(m_insertHeader.lastError().text());
    m_insertLines = std::make_unique<Inserter>(db, lineTable, m_lineNames);
}

QString HandDocumentSave::save()
{
    // From a counter start of 0, the first save gives 1 and HS0000000001. The number is noted
    // before the transaction begins, so a save that throws still uses up its number.
    const int counter = m_counterStart + m_numbers.size() + 1;
    const QString djbh = QStringLiteral("HS%1").arg(counter, 10, 10, QLatin1Char('0'));
    m_numbers << djbh;
    Transaction tx(m_db);
    m_counter.bindValue(0, QString::number(counter));
    m_counter.bindValue(1, djbh);
    if (!m_counter.exec())
        throw DbError(m_counter.lastError().text());
    // Header values are converted for the database here; line values go to Inserter as they are,
    // because add() converts them.
    for (int i = 0; i < m_header.size(); ++i)
        m_insertHeader.bindValue(i, i == 0 ? QVariant(djbh) : m_db.dialect().toDb(m_header[i].second));
    if (!m_insertHeader.exec())
        throw DbError(m_insertHeader.lastError().text());
    for (const auto &line : m_lines) {
        QVariantList v;
        for (int i = 0; i < line.size(); ++i)
            v << (i == m_djbhAt ? QVariant(djbh) : line[i].second);
        m_insertLines->add(v);
    }
    // Must come before the commit, so that the rest of this document's lines belongs to its
    // transaction and does not wait for the next save: of 100 lines in batches of 64, add() has
    // written 64 and 36 are still pending.
    m_insertLines->flush();
    tx.commit();
    return djbh;
}

// Leaves out the document number, which differs from save to save, so the sorted lines can be
// compared with those of another document.
QStringList HandDocumentSave::linesOf(const QString &djbh) const
{
    QStringList columns = m_lineNames;
    columns.removeAll(QStringLiteral("djbh"));
    return rowTexts(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE djbh = ?").arg(columns.join(QStringLiteral(", ")), m_lineTable), {djbh});
}

} // namespace kvbench
