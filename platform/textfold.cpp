#include "textfold.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unicode/ucol.h>

namespace kv {

namespace {

struct FoldPair {
    char32_t from, to;
};

// Every character outside ASCII that the comparison reads as another, sorted by `from`: letters to
// their lowercase, full-width ASCII (U+FF01-FF5E) to ASCII (letters lowercased), U+3000 to a blank.
constexpr FoldPair kFolds[] = {
#include "textfold_table.inc"
};

char32_t foldChar(char32_t c)
{
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 32 : c;
    const FoldPair *end = std::end(kFolds);
    const FoldPair *it = std::lower_bound(std::begin(kFolds), end, c, [](const FoldPair &p, char32_t v) { return p.from < v; });
    return it != end && it->from == c ? it->to : c;
}

// The code point at i (a surrogate pair read whole); i moves past it.
char32_t nextChar(QStringView s, qsizetype &i)
{
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c.unicode() == 0x3000;
}

qsizetype trimmedLength(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return n;
}

void appendChar(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

void foldSql(sqlite3_context *context, sqlite3_value **argv, bool trim)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (std::all_of(p, p + n, [](unsigned char b) { return b < 0x80; })) {
        std::string out(reinterpret_cast<const char *>(p), size_t(n));
        for (char &b : out)
            if (b >= 'A' && b <= 'Z')
                b = char(b + 32);
        if (trim)
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
        sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
        return;
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(p), n);
    const QByteArray out = (trim ? foldedText(s) : foldedCase(s)).toUtf8();
    sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void foldTextSql(sqlite3_context *context, int, sqlite3_value **argv) { foldSql(context, argv, true); }
void foldCaseSql(sqlite3_context *context, int, sqlite3_value **argv) { foldSql(context, argv, false); }

// A PostgreSQL string literal of s; a backslash goes as chr(92), so the text reads the same
// whatever standard_conforming_strings says when the function body is parsed.
QString pgLiteral(const QString &s)
{
    QStringList parts;
    for (const QString &piece : s.split(QLatin1Char('\\')))
        parts << QLatin1Char('\'') + QString(piece).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return parts.join(QStringLiteral(" || chr(92) || "));
}

// The collator of kNameCollationLocale, one per thread (a collator is not shared across threads).
UCollator *nameCollator()
{
    struct Holder {
        UCollator *c = nullptr;
        Holder()
        {
            UErrorCode status = U_ZERO_ERROR;
            c = ucol_open(kNameCollationLocale, &status);
            if (U_FAILURE(status)) {
                ucol_close(c);
                c = nullptr;
            }
        }
        ~Holder() { ucol_close(c); }
    };
    thread_local Holder holder;
    return holder.c;
}

// Ties by code point, as a byte comparison of UTF-8 (PostgreSQL's) makes them.
int compareBytes(const char *a, int na, const char *b, int nb)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c : (na < nb ? -1 : (na > nb ? 1 : 0));
}

int compareNamesSql(void *, int na, const void *a, int nb, const void *b)
{
    const auto *x = static_cast<const char *>(a);
    const auto *y = static_cast<const char *>(b);
    if (na == nb && std::memcmp(x, y, size_t(na)) == 0)
        return 0;
    if (UCollator *c = nameCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(c, x, na, y, nb, &status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    return compareBytes(x, na, y, nb);
}

} // namespace

int compareNames(QStringView a, QStringView b)
{
    if (a == b)
        return 0;
    if (UCollator *c = nameCollator()) {
        const UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                                                reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
        if (r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return compareBytes(x.constData(), int(x.size()), y.constData(), int(y.size()));
}

QString foldedCase(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();)
        appendChar(out, foldChar(nextChar(s, i)));
    return out;
}

QString foldedText(QStringView s)
{
    return foldedCase(s.left(trimmedLength(s)));
}

bool sameFolded(QStringView a, QStringView b)
{
    a = a.left(trimmedLength(a));
    b = b.left(trimmedLength(b));
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (foldChar(nextChar(a, i)) != foldChar(nextChar(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

namespace {

// SQLite 3.38.0 up to 3.41.1 fill a join's Bloom filter on an expression index (every index on the
// fold is one) with the wrong values, so the join drops rows that match whenever statistics, however
// stale, lead the planner to the filter. Those releases' switches of the filter and of its early
// checks, turned off on each connection to such a library.
constexpr unsigned kBloomFilter = 0x00080000;
constexpr unsigned kBloomPulldown = 0x00100000;

bool bloomFilterLosesRows()
{
    const int version = sqlite3_libversion_number();
    return version >= 3038000 && version < 3041002;
}

} // namespace

bool registerSqliteFolds(sqlite3 *handle)
{
    if (handle && bloomFilterLosesRows())
        sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, handle, kBloomFilter | kBloomPulldown);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return handle
        && sqlite3_create_function_v2(handle, "kv_fold", 1, flags, nullptr, foldTextSql, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(handle, "kv_casefold", 1, flags, nullptr, foldCaseSql, nullptr, nullptr, nullptr) == SQLITE_OK
        && nameCollator()
        && sqlite3_create_collation_v2(handle, kNameCollation.toLatin1().constData(), SQLITE_UTF8, nullptr, compareNamesSql, nullptr) == SQLITE_OK;
}

QString postgresCollationStatement(const QString &schema)
{
    // Deterministic: texts the ICU rules find equal are ordered by their bytes, as on SQLite.
    return QStringLiteral("CREATE COLLATION IF NOT EXISTS %1 (provider = icu, locale = '%2')")
        .arg(schema.isEmpty() ? kNameCollation : schema + QLatin1Char('.') + kNameCollation, QLatin1String(kNameCollationLocale));
}

QStringList postgresFoldStatements()
{
    // ASCII through lower() under the "C" collation (ASCII letters only, whatever the server's
    // locale), the rest through translate() over the table; the table's characters lie in a few
    // ranges, and a text with none of them (Chinese, most codes) skips the long translate.
    QString from, to, ranges;
    char32_t first = 0, last = 0;
    auto closeRange = [&] {
        if (!first)
            return;
        appendChar(ranges, first);
        if (last != first) {
            ranges += QLatin1Char('-');
            appendChar(ranges, last);
        }
    };
    for (const FoldPair &p : kFolds) {
        appendChar(from, p.from);
        appendChar(to, p.to);
        if (first && p.from - last <= 64) {
            last = p.from;
            continue;
        }
        closeRange();
        first = last = p.from;
    }
    closeRange();
    const QString ascii = QStringLiteral("lower(s COLLATE \"C\")");
    const QString caseFold = QStringLiteral("CASE WHEN %1 ~ %2 THEN translate(%1, %3, %4) ELSE %1 END")
                                 .arg(ascii, pgLiteral(QLatin1Char('[') + ranges + QLatin1Char(']')), pgLiteral(from), pgLiteral(to));
    const QString head = QStringLiteral("CREATE OR REPLACE FUNCTION %1(s text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $kvfold$ SELECT %2 $kvfold$");
    // The fold repeats the case fold's body rather than calling it: a body that names only built-ins
    // works under any search_path, as pg_restore's empty one when it rebuilds the indexes.
    return {head.arg(kCaseFoldFunction, caseFold), head.arg(kFoldFunction, QStringLiteral("rtrim(%1, ' ')").arg(caseFold)),
            postgresCollationStatement()};
}

} // namespace kv
