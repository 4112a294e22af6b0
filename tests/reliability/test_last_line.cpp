// The last line: a failure a screen let out of a slot or an event handler is told once in the
// system's words, and the program goes on with its windows and what was typed in them.
#include "platform/application.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

using namespace kv;

namespace {

// A widget whose paint fails each time it is drawn.
class FailingPaint : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { throw DbError(QStringLiteral("与数据库服务器的连接已经中断!")); }
};

} // namespace

class TestLastLine : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_escaped.clear();
        Application::setEscapeWatcher([this](const QString &text) { m_escaped << text; });
    }
    void cleanup() { Application::setEscapeWatcher(nullptr); }

    // What escaped a click, a timer under the event loop and a key: told once, the form and its
    // text still there, the loop still running.
    void failureLeavingASlotIsToldAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("dbFailure");
        QTest::addColumn<QString>("told");
        const QString cause = QStringLiteral("读取数据表sp_ryb时数据库服务器报告了错误!");
        QTest::newRow("database failure from a click") << 0 << true << kActionFailed + QLatin1Char('\n') + cause;
        QTest::newRow("other failure from a timer") << 1 << false << kActionFailed;
        QTest::newRow("database failure from a key") << 2 << true << kActionFailed + QLatin1Char('\n') + cause;
    }
    void failureLeavingASlotIsToldAndTheProgramGoesOn()
    {
        QFETCH(int, how);
        QFETCH(bool, dbFailure);
        QFETCH(QString, told);
        ScriptedDialogs dialogs;
        const auto fail = [&] {
            if (dbFailure)
                throw DbError(QStringLiteral("读取数据表sp_ryb时数据库服务器报告了错误!"), QStringLiteral("driver text"));
            throw std::runtime_error("bad_alloc or such");
        };
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new QLineEdit(&form);
        auto *button = new QPushButton(QStringLiteral("保存"), &form);
        layout->addWidget(edit);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &form, fail);
        QObject::connect(edit, &QLineEdit::returnPressed, &form, fail);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        edit->setText(QStringLiteral("上午录入的内容"));

        if (how == 0) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (how == 1) {
            QEventLoop loop;
            QTimer::singleShot(0, &form, fail);
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();  // the loop goes on after the failure and ends when asked
        } else {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
        }

        QCOMPARE(m_escaped, QStringList{told});
        QCOMPARE(dialogs.texts(), QStringList{told});
        QVERIFY(form.isVisible());
        QCOMPARE(edit->text(), QStringLiteral("上午录入的内容"));
    }

    // A failure repeated while its message is open (a paint behind the box) opens no second box.
    void repeatedFailureOpensOneBoxAtATime()
    {
        int boxes = 0;
        class CountingDialogs : public ScriptedDialogs {
        public:
            explicit CountingDialogs(int &n, QWidget *w) : m_n(n), m_w(w) {}
            void information(QWidget *parent, const QString &text, const QString &caption) override
            {
                ++m_n;
                m_w->repaint();  // fails again while this box is open
                ScriptedDialogs::information(parent, text, caption);
            }
        private:
            int &m_n;
            QWidget *m_w;
        };
        FailingPaint w;
        w.resize(100, 100);
        CountingDialogs dialogs(boxes, &w);
        w.show();
        QTRY_VERIFY(boxes >= 1);
        QCOMPARE(m_escaped.size(), 2 * boxes);  // each box told two failures
        w.hide();
    }

private:
    QStringList m_escaped;
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestLastLine t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_last_line.moc"
