#include "dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv {

static DialogService *g_service = nullptr;

DialogService &DialogService::instance()
{
    static WidgetDialogs real;
    return g_service ? *g_service : real;
}

void DialogService::install(DialogService *service)
{
    g_service = service;
}

bool installToolkitTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void showInfo(const QString &text, QWidget *parent)
{
    DialogService::instance().information(parent, text, kInfoCaption);
}

bool askYesNo(const QString &text, QWidget *parent)
{
    return DialogService::instance().question(parent, text, kInfoCaption);
}

bool askOverwrite(const QString &text, QWidget *parent)
{
    return DialogService::instance().question(parent, text, kConfirmCaption);
}

bool dialogConfirmKey(QObject *watched, QEvent *event, QDialog *dialog, const std::function<void()> &confirm)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (!combo && watched && watched->parent())
            combo = qobject_cast<QComboBox *>(watched->parent());
        if (combo && combo->view() && combo->view()->isVisible())
            return false;
        confirm();
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        dialog->reject();
        return true;
    }
    return false;
}

void WidgetDialogs::information(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.setButtonText(QMessageBox::Ok, QStringLiteral("确定"));
    box.exec();
}

bool WidgetDialogs::question(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setButtonText(QMessageBox::Yes, QStringLiteral("是(&Y)"));
    box.setButtonText(QMessageBox::No, QStringLiteral("否(&N)"));
    return box.exec() == QMessageBox::Yes;
}

// "描述|*.xls|描述|*.txt" into Qt's "描述 (*.xls);;描述 (*.txt)".
static QStringList qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
    }
    return out;
}

static bool runFileDialog(QWidget *parent, FileDialogState &state, QFileDialog::AcceptMode mode)
{
    QFileDialog dlg(parent, state.title);
    dlg.setAcceptMode(mode);
    dlg.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = qtFilters(state.filter);
    dlg.setNameFilters(filters);
    if (state.filterIndex >= 1 && state.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[state.filterIndex - 1]);
    if (!state.folder.isEmpty())
        dlg.setDirectory(state.folder);
    if (!state.fileName.isEmpty())
        dlg.selectFile(state.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    state.fileName = dlg.selectedFiles().first();
    state.filterIndex = filters.indexOf(dlg.selectedNameFilter()) + 1;
    state.folder = QFileInfo(state.fileName).absolutePath();
    return true;
}

bool WidgetDialogs::saveFile(QWidget *parent, FileDialogState &state)
{
    return runFileDialog(parent, state, QFileDialog::AcceptSave);
}

bool WidgetDialogs::openFile(QWidget *parent, FileDialogState &state)
{
    return runFileDialog(parent, state, QFileDialog::AcceptOpen);
}

ScriptedDialogs::ScriptedDialogs() { DialogService::install(this); }
ScriptedDialogs::~ScriptedDialogs() { DialogService::install(nullptr); }

void ScriptedDialogs::information(QWidget *, const QString &text, const QString &caption)
{
    shown.append({caption, text, false});
}

bool ScriptedDialogs::question(QWidget *, const QString &text, const QString &caption)
{
    shown.append({caption, text, true});
    return answers.isEmpty() ? false : answers.takeFirst();
}

bool ScriptedDialogs::saveFile(QWidget *, FileDialogState &state)
{
    fileDialogs.append(state);
    if (files.isEmpty())
        return false;
    state.fileName = files.takeFirst();
    if (!filterIndexes.isEmpty())
        state.filterIndex = filterIndexes.takeFirst();
    return true;
}

bool ScriptedDialogs::openFile(QWidget *parent, FileDialogState &state)
{
    return saveFile(parent, state);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto &s : shown)
        out << s.text;
    return out;
}

QString ScriptedDialogs::lastText() const
{
    return shown.isEmpty() ? QString() : shown.last().text;
}

} // namespace kv
