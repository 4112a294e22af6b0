// The entry forms' headers opened from their lists in the real main window at 800×600 and at
// 1024×768, each on a screen of that size (the forms are maximised on it), every box holding what it typically holds (a partner name of
// twelve ideographs, a four-ideograph handler, ten-character codes, a remark of twenty): each box
// shows its text whole and is on the screen, or reached by scrolling the header to it.
#include "mainonscreens.h"

#include "platform/dialogs.h"
#include "shell/formregistry.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/documenttype.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtTest>

#include <memory>

using namespace kv;
using kvtest::menuNumber;
using kvtest::screenOfSize;

namespace {

// What each header box typically holds, by its name; the stock-take's Edit3 is its warehouse and
// its Edit8 its remark.
QString typicalText(const QString &code, const QString &box)
{
    const QString remark = QStringLiteral("请于月底前送货到二号仓库并电话通知仓管员");
    static const QHash<QString, QString> texts{
        {QStringLiteral("Edit1"), QStringLiteral("RY20250001")},
        {QStringLiteral("Edit2"), QStringLiteral("欧阳明华")},
        {QStringLiteral("Edit3"), QStringLiteral("DW20250001")},
        {QStringLiteral("Edit4"), QStringLiteral("杭州红星五金机电有限公司")},
        {QStringLiteral("Edit6"), QStringLiteral("XS2512280001")},
        {QStringLiteral("Edit25"), QStringLiteral("市场销售部")},
        {QStringLiteral("Edit50"), QStringLiteral("杭州市西湖区文三路100号")},
        {QStringLiteral("Edit51"), QStringLiteral("0571-88886666")},
        {QStringLiteral("Edit52"), QStringLiteral("0571-88886667")},
        {QStringLiteral("Edit56"), QStringLiteral("市场销售部")},
        {QStringLiteral("Edit58"), QStringLiteral("13912345678")},
        {QStringLiteral("ComboBox1"), QStringLiteral("一号成品仓库")},
        {QStringLiteral("ComboBox2"), QStringLiteral("其他入库")},
        {QStringLiteral("ComboBox51"), QStringLiteral("王小明【LX20250001】")},
    };
    if (box == QLatin1String("Edit10") || box == QLatin1String("Edit8"))
        return remark;
    if (code == QLatin1String("sppd") && box == QLatin1String("Edit3"))
        return QStringLiteral("一号成品仓库");
    if (code == QLatin1String("spdb") && box == QLatin1String("ComboBox2"))
        return QStringLiteral("二号原料仓库");
    return texts.value(box);
}

// The room a line edit gives its text: its contents as the style lays them out, less the text
// margins and the two pixels QLineEdit keeps on each side.
int textRoom(const QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return r.width() - 2 * 2;
}

// Why the box's text is not seen whole; empty when it is.
QString notWhole(QWidget *box, QLineEdit *text)
{
    if (!box->isVisible())
        return QStringLiteral("hidden");
    // A header that scrolls is scrolled to the box, as the focus moving into it would.
    for (QWidget *p = box->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureWidgetVisible(box, 0, 0);
            QCoreApplication::processEvents();
            break;
        }
    if (const QString why = kvtest::unseen(box); !why.isEmpty())
        return why;
    const int need = text->fontMetrics().horizontalAdvance(text->displayText());
    const int room = textRoom(text);
    if (need > room)
        return QStringLiteral("\"%1\" needs %2 pixels, has %3").arg(text->displayText()).arg(need).arg(room);
    return QString();
}

} // namespace

class TestEntryHeaders : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    void placeMain(const QSize &size)
    {
        m_on.place(size);
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        QVERIFY2(screenOfSize(QSize(800, 600)) && screenOfSize(QSize(1024, 768)), "run with the screens of screens3.json");
        m_on.start();
    }
    void cleanup() { m_on.closeChildren(); }
    void cleanupTestCase() { m_on.finish(); }

    // Every document type's add form, the stock-take's among them, over its list at each size.
    void headerBoxesShowTheirText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QSize>("size");
        for (const QSize &size : {QSize(800, 600), QSize(1024, 768)})
            for (const DocumentType &t : DocumentTypes::all())
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(t.caption).arg(size.width()).arg(size.height()))) << t.code << size;
    }
    void headerBoxesShowTheirText()
    {
        QFETCH(QString, code);
        QFETCH(QSize, size);
        ScriptedDialogs dialogs;
        placeMain(size);
        const DocumentType &type = DocumentTypes::get(code);
        const QString listClass = type.formClass(QStringLiteral("gl"));
        m_on.main->openMenuItem(menuNumber(listClass));
        QCoreApplication::processEvents();
        QMdiSubWindow *sub = m_on.main->openChild(listClass);
        QVERIFY(sub);
        auto *list = qobject_cast<DocumentListForm *>(sub->widget());
        QVERIFY(list);

        // Made as the list's 添加 makes it, and shown (maximised on the list's screen).
        std::unique_ptr<QDialog> form(DocumentFormFactories::forType(type).add(*list));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->isMaximized());
        QCOMPARE(form->screen(), m_on.main->screen());
        QVERIFY2(form->screen()->geometry().contains(form->frameGeometry()),
                 qPrintable(QStringLiteral("the form's frame is %1x%2").arg(form->frameGeometry().width()).arg(form->frameGeometry().height())));

        // Every named box of the header, with its typical text.
        static const QRegularExpression named(QStringLiteral("^(Edit\\d+|ComboBox\\d+|DateTimePicker\\d)$"));
        QWidget *header = form->findChild<QWidget *>(QStringLiteral("Label4"))->parentWidget();
        QList<QPair<QWidget *, QLineEdit *>> boxes;
        for (QWidget *w : header->findChildren<QWidget *>(named)) {
            const QString text = typicalText(code, w->objectName());
            if (auto *d = qobject_cast<QDateEdit *>(w)) {
                d->setDate(QDate(2025, 12, 28));
                boxes << qMakePair(w, d->findChild<QLineEdit *>());
            } else if (auto *c = qobject_cast<QComboBox *>(w)) {
                QVERIFY2(!text.isEmpty(), qPrintable(w->objectName()));
                c->setEditText(text);
                boxes << qMakePair(w, c->lineEdit());
            } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
                QVERIFY2(!text.isEmpty(), qPrintable(w->objectName()));
                e->setText(text);
                e->setCursorPosition(0);
                boxes << qMakePair(w, e);
            }
        }
        QVERIFY(boxes.size() >= 5);
        QCoreApplication::processEvents();
        form->grab().save(QStringLiteral("entry_header_%1_%2x%3.png").arg(code).arg(size.width()).arg(size.height()));

        QStringList cut;
        for (const auto &[box, text] : boxes)
            if (const QString why = notWhole(box, text); !why.isEmpty())
                cut << box->objectName() + QLatin1Char(' ') + why;
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestEntryHeaders)
#include "test_entry_headers.moc"
