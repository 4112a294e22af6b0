#include "stock/pickers/stockfind_frm.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "platform/dialogs.h"
#include "shell/session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

namespace {

QStringList listOf(Database &db, const QString &sql)
{
    QStringList out;
    try {
        QSqlQuery q = db.exec(sql);
        while (q.next())
            out << q.value(0).toString();
    } catch (const DbError &) {
        // The list concerned stays empty.
    }
    return out;
}

} // namespace

StockFindForm::StockFindForm(Database &db, bool withWarehouse, Run run, QWidget *parent)
    : QDialog(parent), m_db(db), m_warehouse(withWarehouse), m_run(std::move(run))
{
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    // kind: 0 edit, 1 edit with ▼, 2 read-only aqua edit with ▼, 3 combo box
    struct F { const char *name; const char *caption; int kind; const char *button; };
    QList<F> fields{{"Edit21", "商品编号", 1, "SpeedButton6"}, {"Edit22", "商品名称%", 0, nullptr},
                    {"Edit23", "条形码%", 0, nullptr},        {"Edit24", "商品规格%", 0, nullptr},
                    {"Edit25", "分类名称", 2, "SpeedButton8"}, {"ComboBox1", "库存单位", 3, nullptr}};
    if (withWarehouse)
        fields << F{"ComboBox2", "仓库名称", 3, nullptr} << F{"ComboBox3", "停用", 3, nullptr};
    else
        fields << F{"ComboBox2", "停用", 3, nullptr};
    fields << F{"Edit1", "备注%", 0, nullptr};
    int i = 0;
    for (const F &f : fields) {
        const int row = i / 2, col = (i % 2) * 2;
        ++i;
        grid->addWidget(new QLabel(QString::fromUtf8(f.caption), this), row, col, Qt::AlignRight);
        QWidget *w = nullptr;
        const QString name = QString::fromLatin1(f.name);
        if (f.kind == 3) {
            auto *c = new QComboBox(this);
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            const QString caption = QString::fromUtf8(f.caption);
            if (caption == QLatin1String("停用"))
                c->addItems({QStringLiteral("Y"), QStringLiteral("N")});
            else if (name == QLatin1String("ComboBox1"))
                c->addItems(listOf(db, QStringLiteral("SELECT dwmc FROM sp_dwb ORDER BY dwmc")));
            else
                c->addItems(listOf(db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ckmc")));
            c->setEditText(QString());
            w = c;
        } else {
            auto *e = new QLineEdit(this);
            if (f.kind == 2) {
                e->setReadOnly(true);
                e->setStyleSheet(QStringLiteral("background: aqua;"));
            }
            w = e;
        }
        w->setObjectName(name);
        w->setFixedWidth(120);
        w->installEventFilter(this);
        m_controls.insert(name, w);
        if (f.button) {
            w->setFixedWidth(100);
            auto *box = new QHBoxLayout;
            box->setSpacing(0);
            box->addWidget(w);
            auto *b = new QToolButton(this);
            b->setObjectName(QString::fromLatin1(f.button));
            b->setText(QStringLiteral("▼"));
            b->setToolTip(QStringLiteral("选择"));
            b->setFixedWidth(20);
            box->addWidget(b);
            grid->addLayout(box, row, col + 1);
            m_controls.insert(b->objectName(), b);
            if (f.kind == 1)
                connect(b, &QToolButton::clicked, this, &StockFindForm::pickGoods);
            else
                connect(b, &QToolButton::clicked, this, &StockFindForm::pickCategory);
        } else {
            grid->addWidget(w, row, col + 1);
        }
    }
    root->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QToolButton(this);
    ok->setObjectName(QStringLiteral("SpeedButton1"));
    ok->setText(QStringLiteral("确定&Y"));
    auto *quit = new QToolButton(this);
    quit->setObjectName(QStringLiteral("SpeedButton2"));
    quit->setText(QStringLiteral("退出&Q"));
    for (QToolButton *b : {ok, quit}) {
        b->setMinimumWidth(75);
        m_controls.insert(b->objectName(), b);
    }
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    buttons->addStretch();
    root->addLayout(buttons);
    connect(ok, &QToolButton::clicked, this, &StockFindForm::runQuery);
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);
}

StockFindForm::~StockFindForm()
{
    // The pickers this dialog opened go with it.
    FreeCodeTreePicker(CodeTree::Category);
    m_goodsPicker.free();
}

void StockFindForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_categoryCode.clear();
}

StockPickerCriteria StockFindForm::criteria() const
{
    auto text = [this](const char *n) -> QString {
        QWidget *w = m_controls.value(QString::fromLatin1(n));
        if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
        if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
        return QString();
    };
    StockPickerCriteria c;
    c.spbh = text("Edit21");
    c.spmc = text("Edit22");
    c.sptxm = text("Edit23");
    c.spgg = text("Edit24");
    c.category = !text("Edit25").isEmpty();
    c.categoryCode = m_categoryCode;
    c.spdwmc = text("ComboBox1");
    if (m_warehouse) {
        c.ckmc = text("ComboBox2");
        c.spty = text("ComboBox3");
    } else {
        c.spty = text("ComboBox2");
    }
    c.spbz = text("Edit1");
    return c;
}

void StockFindForm::runQuery()
{
    try {
        m_run(criteria());
    } catch (const DbError &) {
        showInfo(QStringLiteral("查询过程中出现错误!"), this);
    }
}

void StockFindForm::pickGoods()
{
    try {
        CallerCode.CallerCode[0] = 5;
        m_goodsPicker.get(m_db, this).exec();
        if (pickAccepted(PickedGoods))
            static_cast<QLineEdit *>(m_controls.value(QStringLiteral("Edit21")))->setText(PickedGoods.spbh);
    } catch (...) {
    }
}

void StockFindForm::pickCategory()
{
    if (PickFromCodeTree(CodeTree::Category, this)) {
        m_categoryCode = PickedCategory.code;
        static_cast<QLineEdit *>(m_controls.value(QStringLiteral("Edit25")))->setText(PickedCategory.name);
    }
}

bool StockFindForm::eventFilter(QObject *watched, QEvent *event)
{
    if (dialogConfirmKey(watched, event, this, [this] { runQuery(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
