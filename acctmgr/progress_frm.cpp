/*
 * Runs one long job on a worker thread while a modal form shows an animation and a bar. Showing
 * the form starts the job; the job stores its outcome in the form and ends its thread, and
 * workDone then raises m_done on the form's own thread. The timer's tick alone closes the form by
 * itself, once m_done is set and the bar is full. The backup and restore forms differ only in
 * label and job.
 */
#include "progress_frm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::acctmgr {

// A sheet flying from one folder to the other, as the desktop's file-copy animation shows it.
class CopyAnimation : public QWidget {
public:
    explicit CopyAnimation(QWidget *parent) : QWidget(parent) { setFixedHeight(48); }
    void advance()
    {
        m_frame = (m_frame + 1) % 24;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int w = width();
        auto folder = [&](int x) {
            p.setPen(QColor(160, 120, 20));
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(x, 18, 36, 24);
            p.drawRect(x, 13, 14, 6);
        };
        folder(20);
        folder(w - 56);
        // Frames run from 0 to 23, so dividing by 23 makes the last frame land exactly on 1.
        const double t = m_frame / 23.0;
        const int x0 = 38, x1 = w - 38;
        const int x = int(x0 + (x1 - x0) * t) - 8;
        // A parabola that is 0 at both ends and highest halfway: frame 0 gives y = 22, frame 11
        // gives about 4, frame 23 gives 22 again.
        const int y = int(22 - 18 * 4 * t * (1 - t));
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::white);
        p.drawRect(x, y, 16, 20);
        for (int i = 0; i < 3; ++i)
            p.drawLine(x + 3, y + 5 + 4 * i, x + 13, y + 5 + 4 * i);
    }

private:
    int m_frame = 0;
};

int &ProgressForm::tickInterval()
{
    static int ms = 70;
    return ms;
}

ProgressForm::ProgressForm(const QString &label, std::function<Outcome()> work, QWidget *parent)
    : QDialog(parent), m_work(std::move(work))
{
    setWindowTitle(QStringLiteral("进度"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    m_label = new QLabel(label, this);
    m_animation = new CopyAnimation(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_animation);
    lay->addWidget(m_bar);
    lay->addWidget(m_label);
    setFixedSize(342, 130);
    m_timer = new QTimer(this);
    // Read once here, so a changed tickInterval() affects only forms built afterwards.
    m_timer->setInterval(tickInterval());
    connect(m_timer, &QTimer::timeout, this, &ProgressForm::tick);
    m_timer->start();  // runs from the moment the form exists
}

ProgressForm::~ProgressForm()
{
    // The worker calls m_work and writes m_outcome through this, so it must have ended before the
    // members are destroyed.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void ProgressForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A form that is hidden and shown again must not start the job a second time.
    if (m_started)
        return;
    m_started = true;
    m_thread = QThread::create([this] { m_outcome = m_work(); });
    // The queued connection runs workDone in the form's event loop, after the worker has finished
    // writing m_outcome.
    connect(m_thread, &QThread::finished, this, &ProgressForm::workDone, Qt::QueuedConnection);
    m_thread->start();
}

void ProgressForm::workDone()
{
    m_done = true;
    if (!m_outcome.ok)
        m_bar->setValue(m_bar->maximum());
}

void ProgressForm::tick()
{
    m_animation->advance();
    const int next = m_bar->value() + 1;
    // While the job runs the bar stops at 99, since 100 is not below the maximum. After a failure
    // workDone has set 100 already, so min() keeps 101 down to 100 and this same tick closes the
    // form.
    if (m_done || next < m_bar->maximum())
        m_bar->setValue(std::min(next, m_bar->maximum()));
    if (m_done && m_bar->value() == m_bar->maximum()) {
        m_timer->stop();
        m_closing = true;
        accept();
    }
}

void ProgressForm::reject()
{
    if (m_closing)
        QDialog::reject();
}

void ProgressForm::closeEvent(QCloseEvent *e)
{
    // With the job done but the bar still filling, the base handler calls reject(), which does
    // nothing until m_closing is set, so the form stays open until tick accepts it.
    if (!m_done)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

Tsp_bfsjk_frm::Tsp_bfsjk_frm(const ServerAddress &server, const QString &sjkmc, const QString &path, QWidget *parent)
    : ProgressForm(QStringLiteral("正在备份账套"), [server, sjkmc, path] { return runBackup(server, sjkmc, path); }, parent)
{
    setObjectName(QStringLiteral("sp_bfsjk_frm"));
}

Tsp_hfsjk_frm::Tsp_hfsjk_frm(const ServerAddress &server, const QString &sjkmc, const QString &path, QWidget *parent)
    : ProgressForm(QStringLiteral("正在恢复账套"), [server, sjkmc, path] { return runRestore(server, sjkmc, path); }, parent)
{
    setObjectName(QStringLiteral("sp_hfsjk_frm"));
}

} // namespace kv::acctmgr
