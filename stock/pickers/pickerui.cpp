#include "stock/pickers/pickerui.h"

#include <QCheckBox>
#include <QTableView>
#include <QToolButton>

namespace kv::pickerui {

QToolButton *barButton(const QString &text, const QString &name, QWidget *parent, int width)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setFixedSize(width, 40);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return b;
}

GridColumn column(const char *field, const char *title, int width, ColumnKind kind)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.kind = kind;
    return c;
}

void countFooters(GridColumn &c)
{
    c.footer = FooterKind::Text;
    c.footerText = QStringLiteral("记录数");
    c.moreFooters << GridFooter{FooterKind::Count, QString()};
}

void colourStopped(ListGrid *grid)
{
    grid->setRowColorizer([](const RowSet &rows, int row) {
        return rows.value(row, QStringLiteral("spty")).toString() == QLatin1String("Y") ? QColor(Qt::red) : QColor();
    });
}

void styleGrid(ListGrid *grid)
{
    grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // On the grid, so the frozen columns' header takes it too.
    grid->setStyleSheet(QStringLiteral("QHeaderView::section { background: #A6CAF0; color: blue; border: 1px solid #808080; }"));
}

QCheckBox *continuousBox(QWidget *parent)
{
    auto *c = new QCheckBox(QStringLiteral("连续选择"), parent);
    c->setObjectName(QStringLiteral("CheckBox1"));
    c->setChecked(true);
    return c;
}

} // namespace kv::pickerui
