/*
 * Builds the query dialog from a small table of fields, gathers the entries into
 * StockPickerCriteria and passes them to the caller's callback. Object names tie the parts
 * together: criteria() and pickGoods() find the controls by the names given in the constructor, so
 * both sides must change together. The callback does the loading, and this class reports its
 * database errors.
 */
#include "stock/pickers/stockfind_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/openinglists.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

StockFindForm::StockFindForm(Database &db, bool withWarehouse, Run run, QWidget *parent)
    : GoodsFindDialog(parent), m_db(db), m_warehouse(withWarehouse), m_run(std::move(run))
{
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(kFixedDialogFlags);
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    // kind: 0 edit, 1 edit with ▼, 2 read-only aqua edit with ▼, 3 combo box
    struct F { const char *name; const char *caption; int kind; const char *button; };
    QList<F> fields{{"Edit21", "商品编号", 1, "SpeedButton6"}, {"Edit22", "商品名称%", 0, nullptr},
                    {"Edit23", "条形码%", 0, nullptr},        {"Edit24", "商品规格%", 0, nullptr},
                    {"Edit25", "分类名称", 2, "SpeedButton8"}, {"ComboBox1", "库存单位", 3, nullptr}};
    // The combo boxes are numbered without a gap, so 停用 is ComboBox3 with a warehouse field and
    // ComboBox2 without one. criteria() makes the same distinction.
    if (withWarehouse)
        fields << F{"ComboBox2", "仓库名称", 3, nullptr} << F{"ComboBox3", "停用", 3, nullptr};
    else
        fields << F{"ComboBox2", "停用", 3, nullptr};
    fields << F{"Edit1", "备注%", 0, nullptr};
    int i = 0;
    for (const F &f : fields) {
        // Two fields share a row and each takes two grid columns: field 3 lands in row 1, column
        // 2, and the ninth field (index 8), present only with a warehouse, in row 4, column 0.
        const int row = i / 2, col = (i % 2) * 2;
        ++i;
        QWidget *w = nullptr;
        const QString name = QString::fromLatin1(f.name);
        if (f.kind == 3) {
            auto *c = new QComboBox(this);
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            const QString caption = QString::fromUtf8(f.caption);
            // Tested by caption, since the name of this box depends on withWarehouse.
            if (caption == QStringLiteral("停用"))
                c->addItems({QStringLiteral("Y"), QStringLiteral("N")});
            else if (name == QLatin1String("ComboBox1"))
                c->addItems(openingList(c, db, QStringLiteral("SELECT dwmc FROM sp_dwb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("dwmc"))));
            else
                c->addItems(openingList(c, db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc"))));
            // Filling an empty combo box makes its first item current, so without this the dialog
            // would open with "Y" already entered as a condition. It must come after the items are
            // added.
            c->setEditText(QString());
            w = c;
        } else {
            auto *e = new QLineEdit(this);
            if (f.kind == 2)
                setCategoryBox(e);
            w = e;
        }
        w->setObjectName(name);
        w->setFixedWidth(f.button ? 100 : 120);
        w->installEventFilter(this);
        addControl(w);
        QToolButton *pick = nullptr;
        if (f.kind == 1) {
            pick = addDropButton(QString::fromLatin1(f.button));
            connect(pick, &QToolButton::clicked, this, &StockFindForm::pickGoods);
        } else if (f.kind == 2) {
            pick = addCategoryButton(QString::fromLatin1(f.button));
        }
        addCaptioned(grid, row, col, QString::fromUtf8(f.caption), w, pick);
    }
    root->addLayout(grid);
    root->addLayout(addConfirmRow());
}

StockFindForm::~StockFindForm()
{
    // The pickers this dialog opened go with it (the category picker with GoodsFindDialog).
    m_goodsPicker.free();
}

StockPickerCriteria StockFindForm::criteria() const
{
    StockPickerCriteria c;
    c.spbh = text("Edit21");
    c.spmc = text("Edit22");
    c.sptxm = text("Edit23");
    c.spgg = text("Edit24");
    // Whether a category was chosen is carried apart from its code and is judged by the name shown
    // in the box.
    c.category = categoryChosen();
    c.categoryCode = categoryCode();
    c.spdwmc = text("ComboBox1");
    // Without a warehouse field ckmc keeps its default value.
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
        // After a database error the dialog stays open and the entries can be corrected and run
        // again. The callback must not be empty: calling an empty std::function throws
        // std::bad_function_call, which is not caught here.
        m_run(criteria());
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
}

void StockFindForm::pickGoods()
{
    m_goodsPicker.pickCodeInto(m_db, this, lineEdit(QStringLiteral("Edit21")));
}

} // namespace kv
