#pragma once
// The three chart forms of the year by month (年份销售额表, 年份销售利润表, 年份采购额表): the analysis
// frame with the twelve months in a narrow list beside a bar chart bound to them, the printed title
// (Memo40), and an export menu that saves the list or the chart as a bitmap.

#include "analysis/analysisform.h"
#include "platform/dialogs.h"

#include <QImage>

class QAction;
class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QGraphicsSimpleTextItem;
class QChart;
class QChartView;
class QMenu;
class QValueAxis;

namespace kv::analysis {

// The file a chart is saved to: ".bmp" is appended unless the chosen name ends in ".bmp" in any
// letter case.
QString chartFileName(const QString &chosen);

class ChartForm : public AnalysisForm {
    Q_OBJECT
public:
    ChartForm(const AnalysisMember &member, Database &db, QWidget *parent = nullptr);
    ~ChartForm() override;

    QChart *chart() const { return m_chart; }
    QValueAxis *valueAxis() const { return m_values; }
    // The mark over (or under) each bar in the grid's order, in the amount mask; "" for an empty month.
    QStringList barMarks() const;
    QChartView *chartView() const { return m_view; }
    QMenu *exportMenu() const { return m_exportMenu; }
    QAction *listExportAction() const { return m_listExport; }
    QAction *chartExportAction() const { return m_chartExport; }
    // The printed title (Memo40): the bare title until the first successful query, then the year's.
    QString printTitle() const { return m_printTitle; }
    // The chart drawn on white at its size.
    QImage chartImage();
    // Export item 1: the save dialog, the name rules, the overwrite question, the bitmap.
    void saveChart();

protected:
    void queried(int year) override;

private:
    // The bars from the rows as the grid shows them, after every change of its rows or order.
    void bindSeries();
    void placeMarks();
    QChart *m_chart;
    QChartView *m_view;
    QBarSeries *m_series = nullptr;
    QBarSet *m_set = nullptr;
    QList<QGraphicsSimpleTextItem *> m_marks;
    QBarCategoryAxis *m_months = nullptr;
    QValueAxis *m_values = nullptr;
    QMenu *m_exportMenu;
    QAction *m_listExport, *m_chartExport;
    QString m_printTitle;
    FileDialogState m_chartDialog;
};

} // namespace kv::analysis
