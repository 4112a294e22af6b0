// Button captions of the about box, the pre-login forms and the account-set manager: the letter after
// "&" is underlined and is the Alt shortcut, as in the lists' toolbars ("确定&Y" shows 确定Y).
#include "fixture.h"

#include "acctmgr/server01_frm.h"
#include "acctmgr/servermain_frm.h"
#include "acctmgr/servermainedit_frm.h"
#include "shell/mainwin/aab_frm.h"
#include "shell/mainwin/gyxt_frm.h"
#include "shell/startup/server_frm.h"
#include "shell/startup/userenter_frm.h"
#include "shell/startup/zt_select_frm.h"

#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;

using FormMaker = std::function<QWidget *()>;
// Lets a test data column hold a std::function. The rows store a maker and not a finished form,
// because the data function runs before the test body: the form must be built after the body's
// StartupEnv is in place.
Q_DECLARE_METATYPE(FormMaker)

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    void buttonCaptions_data()
    {
        QTest::addColumn<FormMaker>("make");
        QTest::addColumn<QStringList>("captions");
        const QStringList okQuit{QStringLiteral("确定&Y"), QStringLiteral("退出&Q")};
        QTest::newRow("关于系统") << FormMaker([] { return new Tsp_gyxt_frm; }) << okQuit;
        QTest::newRow("提示信息 (reconnect)") << FormMaker([] { return new Tsp_aab_frm(nullptr); })
                                            << QStringList{QStringLiteral("连接&O"), QStringLiteral("退出&Q")};
        QTest::newRow("服务器设置") << FormMaker([] { return new Tsp_server_frm; })
                                    << QStringList{QStringLiteral("确定&O"), QStringLiteral("退出&Q")};
        QTest::newRow("账套信息") << FormMaker([] { return new Tsp_zt_select_frm; }) << okQuit;
        QTest::newRow("操作员登录") << FormMaker([] { return new Tsp_userenter_frm; })
                                    << QStringList{QStringLiteral("服务器设置&F"), QStringLiteral("确定&Y"), QStringLiteral("退出&Q")};
        QTest::newRow("mendrel 登录") << FormMaker([] { return new acctmgr::Tsp_server01_frm; })
                                      << QStringList{QStringLiteral("确定&O"), QStringLiteral("退出&Q")};
        QTest::newRow("mendrel 账套管理")
            << FormMaker([] { return new acctmgr::Tsp_servermain_frm; })
            << QStringList{QStringLiteral("创建账套&N"), QStringLiteral("修改账套&E"), QStringLiteral("删除账套&D"),
                           QStringLiteral("备份账套&B"), QStringLiteral("恢复账套&H"), QStringLiteral("显示全部&A"),
                           QStringLiteral("退出&Q")};
        // These two makers capture this to pass m_master, which the class itself does not open;
        // the captions can be read without a database. The test object outlives its rows, so the
        // captured pointer stays valid.
        QTest::newRow("mendrel 创建账套") << FormMaker([this] {
            return new acctmgr::Tsp_servermainadd_frm(m_master, QString(), {});
        }) << okQuit;
        QTest::newRow("mendrel 修改账套") << FormMaker([this] {
            return new acctmgr::Tsp_servermainupdate_frm(m_master, {}, {});
        }) << okQuit;
    }

    // The form is declared after env and is therefore destroyed before it, while the private
    // settings path still applies. The captions are looked up among all push buttons of the form,
    // so a button missing from the row's list is tolerated, but a listed caption that is absent
    // fails.
    void buttonCaptions()
    {
        QFETCH(FormMaker, make);
        QFETCH(QStringList, captions);
        kvtest::StartupEnv env;
        std::unique_ptr<QWidget> form(make());
        QStringList shown;
        for (QPushButton *b : form->findChildren<QPushButton *>())
            shown << b->text();
        for (const QString &c : captions) {
            QVERIFY2(shown.contains(c), qPrintable(QStringLiteral("%1 not among %2").arg(c, shown.join(QLatin1Char(' ')))));
            // The underlined letter is the button's Alt shortcut.
            const QChar letter = c.at(c.indexOf(QLatin1Char('&')) + 1);
            // For "确定&Y" the "&" is at index 2, the letter at index 3 is Y, and the mnemonic Qt
            // derives from the caption must be Alt+Y.
            QCOMPARE(QKeySequence::mnemonic(c), QKeySequence(QStringLiteral("Alt+") + letter));
        }
        // This runs over the buttons shown, not the captions expected, so a caption such as
        // "确定(&Y)" fails on an unlisted button too.
        for (const QString &s : shown)
            QVERIFY2(!s.contains(QStringLiteral("(&")), qPrintable(s));
        const QString dir = qEnvironmentVariable("KORVANE_GRAB_DIR");
        if (!dir.isEmpty()) {
            // Not shown: showing the pre-login forms would reach for a server.
            form->adjustSize();
            form->grab().save(dir + QStringLiteral("/captions_") + QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".png"));
        }
    }

private:
    Database m_master;
};

QTEST_MAIN(TestCaptions)
#include "test_captions.moc"
