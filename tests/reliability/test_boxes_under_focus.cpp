// One failure, one box, under a real focus. Message boxes here really show and take the focus from
// the box the user was typing in, as X gives it (scripted dialogs take none): a code box whose
// leaving looks something up must not look it up again behind the box that tells the first
// look-up's failure, nor behind any other window that takes the focus (the reconnect prompt). The
// goods pickers opened with the connection gone say so once, their own words and the cause.
#include "focusedboxes.h"
#include "masterdata/goods/master/goodsrules.h"
#include "platform/application.h"
#include "shell/session.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/glsz_frm.h"
#include "stock/pickers/linepickers.h"
#include "stock/reports/reportforms.h"
#include "testdb.h"

#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;

namespace {

const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");

// A step driven on `db`: `fail` takes the connection away at the moment the user acts.
using Run = std::function<void(Database &db, const std::function<void()> &fail)>;

struct Case {
    QString failed;  // the screen's message; empty: nothing is to be told
    Run run;
};

void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Typed key by key into the box, which holds the focus.
QLineEdit *typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
    return box;
}

QLineEdit *edit(QWidget *form, const QString &name) { return form->findChild<QLineEdit *>(name); }

// 设置 of the stock-in list, a code typed in `box`; the user presses Enter there.
Case settingsEnter(const char *box)
{
    return {kQueryFailed, [box](Database &db, const std::function<void()> &fail) {
                Tsp_sprkglsz_frm f(db);
                activate(&f);
                QLineEdit *code = typeInto(edit(&f, QString::fromLatin1(box)), QStringLiteral("X01"));
                fail();
                QTest::keyClick(code, Qt::Key_Return);
            }};
}

// An entry form of `type` with its partner filled and a handler's code being typed, when the
// connection goes and the user clicks `button`.
Case entryButton(const char *type, const char *button)
{
    return {goods::kGoodsLoadFailed, [type, button](Database &db, const std::function<void()> &fail) {
                const DocumentType &t = DocumentTypes::get(QString::fromLatin1(type));
                DocumentListForm list(t, db);
                DocumentEntryForm f(t, DocumentEntryForm::Mode::Add, db, &list, &list);
                activate(&f);
                qobject_cast<QLineEdit *>(f.control(QStringLiteral("Edit3")))->setText(QStringLiteral("DW01"));
                typeInto(qobject_cast<QLineEdit *>(f.control(QStringLiteral("Edit1"))), QStringLiteral("X01"));
                fail();
                QTest::mouseClick(f.control(QString::fromLatin1(button)), Qt::LeftButton);
            }};
}

const QHash<QString, Case> &cases()
{
    static const QHash<QString, Case> all = {
        {QStringLiteral("设置: Enter in 经办人编号"), settingsEnter("Edit1")},
        {QStringLiteral("设置: Enter in 供应商编号"), settingsEnter("Edit3")},
        {QStringLiteral("设置: the reconnect prompt takes the focus from 经办人编号"),
         {QString(), [](Database &db, const std::function<void()> &fail) {
              Tsp_sprkglsz_frm f(db);
              activate(&f);
              typeInto(edit(&f, QStringLiteral("Edit1")), QStringLiteral("X01"));
              fail();
              // As the keep-alive's prompt does: a modal window of its own over the dialog.
              QDialog prompt(&f);
              prompt.setWindowTitle(QStringLiteral("连接"));
              prompt.exec();
          }}},
        {QStringLiteral("采购订单: 商品信息"), entryButton("cgdd", "SpeedButton8")},
        {QStringLiteral("采购订单: 供应商--商品关联"), entryButton("cgdd", "SpeedButton88")},
        {QStringLiteral("销售订单: 客户--商品关联"), entryButton("xsdd", "SpeedButton88")},
        {QStringLiteral("商品入库明细 查询: ▼ of 商品编号"),
         {goods::kGoodsLoadFailed, [](Database &db, const std::function<void()> &fail) {
              DocumentReportForm report(DocumentTypes::get(QStringLiteral("sprk")), ReportKind::Detail, db);
              std::unique_ptr<QDialog> find(report.createFindForm());
              activate(find.get());
              fail();
              QTest::mouseClick(find->findChild<QWidget *>(QStringLiteral("SpeedButton6")), Qt::LeftButton);
          }}},
    };
    return all;
}

void seed(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK01', '一号仓')"));
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '张三', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty) VALUES ('DW01', '甲公司', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_flb (flbh, flmc) VALUES ('00000001', '五金')"));
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, spdwmc, spflbh, spflmc, spty) VALUES ('SP01', '螺丝', '个', '00000001', '五金', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj) VALUES ('SP01', 'DW01', '个', 2)"));
    db.exec(QStringLiteral("INSERT INTO sp_sp_khb (spbh, khbh, jydw, spdj) VALUES ('SP01', 'DW01', '个', 3)"));
}

} // namespace

class TestBoxesUnderFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerLinePickers(); }
    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz();
        SystemSettings.bh = 0;  // staff numbers typed
        CallerCode = Tsp_spbs();
    }

    void toldOnce_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("ended");  // PostgreSQL: the session ended by another; else the connection closed
        QStringList names = cases().keys();
        names.sort();
        for (const bool ended : {false, true})
            for (const QString &name : names)
                QTest::addRow("%s, %s", qPrintable(name), ended ? "session ended" : "connection closed") << name << ended;
    }

    void toldOnce()
    {
        QFETCH(QString, step);
        QFETCH(bool, ended);
        const Case c = cases().value(step);
        QVERIFY(c.run);
        KV_FRESH_ACCOUNT_SET(a);
        if (ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        // The forms work on a connection of their own, so that the one taken away is not the set's.
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db && db->isOpen());
        seed(*db);
        QString cause;
        bool failed = false;
        const auto fail = [&] {
            if (ended) {
                const QVariant pid = db->scalar(QStringLiteral("select pg_backend_pid()"));
                a.db().scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid});
                cause = QStringLiteral("与数据库服务器的连接已经中断!");
            } else {
                db->close();
                cause = QStringLiteral("数据库连接没有打开!");
            }
            failed = true;
        };
        kvtest::FocusedBoxes boxes;
        c.run(*db, fail);
        QVERIFY(failed);
        const QStringList expected = c.failed.isEmpty() ? QStringList() : QStringList{c.failed + QLatin1Char('\n') + cause};
        QCOMPARE(boxes.texts(), expected);
        // Every box took the focus, as under X: what the test saw is what a user sees.
        QCOMPARE(boxes.focused, QList<bool>(expected.size(), true));
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestBoxesUnderFocus t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_boxes_under_focus.moc"
