/*
 * Builds small dialogs out of named controls. Each add function that files a control gives it its
 * object name first and then stores it in one hash under that name, where control, text and
 * lineEdit look it up later. Watched boxes send their events through eventFilter to
 * dialogConfirmKey, and both that route and the 确定 button end in confirmed, which the concrete
 * dialog implements. The free functions and CaptionRows work on plain widgets and layouts and need
 * no ConfirmDialog.
 */
#include "shell/gridkit/confirmdialog.h"

#include "platform/dialogs.h"
#include "platform/focus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kv {

ConfirmDialog::ConfirmDialog(QWidget *parent) : QDialog(parent)
{
    // The derived constructor adds its boxes only after this one returns, so no box exists yet and
    // the focus can only be settled later.
    openAtFirstBox(this);
}

// An unknown name gives a null control, both casts fail and the result is an empty string, so a
// misspelt name reads just like an empty box.
QString ConfirmDialog::text(const QString &name) const
{
    QWidget *w = control(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return QString();
}

QLineEdit *ConfirmDialog::lineEdit(const QString &name) const
{
    // Null for an unknown name and for a control of another type, a combo box included, so the
    // name must be one given to addEdit or another line edit.
    return qobject_cast<QLineEdit *>(control(name));
}

QLineEdit *ConfirmDialog::addEdit(const QString &name)
{
    auto *e = new QLineEdit(this);
    // The name must be set before addControl, which uses it as the key. A second control with the
    // same name replaces the first in the hash.
    e->setObjectName(name);
    e->installEventFilter(this);
    addControl(e);
    return e;
}

QToolButton *ConfirmDialog::addDropButton(const QString &name, int width, bool tip, QWidget *parent)
{
    auto *b = new QToolButton(parent ? parent : this);
    b->setObjectName(name);
    b->setText(QStringLiteral("▼"));
    if (tip)
        b->setToolTip(QStringLiteral("选择"));
    if (width > 0)
        b->setFixedWidth(width);
    // Unnamed buttons would all share the empty key and push each other out of the hash.
    if (!name.isEmpty())
        addControl(b);
    return b;
}

// Takes two grid columns: with col 0 the caption is in 0 and the box in 1, so the next pair in
// that row starts at 2.
void ConfirmDialog::addCaptioned(QGridLayout *grid, int row, int col, const QString &caption, QWidget *box, QWidget *button)
{
    grid->addWidget(new QLabel(caption, this), row, col, Qt::AlignRight);
    if (button)
        grid->addLayout(boxWithButton(box, button), row, col + 1);
    else
        grid->addWidget(box, row, col + 1);
}

QHBoxLayout *ConfirmDialog::addConfirmRow()
{
    auto *ok = new QToolButton(this);
    ok->setObjectName(QStringLiteral("SpeedButton1"));
    ok->setText(QStringLiteral("确定&Y"));
    auto *quit = new QToolButton(this);
    quit->setObjectName(QStringLiteral("SpeedButton2"));
    quit->setText(QStringLiteral("退出&Q"));
    for (QToolButton *b : {ok, quit}) {
        b->setMinimumWidth(75);
        addControl(b);
    }
    // The layout has no parent yet. The caller puts it into the dialog's layout, which then owns
    // it; the buttons already belong to the dialog.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(quit);
    row->addStretch();
    // A null sender means the button was used, so confirmed must not dereference its argument
    // unchecked.
    connect(ok, &QToolButton::clicked, this, [this] { confirmed(nullptr); });
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);
    return row;
}

// Files its buttons under the same two names as addConfirmRow, so a dialog uses one of the two
// rows, not both.
QWidget *ConfirmDialog::addConfirmRowRight()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->addStretch(1);
    for (const auto &[name, caption] : {std::pair{"SpeedButton1", "确定&Y"}, std::pair{"SpeedButton2", "退出&Q"}}) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        addControl(b);
        h->addWidget(b);
    }
    // The buttons are fetched back by name because the loop variable is gone. The static cast
    // holds as the loop has just filed QToolButtons under both names.
    connect(static_cast<QToolButton *>(control(QStringLiteral("SpeedButton1"))), &QToolButton::clicked, this, [this] { confirmed(nullptr); });
    connect(static_cast<QToolButton *>(control(QStringLiteral("SpeedButton2"))), &QToolButton::clicked, this, &QDialog::reject);
    return row;
}

QComboBox *ConfirmDialog::addUpperList(const QString &name, const QStringList &items, bool keepCursor)
{
    auto *c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // Adding items to an empty combo box selects the first one. Index -1 undoes that, so text()
    // gives an empty string until something is typed or chosen.
    c->setCurrentIndex(-1);
    // The inner line edit exists only once the box is editable, so setEditable must come first.
    upperCaseInput(c->lineEdit(), keepCursor);
    // Both the box and its inner edit are watched, so the object handed to confirmed can be the
    // inner edit, which has no entry in the hash.
    c->installEventFilter(this);
    c->lineEdit()->installEventFilter(this);
    addControl(c);
    return c;
}

QComboBox *ConfirmDialog::addYesNo(const QString &name, bool keepCursor)
{
    return addUpperList(name, {QStringLiteral("Y"), QStringLiteral("N")}, keepCursor);
}

QWidget *ConfirmDialog::addTickedDate(int n, const QDate &date)
{
    auto *box = new QWidget(this);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto *tick = new QCheckBox(box);
    tick->setObjectName(QStringLiteral("CheckBox%1").arg(n));
    auto *edit = new QDateEdit(box);
    edit->setObjectName(QStringLiteral("DateTimePicker%1").arg(n));
    // The quoted parts are literal text: 5 March 2024 shows as 2024年3月5日, without leading zeros.
    edit->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    edit->setCalendarPopup(true);
    edit->installEventFilter(this);
    // The starting date goes in before tickOnChosenDate gets the pair, so it is not a change made
    // after the wiring.
    edit->setDate(date);
    tickOnChosenDate(tick, edit);
    h->addWidget(tick);
    h->addWidget(edit, 1);
    addControl(tick);
    addControl(edit);
    return box;
}

bool ConfirmDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true stops the event here, so the watched box never handles a key that has been
    // used up.
    if (dialogConfirmKey(watched, event, this, [this, watched] { confirmed(watched); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

QComboBox *completingListBox(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->setMaxVisibleItems(20);
    c->setInsertPolicy(QComboBox::NoInsert);
    // completer() is null until the box is editable, so these calls depend on setEditable above.
    c->completer()->setCompletionMode(QCompleter::PopupCompletion);
    c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

void upperCaseInput(QLineEdit *e, bool keepCursor)
{
    // textEdited fires for the user's typing but not for setText, so the setText inside does not
    // call this handler again.
    QObject::connect(e, &QLineEdit::textEdited, e, [e, keepCursor](const QString &t) {
        // Read before setText, which moves the cursor to the end. Typing x after the a of "abc"
        // gives "axbc" with the cursor at 2; the text becomes "AXBC" with the cursor at 4, and
        // keepCursor puts it back to 2.
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        if (keepCursor)
            e->setCursorPosition(pos);
    });
}

QHBoxLayout *boxWithButton(QWidget *box, QWidget *button)
{
    auto *h = new QHBoxLayout;
    h->setSpacing(0);
    h->addWidget(box);
    h->addWidget(button);
    pickerKeys(box, qobject_cast<QAbstractButton *>(button));
    return h;
}

QWidget *boxWithButtonWidget(QWidget *parent, QWidget *box, QWidget *button, int gap)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(gap);
    h->addWidget(box, 1);
    h->addWidget(button);
    pickerKeys(box, qobject_cast<QAbstractButton *>(button));
    return w;
}

void CaptionRows::add(const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption, m_grid->parentWidget());
    if (m_fillCell) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(label, m_row, 0);
    } else {
        m_grid->addWidget(label, m_row, 0, Qt::AlignRight);
    }
    m_grid->addWidget(field, m_row, 1);
    // After each add, row() is the next free row, where a caller can place something of its own.
    ++m_row;
}

} // namespace kv
