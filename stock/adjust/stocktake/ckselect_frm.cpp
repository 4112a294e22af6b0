#include "stock/adjust/stocktake/ckselect_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/openinglists.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {
const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");
} // namespace

Tsp_ckselect_frm::Tsp_ckselect_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("sp_ckselect_frm"));
    setWindowTitle(QStringLiteral("选择盘点仓库"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("盘点仓库"), this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMaxVisibleItems(20);
    // Auto drop-down: typing shows the whole list, the name that matches marked, and the keys stay
    // in the box.
    m_combo->completer()->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_combo->completer()->setMaxVisibleItems(20);
    m_combo->setMinimumWidth(200);
    // Enter in the box with its list closed is 确定.
    onEnterInClosedCombo(m_combo, [this] { confirm(); });
    row->addWidget(m_combo, 1);
    lay->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("确定&Y"), this);
    ok->setObjectName(QStringLiteral("SpeedButton1"));
    auto *quit = new QPushButton(QStringLiteral("退出&Q"), this);
    quit->setObjectName(QStringLiteral("SpeedButton2"));
    for (QPushButton *b : {ok, quit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &Tsp_ckselect_frm::confirm);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    readList();
}

void Tsp_ckselect_frm::readList()
{
    // The names as they are now; the list is not refreshed while the picker lives, unless it could
    // not be read: then the picker closed, and reads it again when it opens again.
    m_combo->clear();
    m_combo->addItems(openingList(this, m_db, QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc"))));
    m_combo->setCurrentIndex(-1);
    m_listRead = !openingFailed(this);
}

int Tsp_ckselect_frm::exec()
{
    if (!m_listRead && !openingFailed(this))
        readList();
    pickShown(PickedWarehouse);
    return QDialog::exec();
}

bool Tsp_ckselect_frm::confirm()
{
    const QString name = m_combo->currentText();
    QString refused;
    if (name.isEmpty())
        refused = QStringLiteral("盘点仓库不能为空!");
    else {
        try {
            if (!m_db.keyExists(QStringLiteral("sp_ckb"), QStringLiteral("ckmc"), name))
                refused = QStringLiteral("盘点仓库不存在!");
        } catch (const DbError &e) {
            // The name stays in the box for the next try.
            refused = dbFailureText(kQueryFailed, e);
        }
    }
    if (!refused.isEmpty()) {
        showInfo(refused, this);
        m_combo->setFocus();
        return false;
    }
    PickedWarehouse.text = name;
    pickConfirmed(PickedWarehouse);
    accept();
    return true;
}

void Tsp_ckselect_frm::done(int r)
{
    pickClosing(PickedWarehouse);
    QDialog::done(r);
}

} // namespace kv
