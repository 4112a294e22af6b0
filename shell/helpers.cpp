/*
 * Helpers for sort clauses, number masks, amounts in words, the server's time and the logout
 * record. The overloads without a Database argument work on the one object that SessionDb() hands
 * out. WriteLogoutLog joins several of them: the server's time, the current user and this
 * machine's name and address go into one row.
 */
#include "helpers.h"
#include "session.h"
#include "platform/numbers.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <cmath>

namespace kv {

// Markers a (up) and b give "a DESC, b"; the chop drops the last ", " and leaves an empty list's
// text empty.
QString SortGridByTitle(const QList<SortMarker> &markers)
{
    QString text;
    for (const SortMarker &m : markers)
        text += m.field + (m.up ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    text.chop(2);
    return text;
}

// 2 gives "0.##"; anything outside 1 to 9 gives the whole-number mask.
QString DecimalsToMask(int n)
{
    if (n < 1 || n > 9)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(n, QLatin1Char('#'));
}

QString FormatWithMask(double value, const QString &mask)
{
    return formatWithMask(value, mask);
}

double RoundWithMask(double value, const QString &mask)
{
    return roundWithMask(value, mask);
}

// Quantity and price are rounded before they are multiplied, so the amount agrees with the rounded
// figures: 1.26 at one decimal times 2 is 2.6, not 2.52.
double LineAmount(double quantity, double price, const QString &snMask, const QString &djMask,
                  const QString &zeMask)
{
    return RoundWithMask(RoundWithMask(quantity, snMask) * RoundWithMask(price, djMask), zeMask);
}

QString AmountInCapitals(double x)
{
    if (x < 0)
        return QStringLiteral("输入参数不应小于零。");
    // The cents of the decimal the user sees, halves to the even neighbour.
    const QString digits = QString::fromStdString(roundedDecimalUnits(x, 2, Halves::ToEven));
    if (digits.isEmpty())
        return QStringLiteral("零元");
    static const QString places[] = {QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"),
                                     QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
                                     QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"),
                                     QStringLiteral("仟"), QStringLiteral("亿"), QStringLiteral("拾"),
                                     QStringLiteral("佰"), QStringLiteral("仟")};
    const int n = static_cast<int>(digits.size());
    // Fourteen digits of cents reach 仟 of 亿, at most 999,999,999,999.99; a longer string would
    // index past `places`.
    if (n > 14)
        return QStringLiteral("输入参数超出范围。");
    static const QString words = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    QString out;
    bool pendingZero = false;
    for (int i = 0; i < n; ++i) {
        const int place = n - 1 - i;
        const int d = digits[i].digitValue();
        const bool section = place == 2 || place == 6 || place == 10;  // 元, 万, 亿
        if (d != 0) {
            // One 零 stands for each run of inner zeros, so 1005 reads 壹仟零伍元.
            if (pendingZero)
                out += QStringLiteral("零");
            pendingZero = false;
            out += words[d] + places[place];
        } else if (section) {
            // A zero here still writes its unit, so 100000 reads 壹拾万元; with nothing written yet,
            // the unit is left out.
            if (!out.isEmpty())
                out += places[place];
        } else if (!out.isEmpty()) {
            // Written only once a later digit is not zero, so trailing zeros leave no 零.
            pendingZero = true;
        }
    }
    // An empty 万 section after 亿 still wrote its unit: 100000000 comes out as 壹亿万元 and becomes
    // 壹亿元.
    out.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    return out;
}

QDateTime ServerNow(Database &db)
{
    return db.serverNow();
}

QDateTime ServerNow()
{
    return SessionDb().serverNow();
}

QString LocalHostName()
{
    return QHostInfo::localHostName();
}

QString LocalHostAddress()
{
    // The first IPv4 address that is not loopback wins, in the order Qt lists them.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

void WriteLogoutLog(Database &db)
{
    try {
        // Read inside the try, so a DbError from the clock query is swallowed like one from the
        // insert.
        const QDateTime now = db.serverNow();
        db.exec(QStringLiteral("insert into sp_czrzb (czrq, czybh, czyxm, nrms, jsjmc, ipdz) values (?, ?, ?, ?, ?, ?)"),
                {now, CurrentUser.czybh, CurrentUser.czyxm, QStringLiteral("退出系统"), LocalHostName(),
                 LocalHostAddress()});
    } catch (const DbError &) {
        // The logout row is best effort, as the log asks: leaving the program must not fail on it,
        // and a message box would stand in the way of the leaving.
    }
}

void WriteLogoutLog()
{
    WriteLogoutLog(SessionDb());
}

// Created on the first call and kept until the program ends; each caller shares this object.
Database &SessionDb()
{
    static Database db;
    return db;
}

} // namespace kv
