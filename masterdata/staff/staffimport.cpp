#include "staffimport.h"
#include "staffrules.h"

#include "masterdata/lists/mastercode.h"
#include "schema/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <freexl.h>

namespace kv::staff {

namespace {

QString numberText(double v)
{
    // Whole numbers read as the sheet shows them, without ".0".
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(static_cast<qlonglong>(v));
    return QString::number(v, 'g', 15);
}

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

bool StaffSheet::open(const QString &path, QString *error)
{
    m_cells.clear();
    m_columns = 0;
    const void *handle = nullptr;
    auto fail = [&] {
        if (handle)
            freexl_close(handle);
        if (error)
            *error = kNotWorkbookMessage;
        m_cells.clear();
        m_columns = 0;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    if (freexl_open(native.constData(), &handle) != FREEXL_OK)
        return fail();
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets < 1)
        return fail();
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK || freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return fail();
    m_columns = cols;
    m_cells.reserve(static_cast<qsizetype>(rows));
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList line;
        line.reserve(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                return fail();
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
            default: break;
            }
            line << text.trimmed();
        }
        m_cells << line;
    }
    // The real last row: trailing rows without any text are no data.
    while (!m_cells.isEmpty() && m_cells.last().join(QString()).isEmpty())
        m_cells.removeLast();
    freexl_close(handle);
    return true;
}

QString StaffSheet::cell(int row, int column) const
{
    if (row < 1 || row > m_cells.size())
        return {};
    return m_cells[row - 1].value(column - 1);
}

StaffSheet StaffSheet::fromRows(const QList<QStringList> &rows)
{
    StaffSheet s;
    for (const QStringList &r : rows) {
        QStringList t;
        for (const QString &c : r)
            t << c.trimmed();
        s.m_cells << t;
        s.m_columns = qMax(s.m_columns, static_cast<int>(r.size()));
    }
    return s;
}

QString checkImportPath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("文件所在路径不能为空!");
    if (!QFileInfo(path).isFile())
        return QStringLiteral("路径所指向的文件不存在!");
    if (path.size() < 4 || path.right(3).compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0
        || path.at(path.size() - 4) != QLatin1Char('.'))
        return QStringLiteral("路径所指向的文件不是Excel表!");
    return {};
}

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
