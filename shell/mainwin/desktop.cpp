/*
 * Passes program starts, address opening and the end of the application to a replacement function
 * when one is set, and to Qt otherwise. The replacements are shared by the whole process and stay
 * in force until another function, or an empty one, is set.
 */
#include "shell/mainwin/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kv::desktop {

namespace {
// Function-local statics are built on first use, so a setter works even during another file's
// static initialisation.
Launcher &launcherSlot() { static Launcher l; return l; }
UrlOpener &openerSlot() { static UrlOpener o; return o; }
Terminator &terminatorSlot() { static Terminator t; return t; }
} // namespace

bool startProgram(const QString &program, const QStringList &arguments)
{
    if (launcherSlot())
        return launcherSlot()(program, arguments);
    // A detached process outlives this one, which the main window's relogin() depends on.
    return QProcess::startDetached(program, arguments);
}

bool openUrl(const QUrl &url)
{
    if (openerSlot())
        return openerSlot()(url);
    return QDesktopServices::openUrl(url);
}

void terminateApplication()
{
    if (terminatorSlot()) {
        terminatorSlot()();
        return;
    }
    // Leaves every running event loop, modal ones included, so main() returns.
    QCoreApplication::exit(0);
}

void setLauncher(Launcher launcher) { launcherSlot() = std::move(launcher); }
void setUrlOpener(UrlOpener opener) { openerSlot() = std::move(opener); }
void setTerminator(Terminator terminator) { terminatorSlot() = std::move(terminator); }

QString findProgram(const QStringList &candidates)
{
    // The order is the preference: with kcalc listed second and the first candidate absent, the
    // path of kcalc is returned.
    for (const QString &c : candidates) {
        const QString path = QStandardPaths::findExecutable(c);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString productWebSite()
{
    return QStringLiteral("https://www.qirunda.example.com/");
}

QString developerName()
{
    return QStringLiteral("Qirunda软件工作室");
}

} // namespace kv::desktop
