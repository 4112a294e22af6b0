#pragma once
// What the record documents' tests share: screenshots of the forms on request.

#include <QDir>
#include <QWidget>

namespace recordfx {

// KV_RECORD_SHOTS=<dir> saves what the forms look like.
inline void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_RECORD_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

} // namespace recordfx
