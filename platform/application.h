#pragma once
// The programs' application object. A failure that a screen let out of a slot or an event handler
// would otherwise pass through the toolkit's event loop and end the program with every open window
// and what was typed in them; here it is told in the system's words and the program goes on. This is
// the last line only: each screen catches its own failures where it reads or writes and says its own
// message.

#include <QApplication>
#include <functional>

namespace kv {

inline const QString kActionFailed = QStringLiteral("操作过程中出现错误!");

class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Tests: called with the text told for each failure that reached the last line (nullptr: none).
    static void setEscapeWatcher(std::function<void(const QString &text)> watcher);
};

} // namespace kv
