#pragma once
// Entry settings of a document type: rows <doc>gl_<word> of sp_kdszb with the required flag (bt),
// the default value (sz) and, in the _dj row, the price source of new lines.

#include "platform/db.h"
#include "stock/family/documenttype.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace kv {

struct EntrySettingRow {
    bool exists = false;
    QString bt;
    QString sz;
};

// What the settings dialog holds: one tick and one default per word, and the price source.
struct EntrySettingsValues {
    QHash<QString, bool> required;     // word -> ticked
    QHash<QString, QString> defaults;  // word -> default text (codes and names as typed)
    QString priceSource;               // "1".."4"; empty when no radio button is selected
};

class EntrySettings {
public:
    EntrySettings(Database &db, const DocumentType &type);

    EntrySettingRow row(const QString &word);
    // The price source an entry form takes when a document is started or opened: the _dj row's sz
    // as stored, or the type's default when the row is missing.
    QString priceSource();
    // Sets CallerCode.PriceSource for the entry form (what every way of adding lines reads).
    void applyPriceSource();
    bool required(const QString &word);  // bt exactly "Y"

    // The dialog's view of the stored rows; a missing row leaves its tick off and default empty, and
    // a missing or unknown price source selects the type's default.
    EntrySettingsValues load();

    // The checks of 确定, in order; an empty text when everything passes. field names the word whose
    // box takes the focus; the looked-up names come back for display. The defaults found are put in
    // `values` as their rows or list items write them (letter case and trailing blanks aside).
    QString check(EntrySettingsValues &values, const QStringList &warehouses, const QStringList &types,
                  QString *field = nullptr, QString *staffName = nullptr, QString *partnerName = nullptr);

    // Writes every key of the type in one transaction; throws DbError (nothing changed then).
    void save(const EntrySettingsValues &values);

    // Name lookups of the dialog (empty when not found).
    QString staffName(const QString &code);
    QString partnerName(const QString &code);

    // How each word is stored.
    static bool hasCheckBox(const QString &word);  // bt from a tick
    static bool writesSz(const QString &word);     // lxr keeps its sz
    static bool isWarehouseWord(const QString &word) { return word == QLatin1String("ckmc") || word == QLatin1String("ckck") || word == QLatin1String("rkck"); }
    static bool isTypeWord(const QString &word) { return word == QLatin1String("rklb") || word == QLatin1String("cklb"); }

private:
    Database &m_db;
    const DocumentType &m_type;
};

} // namespace kv
