#include "analysis/chartform.h"

#include "platform/dialogs.h"
#include "platform/grid/gridexport.h"
#include "shell/gridkit/gridkit.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace kv::analysis {

QString chartFileName(const QString &chosen)
{
    const QString last3 = chosen.right(3).toUpper();
    if (last3 != QLatin1String("BMP") || chosen.size() < 4 || chosen.at(chosen.size() - 4) != QLatin1Char('.'))
        return chosen + QStringLiteral(".bmp");
    return chosen;
}

ChartForm::ChartForm(const AnalysisMember &member, Database &db, QWidget *parent)
    : AnalysisForm(member, db, parent), m_printTitle(member.chartWord + QStringLiteral("表"))
{
    // No column chooser and no frozen columns; 退出 takes the chooser's place on 年份采购额表.
    columnsButton->hide();
    if (member.statement == Statement::PurchasesByMonth) {
        columnsButton->setObjectName(QString());
        quitButton->setObjectName(QStringLiteral("SpeedButton4"));
    }
    grid->setFrozenColumns(0);

    // The list (160 wide) on the left, the chart filling the rest.
    auto *top = static_cast<QVBoxLayout *>(layout());
    top->removeWidget(grid);
    auto *body = new QHBoxLayout;
    auto *listBox = new QGroupBox(QStringLiteral("列表"), this);
    listBox->setFixedWidth(160);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(2, 2, 2, 2);
    listLayout->addWidget(grid);
    auto *chartBox = new QGroupBox(QStringLiteral("图表"), this);
    auto *chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    m_chart = new QChart;
    m_chart->setTitle(member.chartWord + QStringLiteral("图表"));
    m_chart->setTitleBrush(QBrush(Qt::blue));
    m_chart->setBackgroundBrush(Qt::white);
    m_view = new QChartView(m_chart, chartBox);
    m_view->setObjectName(QStringLiteral("DBChart1"));
    m_view->setRenderHint(QPainter::Antialiasing);
    chartLayout->addWidget(m_view);
    body->addWidget(listBox);
    body->addWidget(chartBox, 1);
    top->addLayout(body, 1);

    // 导出: a menu of the list and the chart, gated by the export right instead of the button.
    QObject::disconnect(exportButton, &QPushButton::clicked, kit, &ListKit::exportRows);
    m_exportMenu = new QMenu(this);
    m_listExport = m_exportMenu->addAction(QStringLiteral("年份") + member.chartWord + QStringLiteral("列表"));
    m_chartExport = m_exportMenu->addAction(QStringLiteral("年份") + member.chartWord + QStringLiteral("图表"));
    connect(m_listExport, &QAction::triggered, this, [this] { exportGrid(m_listExport->text(), kit->saveDialog(), *grid, this); });
    connect(m_chartExport, &QAction::triggered, this, &ChartForm::saveChart);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { m_exportMenu->popup(exportButton->mapToGlobal(QPoint(0, exportButton->height()))); });
    const QStringList codes = member.tokens();
    m_gating.add(codes[0], {findButton})
        .add(codes[1], {print->printAction()})
        .add(codes[2], {print->designAction()})
        .add(codes[3], {m_listExport, m_chartExport});

    print->fillMemos = [this](QMap<QString, QString> &memos) { memos.insert(QStringLiteral("Memo40"), m_printTitle); };
    try {
        bindSeries();
    } catch (...) {
    }
}

ChartForm::~ChartForm() = default;

void ChartForm::queried(int year)
{
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    m_chart->setTitle(y + QStringLiteral("年") + member().chartWord + QStringLiteral("图表"));
    m_printTitle = y + QStringLiteral("年") + member().chartWord + QStringLiteral("表");
    bindSeries();
}

// One red bar per row of the result, labelled with its month and as high as its measure; an empty
// month stands with its label and no bar.
void ChartForm::bindSeries()
{
    if (!m_set) {
        m_set = new QBarSet(member().chartWord);
        m_set->setColor(Qt::red);
        m_set->setLabelColor(Qt::black);
        auto *series = new QBarSeries;
        series->append(m_set);
        series->setLabelsVisible(true);
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        m_chart->addSeries(series);
        m_months = new QBarCategoryAxis;
        m_chart->addAxis(m_months, Qt::AlignBottom);
        series->attachAxis(m_months);
        m_values = new QValueAxis;
        m_chart->addAxis(m_values, Qt::AlignLeft);
        series->attachAxis(m_values);
    }
    m_set->remove(0, m_set->count());
    m_months->clear();
    QStringList labels;
    const QString field = measureField(member().statement);
    double top = 0;
    for (int row : grid->displayOrder()) {
        labels << grid->value(row, QStringLiteral("yearmonth")).toString();
        const QVariant v = grid->value(row, field);
        const double d = v.isNull() ? 0.0 : v.toDouble();
        *m_set << d;
        top = std::max(top, d);
    }
    m_months->append(labels);
    m_values->setRange(0, top > 0 ? top * 1.15 : 1);
}

QImage ChartForm::chartImage() const
{
    // The chart lays its title, axes and labels out when its posted events run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QImage image(m_view->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    m_view->render(&p);
    return image;
}

void ChartForm::saveChart()
{
    try {
        m_chartDialog.title = QStringLiteral("导出");
        m_chartDialog.fileName = m_chartExport->text() + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        m_chartDialog.filter = QStringLiteral("BMP|*.bmp");
        m_chartDialog.filterIndex = 1;
        if (!DialogService::instance().saveFile(this, m_chartDialog))
            return;
        const QString file = chartFileName(m_chartDialog.fileName);
        if (QFile::exists(file) && !askOverwrite(QStringLiteral("这个图像已经存在,要覆盖吗?"), this))
            return;
        if (!chartImage().save(file, "BMP"))
            throw std::runtime_error("bitmap not written");
        showInfo(QStringLiteral("图像导出成功!"), this);
    } catch (...) {
        showInfo(QStringLiteral("图像导出时发生错误!"), this);
    }
}

} // namespace kv::analysis
