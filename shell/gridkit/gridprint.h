#pragma once
// The 打印 popup of a printing form: "<noun>打印" previews report/sp_<name>.frf over the form's
// data, "<noun>设计" opens the designer on it. Memo100 and Memo18 get the company and the operator.

#include "platform/report/report.h"

#include <QObject>
#include <functional>

class QAbstractButton;
class QAction;
class QMenu;
class QWidget;

namespace kv {

class ListGrid;

class GridPrint : public QObject {
    Q_OBJECT
public:
    // `grid` supplies the data band (its rows in display order); it may be null when `data` is set.
    GridPrint(const QString &templateName, const QString &noun, ListGrid *grid, QWidget *form);

    // Pops the menu up below the button, left edges aligned, when the button is clicked.
    void attach(QAbstractButton *printButton);
    QMenu *menu() const { return m_menu; }
    QAction *printAction() const { return m_print; }
    QAction *designAction() const { return m_design; }

    // The data band's rows and header record; by default the grid's.
    std::function<report::Data()> data;
    // Further memos of a document form (number, date, partner...), filled after Memo100/Memo18.
    std::function<void(QMap<QString, QString> &memos)> fillMemos;

    // The data as printed: rows plus Memo100, Memo18 and the form's memos.
    report::Data printData() const;
    report::TemplateFile &templateFile() { return m_file; }

    // Previews the template over the data. A template file that is there but cannot be read, or a
    // failure while the report is prepared, is shown in the program's general error box; a missing
    // file leaves the template read before (none: nothing to print, as the print items always did).
    void print();
    // Opens the designer on the template; its failures are swallowed.
    void design();

    // "加载打印模板" + path + "时出现错误!"
    static QString templateFailedText(const QString &path);
    // The program's general error box: the failure's own text under the program's name.
    static void showFailure(const QString &text, QWidget *parent);

private:
    report::TemplateFile m_file;
    ListGrid *m_grid;
    QWidget *m_form;
    QMenu *m_menu;
    QAction *m_print;
    QAction *m_design;
};

} // namespace kv
