#include "goodsdr_frm.h"

#include "platform/dialogs.h"
#include "shell/jd_frm.h"
#include "shell/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::goods {

Tsp_spdr_frm::Tsp_spdr_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("sp_spdr_frm"));
    setWindowTitle(QStringLiteral("导入商品信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("文件所在路径(Excel格式)"), this));
    auto *pathBox = new QHBoxLayout;
    pathBox->setSpacing(0);
    pathEdit = new QLineEdit(this);
    browseButton = new QToolButton(this);
    browseButton->setText(QStringLiteral("▼"));
    pathBox->addWidget(pathEdit);
    pathBox->addWidget(browseButton);
    lay->addLayout(pathBox);
    auto *options = new QGroupBox(QStringLiteral("选项"), this);
    auto *ol = new QHBoxLayout(options);
    autoNumberCheck = new QCheckBox(QStringLiteral("自动生成编号"), options);
    duplicateNameCheck = new QCheckBox(QStringLiteral("名称重复提示"), options);
    autoNumberCheck->setChecked(true);
    duplicateNameCheck->setChecked(true);
    ol->addWidget(autoNumberCheck);
    ol->addWidget(duplicateNameCheck);
    ol->addStretch(1);
    lay->addWidget(options);
    auto *note = new QPlainTextEdit(this);
    note->setReadOnly(true);
    note->setPlainText(QStringLiteral("1.标准的Excel格式在本系统目录的excel文件夹里面,请\n按里面格式填写相关信息。\n"
                                      "2.选择自动生成编号,商品编号将由系统自动产生。\n3.选择名称重复提示,已经存在相同名称时系统将提示\n"
                                      "是否导入。\n4.部分没有导入进来的资料可以用系统的修改功能来修\n改。"));
    note->setFixedHeight(130);
    lay->addWidget(note);
    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定&Y"), this);
    quitButton = new QPushButton(QStringLiteral("退出&Q"), this);
    okButton->setAutoDefault(false);
    quitButton->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(quitButton);
    lay->addLayout(buttons);
    resize(400, 340);
    connect(browseButton, &QToolButton::clicked, this, &Tsp_spdr_frm::browse);
    connect(okButton, &QPushButton::clicked, this, [this] { runImport(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget *w : std::initializer_list<QWidget *>{pathEdit, autoNumberCheck, duplicateNameCheck})
        w->installEventFilter(this);
}

void Tsp_spdr_frm::browse()
{
    FileDialogState state;
    state.title = QStringLiteral("打开");
    state.filter = QStringLiteral("Microsoft Excel(*.xls)|*.xls");
    state.fileName = pathEdit->text();
    if (DialogService::instance().openFile(this, state))
        pathEdit->setText(state.fileName);
}

bool Tsp_spdr_frm::runImport()
{
    struct Hold {
        std::function<void(bool)> &f;
        explicit Hold(std::function<void(bool)> &s) : f(s) { if (f) f(true); }
        ~Hold() { if (f) f(false); }
    } hold(suspend);  // the list is redrawn once, whatever the outcome
    const QString path = pathEdit->text();
    if (const QString m = checkImportPath(path); !m.isEmpty()) {
        showInfo(m, this);
        if (path.isEmpty())
            pathEdit->setFocus();
        return false;
    }
    XlsSheet sheet;
    QString error;
    if (!sheet.open(path, &error)) {
        showInfo(error, this);
        return false;
    }
    ImportOptions o;
    o.autoNumber = autoNumberCheck->isChecked();
    o.askDuplicateName = duplicateNameCheck->isChecked();
    o.snMask = SystemSettings.sn;
    o.djMask = SystemSettings.dj;
    GoodsImporter importer(m_db, o);
    Tsp_jd_frm *progress = nullptr;
    importer.started = [&](int maximum) {
        progress = new Tsp_jd_frm(QApplication::activeWindow());
        progress->setMaximum(maximum);
        progress->showNow();
    };
    importer.step = [&] { if (progress) progress->step(); };
    importer.ask = [this](const QString &q) { return askYesNo(q, this); };
    const ImportOutcome out = importer.run(sheet);
    closeProgress(progress);
    if (out.message.isEmpty())
        return false;  // nothing to import
    if (out.committed) {
        if (appended)
            appended(out.rows);
        showInfo(out.message, this);
        return true;
    }
    showInfo(out.message, this);
    if (reopen)
        reopen();
    return false;
}

bool Tsp_spdr_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            runImport();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace kv::goods
