#pragma once
// The department of a header, a default or a filter, as every form holds it: chosen only through
// the department picker (部门信息), its name shown read-only on aqua, its code held behind the name
// and never shown. The tree's root gives an empty code and name, which clears the choice. A stored
// code (an entry-settings default) is looked up in sp_bmb and shows nothing when it is gone. As a
// filter it matches the department and every one below it in the code tree (code%).

#include "platform/db.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class QAbstractButton;
class QLineEdit;

namespace kv {

class DepartmentChoice : public QObject {
    Q_OBJECT
public:
    // Takes over a form's name box and ▼ button; lives as long as the name box.
    DepartmentChoice(QLineEdit *name, QAbstractButton *button);

    // The held code: the picked or stored department's, shown or not (a stored code whose name is empty
    // stays until another department is picked).
    QString code() const;
    QString name() const;
    void set(const QString &code, const QString &name);
    void clear() { set(QString(), QString()); }
    // The picker, shown modally; a choice (PickStatus 2) replaces the department. Errors are swallowed.
    bool pick();
    // A stored code: its department when sp_bmb still holds it, else nothing.
    void setStored(Database &db, const QString &code);

    // The department of a stored code (bmbh, bmmc as sp_bmb holds them); false when there is none.
    static bool lookUp(Database &db, const QString &code, QString *bmbh, QString *bmmc);
    // " AND <column> LIKE ?" for the held code, the department and those below it; nothing when empty.
    void addFilter(const SqlDialect &d, const QString &column, QString &sql, QVariantList &params) const;

signals:
    void changed();

private:
    QLineEdit *m_name;
    QString m_code;
};

} // namespace kv
