#pragma once
// The frame every picker window shares (the goods picker, the line pickers, the source pickers): a
// fixed 755×453 dialog with the controls by the names of the original forms, the tool bar "Panel1"
// of 40-high buttons with 连续选择, the pickers' grid columns and looks, and the current row as the
// picker hands it on. Each picker configures it with its buttons, columns, statements and messages.

#include "platform/grid/listgrid.h"
#include "shell/gridkit/confirmdialog.h"
#include "shell/gridkit/listform.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace kv {

class PickerWindow : public QDialog {
    Q_OBJECT
public:
    QWidget *control(const QString &name) const { return m_controls.value(name); }

protected:
    // Object name, caption, the fixed-size flags and 755×453.
    PickerWindow(const QString &objectName, const QString &title, QWidget *parent);

    void addControl(QWidget *w) { m_controls.insert(w->objectName(), w); }
    QHash<QString, QWidget *> &controls() { return m_controls; }
    QToolButton *button(const QString &name) const;

private:
    QHash<QString, QWidget *> m_controls;
};

// The tool bar "Panel1": 45 high, its buttons side by side, each control kept by its name.
class PickerBar {
public:
    struct Button {
        const char *text;
        const char *name;
        int width = 0;  // 0: the bar's width
    };
    // Its buttons are `buttonWidth` wide unless they say otherwise, with the style sheet `buttonStyle`.
    PickerBar(QWidget *parent, QHash<QString, QWidget *> &controls, int rightMargin, int buttonWidth = 50,
              const QString &buttonStyle = QString());

    QWidget *widget() const { return m_bar; }
    QHBoxLayout *layout() const { return m_layout; }
    void addButtons(const QList<Button> &buttons);
    QToolButton *addButton(const Button &button);
    // 连续选择 (CheckBox1), ticked.
    QCheckBox *addContinuous();
    // A caption above a search box of the given width; its keys go to `keys`.
    QLineEdit *addSearch(const QString &caption, const QString &name, int width, QObject *keys);

private:
    QWidget *m_bar;
    QHBoxLayout *m_layout;
    QHash<QString, QWidget *> &m_controls;
    int m_buttonWidth;
    QString m_buttonStyle;
};

namespace pickerui {

// A tool-bar button: text under its (absent) icon, flat, `width`×40.
QToolButton *barButton(const QString &text, const QString &name, QWidget *parent, int width = 50);
using gridcol::column;
// The first column's two footer rows: "记录数" and the row count.
void countFooters(GridColumn &c);
// The stock per warehouse of one goods: 仓库名称 with "总计", 库存数量 with its sum.
QList<GridColumn> stockColumns(int nameWidth, int quantityWidth);
using gridcol::colourStopped;
using gridcol::colourDocumentStatus;
QCheckBox *continuousBox(QWidget *parent);
// A row of a grid's rows by lower-case field names; empty for -1.
QVariantMap rowValues(const ListGrid *grid, int row);

} // namespace pickerui

} // namespace kv
