#pragma once
// The template designer: the page drawn at true scale, whose memos, lines and data-band columns are
// picked, moved and sized with the mouse; beside it the page set-up and the property tables, which
// follow the canvas's selection both ways; every change undoable; a preview of the caller's data;
// 保存 writing the template to the user's copy.

#include "platform/report/report.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QTimer;
class QUndoStack;

namespace kv::report {

class PageCanvas;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // `data` is what the preview shows (the form's rows at design time); `savePath` the file 保存 writes.
    ReportDesigner(const Template &t, const Data &data, const QString &savePath, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    Template currentTemplate() const;
    void setTemplate(const Template &t);
    bool save();  // false when the file cannot be written (a message says so)
    bool isModified() const { return m_modified; }

    QTableWidget *memoTable() const { return m_memos; }
    QTableWidget *columnTable() const { return m_columns; }
    QTableWidget *lineTable() const { return m_lines; }
    PageCanvas *canvas() const { return m_canvas; }
    QScrollArea *canvasArea() const { return m_scroll; }
    QSplitter *splitter() const { return m_split; }
    QUndoStack *undoStack() const { return m_undo; }
    // Shows a template without recording a step (undo and redo use it).
    void applyTemplate(const Template &t);
    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    int previewPages() const;

    // Memo columns: 名称 区域 文本 左 上 宽 高 字号 粗体 对齐 边框.
    enum MemoCol { MName, MBand, MText, MX, MY, MW, MH, MFont, MBold, MAlign, MFrame, MCount };
    // Column columns: 字段 标题 宽度 对齐 合计.
    enum ColCol { CField, CTitle, CWidth, CAlign, CSum, CCount };
    // Line columns: 区域 X1 Y1 X2 Y2 线宽.
    enum LineCol { LBand, LX1, LY1, LX2, LY2, LWidth, LCount };

signals:
    void saved(const QString &path);

protected:
    void reject() override;
    void showEvent(QShowEvent *e) override;

private:
    void addMemoRow(const Memo &m);
    void addColumnRow(const Column &c);
    void addLineRow(const Line &l);
    void fillTables(const Template &t);
    void record(const Template &before, const Template &after);
    void canvasSelected();
    void tableSelected(QTableWidget *table);
    QStringList expressionNames() const;
    QString newMemoName(const Template &t) const;
    void changed();
    void refreshPreview();
    void moveRow(QTableWidget *t, int delta);
    void placeSplitter();
    QSplitter *m_split = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_splitPlaced = false;
    Template m_base;  // what the tables do not show is kept from here
    Data m_data;
    QString m_savePath;
    bool m_modified = false;
    bool m_filling = false;
    QComboBox *m_pageSize;
    QCheckBox *m_landscape;
    QDoubleSpinBox *m_margins[4];
    QDoubleSpinBox *m_bandHeights[4];
    QDoubleSpinBox *m_rowHeight;
    QDoubleSpinBox *m_fontSize;
    QLineEdit *m_sumCaption;
    QTableWidget *m_memos;
    QTableWidget *m_columns;
    QTableWidget *m_lines;
    QTabWidget *m_tabs;
    PageCanvas *m_canvas;
    QUndoStack *m_undo;
    QComboBox *m_expression;
    Template m_shown;        // what the canvas and tables show: the last recorded step
    bool m_syncing = false;  // selection being copied between canvas and tables
    QPrintPreviewWidget *m_preview;
    QPrinter *m_printer;
    QTimer *m_refresh;
};

} // namespace kv::report
