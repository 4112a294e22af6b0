/*
 * Builds the import form that concrete dialogs share and turns its path field into an opened
 * sheet. 确定 and Enter both lead to runImport(), which a subclass supplies; from there openSheet()
 * checks the path and opens the workbook, and runWithProgress() can take the sheet on. The picker
 * only fills the field, so a typed path and a picked one meet the same checks in openSheet().
 */
#include "importdlg.h"

#include "platform/focus.h"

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

namespace kv {

ImportDialog::ImportDialog(const Texts &texts, QWidget *parent) : QDialog(parent)
{
    setObjectName(texts.objectName);
    setWindowTitle(texts.title);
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
    duplicateNameCheck = new QCheckBox(texts.duplicateCaption, options);
    autoNumberCheck->setChecked(true);
    duplicateNameCheck->setChecked(true);
    ol->addWidget(autoNumberCheck);
    ol->addWidget(duplicateNameCheck);
    ol->addStretch(1);
    lay->addWidget(options);
    auto *note = new QPlainTextEdit(this);
    note->setReadOnly(true);
    note->setPlainText(texts.note);
    note->setFixedHeight(texts.noteHeight);
    lay->addWidget(note);
    auto *buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定&Y"), this);
    quitButton = new QPushButton(QStringLiteral("退出&Q"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then click
    // one of them. With that off, Enter starts the import only through eventFilter().
    okButton->setAutoDefault(false);
    quitButton->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(quitButton);
    lay->addLayout(buttons);
    resize(texts.size);
    connect(browseButton, &QToolButton::clicked, this, &ImportDialog::browse);
    pickerKeys(pathEdit, browseButton);
    // The result is dropped here: the dialog stays open after a run unless runImport() closes it
    // itself.
    connect(okButton, &QPushButton::clicked, this, [this] { runImport(); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    // Return and Escape get their special handling only while one of these three has the focus;
    // elsewhere QDialog's own key handling applies.
    for (QWidget *w : std::initializer_list<QWidget *>{pathEdit, autoNumberCheck, duplicateNameCheck})
        w->installEventFilter(this);
}

void ImportDialog::browse()
{
    FileDialogState state;
    state.title = QStringLiteral("打开");
    state.filter = QStringLiteral("Microsoft Excel(*.xls)|*.xls");
    // The current path goes in with the state and the chosen one comes back in the same member;
    // the field is rewritten only when openFile() returns true.
    state.fileName = pathEdit->text();
    if (DialogService::instance().openFile(this, state))
        pathEdit->setText(state.fileName);
}

bool ImportDialog::openSheet(WorkbookSheet &sheet)
{
    const QString path = pathEdit->text();
    // An empty message means the path passed. The focus is sent back to the field only when
    // nothing was entered.
    if (const QString m = checkImportPath(path); !m.isEmpty()) {
        showInfo(m, this);
        if (path.isEmpty())
            pathEdit->setFocus();
        return false;
    }
    QString error;
    if (!sheet.open(path, &error)) {
        showInfo(error, this);
        return false;
    }
    return true;
}

bool ImportDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            runImport();
            // The key is used up here, so neither the field nor the dialog acts on it a second
            // time.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace kv
