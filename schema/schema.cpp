/*
 * Reads the table, rights and clearing catalogues from built-in tab-separated resources and turns
 * them into SQL for either engine. createAccountSet() joins them: engine functions, tables with
 * their indexes, the version stamp, then the delivered rows, in one transaction. The catalogues
 * are loaded on first use and kept, so the pointers table() hands out stay good. The list of
 * account sets is made apart, by ensureMasterTable(), under its own locking. The text checks at
 * the end measure values against the lengths in the same catalogue and count characters, not
 * UTF-16 units.
 */
#include "schema.h"
#include "accountsets.h"
#include "platform/actingas.h"
#include "platform/textfold.h"

#include <QFile>
#include <QTextStream>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void initSchemaResources()
{
    // The catalogues are compiled into this static library; its resources need an explicit start.
    static const bool done = [] { Q_INIT_RESOURCE(schema); return true; }();
    Q_UNUSED(done);
}

namespace kv::schema {

// Gives an empty list when the resource cannot be opened. There is no quoting, so a cell cannot
// hold a tab or a line break.
static QList<QStringList> readTsv(const QString &resource)
{
    initSchemaResources();
    QFile f(resource);
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    bool first = true;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (first) { first = false; continue; }  // header
        if (line.isEmpty())
            continue;
        // Empty cells are kept by split(), so every cell stays at the position its reader expects.
        rows << line.split(QLatin1Char('\t'));
    }
    return rows;
}

// A row may stop early: missing cells read as empty text, which toInt() turns into 0.
static QString field(const QStringList &r, int i) { return i < r.size() ? r[i] : QString(); }

const Column *Table::column(const QString &n) const
{
    // Lengths first: most names differ there, and a case-blind comparison costs far more.
    for (const Column &c : columns)
        if (c.name.size() == n.size() && c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// A table's rows must be adjacent in the catalogue. Split apart, they would make two tables of one
// name, and table() would find only the first.
static QList<Table> loadTables()
{
    QList<Table> tables;
    for (const QStringList &r : readTsv(QStringLiteral(":/schema/tables.tsv"))) {
        Column c;
        c.table = field(r, 0);
        c.name = field(r, 1);
        c.type = field(r, 2);
        c.length = field(r, 3).toInt();
        c.notNull = field(r, 4) == QLatin1String("1");
        c.defaultValue = field(r, 5);
        c.unique = field(r, 6);
        c.index = field(r, 7);
        c.caption = field(r, 8);
        // The master table belongs to no account set; ensureMasterTable() creates it with SQL of
        // its own.
        if (c.table == kMasterTable)
            continue;
        if (tables.isEmpty() || tables.last().name != c.table)
            tables.append(Table{c.table, {}});
        tables.last().columns.append(c);
    }
    return tables;
}

// Loaded once and never changed afterwards, which is what lets callers keep pointers to its tables
// and columns.
const QList<Table> &accountSetTables()
{
    static const QList<Table> tables = loadTables();
    return tables;
}

const Table *table(const QString &name)
{
    for (const Table &t : accountSetTables())
        if (t.name.size() == name.size() && t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

bool isAccountSetTable(const QString &name)
{
    return table(name) != nullptr;
}

// Any type word not tested here becomes a text column of the given length, so a misspelt type
// raises no error.
static QString columnType(const Column &c, const SqlDialect &d)
{
    if (c.type == QLatin1String("identity")) return d.identityType();
    if (c.type == QLatin1String("int")) return d.integerType();
    if (c.type == QLatin1String("decimal")) return d.decimalType();
    if (c.type == QLatin1String("datetime")) return d.dateTimeType();
    return d.textType(c.length);
}

// The table's own statement comes first in the result and its indexes after it; run them in that
// order.
QStringList createStatements(const Table &t, Engine engine)
{
    const SqlDialect d(engine);
    QStringList cols;
    QStringList extra;
    for (const Column &c : t.columns) {
        QString def = c.name + QLatin1Char(' ') + columnType(c, d);
        if (c.notNull && c.type != QLatin1String("identity"))
            def += QStringLiteral(" NOT NULL");
        // The default is pasted in as SQL, so a text default must carry its own quotes in the
        // catalogue.
        if (!c.defaultValue.isEmpty())
            def += QStringLiteral(" DEFAULT ") + c.defaultValue;
        cols << def;
        // Builds a unique index's key: text columns go through ciKey(), others stand by name.
        // Names must match exactly, with no spaces around the commas, or a text column is taken as
        // it stands.
        auto keyExpr = [&](const QString &list) {
            QStringList parts;
            for (const QString &n : list.split(QLatin1Char(','))) {
                const Column *other = nullptr;
                for (const Column &o : t.columns) if (o.name == n) other = &o;
                parts << ((other && other->type == QLatin1String("text")) ? d.ciKey(n) : n);
            }
            return parts.join(QStringLiteral(", "));
        };
        // For table t and unique "a,b" the index is ux_t_a_b. The copy keeps replace() from
        // altering the catalogue's own list.
        if (!c.unique.isEmpty())
            extra << QStringLiteral("CREATE UNIQUE INDEX ux_%1_%2 ON %1 (%3)")
                         .arg(t.name, QString(c.unique).replace(QLatin1Char(','), QLatin1Char('_')), keyExpr(c.unique));
        if (!c.index.isEmpty())
            extra << QStringLiteral("CREATE INDEX ix_%1_%2 ON %1 (%3)")
                         .arg(t.name, QString(c.index).replace(QLatin1Char(','), QLatin1Char('_')), c.index);
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, cols.join(QStringLiteral(",\n  ")));
    out << extra;
    return out;
}

const QList<RightRow> &rightsCatalogue()
{
    static const QList<RightRow> rows = [] {
        QList<RightRow> out;
        for (const QStringList &r : readTsv(QStringLiteral(":/schema/rights.tsv")))
            out.append({field(r, 0).toInt(), field(r, 1), field(r, 2), field(r, 3)});
        return out;
    }();
    return rows;
}

const QList<ClearingRow> &clearingCatalogue()
{
    static const QList<ClearingRow> rows = [] {
        QList<ClearingRow> out;
        for (const QStringList &r : readTsv(QStringLiteral(":/schema/clearing.tsv")))
            out.append({field(r, 0).toInt(), field(r, 1), field(r, 2), field(r, 3), field(r, 4), field(r, 5)});
        return out;
    }();
    return rows;
}

QStringList functionStatements(Engine engine)
{
    return engine == Engine::Postgres ? postgresFoldStatements() : QStringList();
}

// Expects a database without these tables, as CREATE TABLE fails on one that exists. The commit is
// reached only when every statement has succeeded.
void createAccountSet(Database &db)
{
    Transaction tx(db);
    // Functions go in before the tables so that index expressions can call them.
    for (const QString &sql : functionStatements(db.engine()))
        db.exec(sql);
    for (const Table &t : accountSetTables())
        for (const QString &sql : createStatements(t, db.engine()))
            db.exec(sql);
    db.exec(QStringLiteral("insert into sp_xtbb (xtmc, xtbb) values (?, ?)"), {kApplicationId, kApplicationVersion});
    for (const RightRow &r : rightsCatalogue())
        db.exec(QStringLiteral("insert into sp_xtqxb (qxbh, pxbh, qxmc, px) values (?, ?, ?, ?)"),
                {r.qxbh, r.pxbh, r.qxmc, r.px});
    for (const ClearingRow &r : clearingCatalogue())
        db.exec(QStringLiteral("insert into sp_sjqkb (bm, pxbh, qkmc, px) values (?, ?, ?, ?)"),
                {r.bm, r.pxbh, r.qkmc, r.px});
    tx.commit();
}

// True only when this call made the table; false when it was already there.
bool ensureMasterTable(Database &db)
{
    if (db.tableExists(kMasterTable))
        return false;
    // Programs logging in for the first time at the same moment: the first makes the list and the
    // others wait for it, then find it. The embedded server's transaction holds the write lock from
    // its start; on a server, a lock taken on the list's name until the maker commits.
    Transaction tx(db);
    if (db.engine() == Engine::Postgres)
        db.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {kMasterTable});
    // Looked up again because another program may have made the table between the first look and
    // the lock.
    if (db.tableExists(kMasterTable))
        return false;
    const QString creator = accountListRole(db);
    if (db.engine() == Engine::Postgres && creator.isEmpty())
        throw accountsets::OwnerFirst(db.scalar(QStringLiteral("select session_user")).toString());
    {
        // The inner block ends the acting role before the commit.
        ActingAs acting(db, creator);
        const SqlDialect &d = db.dialect();
        db.exec(QStringLiteral("CREATE TABLE sp_qrn_ztxxb (sjkmc %1 NOT NULL PRIMARY KEY, ztmc %2, yycx %2, bbh %2, bz %3)")
                    .arg(d.textType(50), d.textType(50), d.textType(250)));
        // Refuses "ABC" beside "abc", whatever the primary key makes of letter case.
        db.exec(QStringLiteral("CREATE UNIQUE INDEX ux_sp_qrn_ztxxb_sjkmc ON sp_qrn_ztxxb (lower(sjkmc))"));
    }
    tx.commit();
    return true;
}

TextTooLong::TextTooLong(const QString &t, const QString &c, const QString &cap, int l)
    : DbError(tooLongMessage(cap.isEmpty() ? c : cap, l)), table(t), column(c), caption(cap), limit(l)
{
}

QString tooLongMessage(const QString &caption, int limit)
{
    return QStringLiteral("%1的长度不能超过%2个字符!").arg(caption).arg(limit);
}

// A surrogate pair counts as one character, a lone surrogate also as one. "A" followed by an emoji
// has 3 units: the pair at index 1 lowers n to 2.
qsizetype textLength(const QString &text)
{
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            --n, ++i;
    return n;
}

// Counts as textLength() does and never cuts a pair in half. With n = 2, "A", an emoji and "B"
// give i = 3, which keeps "A" and the whole emoji. Zero or less gives empty text.
QString textLeft(const QString &text, qsizetype n)
{
    qsizetype i = 0;
    for (; i < text.size() && n > 0; ++i, --n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return text.left(i);
}

void checkTextLengths(const QString &tableName, const QList<QPair<QString, QVariant>> &values)
{
    QStringList columns;
    QVariantList row;
    for (const auto &v : values) {
        columns << v.first;
        row << v.second;
    }
    checkTextLengths(tableName, columns, QList<QVariantList>{row});
}

// Throws at the first value over its limit. Unknown tables and columns pass unchecked, as does a
// text column of length 0. Each row needs a value at every checked column's position.
void checkTextLengths(const QString &tableName, const QStringList &columns, const QList<QVariantList> &rows)
{
    const Table *t = table(tableName);
    if (!t)
        return;
    QList<QPair<int, const Column *>> limited;
    for (int k = 0; k < columns.size(); ++k)
        if (const Column *c = t->column(columns.at(k)); c && c->type == QLatin1String("text") && c->length > 0)
            limited << qMakePair(k, c);
    // A text of no more UTF-16 units than the limit is within it, its characters unread.
    const auto tooLong = [](const QVariant &v, int limit) {
        if (v.isNull())
            return false;
        if (v.typeId() == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(v.constData());
            // With limit 2, "A" and an emoji make 3 units but 2 characters, so the text is
            // accepted.
            return text.size() > limit && textLength(text) > limit;
        }
        // Other types are measured by their text form: the number 12345 is too long for a limit of
        // 4.
        return textLength(v.toString()) > limit;
    };
    for (const QVariantList &row : rows)
        for (const auto &[k, c] : limited)
            if (tooLong(row.at(k), c->length))
                throw TextTooLong(t->name, c->name, c->caption, c->length);
}

} // namespace kv::schema
