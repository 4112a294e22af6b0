#pragma once
// The four rows of sp_szb: decimals of quantities, unit prices and amounts, and automatic codes.

#include "platform/db.h"

#include <QString>

namespace kv::admin {

struct SettingsValues {
    QString sn = QStringLiteral("2");
    QString dj = QStringLiteral("2");
    QString ze = QStringLiteral("2");
    bool bh = true;
};

// Reads the four rows, creating any missing one with its default at once.
SettingsValues loadSettings(Database &db);

struct SettingsCheck {
    int field = -1;  // 0 数量, 1 单价, 2 金额; -1 when every field is acceptable
    QString message;
};
SettingsCheck checkSettings(const SettingsValues &v);

// Writes the four rows in one transaction, the decimals as typed; throws DbError after rolling back.
void saveSettings(Database &db, const SettingsValues &v);
// Puts checked values into SystemSettings of the running program.
void applySettings(const SettingsValues &v);

} // namespace kv::admin
