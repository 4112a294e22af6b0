#pragma once
// Message boxes and file dialogs go through this one seam, so tests can answer them.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QDialog;
class QEvent;
class QFileDialog;
class QLineEdit;
class QObject;
class QWidget;

namespace kv {

inline const QString kInfoCaption = QStringLiteral("信息框");
inline const QString kConfirmCaption = QStringLiteral("确认框");

// A file dialog that keeps its state between uses, as the forms' dialog components did: the
// chosen filter (1-based, in the "text|pattern|text|pattern" filter string) and folder stay.
struct FileDialogState {
    QString title;
    QString fileName;
    QString filter;      // "描述|*.xls|描述|*.txt"
    int filterIndex = 1; // 1-based
    QString folder;
    // An open dialog refuses a name that is not there; false lets a typed name through, for a form
    // that completes it itself.
    bool existingOnly = true;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // Information icon, OK button.
    virtual void information(QWidget *parent, const QString &text, const QString &caption) = 0;
    // Yes and No buttons; true for Yes.
    virtual bool question(QWidget *parent, const QString &text, const QString &caption) = 0;
    // False when cancelled; otherwise the state holds the chosen file and filter.
    virtual bool saveFile(QWidget *parent, FileDialogState &state) = 0;
    virtual bool openFile(QWidget *parent, FileDialogState &state) = 0;

    static DialogService &instance();
    // Replaces the service (tests); nullptr restores the real dialogs. Not owned.
    static void install(DialogService *service);
};

// Shortcuts with the system's captions.
void showInfo(const QString &text, QWidget *parent = nullptr);
// Loads the toolkit's own Chinese texts (qtbase_zh_CN) so that its standard dialogs and the edit
// boxes' context menu speak Chinese like the rest of the program; false when they are not installed.
bool installToolkitTranslations();
// The program speaks Chinese (China) whatever the system's language: the default locale (calendar
// month and day names, dates) and the toolkit's own texts. Called at start, before any window.
bool useChineseLocale();
// A file dialog's details (type, size, date) in Chinese: the toolkit fills them from the system's
// locale and has no Chinese names for the file types.
void localizeFileDialog(QFileDialog *dialog);
bool askYesNo(const QString &text, QWidget *parent = nullptr);
bool askOverwrite(const QString &text, QWidget *parent = nullptr);  // caption 确认框
// A password box: it shows "*" for each character typed.
void makePasswordBox(QLineEdit *edit);

// The combo box a key went to: X gives an editable box's keys to the box itself (its edit's focus
// proxy), other senders to the edit; nullptr for any other control.
QComboBox *keyComboBox(QObject *watched);
// Return or keypad Enter pressed in a combo box whose list is closed.
bool isEnterInClosedCombo(QObject *watched, QEvent *event);
// Runs `run` on Enter in the box while its list is closed, wherever the key was delivered; the key
// goes no further.
void onEnterInClosedCombo(QComboBox *box, std::function<void()> run);

// The keys of the find and settings dialogs: Enter confirms (in a combo box only while its list is
// closed) and Escape closes. For an eventFilter; true when the key was taken.
bool dialogConfirmKey(QObject *watched, QEvent *event, QDialog *dialog, const std::function<void()> &confirm);

// The real dialogs.
class WidgetDialogs : public DialogService {
public:
    void information(QWidget *parent, const QString &text, const QString &caption) override;
    bool question(QWidget *parent, const QString &text, const QString &caption) override;
    bool saveFile(QWidget *parent, FileDialogState &state) override;
    bool openFile(QWidget *parent, FileDialogState &state) override;
};

// Answers from a script and records what was shown; installed for its lifetime.
class ScriptedDialogs : public DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    struct Shown { QString caption; QString text; bool question; };
    QList<Shown> shown;
    QList<bool> answers;        // consumed by questions; No when empty
    QStringList files;          // consumed by file dialogs; cancel when empty
    QList<int> filterIndexes;   // consumed with files; keep the state's index when empty
    QList<FileDialogState> fileDialogs;  // what each file dialog was opened with

    void information(QWidget *parent, const QString &text, const QString &caption) override;
    bool question(QWidget *parent, const QString &text, const QString &caption) override;
    bool saveFile(QWidget *parent, FileDialogState &state) override;
    bool openFile(QWidget *parent, FileDialogState &state) override;
    QStringList texts() const;
    QString lastText() const;
};

} // namespace kv
