/*
 * Loads, checks and saves the entry defaults of one document type, held in sp_kdszb as one row per
 * settings word under the key <code>gl_<word>. The usual path is load(), then check() on the
 * edited values, then save(). check() also replaces typed codes and names by their stored
 * spelling, while save() does not look codes up, so it relies on check() having passed. Reads go
 * to the database each time, so a saved change is seen by the next call.
 */
#include "stock/family/entrysettings.h"

#include "schema/schema.h"
#include "shell/session.h"
#include "platform/nextrow.h"

namespace kv {

namespace {
bool isPriceSource(const QString &s)
{
    return s == QLatin1String("1") || s == QLatin1String("2") || s == QLatin1String("3") || s == QLatin1String("4");
}
} // namespace

EntrySettings::EntrySettings(Database &db, const DocumentType &type) : m_db(db), m_type(type) {}

bool EntrySettings::hasCheckBox(const QString &word)
{
    return word == QLatin1String("jbr") || word == QLatin1String("wldw") || word == QLatin1String("lxr")
        || word == QLatin1String("sqbm") || isTypeWord(word);
}

// The contact has only a tick box and no default text, so its sz is neither loaded nor saved.
bool EntrySettings::writesSz(const QString &word) { return word != QLatin1String("lxr"); }


EntrySettingRow EntrySettings::row(const QString &word)
{
    EntrySettingRow r;
    // A missing row leaves exists false with empty texts, which lets callers tell it from a row
    // whose fields are empty.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT bt, sz FROM sp_kdszb WHERE gjz = ? LIMIT 1"), {m_type.settingsKey(word)});
    if (nextRow(q)) {
        r.exists = true;
        r.bt = q.value(0).toString();
        r.sz = q.value(1).toString();
    }
    return r;
}

QString EntrySettings::priceSource()
{
    const EntrySettingRow r = row(QStringLiteral("dj"));
    // A stored value is passed on even when outside "1" to "4"; the type's fallback columns cover
    // that case. load() shows the default source instead.
    return r.exists ? r.sz : m_type.defaultPriceSource;
}

void EntrySettings::applyPriceSource()
{
    // Copies the setting as it is now; a later save shows here only after another call.
    CallerCode.PriceSource = priceSource();
}

bool EntrySettings::required(const QString &word)
{
    // A missing row has an empty bt and so counts as not required.
    return row(word).bt == QLatin1String("Y");
}

EntrySettingsValues EntrySettings::load()
{
    EntrySettingsValues v;
    for (const SettingsWord &w : m_type.settingsWords) {
        const EntrySettingRow r = row(w.word);
        if (w.word == QLatin1String("dj")) {
            v.priceSource = r.exists && isPriceSource(r.sz) ? r.sz : m_type.defaultPriceSource;
            // The price source has its own field and gets no entry in required or defaults.
            continue;
        }
        if (hasCheckBox(w.word))
            v.required.insert(w.word, r.exists && r.bt == QLatin1String("Y"));
        if (writesSz(w.word))
            v.defaults.insert(w.word, r.exists ? r.sz : QString());
    }
    return v;
}

QString EntrySettings::staffName(const QString &code)
{
    // An empty code needs no query. The name is returned even for staff marked as stopped; only
    // check() refuses those.
    if (code.isEmpty())
        return QString();
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ryxm FROM sp_ryb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("rybh")) + QStringLiteral(" LIMIT 1"), {code});
    return nextRow(q) ? q.value(0).toString() : QString();
}

QString EntrySettings::partnerName(const QString &code)
{
    if (code.isEmpty())
        return QString();
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT wldwmc FROM sp_wldwb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("wldwbh")) + QStringLiteral(" LIMIT 1"), {code});
    return nextRow(q) ? q.value(0).toString() : QString();
}

// Returns an empty text when all is well, otherwise the message for the first failure, with its
// settings word in field. Values corrected before a refusal stay corrected. The three output
// pointers may be null.
QString EntrySettings::check(EntrySettingsValues &values, const QStringList &warehouses, const QStringList &types,
                             QString *field, QString *staffName, QString *partnerName)
{
    auto refuse = [&](const QString &word, const QString &message) {
        if (field) *field = word;
        return message;
    };
    // A text names an item of its list, letter case and trailing blanks aside; it then becomes the item.
    auto inList = [](QString &text, const QStringList &items) {
        for (const QString &i : items)
            if (sameText(i, text)) {
                text = i;
                return true;
            }
        return false;
    };
    // 1. Handler.
    if (m_type.hasSettingsWord(QStringLiteral("jbr"))) {
        const QString code = values.defaults.value(QStringLiteral("jbr"));
        // Cleared first, so a refused or empty code does not leave the previous name on show.
        if (staffName) staffName->clear();
        if (!code.isEmpty()) {
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT ryxm, ryty, rybh FROM sp_ryb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("rybh")) + QStringLiteral(" LIMIT 1"), {code});
            if (!nextRow(q))
                return refuse(QStringLiteral("jbr"), QStringLiteral("人员信息中没有这个人员编号!"));
            if (q.value(1).toString() == QLatin1String("Y"))
                return refuse(QStringLiteral("jbr"), QStringLiteral("这个人员信息已经被停用,不能再用!"));
            if (staffName) *staffName = q.value(0).toString();
            // Keeps the code as the staff table spells it: a typed "a01" that matches "A01" is
            // saved as "A01".
            values.defaults.insert(QStringLiteral("jbr"), q.value(2).toString());
        }
    }
    // 2. Warehouses, 3. type: a text must be one of the list's items, in any letter case.
    for (const SettingsWord &w : m_type.settingsWords) {
        if (!isWarehouseWord(w.word))
            continue;
        // A reference, because inList writes the list's spelling back. A word without an entry
        // gets an empty one, which passes.
        QString &text = values.defaults[w.word];
        if (!text.isEmpty() && !inList(text, warehouses))
            return refuse(w.word, QStringLiteral("没有这个") + w.mc + QStringLiteral(",请从下拉框中选择!"));
    }
    // The transfer's two defaults name two different warehouses; either alone is accepted.
    if (m_type.hasSettingsWord(QStringLiteral("ckck")) && m_type.hasSettingsWord(QStringLiteral("rkck"))) {
        const QString out = values.defaults.value(QStringLiteral("ckck"));
        // Only the first name is tested for being empty: an empty second one cannot equal a filled
        // first.
        if (!out.isEmpty() && sameText(out, values.defaults.value(QStringLiteral("rkck"))))
            return refuse(QStringLiteral("rkck"), QStringLiteral("入库仓库与出库仓库不能为相同的仓库!"));
    }
    for (const SettingsWord &w : m_type.settingsWords) {
        if (!isTypeWord(w.word))
            continue;
        QString &text = values.defaults[w.word];
        if (!text.isEmpty() && !inList(text, types))
            return refuse(w.word, QStringLiteral("没有这个") + w.mc + QStringLiteral(",请从下拉框中选择!"));
    }
    // 4. Partner.
    if (m_type.hasSettingsWord(QStringLiteral("wldw"))) {
        const QString code = values.defaults.value(QStringLiteral("wldw"));
        // The noun varies by type, so the same check speaks of 供应商, 客户 or 往来单位.
        const QString noun = m_type.partnerNoun;
        if (partnerName) partnerName->clear();
        if (!code.isEmpty()) {
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT wldwmc, ty, wldwbh FROM sp_wldwb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("wldwbh")) + QStringLiteral(" LIMIT 1"), {code});
            if (!nextRow(q))
                return refuse(QStringLiteral("wldw"), noun + QStringLiteral("信息中没有这个") + noun + QStringLiteral("编号!"));
            if (q.value(1).toString() == QLatin1String("Y"))
                return refuse(QStringLiteral("wldw"), QStringLiteral("这个") + noun + QStringLiteral("编号已经被停用,不能再用!"));
            if (partnerName) *partnerName = q.value(0).toString();
            values.defaults.insert(QStringLiteral("wldw"), q.value(2).toString());
        }
    }
    return QString();
}

void EntrySettings::save(const EntrySettingsValues &values)
{
    // One transaction spans all the words, and the commit comes after the last, so the settings
    // change together.
    Transaction tx(m_db);
    for (const SettingsWord &w : m_type.settingsWords) {
        const QString key = m_type.settingsKey(w.word);
        QString bt, sz;
        if (w.word == QLatin1String("dj")) {
            bt = QStringLiteral("N");
            // An unknown price source is stored as the type's default, so this save cannot write a
            // value outside "1" to "4".
            sz = isPriceSource(values.priceSource) ? values.priceSource : m_type.defaultPriceSource;
        } else {
            // A word missing from required reads as false and gives "N".
            bt = hasCheckBox(w.word) && values.required.value(w.word) ? QStringLiteral("Y") : QStringLiteral("N");
            sz = values.defaults.value(w.word);
        }
        QList<QPair<QString, QVariant>> checked{{QStringLiteral("gjz"), key}, {QStringLiteral("mc"), w.mc}};
        QStringList sets{QStringLiteral("mc = ?")};
        QVariantList params{w.mc};
        // For ckmc of spbs writesBt is false, so the update sets only mc and sz and the stored bt
        // survives.
        if (w.writesBt) {
            sets << QStringLiteral("bt = ?");
            params << bt;
        }
        if (writesSz(w.word)) {
            sets << QStringLiteral("sz = ?");
            params << sz;
            checked << qMakePair(QStringLiteral("sz"), QVariant(sz));
        }
        // Runs before this word's row is inserted or updated. bt is left out because it is just
        // "Y" or "N".
        schema::checkTextLengths(QStringLiteral("sp_kdszb"), checked);
        // The key comes last because its placeholder stands in the WHERE, after those of the SET
        // list; params must keep the order of sets.
        params << key;
        // A key without a row gets one; the update then sets what this word stores.
        m_db.exec(QStringLiteral("INSERT INTO sp_kdszb (gjz, mc) VALUES (?, ?) ON CONFLICT DO NOTHING"), {key, w.mc});
        m_db.exec(QStringLiteral("UPDATE sp_kdszb SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE gjz = ?"), params);
    }
    tx.commit();
}

} // namespace kv
