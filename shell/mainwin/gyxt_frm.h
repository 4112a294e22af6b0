/*
 * Declares a label that behaves like a link and the dialog that carries it. The label tracks the
 * mouse and reports clicks by a signal; the dialog turns that signal and clicks on its picture
 * into the same action.
 */
#pragma once
// The about box 关于系统.

#include <QDialog>
#include <QLabel>

class QPushButton;

namespace kv {

// The web address caption: red and underlined under the mouse, blue otherwise.
class LinkCaption : public QLabel {
    Q_OBJECT
public:
    explicit LinkCaption(const QString &text, QWidget *parent);
    bool hovered() const { return m_hovered; }
signals:
    void clicked();
protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
private:
    // The only place that changes m_hovered, so the flag and the look stay in step.
    void setHovered(bool on);
    bool m_hovered = false;
};

class Tsp_gyxt_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_gyxt_frm(QWidget *parent = nullptr);
    // The widgets handed out here remain owned by the dialog and are gone once it is destroyed.
    LinkCaption *link() const { return m_link; }
    QLabel *picture() const { return m_picture; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *quitButton() const { return m_quit; }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
private:
    void openSite();
    QLabel *m_picture;
    LinkCaption *m_link;
    QPushButton *m_ok;
    QPushButton *m_quit;
};

} // namespace kv
