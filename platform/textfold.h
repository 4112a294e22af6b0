#pragma once
// The one comparison of codes and names, as the original server's collation made it: letter case
// aside, width aside (full-width ASCII and the ideographic space read as their ASCII forms),
// accents kept, trailing blanks aside. The same fold serves the program's own comparisons, the
// embedded engine's SQL function and the PostgreSQL function of every account set, so that one
// account set matches the same rows everywhere and its unique indexes enforce that equality.

#include <QString>
#include <QStringList>
#include <QStringView>

struct sqlite3;

namespace kv {

// Letter case and width folded, every character kept (what LIKE patterns compare).
QString foldedCase(QStringView s);
// The comparison key: foldedCase without its trailing blanks.
QString foldedText(QStringView s);
// foldedText(a) == foldedText(b), without building either.
bool sameFolded(QStringView a, QStringView b);

// SQL functions: kv_fold(x) is foldedText, kv_casefold(x) foldedCase; NULL stays NULL.
inline const QString kFoldFunction = QStringLiteral("kv_fold");
inline const QString kCaseFoldFunction = QStringLiteral("kv_casefold");

// The order of lists by a name or code, as the original server's Chinese collation sorted them:
// letter case and width aside, accents kept, Latin before Chinese and Chinese by pinyin; texts
// equal that way follow their characters, as PostgreSQL breaks such ties. One ICU locale makes
// both engines' collation: the SQLite one registered with every connection and the PostgreSQL one
// of every database (or, for a login that may not make it there, a copy of the session's own).
inline const QString kNameCollation = QStringLiteral("kv_name");
inline constexpr char kNameCollationLocale[] = "zh-u-co-pinyin-kr-latn-ks-level2";
// <0, 0 or >0 as that collation orders a and b (the grids sort with it).
int compareNames(QStringView a, QStringView b);

// Registers both folds and the collation on an SQLite connection, the folds deterministic and
// innocuous (they build its indexes), and keeps the connection's planner off a path on which the
// linked SQLite (older than 3.41.2) loses rows of joins through those indexes.
bool registerSqliteFolds(sqlite3 *handle);
// CREATE OR REPLACE FUNCTION statements of both for a PostgreSQL database, and its collation.
QStringList postgresFoldStatements();
// CREATE COLLATION of the name order for a PostgreSQL database, when missing; with `schema`, in that
// schema (pg_temp: the session's own copy, for a login that may not create objects in the database).
QString postgresCollationStatement(const QString &schema = QString());

} // namespace kv
