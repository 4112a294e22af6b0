#include "staffimport.h"
#include "staffrules.h"

#include "masterdata/lists/mastercode.h"
#include "schema/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>

namespace kv::staff {

namespace {

// A refused row: its message, the run is undone.
struct Refused {
    QString message;
};

QString folded(const QString &s) { return s.toLower(); }

// The import's staff numbers. The first is drawn by NextMasterCode, which creates the counter row
// when it is missing, checks it and holds it locked until the import ends; the rest continue from
// it, skipping numbers in use, and the counter row is written once at the end, ending on the last
// number issued exactly as a draw per row would. (Rewriting one counter row per imported row makes
// PostgreSQL walk a growing chain of row versions inside the one transaction.)
class NumberDraw {
public:
    explicit NumberDraw(Database &db) : m_db(db), m_spec(masterCodeSpec(MasterCode::Staff)) {}
    // inUse: the numbers on file, folded.
    QString next(const QSet<QString> &inUse)
    {
        if (m_last < 0) {
            const QString code = NextMasterCode(m_db, MasterCode::Staff);
            bool ok = false;
            m_last = m_db.scalar(QStringLiteral("select lsh from sp_lsh where dh = ?"), {m_spec.counterKey}).toString().trimmed().toLongLong(&ok);
            if (!ok)
                throw MasterCodeError(m_spec.failureMessage);
            return code;
        }
        for (;;) {
            ++m_last;
            m_code = m_spec.prefix + QStringLiteral("%1").arg(m_last, 6, 10, QLatin1Char('0'));
            if (!inUse.contains(folded(m_code)))
                return m_code;
        }
    }
    // Writes the counter row when numbers were issued after the first draw.
    void finish()
    {
        if (m_code.isEmpty())
            return;
        try {
            if (m_db.execAffected(QStringLiteral("update sp_lsh set lsh = ?, zhdh = ? where dh = ?"),
                                  {QString::number(m_last), m_code, m_spec.counterKey}) != 1)
                throw DbError(QStringLiteral("counter row not written"));
        } catch (const DbError &) {
            throw MasterCodeError(m_spec.failureMessage);
        }
    }
private:
    Database &m_db;
    const MasterCodeSpec &m_spec;
    qlonglong m_last = -1;
    QString m_code;  // the last number issued after the first draw
};

} // namespace


ImportOutcome StaffImporter::run(const StaffSheet &sheet)
{
    ImportOutcome out;
    const int last = sheet.rows();
    if (last <= 1)
        return out;  // a header alone: nothing imported, nothing shown
    if (sheet.columns() < kStaffSheetColumns) {
        out.message = kMissingColumnsMessage;
        return out;
    }
    if (started)
        started(last - 1);
    Database &db = m_db;
    const SqlDialect &d = db.dialect();
    const QString byName = QStringLiteral("人员姓名为:");
    QList<QVariantMap> stored;
    QList<QVariantMap> pending;   // checked rows not yet written
    auto flush = [&] {
        // A few rows per statement: fewer round trips, while the driver binds its values cheaply.
        if (pending.isEmpty())
            return;
        QStringList marks;
        QVariantList params;
        params.reserve(pending.size() * staffFields().size());
        for (const QVariantMap &row : pending) {
            marks << QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
            for (const QString &f : staffFields())
                params << row.value(f);
        }
        db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) values ") + marks.join(QStringLiteral(", ")),
                params);
        stored << pending;
        pending.clear();
    };
    try {
        Transaction t(db);
        // The names on file, read once inside the transaction; the run adds its own.
        QSet<QString> names;
        if (m_options.askDuplicateName) {
            QSqlQuery q = db.exec(QStringLiteral("select ryxm from sp_ryb"));
            while (q.next())
                names.insert(folded(q.value(0).toString()));
        }
        // The numbers on file, read once; typed numbers of the run join them.
        QSet<QString> numbers;
        {
            QSqlQuery q = db.exec(QStringLiteral("select rybh from sp_ryb"));
            while (q.next())
                numbers.insert(folded(q.value(0).toString()));
        }
        NumberDraw draw(db);
        QHash<QString, QString> departments;  // folded name -> code, as found
        for (int r = 2; r <= last; ++r) {
            QString number = sheet.cell(r, 1);
            const QString name = sheet.cell(r, 2);
            const QString department = sheet.cell(r, 3);
            if (number.isEmpty() && name.isEmpty())
                continue;
            if (!m_options.autoNumber) {
                if (number.isEmpty())
                    throw Refused{byName + name + QStringLiteral("的人员编号不能为空!")};
                if (numbers.contains(folded(number)))
                    throw Refused{QStringLiteral("系统已经存在一个人员编号为:") + number + QStringLiteral("的信息了!")};
                if (number == kAdminNumber)
                    throw Refused{kAdminNumberMessage};
            }
            if (name.isEmpty())
                throw Refused{QStringLiteral("人员编号为:") + number + QStringLiteral("的人员姓名不能为空!")};
            if (m_options.askDuplicateName && names.contains(folded(name))) {
                const QString question = QStringLiteral("系统已经存在一个人员姓名为:") + name
                                       + QStringLiteral("的信息了,系统将省略这条人员信息,确定吗?");
                if (ask && ask(question))
                    continue;
            }
            if (m_options.autoNumber) {
                try {
                    number = draw.next(numbers);
                } catch (const MasterCodeError &) {
                    throw Refused{QStringLiteral("生成人员编号时出现错误!")};
                }
            }
            QString departmentCode;
            if (!department.isEmpty()) {
                const QString key = folded(department);
                auto it = departments.constFind(key);
                if (it == departments.constEnd()) {
                    QSqlQuery q = db.exec(QStringLiteral("select bmbh from sp_bmb where ") + d.ciEquals(QStringLiteral("bmmc"))
                                              + QStringLiteral(" order by bmbh limit 1"),
                                          {department});
                    if (!q.next())
                        throw Refused{byName + name + QStringLiteral("的所在部门:") + department
                                      + QStringLiteral("不存在,请先将此部门加到部门信息中去!")};
                    it = departments.insert(key, q.value(0).toString());
                }
                departmentCode = it.value();
            }
            const QVariantMap row{{QStringLiteral("rybh"), number},
                                  {QStringLiteral("ryxm"), name},
                                  {QStringLiteral("bmbh"), departmentCode},
                                  {QStringLiteral("rybm"), department},
                                  {QStringLiteral("ryzw"), sheet.cell(r, 4)},
                                  {QStringLiteral("ryty"), QStringLiteral("N")},
                                  {QStringLiteral("rybz"), sheet.cell(r, 5)}};
            QList<QPair<QString, QVariant>> texts;
            for (const QString &f : staffFields())
                texts << qMakePair(f, row.value(f));
            try {
                schema::checkTextLengths(QStringLiteral("sp_ryb"), texts);
            } catch (const schema::TextTooLong &e) {
                throw Refused{byName + name.left(20) + QStringLiteral("的") + e.message()};
            }
            pending << row;
            numbers.insert(folded(number));
            names.insert(folded(name));
            if (pending.size() >= 20)
                flush();
            if (step)
                step();
        }
        flush();
        try {
            draw.finish();
        } catch (const MasterCodeError &) {
            throw Refused{QStringLiteral("生成人员编号时出现错误!")};
        }
        t.commit();
    } catch (const Refused &e) {
        out.message = e.message;
        return out;
    } catch (const DbError &) {
        out.message = kImportError;
        return out;
    }
    out.committed = true;
    out.rows = stored;
    out.message = kImportDone;
    return out;
}

} // namespace kv::staff
