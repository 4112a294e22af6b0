#pragma once
// A help link: bold blue, drawn bold, underlined and red with the hand cursor while the mouse is over
// it; a click opens the local help topic when it is there (and does nothing when it is not).

#include <QLabel>

namespace kv::acctmgr {

class HelpLink : public QLabel {
    Q_OBJECT
public:
    HelpLink(const QString &caption, const QString &topic, QWidget *parent = nullptr);
    QString topicPath() const;
    bool hovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void paintState();
    QString m_topic;
    bool m_hovered = false;
};

} // namespace kv::acctmgr
