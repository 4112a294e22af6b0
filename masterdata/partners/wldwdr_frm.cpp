#include "wldwdr_frm.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/jd_frm.h"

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

namespace kv::partners {

Tsp_wldwdr_frm::Tsp_wldwdr_frm(PartnerDataset &target, QWidget *parent) : QDialog(parent), m_target(target)
{
    setObjectName(QStringLiteral("sp_wldwdr_frm"));
    setWindowTitle(QStringLiteral("导入往来单位信息"));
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
    note->setPlainText(QStringLiteral("1.标准的Excel格式在本系统目录的excel文件夹里面,请按\n里面格式填写相关信息。\n"
                                      "2.选择自动生成编号,往来单位编号将由系统自动产生。\n3.选择名称重复提示,已经存在相同名称时系统将提示是\n"
                                      "否导入。\n4.部分没有导入进来的资料可以用系统的修改功能来修\n改。"));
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
    resize(420, 320);
    connect(browseButton, &QToolButton::clicked, this, &Tsp_wldwdr_frm::browse);
    connect(okButton, &QPushButton::clicked, this, [this] { runImport(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget *w : std::initializer_list<QWidget *>{pathEdit, autoNumberCheck, duplicateNameCheck})
        w->installEventFilter(this);
}

void Tsp_wldwdr_frm::browse()
{
    FileDialogState state;
    state.title = QStringLiteral("打开");
    state.filter = QStringLiteral("Microsoft Excel(*.xls)|*.xls");
    state.fileName = pathEdit->text();
    if (DialogService::instance().openFile(this, state))
        pathEdit->setText(state.fileName);
}

bool Tsp_wldwdr_frm::runImport()
{
    const QString path = pathEdit->text();
    if (const QString m = checkImportPath(path); !m.isEmpty()) {
        showInfo(m, this);
        if (path.isEmpty())
            pathEdit->setFocus();
        return false;
    }
    PartnerSheet sheet;
    QString error;
    if (!sheet.open(path, &error)) {
        showInfo(error, this);
        return false;
    }
    ImportOptions o;
    o.autoNumber = autoNumberCheck->isChecked();
    o.askDuplicateName = duplicateNameCheck->isChecked();
    PartnerImporter importer(m_target.db(), o);
    Tsp_jd_frm *progress = nullptr;
    importer.started = [&](int maximum) {
        progress = new Tsp_jd_frm(QApplication::activeWindow());
        progress->setMaximum(maximum);
        progress->showNow();
    };
    importer.step = [&] {
        if (progress)
            progress->step();
    };
    importer.ask = [this](const QString &q) { return askYesNo(q, this); };
    const ImportOutcome out = importer.run(sheet);
    closeProgress(progress);
    if (out.message.isEmpty())
        return false;  // a header alone
    if (out.committed) {
        m_target.append(out.rows);
        showInfo(out.message, this);
        return true;
    }
    showInfo(out.message, this);
    try {
        m_target.reopen();  // nothing of this run stays in the list
    } catch (const DbError &) {
    }
    return false;
}

bool Tsp_wldwdr_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            runImport();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace kv::partners
