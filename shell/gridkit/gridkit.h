#pragma once
// What every list form does with its grid, one line each: layout file, 导出, 网格列, 打印/设计.
//
//   m_kit = new kv::ListKit(this, m_grid, QStringLiteral("ryxx"), QStringLiteral("人员信息"));
//   connect(exportButton, &QPushButton::clicked, m_kit, &kv::ListKit::exportRows);
//   connect(columnsButton, &QPushButton::clicked, m_kit, &kv::ListKit::chooseColumns);
//   m_print = m_kit->addPrint(printButton, QStringLiteral("ryxx"), QStringLiteral("人员"));

#include "shell/gridkit/gridprint.h"
#include "platform/dialogs.h"

#include <QObject>

class QAbstractButton;

namespace kv {

class ListGrid;

// The column chooser over a grid: ColumnChooserGrid set, Tsp_xslsz_frm shown modally and freed;
// every error swallowed.
void chooseColumns(ListGrid *grid, QWidget *parent = nullptr);

class ListKit : public QObject {
    Q_OBJECT
public:
    // Reads table/<layoutKey> now (frozen columns 0 while it loads, then `frozen`) and writes it when
    // the form closes. An empty key keeps no layout.
    ListKit(QWidget *form, ListGrid *grid, const QString &layoutKey, const QString &exportTitle, int frozen = 2);

    void exportRows();      // 导出: dc_excel_01 with the form's save dialog
    void chooseColumns();   // 网格列
    GridPrint *addPrint(QAbstractButton *printButton, const QString &templateName, const QString &noun);
    FileDialogState &saveDialog() { return m_saveDialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    ListGrid *m_grid;
    QString m_title;
    FileDialogState m_saveDialog;
};

} // namespace kv
