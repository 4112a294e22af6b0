#pragma once
// The progress window of the imports: caption 进度, no close button.

#include <QDialog>
#include <QElapsedTimer>

class QProgressBar;
class QLabel;

namespace kv {

class Tsp_jd_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_jd_frm(QWidget *parent = nullptr);
    void setMaximum(int rows);
    void step();
    int position() const;
    int maximum() const;
    // Shows the window without being modal and paints it at once.
    void showNow();
protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
private:
    QProgressBar *m_busy;
    QProgressBar *m_bar;
    bool m_closable = false;
    int m_position = 0;          // rows done; the bar shows it when it is painted
    QElapsedTimer m_sincePaint;  // events are processed a few times a second, not once a row
    friend void closeProgress(Tsp_jd_frm *&);
};

// Closes and frees the window, clearing the pointer.
void closeProgress(Tsp_jd_frm *&frm);

} // namespace kv
