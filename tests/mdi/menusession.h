#pragma once
// A fresh account set with the session on it as the administrator and every form of the menu
// registered: the forms open here as the main menu opens them.
#include "testdb.h"

#include "shell/formregistry.h"
#include "shell/session.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace kv {
void registerAllForms();
}

namespace kvtest {

struct MenuSession {
    std::unique_ptr<FreshAccountSet> set;

    // `seed` fills the set before any form opens on it.
    void start(const std::function<void(kv::Database &)> &seed = {})
    {
        set = std::make_unique<FreshAccountSet>();
        QVERIFY2(set->ok(), qPrintable(set->error()));
        QString err;
        QVERIFY2(kv::SessionDb().open(set->server(), set->name(), &err), qPrintable(err));
        if (seed)
            seed(set->db());
        kv::CurrentUser = kv::Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        kv::registerAllForms();
    }
    void finish() { kv::SessionDb().close(); }
};

// The menu's form of the class, made as the menu makes it but kept when closed (the caller frees
// it); null when the menu has none.
inline QWidget *menuForm(const QString &className)
{
    for (const kv::FormEntry &e : kv::FormRegistry::instance().entries())
        if (e.className == className) {
            QWidget *w = e.factory(nullptr);
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            return w;
        }
    return nullptr;
}

} // namespace kvtest
