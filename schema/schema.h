#pragma once
// The account-set schema: every table and column, identical on both engines, with the delivered
// rows (version stamp, rights catalogue, data-clearing catalogue).

#include "platform/actingas.h"
#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::schema {

inline const QString kApplicationId = QStringLiteral("Korvane");
inline const QString kApplicationVersion = QStringLiteral("V1.05.12");
inline const QString kMasterTable = kAccountList;

struct Column {
    QString table;
    QString name;
    QString type;        // text, int, decimal, datetime, identity
    int length = 0;      // text width in characters; 0 = unbounded
    bool notNull = false;
    QString defaultValue;
    QString unique;      // "col" or "a,b": a unique key that starts at this column, texts compared folded (ciEquals)
    QString index;       // "col" or "a,b"
    QString caption;     // the field's Chinese name, for messages
};

struct Table {
    QString name;
    QList<Column> columns;
    const Column *column(const QString &name) const;
};

// Every table of an account set (the master table excluded), in schema order.
const QList<Table> &accountSetTables();
const Table *table(const QString &name);
bool isAccountSetTable(const QString &name);

// CREATE TABLE and CREATE INDEX statements of one table for an engine.
QStringList createStatements(const Table &t, Engine engine);

// The SQL functions an account set's indexes are built with, created before its tables (PostgreSQL;
// the embedded engine's are registered with every connection).
QStringList functionStatements(Engine engine);

// Creates every table and index and writes the delivered rows, in one transaction.
void createAccountSet(Database &db);
// Creates the master table when it is missing; returns true when it had to be created.
bool ensureMasterTable(Database &db);

// Delivered rows.
struct RightRow { int px; QString pxbh; QString qxbh; QString qxmc; };
const QList<RightRow> &rightsCatalogue();
struct ClearingRow { int px; QString pxbh; QString qkmc; QString bm; QString counter; QString settingsPattern; };
const QList<ClearingRow> &clearingCatalogue();

// A text longer than its column: refused before it reaches the database.
class TextTooLong : public DbError {
public:
    TextTooLong(const QString &table, const QString &column, const QString &caption, int limit);
    QString table, column, caption;
    int limit;
};
// A text's length as its column counts it: in characters (a character beyond the BMP, such as an
// emoji, is one, not the two UTF-16 units QString::size() counts).
qsizetype textLength(const QString &text);
// The first n characters of a text, counted as textLength counts them: never half of a character.
QString textLeft(const QString &text, qsizetype n);
// Throws TextTooLong for the first value (in the given order) that exceeds its column.
void checkTextLengths(const QString &table, const QList<QPair<QString, QVariant>> &values);
// The same for rows of `columns`' values, row by row, each column looked up once.
void checkTextLengths(const QString &table, const QStringList &columns, const QList<QVariantList> &rows);
// The message for a text that is too long, naming the field.
QString tooLongMessage(const QString &caption, int limit);

} // namespace kv::schema
