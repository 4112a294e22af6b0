/*
 * Messages, questions and file choices go through one replaceable service: helpers such as
 * showInfo and askYesNo ask DialogService::instance(), which returns the installed service or else
 * the one that runs real modal boxes. A ScriptedDialogs object installs itself while it lives,
 * records what it is asked to show and answers from queues, so the same callers run without a
 * window. A file choice travels in a FileDialogState, read for the opening settings and written
 * back only when a file was chosen. The remaining code makes the toolkit's own texts Chinese and
 * decides when Enter belongs to a combo box's open list and when to the dialog.
 */
#include "dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv {

// Not owned; null means the widget dialogs are in use.
static DialogService *g_service = nullptr;

DialogService &DialogService::instance()
{
    static WidgetDialogs real;
    // Looked up on each call, so an install takes effect from the next dialog on.
    return g_service ? *g_service : real;
}

// Nothing here deletes the service, so it must outlive its installation; null brings the widget
// dialogs back.
void DialogService::install(DialogService *service)
{
    g_service = service;
}

// Needs the application object, which becomes the translator's parent and keeps it alive while it
// is installed.
bool installToolkitTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool useChineseLocale()
{
    QLocale chinese(QLocale::Chinese, QLocale::China);
    // Figures are formatted by the program's masks; the toolkit's own number texts stay without
    // thousands separators, as they were under the C locale.
    chinese.setNumberOptions(QLocale::OmitGroupSeparator);
    // The default reaches each QLocale() made afterwards, such as those in ChineseFileDetails. It
    // stays set even when the translations fail to load; the result reports only on those.
    QLocale::setDefault(chinese);
    return installToolkitTranslations();
}

namespace {

// The details columns of the file dialog's model: 1 size, 2 type, 3 date modified.
class ChineseFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Names, icons and sorting roles pass through unchanged; only the display text of columns 1 to
    // 3 is replaced.
    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // The file model understands only its own indexes, so the proxy's index is mapped back
        // first.
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
        case 2:
            // Tested before isDir(), because a root is a directory too and would be called a
            // folder.
            if (info.isRoot())
                return QStringLiteral("驱动器");
            if (info.isDir())
                return QStringLiteral("文件夹");
            // suffix() is what follows the last dot: "a.tar.gz" shows as "gz 文件", a name without a
            // dot as plain "文件".
            return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix() + QStringLiteral(" 文件");
        default:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
    }
};

} // namespace

void localizeFileDialog(QFileDialog *dialog)
{
    // Set before the proxy model, which a native dialog would ignore. The dialog is the proxy's
    // parent and frees it.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setProxyModel(new ChineseFileDetails(dialog));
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

// The least width of a message box with this caption, so that the window frame shows the caption
// whole: the toolkit leaves 50 pixels beside it, less than a frame's icon and three buttons take,
// with a title font often larger than ours.
static int messageBoxWidth(const QString &caption)
{
    const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
    // With a caption 60 pixels wide and a font 16 high this gives 60 + 12 * 16 = 252 pixels.
    return fm.horizontalAdvance(caption) + 12 * fm.height();
}

void makePasswordBox(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
}

// The box sizes itself to its layout when shown; a spacer across the layout keeps it wide enough.
static void widenForCaption(QMessageBox &box, const QString &caption)
{
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(messageBoxWidth(caption), 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

QComboBox *keyComboBox(QObject *watched)
{
    if (auto *c = qobject_cast<QComboBox *>(watched))
        return c;
    // In an editable combo box the keys arrive at its inner line edit; the comparison keeps out
    // any other line edit that merely has a combo box as parent.
    if (auto *e = qobject_cast<QLineEdit *>(watched))
        if (auto *c = qobject_cast<QComboBox *>(e->parent()); c && c->lineEdit() == e)
            return c;
    return nullptr;
}

// A null combo box counts as having no open list, so dialogConfirmKey can pass on keyComboBox's
// result unchecked.
static bool comboListOpen(const QComboBox *c)
{
    return c && c->view() && c->view()->isVisible();
}

// While the list is open, Enter picks the highlighted entry and must be left to the combo box.
bool isEnterInClosedCombo(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    QComboBox *c = keyComboBox(watched);
    return c && !comboListOpen(c);
}

namespace {

class EnterInCombo : public QObject {
public:
    // The box owns the filter. The line edit is watched only if it exists now, so make the box
    // editable before calling this.
    EnterInCombo(QComboBox *box, std::function<void()> run) : QObject(box), m_run(std::move(run))
    {
        box->installEventFilter(this);
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(this);
    }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isEnterInClosedCombo(watched, event))
            return false;
        m_run();
        // Swallowing the key keeps it from also reaching the dialog and pressing its default
        // button.
        return true;
    }
private:
    std::function<void()> m_run;
};

} // namespace

void onEnterInClosedCombo(QComboBox *box, std::function<void()> run)
{
    new EnterInCombo(box, std::move(run));
}

// True means the key was used up, and the calling event filter should stop it there.
bool dialogConfirmKey(QObject *watched, QEvent *event, QDialog *dialog, const std::function<void()> &confirm)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (comboListOpen(keyComboBox(watched)))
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
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    widenForCaption(box, caption);
    box.exec();
}

bool WidgetDialogs::question(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    widenForCaption(box, caption);
    // Only the Yes button gives true; Escape or closing the window counts as No.
    return box.exec() == QMessageBox::Yes;
}

// "描述|*.xls|描述|*.txt" into Qt's "描述 (*.xls);;描述 (*.txt)".
static QStringList qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Texts pair up as description and pattern: "A|*.xls;*.xlsx|B|*.txt" gives "A (*.xls *.xlsx)"
    // and "B (*.txt)". A last description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
    }
    return out;
}

// On cancel it returns false and leaves state as it was.
static bool runFileDialog(QWidget *parent, FileDialogState &state, QFileDialog::AcceptMode mode)
{
    QFileDialog dlg(parent, state.title);
    dlg.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet, so existingOnly matters only for opening.
    dlg.setFileMode(mode == QFileDialog::AcceptSave || !state.existingOnly ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The toolkit does not ask here, so a returned save name may belong to an existing file.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    localizeFileDialog(&dlg);
    const QStringList filters = qtFilters(state.filter);
    dlg.setNameFilters(filters);
    // filterIndex counts from 1; 0 or a number past the list leaves the dialog's own preselection.
    if (state.filterIndex >= 1 && state.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[state.filterIndex - 1]);
    if (!state.folder.isEmpty())
        dlg.setDirectory(state.folder);
    if (!state.fileName.isEmpty())
        dlg.selectFile(state.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    state.fileName = dlg.selectedFiles().first();
    // Back to counting from 1: the second filter is 1 + 1 = 2, and one not found is -1 + 1 = 0.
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
// Restores the widget dialogs, not a service installed earlier, so two of these should not be
// nested.
ScriptedDialogs::~ScriptedDialogs() { DialogService::install(nullptr); }

void ScriptedDialogs::information(QWidget *, const QString &text, const QString &caption)
{
    shown.append({caption, text, false});
}

bool ScriptedDialogs::question(QWidget *, const QString &text, const QString &caption)
{
    // The last field marks a question, as against a plain message.
    shown.append({caption, text, true});
    // Answers are used up in order; once they run out, the reply is No.
    return answers.isEmpty() ? false : answers.takeFirst();
}

bool ScriptedDialogs::saveFile(QWidget *, FileDialogState &state)
{
    // Recorded before the changes below, so it shows what the caller asked for.
    fileDialogs.append(state);
    // An empty queue plays the user cancelling.
    if (files.isEmpty())
        return false;
    state.fileName = files.takeFirst();
    // Taken only along with a file; without an entry the caller's index stays. The folder is not
    // updated, unlike in runFileDialog.
    if (!filterIndexes.isEmpty())
        state.filterIndex = filterIndexes.takeFirst();
    return true;
}

bool ScriptedDialogs::openFile(QWidget *parent, FileDialogState &state)
{
    // Opening and saving share one queue and one record, in the order of the calls.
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
