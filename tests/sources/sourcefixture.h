#pragma once
// What the tests of copying between documents on the real entry forms share: a document's stored
// rows as one text, opening a source's picker as a user would, and the stock of the first warehouse.

#include "platform/db.h"
#include "stock/docs/documententryform.h"
#include "stock/sources/sourcepickers.h"

#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

namespace srcfx {

// Every column of a document's header and lines, to see that copies leave it as it was.
inline QString snapshot(kv::Database &db, const kv::DocumentType &t, const QString &djbh)
{
    QStringList out;
    for (const QString &sql : {QStringLiteral("SELECT * FROM %1 WHERE djbh = ?").arg(t.headerTable()),
                               QStringLiteral("SELECT * FROM %1 WHERE djbh = ? ORDER BY id").arg(t.lineTable())}) {
        QSqlQuery q = db.exec(sql, {djbh});
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
    }
    return out.join(QLatin1Char('|'));
}

// Chooses a source through the form's source button or its opener menus; the picker is shown
// without blocking (SourcePickerForms::showModal).
inline kv::SourcePicker *openSource(kv::DocumentEntryForm &form, const kv::DocumentType &s)
{
    if (auto *b = qobject_cast<QToolButton *>(form.control(QStringLiteral("SpeedButton89"))); b && b->text() == s.caption + QStringLiteral("&E")) {
        b->click();
        return kv::SourcePickerForms::pickerOf(&form, s);
    }
    for (const char *menu : {"PopupMenu1", "PopupMenu2", "PopupMenu3"})
        if (auto *m = qobject_cast<QMenu *>(form.control(QString::fromLatin1(menu))))
            for (QAction *a : m->actions())
                if (a->text() == s.caption) {
                    a->trigger();
                    return kv::SourcePickerForms::pickerOf(&form, s);
                }
    return nullptr;
}

// The stock of a goods in warehouse CK01.
inline double stock(kv::Database &db, const char *spbh)
{
    return db.scalar(QStringLiteral("SELECT kcsl FROM sp_spkcb WHERE spbh = ? AND ckbh = 'CK01'"), {QString::fromLatin1(spbh)}).toDouble();
}

} // namespace srcfx
