#include "analysis/chartform.h"

#include "platform/dialogs.h"
#include "platform/grid/gridexport.h"
#include "platform/numbers.h"
#include "shell/gridkit/gridkit.h"
#include "shell/session.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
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
    // Wider when the grid's columns or row numbers grew for large amounts: the whole month row
    // stays in sight, never behind a sideways scroll.
    const auto fitList = [this, listBox, listLayout] {
        const QTableView *v = grid->view();
        int need = v->verticalHeader()->width() + 2 * v->frameWidth() + v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
        for (int c : grid->visibleColumns())
            need += v->columnWidth(c);
        const QMargins box = listBox->contentsMargins(), inner = listLayout->contentsMargins();
        need += box.left() + box.right() + inner.left() + inner.right();
        listBox->setFixedWidth(std::max(160, need));
    };
    connect(grid, &ListGrid::widened, this, fitList);
    fitList();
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
    // A picture with no keys of its own: Tab passes it by, and a list brought forward gives the
    // focus to its grid.
    m_view->setFocusPolicy(Qt::NoFocus);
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
    // The chart follows the grid's rows: a new result, a failed query's empty grid, a title click's order.
    // The bars are drawn from the grid's rows on screen, never from the database: nothing to guard.
    connect(grid->model(), &QAbstractItemModel::modelReset, this, &ChartForm::bindSeries);
    connect(m_chart, &QChart::plotAreaChanged, this, &ChartForm::placeMarks);
    bindSeries();
}

ChartForm::~ChartForm() = default;

void ChartForm::queried(int year)
{
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    m_chart->setTitle(y + QStringLiteral("年") + member().chartWord + QStringLiteral("图表"));
    m_printTitle = y + QStringLiteral("年") + member().chartWord + QStringLiteral("表");
}

// One red bar per row of the grid, in its order, labelled with its month and as high (or as low) as
// its measure, its value above it (below a loss) in the amount mask; an empty month stands with its
// label and no bar. The value axis spans zero and every value, losses included.
void ChartForm::bindSeries()
{
    if (!m_set) {
        m_set = new QBarSet(member().chartWord);
        m_set->setColor(Qt::red);
        m_series = new QBarSeries;
        m_series->append(m_set);
        m_chart->addSeries(m_series);
        m_months = new QBarCategoryAxis;
        m_chart->addAxis(m_months, Qt::AlignBottom);
        m_series->attachAxis(m_months);
        m_values = new QValueAxis;
        m_chart->addAxis(m_values, Qt::AlignLeft);
        m_series->attachAxis(m_values);
    }
    qDeleteAll(m_marks);
    m_marks.clear();
    m_set->remove(0, m_set->count());
    m_months->clear();
    QStringList labels;
    const QString field = measureField(member().statement);
    double low = 0, high = 0;
    for (int row : grid->displayOrder()) {
        labels << grid->value(row, QStringLiteral("yearmonth")).toString();
        const QVariant v = grid->value(row, field);
        const bool empty = v.isNull() || measureWasEmpty(row, field);
        const double d = empty ? 0.0 : v.toDouble();
        *m_set << d;
        low = std::min(low, d);
        high = std::max(high, d);
        QGraphicsSimpleTextItem *mark = nullptr;
        if (!empty) {
            mark = new QGraphicsSimpleTextItem(formatWithMask(d, SystemSettings.ze), m_chart);
            mark->setZValue(10);
        }
        m_marks << mark;
    }
    m_months->append(labels);
    // Room above the highest bar and below the lowest loss for their marks.
    const double span = high - low;
    if (span <= 0)
        m_values->setRange(0, 1);
    else
        m_values->setRange(low < 0 ? low - span * 0.15 : 0, high > 0 ? high + span * 0.15 : 0);
    // Round ticks, zero among them.
    m_values->applyNiceNumbers();
    m_values->setLabelFormat(m_values->max() - m_values->min() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    placeMarks();
}

void ChartForm::placeMarks()
{
    if (!m_series)
        return;
    for (int i = 0; i < m_marks.size(); ++i) {
        QGraphicsSimpleTextItem *mark = m_marks.at(i);
        if (!mark)
            continue;
        const double v = m_set->at(i);
        const QPointF end = m_chart->mapToPosition(QPointF(i, v), m_series);
        const QRectF r = mark->boundingRect();
        mark->setPos(end.x() - r.width() / 2, v < 0 ? end.y() + 2 : end.y() - r.height() - 2);
    }
}

QStringList ChartForm::barMarks() const
{
    QStringList out;
    for (const QGraphicsSimpleTextItem *m : m_marks)
        out << (m ? m->text() : QString());
    return out;
}

QImage ChartForm::chartImage()
{
    // The chart lays its title, axes and labels out when its posted events run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    placeMarks();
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
        // A file written from the chart on screen, no database; any failure is told as such.
        showInfo(QStringLiteral("图像导出时发生错误!"), this);
    }
}

} // namespace kv::analysis
