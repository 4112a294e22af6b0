#pragma once
// What every area's benchmark program shares: its command line, a fresh account set per engine,
// timing, the BENCH line, the server's plan of a statement and reading every value of a result.
//   korvane-bench-<area> [--small] [--engine sqlite|pg|all] [--plans] [--help]
// Each prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".

#include "platform/db.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace kvbench {

// A program's command line: the options it takes, and --help. parse() gives the exit code the
// program ends with, or nothing when it goes on: --help prints the usage (code 0); an unknown option,
// a missing value or a value outside its option's choices prints what is wrong and the usage on
// stderr (code 2), so that a mistyped option never starts a run.
class CommandLine {
public:
    struct Option {
        QString name;
        QString valueName;         // empty: a switch
        QString help;
        QStringList choices = {};  // empty: any value
    };
    CommandLine(const QString &program, const QString &description, const QList<Option> &options);
    std::optional<int> parse(const QStringList &args);
    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name, const QString &fallback = QString()) const;
    QString usage() const { return m_parser.helpText(); }

private:
    QString m_program;
    QList<Option> m_options;
    QCommandLineParser m_parser;
};

// The options every area program takes: --small, --engine sqlite|pg|all, --plans.
QList<CommandLine::Option> benchOptionList();

struct BenchOptions {
    bool small = false;
    bool plans = false;    // --plans: print the server's plans (EXPLAIN ANALYZE on PostgreSQL)
    QString engine;        // sqlite, pg or all
};
BenchOptions benchOptions(const CommandLine &line);

// Runs `body` on each engine the options name, each time on a fresh account set with the
// administrator as the current user; an engine without a configured server is skipped. The
// program's exit code: 0 when every body returned true.
int runOnEngines(const BenchOptions &options, const std::function<bool(const QString &engine, kv::Database &db)> &body);

// A program's entry: an offscreen application, the options from its arguments, then `body` on each
// engine they name (runOnEngines); the program's exit code.
// `extra`: options of the program's own beside the common ones (read through QCoreApplication).
int benchMain(int argc, char **argv, const std::function<bool(const BenchOptions &options, const QString &engine, kv::Database &db)> &body,
              const QList<CommandLine::Option> &extra = {});

// Milliseconds per run of `f`, averaged over `repeats`.
template <typename F> double timed(int repeats, F f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeats; ++i)
        f();
    return t.nsecsElapsed() / 1e6 / repeats;
}

void report(const char *scenario, const QString &engine, double ours, double sql);

// The plan of a statement in one line (EXPLAIN QUERY PLAN / EXPLAIN). PostgreSQL cannot prepare an
// EXPLAIN, so the bench's own constants go into the text there.
QString plan(kv::Database &db, QString sql, QVariantList params = {});
// With `analyze` on PostgreSQL: EXPLAIN ANALYZE, printed line by line under "# plan <scenario>:".
void printPlan(kv::Database &db, const char *scenario, const QString &sql, const QVariantList &params);

// Planner statistics as an account set in use has them: on PostgreSQL its autovacuum gathers them
// (ANALYZE of the account set's tables, which any login may run), on the embedded engine the program
// gathers none, so neither does the bench.
void statisticsAsInUse(kv::Database &db);

// Reads every value of every row, as a grid's load would; the number of non-null values.
int readAll(kv::Database &db, const QString &sql, const QVariantList &params = {});
// Reads every value of every row and keeps them, as a program that shows the rows must; the rows.
QList<QVariantList> keepAll(kv::Database &db, const QString &sql, const QVariantList &params = {});

// Every row of a statement as one text each (values joined by "|", numbers in one form whichever
// type the engine returns, null as "-"), sorted: two sides that wrote or read the same rows give the
// same list.
QStringList rowTexts(kv::Database &db, const QString &sql, const QVariantList &params = {});
QStringList rowTexts(const QList<QVariantList> &rows);
// What moved between two rowTexts of "key|key|quantity|...": "key|key|change" of each row whose
// quantity changed (a new row counts from 0).
QStringList quantityChange(const QStringList &before, const QStringList &after);
// Compares what ours and the hand-written side returned or wrote; prints the first difference under
// "# SAME ROWS FAILED" and returns false when they differ.
bool sameRows(const char *scenario, const QString &engine, const QStringList &ours, const QStringList &hand);

// The floor of a scenario: the faster of the hand-written statement and the product's own statement
// run by hand, so that no baseline is slower than what the product already does. Says so when the
// product's statement was the faster.
double floorOf(const char *scenario, const QString &engine, double hand, double productByHand);

// The middle value (the mean of the middle two for an even count).
double median(QList<double> v);

// A report or analysis form's run of its own statement against the floor, in rounds of: the
// statement written by hand and the form's statement, each read and kept through the plain database
// layer, then the form's run into its emptied grid; so that all meet the same load on the machine.
// At least three rounds, more while they take under 20 s in all, at most seven. Reports each side's
// median, the floor being the faster statement read by hand. False when the form's run failed or its
// grid shows other than the hand-written statement's rows.
struct FormRun {
    QString sql;  // the form's own statement
    QVariantList params;
    std::function<bool()> run;    // the form's run of it
    std::function<int()> shown;   // rows in the form's grid
    std::function<void()> clear;  // empties the grid
    bool rowsWanted = false;      // no rows at all fail the scenario too
};
bool measureForm(kv::Database &db, const char *scenario, const QString &engine, const FormRun &form, const QString &hand,
                 const QVariantList &handParams, bool plans);

// Ours and the floor's candidates (the hand-written statement, the product's statement by hand) in
// turn, round after round, so that each meets the same load on the machine: at least `rounds`
// rounds, more while they take under 10 s in all, at most 15. The median of each; the floor is the
// fastest candidate's median (floorOf).
struct Medians {
    double ours = 0, floor = 0;
    double hand = 0, productByHand = 0;  // each floor candidate's median
};
Medians inTurn(const char *scenario, const QString &engine, int rounds, const std::function<void()> &ours, const std::function<void()> &hand,
               const std::function<void()> &productByHand);

// A stock-take's audit as one would write it by hand: lock the header (and the warehouse on a
// server), bring the lines' book quantities up to date where they differ, record uncounted goods,
// replace the warehouse's rows, mark the header audited by the administrator.
void handStockTakeAudit(kv::Database &db, const QString &djbh, const QString &ckbh);

// Multi-row INSERTs of one table through statements prepared once per batch size. Only the wanted
// columns that the table really has are written. The caller flushes before it commits.
class Inserter {
public:
    Inserter(kv::Database &db, const QString &table, const QStringList &wanted);
    ~Inserter();
    bool has(const QString &column) const { return m_columns.contains(column); }
    // Values in the order of `wanted`.
    void add(const QVariantList &row);
    void flush();
    qint64 written() const { return m_written; }

private:
    QSqlQuery &statement(int rows);
    kv::Database &m_db;
    QString m_table;
    QList<int> m_keep;
    QStringList m_columns;
    int m_batch = 1;
    int m_rows = 0;
    qint64 m_written = 0;
    QVariantList m_pending;
    QHash<int, std::shared_ptr<QSqlQuery>> m_statements;
};

// A document saved as one would write it by hand, with the very values the document save writes (its
// header and line columns, the header's first being djbh): in one transaction, the header by a
// statement prepared once, the lines in multi-row inserts kept prepared from one document to the
// next, under numbers of its own ("HS" and ten digits) drawn from a counter row of its own.
class HandDocumentSave {
public:
    using Columns = QList<QPair<QString, QVariant>>;
    HandDocumentSave(kv::Database &db, const QString &headerTable, const QString &lineTable, Columns header, QList<Columns> lines);
    // The twin of a document save service's new document: its header and line values for the
    // checked header and the lines (templated, so that this library needs no document code).
    template <class Type, class Save, class Input, class Checked, class Lines>
    static HandDocumentSave of(kv::Database &db, const Type &type, const Save &save, const Input &in, const Checked &checked, const Lines &lines)
    {
        QList<Columns> values;
        for (int i = 0; i < lines.size(); ++i)
            values << save.lineColumns(lines, i, QString());
        return HandDocumentSave(db, type.headerTable(), type.lineTable(), save.headerColumns(in, checked, lines, QDateTime::currentDateTime()), values);
    }
    // Writes the next document; its number.
    QString save();
    const QStringList &numbers() const { return m_numbers; }
    // The lines stored under a number, every column but djbh, as rowTexts: ours and the
    // hand-written save compare by them.
    QStringList linesOf(const QString &djbh) const;

private:
    kv::Database &m_db;
    QString m_lineTable;
    Columns m_header;
    QList<Columns> m_lines;
    QStringList m_lineNames;
    int m_djbhAt = -1;
    QSqlQuery m_insertHeader;
    QSqlQuery m_counter;
    int m_counterStart = 0;
    std::unique_ptr<Inserter> m_insertLines;
    QStringList m_numbers;
};

} // namespace kvbench
