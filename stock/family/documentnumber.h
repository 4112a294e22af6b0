#pragma once
// Document numbers: prefix + server date "yyMMdd" + a counter of at least four digits that restarts
// with each new year-month, kept per prefix in sp_lsh. A draw runs inside the save's transaction
// and holds the counter row until that transaction ends, so two saves never get one number.

#include "platform/db.h"
#include "stock/family/documenttype.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace kv {

class DocumentNumber {
public:
    // The server clock; tests put their own in. Without one, the draw reads the server's time in
    // the statement that locks the counter row.
    using Clock = std::function<QDateTime(Database &)>;

    explicit DocumentNumber(Database &db, Clock clock = {});

    // The number of a new document of the type: the first draw, then a fresh draw while the
    // type's header table already holds the number. Must run inside a transaction on db.
    // Throws DbError with "生成单据编号时出现错误!" when the first draw fails, and with
    // "保存数据时出现错误!" when the clash check or a later draw fails.
    QString issue(const DocumentType &type);

    // One draw on the counter row (steps of the first draw); throws DbError.
    QString draw(const QString &prefix, const QString &counterCaption);

    static QString format(const QString &prefix, const QDate &date, qint64 counter);

    // The time the last draw dated its number by.
    QDateTime drawnAt() const { return m_drawnAt; }

private:
    bool headerHolds(const DocumentType &type, const QString &number);
    Database &m_db;
    Clock m_clock;
    QDateTime m_drawnAt;
};

inline const QString kNumberDrawFailed = QStringLiteral("生成单据编号时出现错误!");
inline const QString kSaveFailed = QStringLiteral("保存数据时出现错误!");
// Said when the document a form or a list holds is no longer stored (another computer deleted it).
inline const QString kDocumentGone = QStringLiteral("此单据已经不存在!");

} // namespace kv
