#include "jd_frm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv {

Tsp_jd_frm::Tsp_jd_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sp_jd_frm"));
    setWindowTitle(QStringLiteral("进度"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(342, 130);
    auto *lay = new QVBoxLayout(this);
    m_busy = new QProgressBar(this);  // the moving "copying" strip at the top
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(12);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    auto *label = new QLabel(QStringLiteral("进度"), this);
    label->setAlignment(Qt::AlignCenter);
    lay->addWidget(m_busy);
    lay->addWidget(m_bar);
    lay->addWidget(label);
}

void Tsp_jd_frm::setMaximum(int rows)
{
    m_bar->setRange(0, qMax(rows, 0));
    m_bar->setValue(0);
    m_position = 0;
}

void Tsp_jd_frm::step()
{
    m_position = qMin(m_position + 1, m_bar->maximum());
    // The bar is set and painted a few times a second, not once a row: setting it works out its
    // whole look, and painting on every row cost a third of an import's time.
    if (m_sincePaint.isValid() && m_sincePaint.elapsed() < 40 && m_position < m_bar->maximum())
        return;
    m_bar->setValue(m_position);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sincePaint.start();
}

int Tsp_jd_frm::position() const { return m_position; }
int Tsp_jd_frm::maximum() const { return m_bar->maximum(); }

void Tsp_jd_frm::showNow()
{
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    show();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tsp_jd_frm::closeEvent(QCloseEvent *e)
{
    // Only the import closes it.
    if (m_closable) e->accept(); else e->ignore();
}

void Tsp_jd_frm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void closeProgress(Tsp_jd_frm *&frm)
{
    if (!frm)
        return;
    frm->m_closable = true;
    frm->close();
    delete frm;
    frm = nullptr;
}

} // namespace kv
