#pragma once
// The frame of the small dialogs of named boxes with 确定 and 退出 (the pickers' and lists' 查询
// dialogs, the entry settings 设置): the controls by the names of the original forms, Enter that
// confirms (in a combo box only while its list is closed) and Escape that closes, the 确定/退出 row,
// the ▼ buttons beside a box, the Y/N lists, upper-case boxes and the ticked date-range rows; it
// opens with the focus in its first box. Each
// dialog configures it with its own boxes, captions, statements and messages.

#include <QDialog>
#include <QHash>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace kv {

// The window flags of the fixed-size dialogs: a title and a close button, nothing else.
constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    QWidget *control(const QString &name) const { return m_controls.value(name); }

protected:
    explicit ConfirmDialog(QWidget *parent = nullptr);

    // What 确定 runs: from the box that had the Enter key, or from the button (nullptr).
    virtual void confirmed(QObject *from) = 0;

    // Keeps a control under its object name.
    void addControl(QWidget *w) { m_controls.insert(w->objectName(), w); }
    const QHash<QString, QWidget *> &controls() const { return m_controls; }
    // The text of a line edit or of a combo box's edit; "" for anything else.
    QString text(const QString &name) const;
    QString text(const char *name) const { return text(QString::fromLatin1(name)); }
    QLineEdit *lineEdit(const QString &name) const;

    // A line edit named `name`, kept, its keys watched.
    QLineEdit *addEdit(const QString &name);
    // The ▼ button of a box: "▼" with the tip 选择 (unless `tip` is false), `width` wide (0: its own
    // width); kept when it has a name. On the dialog unless another parent is given.
    QToolButton *addDropButton(const QString &name, int width = 20, bool tip = true, QWidget *parent = nullptr);
    // A caption at the right of cell (row, col) and its box, beside its ▼ button when given, in the next cell.
    void addCaptioned(QGridLayout *grid, int row, int col, const QString &caption, QWidget *box, QWidget *button = nullptr);
    // The 确定&Y (SpeedButton1) and 退出&Q (SpeedButton2) buttons, 75 wide at least, centred.
    QHBoxLayout *addConfirmRow();
    // The same two buttons at their own width, at the right of a row widget.
    QWidget *addConfirmRowRight();
    // An editable list of `items` (none chosen) whose typing turns upper case; its keys watched.
    QComboBox *addUpperList(const QString &name, const QStringList &items, bool keepCursor = true);
    QComboBox *addYesNo(const QString &name, bool keepCursor = true);
    // A ticked date: CheckBox<n> and DateTimePicker<n> ("yyyy年M月d日", with a calendar), on `date`.
    QWidget *addTickedDate(int n, const QDate &date);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QString, QWidget *> m_controls;
};

// An editable list that completes what is typed from its items, ignoring case, and never adds
// the typed text as an item (unit and setting lists).
QComboBox *completingListBox(QWidget *parent);

// Typing in the box turns upper case; keepCursor leaves the cursor where the typing was.
void upperCaseInput(QLineEdit *e, bool keepCursor = true);

// A box and its ▼ button side by side without a gap (a layout for a grid cell); F4 and Alt+Down in
// the box click the button.
QHBoxLayout *boxWithButton(QWidget *box, QWidget *button);
// The same in a widget of its own: the box takes the width, `gap` between them.
QWidget *boxWithButtonWidget(QWidget *parent, QWidget *box, QWidget *button, int gap = 0);

// The rows "caption: box" of a two-column grid, the captions at the right: placed there by the grid,
// or (fillCell) filling their cell with the text aligned at the right.
class CaptionRows {
public:
    explicit CaptionRows(QGridLayout *grid, bool fillCell = false) : m_grid(grid), m_fillCell(fillCell) {}
    void add(const QString &caption, QWidget *field);
    int row() const { return m_row; }
    QGridLayout *grid() const { return m_grid; }
private:
    QGridLayout *m_grid;
    bool m_fillCell;
    int m_row = 0;
};

} // namespace kv
