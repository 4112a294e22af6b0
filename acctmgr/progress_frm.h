#pragma once
// The progress forms of backup (Tsp_bfsjk_frm) and restore (Tsp_hfsjk_frm): caption 进度, no close
// box, a label, a file-copy animation and a bar that a 70 ms timer moves one step at a time. The
// work runs on a thread of its own, so the window keeps painting; the bar waits short of its end
// until the work is done, a success lets it run to the end, a failure sets it to the end at once,
// and the form closes when the bar is full.

#include "rules.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class QThread;

namespace kv::acctmgr {

class CopyAnimation;

class ProgressForm : public QDialog {
    Q_OBJECT
public:
    ProgressForm(const QString &label, std::function<Outcome()> work, QWidget *parent = nullptr);
    ~ProgressForm() override;
    Outcome outcome() const { return m_outcome; }
    QProgressBar *bar() const { return m_bar; }
    QLabel *label() const { return m_label; }

    // The timer's interval (70 ms); tests shorten it.
    static int &tickInterval();

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;      // Esc does not interrupt the work
    void closeEvent(QCloseEvent *e) override;

private:
    void tick();
    void workDone();
    QLabel *m_label;
    CopyAnimation *m_animation;
    QProgressBar *m_bar;
    QTimer *m_timer;
    QThread *m_thread = nullptr;
    std::function<Outcome()> m_work;
    Outcome m_outcome;
    bool m_started = false;
    bool m_done = false;
    bool m_closing = false;
};

class Tsp_bfsjk_frm : public ProgressForm {
    Q_OBJECT
public:
    Tsp_bfsjk_frm(const ServerAddress &server, const QString &sjkmc, const QString &path, QWidget *parent = nullptr);
};

class Tsp_hfsjk_frm : public ProgressForm {
    Q_OBJECT
public:
    Tsp_hfsjk_frm(const ServerAddress &server, const QString &sjkmc, const QString &path, QWidget *parent = nullptr);
};

} // namespace kv::acctmgr
