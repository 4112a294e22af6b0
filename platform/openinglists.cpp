#include "openinglists.h"

#include "dbfailure.h"
#include "nextrow.h"

#include <QDialog>
#include <QEvent>
#include <QSqlQuery>
#include <QVariant>

namespace kv {

namespace {

// Set on a dialog from its opening's first failed list until it has closed.
const char *const kFailed = "kvOpeningListFailed";

// Tells a failure met before the dialog showed, when it shows.
class TellWhenShown : public QObject {
public:
    TellWhenShown(QDialog *form, const QString &told) : QObject(form), m_form(form), m_told(told) { form->installEventFilter(this); }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_form && e->type() == QEvent::Show) {
            m_form->removeEventFilter(this);
            deleteLater();
            closeFailedOpening(m_form, m_told);
        }
        return false;
    }

private:
    QDialog *m_form;
    QString m_told;
};

void closeOpening(QDialog *form, const DbError &e)
{
    if (openingFailed(form))
        return;
    form->setProperty(kFailed, true);
    // A dialog kept for another showing reads its lists again then.
    QObject::connect(form, &QDialog::finished, form, [form] { form->setProperty(kFailed, QVariant()); }, Qt::SingleShotConnection);
    const QString told = dbFailureText(kOpenFailed, e);
    if (form->isVisible())
        closeFailedOpening(form, told);
    else
        new TellWhenShown(form, told);
}

} // namespace

QStringList openingList(QWidget *on, Database &db, const QString &sql, const QVariantList &params)
{
    auto *form = qobject_cast<QDialog *>(on->window());
    if (form && openingFailed(form))
        return {};  // closing already: its other lists are not shown
    QStringList read;
    try {
        QSqlQuery q = db.exec(sql, params);
        while (nextRow(q))
            read << q.value(0).toString();
    } catch (const DbError &e) {
        if (!form)
            throw;  // a form that is no dialog fails its opening by the opener's guard
        closeOpening(form, e);
        return {};  // never the rows read before the failure
    }
    return read;
}

bool openingFailed(const QWidget *form) { return form->property(kFailed).toBool(); }

} // namespace kv
