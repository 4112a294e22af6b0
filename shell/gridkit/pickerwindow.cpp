/*
 * Provides the fixed-size window of the pickers and the button bar at its top. PickerBar lays its
 * buttons, check box and search boxes out from left to right in the order they are added, and
 * enters each in a hash of controls under its object name. The pickerui functions make the single
 * widgets and footer columns and turn a grid row into a map of values.
 */
#include "shell/gridkit/pickerwindow.h"

#include "platform/focus.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

PickerWindow::PickerWindow(const QString &objectName, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowFlags(kFixedDialogFlags);
    setFixedSize(755, 453);
}

QToolButton *PickerWindow::button(const QString &name) const
{
    // Null when the name is unknown or belongs to something else, such as a check box or a search
    // box.
    return qobject_cast<QToolButton *>(m_controls.value(name));
}

PickerBar::PickerBar(QWidget *parent, QHash<QString, QWidget *> &controls, int rightMargin, int buttonWidth, const QString &buttonStyle)
    : m_controls(controls), m_buttonWidth(buttonWidth), m_buttonStyle(buttonStyle)
{
    m_bar = new QWidget(parent);
    m_bar->setObjectName(QStringLiteral("Panel1"));
    // Less the margins of 2 above and 2 below, 41 remain, just enough for the bar buttons' height
    // of 40.
    m_bar->setFixedHeight(45);
    m_layout = new QHBoxLayout(m_bar);
    m_layout->setContentsMargins(0, 2, rightMargin, 2);
    m_layout->setSpacing(0);
}

void PickerBar::addButtons(const QList<Button> &buttons)
{
    for (const Button &b : buttons)
        addButton(b);
}

QToolButton *PickerBar::addButton(const Button &button)
{
    // A button width of 0 or less falls back to the width given for the whole bar.
    QToolButton *b = pickerui::barButton(QString::fromUtf8(button.text), QString::fromLatin1(button.name), m_bar,
                                         button.width > 0 ? button.width : m_buttonWidth);
    if (!m_buttonStyle.isEmpty())
        b->setStyleSheet(m_buttonStyle);
    m_controls.insert(b->objectName(), b);
    m_layout->addWidget(b);
    return b;
}

QCheckBox *PickerBar::addContinuous()
{
    QCheckBox *c = pickerui::continuousBox(m_bar);
    m_controls.insert(c->objectName(), c);
    m_layout->addWidget(c);
    return c;
}

QLineEdit *PickerBar::addSearch(const QString &caption, const QString &name, int width, QObject *keys)
{
    auto *box = new QVBoxLayout;
    box->setSpacing(1);
    box->addWidget(new QLabel(caption, m_bar));
    auto *e = new QLineEdit(m_bar);
    e->setObjectName(name);
    e->setFixedWidth(width);
    // The given object's eventFilter sees the box's events before the box itself does, so it must
    // outlive its use here or be destroyed as a QObject, which removes the filter.
    e->installEventFilter(keys);
    box->addWidget(e);
    m_layout->addLayout(box);
    m_layout->addSpacing(3);
    m_controls.insert(name, e);
    return e;
}

namespace pickerui {

QToolButton *barButton(const QString &text, const QString &name, QWidget *parent, int width)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setFixedSize(width, 40);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    noFocus({b});  // clicked or pressed by its accelerator; the keys stay in the boxes and grids
    return b;
}

void countFooters(GridColumn &c)
{
    c.footer = FooterKind::Text;
    c.footerText = QStringLiteral("记录数");
    // Appends to the footers already there, so calling this twice on one column would give two
    // count lines.
    c.moreFooters << GridFooter{FooterKind::Count, QString()};
}

// The caption 总计 stands in the footer of the name column and the sum in the footer of the quantity
// column, so the two read together as one total line.
QList<GridColumn> stockColumns(int nameWidth, int quantityWidth)
{
    GridColumn name = column("ckmc", "仓库名称", nameWidth);
    name.footer = FooterKind::Text;
    name.footerText = QStringLiteral("总计");
    GridColumn quantity = column("kcsl", "库存数量", quantityWidth, ColumnKind::Quantity);
    quantity.footer = FooterKind::Sum;
    return {name, quantity};
}

QCheckBox *continuousBox(QWidget *parent)
{
    auto *c = new QCheckBox(QStringLiteral("连续选择"), parent);
    c->setObjectName(QStringLiteral("CheckBox1"));
    // Starts ticked, so choosing several in a row is the default until the user clears it.
    c->setChecked(true);
    return c;
}

// The keys are the field names in lower case: a field CKMC is found under "ckmc", so callers must
// ask in lower case. Of two fields differing only in case, the later one wins.
QVariantMap rowValues(const ListGrid *grid, int row)
{
    QVariantMap m;
    // A negative row, as when no row is current, gives an empty map. Any other value must be a row
    // of the grid, as no upper bound is tested here.
    if (row < 0)
        return m;
    const RowSet &rows = grid->rows();
    // The value is fetched by the field's original spelling; only the map's key is lowered.
    for (const QString &f : rows.fields)
        m.insert(f.toLower(), rows.value(row, f));
    return m;
}

} // namespace pickerui

} // namespace kv
