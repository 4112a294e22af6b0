#include "masterdata/masterlist/masterimport.h"

#include "masterdata/lists/mastercode.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/textfold.h"
#include "schema/schema.h"
#include "shell/rights.h"
#include "platform/nextrow.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <map>
#include <memory>

namespace kv::masterlist {

namespace {

QString folded(const QString &s) { return foldedText(s); }

// The rows of one table in multi-row inserts, each statement text prepared once per run and reused
// by every batch of its size: no statement is parsed again per row. Qt's SQLite driver binds values
// in time that grows with a statement's size, so a batch holds about 700 values.
class RowWriter {
public:
    RowWriter(Database &db, QString table, QStringList fields)
        : m_db(db), m_table(std::move(table)), m_fields(std::move(fields)),
          m_batch(qBound(1, 700 / qMax(1, int(m_fields.size())), 64))
    {
    }
    void add(const QVariantMap &row)
    {
        for (const QString &f : m_fields)
            m_values << m_db.dialect().toDb(row.value(f));
        if (++m_rows == m_batch)
            flush();
    }
    void flush()
    {
        if (m_rows == 0)
            return;
        QSqlQuery &q = statement(m_rows);
        for (int i = 0; i < m_values.size(); ++i)
            q.bindValue(i, m_values[i]);
        if (!q.exec())
            throw failure(q);
        m_rows = 0;
        m_values.clear();
    }

private:
    QSqlQuery &statement(int rows)
    {
        auto &slot = m_statements[rows];
        if (!slot) {
            const QString one = QLatin1Char('(') + QStringList(m_fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
            slot = std::make_unique<QSqlQuery>(m_db.handle());
            slot->setForwardOnly(true);
            if (!slot->prepare(QStringLiteral("insert into ") + m_table + QStringLiteral(" (") + m_fields.join(QStringLiteral(", "))
                               + QStringLiteral(") values ") + QStringList(rows, one).join(QStringLiteral(", "))))
                throw failure(*slot);
        }
        return *slot;
    }
    // In the system's words, as Database tells its own statements' failures.
    DbError failure(const QSqlQuery &q) const
    {
        return statementFailure(q.lastError(), q.lastQuery(), q.driver());
    }
    Database &m_db;
    QString m_table;
    QStringList m_fields;
    int m_batch;
    int m_rows = 0;
    QVariantList m_values;
    std::map<int, std::unique_ptr<QSqlQuery>> m_statements;
};

// Which of the given texts (folded) a column holds, as the column's fold gives them: one
// statement and one pass over the table for the whole sheet, the texts bound as one JSON array
// (binding thousands of separate values costs more than the statement), and only the matches come
// back.
QSet<QString> foundAmong(Database &db, const QString &table, const QString &column, const QSet<QString> &texts)
{
    QSet<QString> out;
    if (texts.isEmpty())
        return out;
    const QString list = db.engine() == Engine::Sqlite ? QStringLiteral("select value from json_each(?)")
                                                        : QStringLiteral("select json_array_elements_text(cast(? as json))");
    const QStringList all(texts.cbegin(), texts.cend());
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(all)).toJson(QJsonDocument::Compact));
    QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 where %1 in (%3)").arg(db.dialect().ciKey(column), table, list), {array});
    while (nextRow(q))
        out.insert(q.value(0).toString());
    return out;
}

} // namespace

QString engineLower(Database &, const QString &text)
{
    return foldedText(text);
}

bool ImportContext::lookUp(const QString &table, const QString &codeColumn, const QString &nameColumn, const QString &name, QString *code,
                           QString *rowName)
{
    LookUp &l = m_lookUps[table][nameColumn];
    if (l.sql.isEmpty())
        l.sql = QStringLiteral("select ") + codeColumn + QStringLiteral(", ") + nameColumn + QStringLiteral(" from ") + table
              + QStringLiteral(" where ") + db.dialect().ciEquals(nameColumn) + QStringLiteral(" order by ") + SqlDialect::ciOrder(codeColumn)
              + QStringLiteral(" limit 1");
    const QString key = folded(name);
    auto it = l.found.constFind(key);
    if (it == l.found.constEnd()) {
        QSqlQuery q = db.exec(l.sql, {name});
        if (!nextRow(q))
            return false;
        it = l.found.insert(key, {q.value(0).toString(), q.value(1).toString()});
    }
    *code = it.value().first;
    if (rowName)
        *rowName = it.value().second;
    return true;
}

QList<MasterImporter::Pending> MasterImporter::checkSheet(const WorkbookSheet &sheet)
{
    const MasterTable &t = *m_spec.table;
    const int last = sheet.rows();
    // A workbook saved uncalculated has no value for any of its formulas: refused at the first.
    if (int row = 0, column = 0; sheet.firstUncalculated(2, &row, &column))
        throw ImportRefused{sheet.noValueMessage(row, column)};
    const QString byName = m_spec.nameLabel + QStringLiteral("为:");
    // The sheet's names and typed codes, each folded once; those already on file are found with a
    // few statements. Each accepted row's name and code join them, so a repeat within the sheet
    // is treated as one on file.
    QList<QString> foldedNames(last + 1), foldedCodes(last + 1);
    QSet<QString> sheetNames, sheetCodes;
    for (int r = 2; r <= last; ++r) {
        if (m_options.askDuplicateName)
            if (const QString name = sheet.cell(r, 2); !name.isEmpty())
                sheetNames.insert(foldedNames[r] = engineLower(m_db, name));
        if (!m_options.autoNumber)
            if (const QString code = sheet.cell(r, 1); !code.isEmpty())
                sheetCodes.insert(foldedCodes[r] = engineLower(m_db, code));
    }
    QSet<QString> names = foundAmong(m_db, t.table, t.nameColumn, sheetNames);
    QSet<QString> codes = foundAmong(m_db, t.table, t.codeColumn, sheetCodes);
    ImportContext context(m_db);
    QList<Pending> pending;
    pending.reserve(last - 1);
    for (int r = 2; r <= last; ++r) {
        const ImportCells cells(sheet, r);
        const QString name = cells(2);
        // A drawn code leaves column 1 to tell a blank row from a row without a name.
        const QString typed = m_options.autoNumber && !name.isEmpty() ? QString() : cells(1);
        const QString code = m_options.autoNumber ? QString() : typed;
        if (typed.isEmpty() && name.isEmpty())
            continue;
        if (!m_options.autoNumber) {
            if (code.isEmpty())
                throw ImportRefused{byName + name + QStringLiteral("的") + m_spec.codeLabel + QStringLiteral("不能为空!")};
            if (codes.contains(foldedCodes[r]))
                throw ImportRefused{QStringLiteral("系统已经存在一个") + m_spec.codeLabel + QStringLiteral("为:") + code
                                    + QStringLiteral("的信息了!")};
            if (m_spec.refuseAdministrator && IsAdministrator(code))
                throw ImportRefused{kAdministratorNumberRefused};
        }
        if (name.isEmpty())
            throw ImportRefused{m_spec.codeLabel + QStringLiteral("为:") + typed + QStringLiteral("的") + m_spec.nameLabel
                                + QStringLiteral("不能为空!")};
        if (m_options.askDuplicateName && names.contains(foldedNames[r])) {
            const QString question = QStringLiteral("系统已经存在一个") + byName + name + QStringLiteral("的信息了,系统将省略这条")
                                   + m_spec.noun + QStringLiteral("信息,确定吗?");
            if (ask && ask(question))
                continue;
        }
        Pending p;
        p.row = m_spec.build(context, cells, code, name);
        if (const auto tooLong = t.tooLong(p.row); !tooLong.first.isEmpty())
            throw ImportRefused{byName + kv::schema::textLeft(name, 20) + QStringLiteral("的") + tooLong.first};
        if (m_spec.extra)
            p.extra = m_spec.extra(cells, code, name);
        pending << p;
        if (!m_options.autoNumber)
            codes.insert(foldedCodes[r]);
        if (m_options.askDuplicateName)
            names.insert(foldedNames[r]);
        // The bar follows the rows accepted, as the operator meets them and their questions.
        if (step)
            step();
    }
    return pending;
}

ImportOutcome MasterImporter::run(const WorkbookSheet &sheet)
{
    ImportOutcome out;
    const int last = sheet.rows();
    if (last <= 1)
        return out;  // a header alone: nothing imported, nothing shown
    if (started)
        started(last - 1);
    const MasterTable &t = *m_spec.table;
    const QString drawFailed = QStringLiteral("生成") + m_spec.codeLabel + QStringLiteral("时出现错误!");
    // The numbering's own error already leads with this message when the database failed.
    const auto drawFailure = [&](const MasterCodeError &e) {
        return e.message().startsWith(drawFailed) ? e.message() : dbFailureText(drawFailed, e);
    };
    QList<QVariantMap> stored;
    int extras = 0;
    try {
        QList<Pending> pending = checkSheet(sheet);
        // Only writes from here on: the codes drawn, the rows stored.
        Transaction tx(m_db);
        MasterCodeRun draw(m_db, m_spec.numbering);
        RowWriter rows(m_db, t.table, t.fields);
        RowWriter more(m_db, m_spec.extraTable, m_spec.extraFields);
        stored.reserve(pending.size());
        for (Pending &p : pending) {
            if (m_options.autoNumber) {
                QString code;
                try {
                    code = draw.next();
                } catch (const MasterCodeError &e) {
                    throw ImportRefused{drawFailure(e)};
                }
                p.row.insert(t.codeColumn, code);
                if (!p.extra.isEmpty())
                    p.extra.insert(t.codeColumn, code);
            }
            rows.add(p.row);
            if (!p.extra.isEmpty()) {
                more.add(p.extra);
                ++extras;
            }
            stored << p.row;
        }
        rows.flush();
        more.flush();
        try {
            draw.finish();
        } catch (const MasterCodeError &e) {
            throw ImportRefused{drawFailure(e)};
        }
        tx.commit();
    } catch (const ImportRefused &e) {
        out.message = e.message;
        return out;
    } catch (const DbError &e) {
        out.message = dbFailureText(kImportError, e);
        return out;
    }
    out.committed = true;
    out.rows = stored;
    out.extras = extras;
    out.message = kImportDone;
    return out;
}

// ---- the dialog ----

MasterImportDialog::MasterImportDialog(const Texts &texts, const ImportSpec &spec, GridDataset &target, QWidget *parent)
    : ImportDialog(texts, parent), m_spec(spec), m_target(target)
{
}

bool MasterImportDialog::runImport()
{
    WorkbookSheet sheet;
    if (!openSheet(sheet))
        return false;
    ImportOptions o;
    o.autoNumber = autoNumberCheck->isChecked();
    o.askDuplicateName = duplicateNameCheck->isChecked();
    MasterImporter importer(m_spec, m_target.db(), o);
    const ImportOutcome out = runWithProgress(importer, sheet);
    if (out.message.isEmpty())
        return false;  // a header alone
    if (out.committed) {
        m_target.append(out.rows);
        showInfo(out.message, this);
        return true;
    }
    showInfo(out.message, this);
    try {
        m_target.reopen();  // nothing of this run stays in the list
    } catch (const DbError &) {
    }
    return false;
}

} // namespace kv::masterlist
