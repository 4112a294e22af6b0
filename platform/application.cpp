#include "application.h"

#include "dbfailure.h"
#include "dialogs.h"

namespace kv {

namespace {

std::function<void(const QString &)> &watcher()
{
    static std::function<void(const QString &)> w;
    return w;
}

// Told while a message of the last line is open, a failure repeated by the events behind the box
// (a paint, a timer) would open box after box; one is enough.
bool telling = false;

void tell(const QString &text)
{
    if (watcher())
        watcher()(text);
    if (telling)
        return;
    telling = true;
    showInfo(text, QApplication::activeWindow());
    telling = false;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        tell(dbFailureText(kActionFailed, e));
    } catch (...) {
        // Any other failure's text is the toolkit's or a library's, in English: not shown.
        tell(kActionFailed);
    }
    return false;
}

void Application::setEscapeWatcher(std::function<void(const QString &)> w)
{
    watcher() = std::move(w);
}

} // namespace kv
