#pragma once
// The desktop's own programs and the end of the process, behind seams that tests replace.

#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

namespace kv::desktop {

using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;
using UrlOpener = std::function<bool(const QUrl &url)>;
using Terminator = std::function<void()>;

// Starts a program detached, by path and argument list (never through a shell).
bool startProgram(const QString &program, const QStringList &arguments = {});
// Opens an address or a local file with the desktop's default handler.
bool openUrl(const QUrl &url);
// Ends the process's event loops: the program ends without the exit question.
void terminateApplication();

// Replace the real behaviour (tests); an empty function restores it.
void setLauncher(Launcher launcher);
void setUrlOpener(UrlOpener opener);
void setTerminator(Terminator terminator);

// The first of the candidate programs found on the search path, or empty.
QString findProgram(const QStringList &candidates);

// The product's web page (系统网站, about box).
QString productWebSite();
QString developerName();

} // namespace kv::desktop
