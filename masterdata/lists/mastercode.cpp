#include "mastercode.h"
#include "platform/nextrow.h"

#include "platform/dbfailure.h"

#include <array>

namespace kv {

const MasterCodeSpec &masterCodeSpec(MasterCode m)
{
    static const std::array<MasterCodeSpec, 3> specs = {{
        {QStringLiteral("RY"), QStringLiteral("RYBH"), QStringLiteral("人员编号"), QStringLiteral("sp_ryb"),
         QStringLiteral("rybh"), QStringLiteral("生成人员编号时出现错误!")},
        {QStringLiteral("DW"), QStringLiteral("WLDWBH"), QStringLiteral("往来单位编号"), QStringLiteral("sp_wldwb"),
         QStringLiteral("wldwbh"), QStringLiteral("生成往来单位编号时出现错误!")},
        {QStringLiteral("SP"), QStringLiteral("SPBH"), QStringLiteral("商品编号"), QStringLiteral("sp_spb"),
         QStringLiteral("spbh"), QStringLiteral("生成商品编号时出现错误!")},
    }};
    return specs[static_cast<size_t>(m)];
}

namespace {

// One step of the counter: read the locked row (creating it when missing), add one, write it back.
QString drawOnce(Database &db, const MasterCodeSpec &s)
{
    try {
        // scalar(): the counter is drawn once per imported row, so its statements stay prepared.
        auto readRow = [&] {
            return db.scalar(QStringLiteral("select lsh from sp_lsh where dh = ?") + db.dialect().forUpdate(),
                             {s.counterKey});
        };
        QVariant lsh = readRow();
        if (!lsh.isValid()) {
            // A station creating the row at the same moment makes this insert wait and then do
            // nothing; the second read finds its row.
            db.exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values (?, '0', ?, '') on conflict do nothing"),
                    {s.counterKey, s.caption});
            lsh = readRow();
            if (!lsh.isValid())
                throw DbError(QString(), QStringLiteral("counter row missing"));
        }
        bool ok = false;
        const QString text = lsh.toString().trimmed();
        const qlonglong last = text.toLongLong(&ok);
        if (!ok || last < 0 || text.startsWith(QLatin1Char('+')))
            throw DbError(QString(), QStringLiteral("counter is not a whole number"));
        const qlonglong n = last + 1;
        const QString code = s.prefix + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        if (db.execAffected(QStringLiteral("update sp_lsh set lsh = ?, zhdh = ? where dh = ?"),
                            {QString::number(n), code, s.counterKey}) < 1)
            throw DbError(QString(), QStringLiteral("counter row not written"));
        return code;
    } catch (const DbError &e) {
        throw MasterCodeError(dbFailureText(s.failureMessage, e), e.detail());
    }
}

} // namespace

QString NextMasterCode(Database &db, MasterCode member)
{
    const MasterCodeSpec &s = masterCodeSpec(member);
    if (!db.inTransaction())
        throw MasterCodeError(s.failureMessage);
    for (;;) {
        const QString code = drawOnce(db, s);
        if (!db.keyExists(s.table, s.column, code))
            return code;
    }
}

MasterCodeRun::MasterCodeRun(Database &db, MasterCode member) : m_db(db), m_member(member), m_spec(masterCodeSpec(member)) {}

QString MasterCodeRun::codeOf(qlonglong n) const
{
    return m_spec.prefix + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

template <typename InUse>
QString MasterCodeRun::nextWith(InUse inUse)
{
    if (m_last < 0) {
        const QString code = NextMasterCode(m_db, m_member);
        bool ok = false;
        m_last = m_db.scalar(QStringLiteral("select lsh from sp_lsh where dh = ?"), {m_spec.counterKey}).toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw MasterCodeError(m_spec.failureMessage);
        return code;
    }
    for (;;) {
        ++m_last;
        m_code = codeOf(m_last);
        if (!inUse(m_code))
            return m_code;
    }
}

QString MasterCodeRun::next(const QSet<QString> &inUse)
{
    return nextWith([&](const QString &code) { return inUse.contains(code.toLower()); });
}

QString MasterCodeRun::next()
{
    return nextWith([&](const QString &code) {
        if (m_last > m_windowTo) {
            // The codes on file among the next few hundred candidates: one range of the code index,
            // two bound values. The range stays within one width of the running number, where the
            // codes sort as their numbers do; what else it holds is filtered out by the look-up.
            constexpr qlonglong kWindow = 1000;
            qlonglong widest = 999999;
            while (widest < m_last)
                widest = widest * 10 + 9;
            const qlonglong to = qMin(m_last + kWindow - 1, widest);
            m_windowUsed.clear();
            try {
                // A code stored with trailing blanks is the code (as ciEquals compares).
                QSqlQuery q = m_db.exec(QStringLiteral("select kv_fold(%1) from %2 where kv_fold(%1) between ? and ?").arg(m_spec.column, m_spec.table),
                                        {codeOf(m_last).toLower(), codeOf(to).toLower() + QString(255, QLatin1Char(' '))});
                while (nextRow(q))
                    m_windowUsed.insert(q.value(0).toString());
            } catch (const DbError &e) {
                throw MasterCodeError(dbFailureText(m_spec.failureMessage, e), e.detail());
            }
            m_windowTo = to;
        }
        return m_windowUsed.contains(code.toLower());
    });
}

void MasterCodeRun::finish()
{
    if (m_code.isEmpty())
        return;
    try {
        if (m_db.execAffected(QStringLiteral("update sp_lsh set lsh = ?, zhdh = ? where dh = ?"),
                              {QString::number(m_last), m_code, m_spec.counterKey}) != 1)
            throw DbError(QString(), QStringLiteral("counter row not written"));
    } catch (const DbError &e) {
        throw MasterCodeError(dbFailureText(m_spec.failureMessage, e), e.detail());
    }
}

} // namespace kv
