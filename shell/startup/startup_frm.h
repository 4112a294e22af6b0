#pragma once
// The splash shown while the program starts.

#include <QWidget>

namespace kv {

class Tsp_startup_frm : public QWidget {
    Q_OBJECT
public:
    explicit Tsp_startup_frm(QWidget *parent = nullptr);
protected:
    void paintEvent(QPaintEvent *) override;
};

namespace startup {
// Shows the splash, holds it for ms milliseconds of wall-clock time without handling anything
// but its first paint, then frees it.
void showSplash(int ms);
}

} // namespace kv
