#include "designer.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::report {

static QDoubleSpinBox *spin(double lo, double hi, double step = 1)
{
    auto *s = new QDoubleSpinBox;
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setSingleStep(step);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

static QString numText(double v) { return QString::number(v, 'g', 6); }

static double cellNumber(QTableWidget *t, int r, int c, double def)
{
    bool ok = false;
    const double v = t->item(r, c) ? t->item(r, c)->text().trimmed().toDouble(&ok) : 0;
    return ok ? v : def;
}

static QString cellText(QTableWidget *t, int r, int c)
{
    if (auto *combo = qobject_cast<QComboBox *>(t->cellWidget(r, c)))
        return combo->currentText();
    return t->item(r, c) ? t->item(r, c)->text() : QString();
}

static bool cellChecked(QTableWidget *t, int r, int c)
{
    return t->item(r, c) && t->item(r, c)->checkState() == Qt::Checked;
}

ReportDesigner::ReportDesigner(const Template &t, const Data &data, const QString &savePath, QWidget *parent)
    : QDialog(parent), m_base(t), m_data(data), m_savePath(savePath)
{
    setWindowTitle(QStringLiteral("报表设计"));
    resize(1200, 760);
    auto *outer = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split, 1);

    auto *left = new QWidget(split);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);

    auto *pageBox = new QGroupBox(QStringLiteral("页面"), left);
    auto *pg = new QGridLayout(pageBox);
    m_pageSize = new QComboBox(pageBox);
    m_pageSize->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B5"), QStringLiteral("Letter")});
    m_landscape = new QCheckBox(QStringLiteral("横向"), pageBox);
    pg->addWidget(new QLabel(QStringLiteral("纸张")), 0, 0);
    pg->addWidget(m_pageSize, 0, 1);
    pg->addWidget(m_landscape, 0, 2);
    const QStringList marginNames = {QStringLiteral("左边距"), QStringLiteral("上边距"), QStringLiteral("右边距"),
                                     QStringLiteral("下边距")};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = spin(0, 80);
        pg->addWidget(new QLabel(marginNames[i]), 1 + i / 2, (i % 2) * 2);
        pg->addWidget(m_margins[i], 1 + i / 2, (i % 2) * 2 + 1);
    }
    const QStringList bandNames = {QStringLiteral("标题高"), QStringLiteral("页眉高"), QStringLiteral("汇总高"),
                                   QStringLiteral("页脚高")};
    for (int i = 0; i < 4; ++i) {
        m_bandHeights[i] = spin(0, 250);
        pg->addWidget(new QLabel(bandNames[i]), 3 + i / 2, (i % 2) * 2);
        pg->addWidget(m_bandHeights[i], 3 + i / 2, (i % 2) * 2 + 1);
    }
    m_rowHeight = spin(3, 50, 0.5);
    m_fontSize = new QDoubleSpinBox(pageBox);
    m_fontSize->setRange(4, 72);
    m_fontSize->setDecimals(1);
    m_fontSize->setSuffix(QStringLiteral(" pt"));
    m_sumCaption = new QLineEdit(pageBox);
    pg->addWidget(new QLabel(QStringLiteral("行高")), 5, 0);
    pg->addWidget(m_rowHeight, 5, 1);
    pg->addWidget(new QLabel(QStringLiteral("字号")), 5, 2);
    pg->addWidget(m_fontSize, 5, 3);
    pg->addWidget(new QLabel(QStringLiteral("合计标题")), 6, 0);
    pg->addWidget(m_sumCaption, 6, 1);
    leftLay->addWidget(pageBox);

    auto *tabs = new QTabWidget(left);
    // Memos.
    auto *memoPage = new QWidget(tabs);
    auto *memoLay = new QVBoxLayout(memoPage);
    m_memos = new QTableWidget(0, MCount, memoPage);
    m_memos->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("区域"), QStringLiteral("文本"),
                                        QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("宽"),
                                        QStringLiteral("高"), QStringLiteral("字号"), QStringLiteral("粗体"),
                                        QStringLiteral("对齐"), QStringLiteral("边框")});
    m_memos->verticalHeader()->setDefaultSectionSize(22);
    m_memos->horizontalHeader()->setSectionResizeMode(MText, QHeaderView::Stretch);
    for (int c : {MX, MY, MW, MH, MFont}) m_memos->setColumnWidth(c, 44);
    for (int c : {MBold, MFrame}) m_memos->setColumnWidth(c, 36);
    m_memos->setColumnWidth(MBand, 60);
    m_memos->setColumnWidth(MAlign, 48);
    memoLay->addWidget(m_memos, 1);
    auto *memoButtons = new QHBoxLayout;
    auto *addMemo = new QPushButton(QStringLiteral("添加"), memoPage);
    auto *delMemo = new QPushButton(QStringLiteral("删除"), memoPage);
    memoButtons->addWidget(addMemo);
    memoButtons->addWidget(delMemo);
    memoButtons->addWidget(new QLabel(QStringLiteral("文本中可用 [字段] [PAGE] [PAGES] [DATE] [COUNT] [SUM:字段]")));
    memoButtons->addStretch(1);
    memoLay->addLayout(memoButtons);
    tabs->addTab(memoPage, QStringLiteral("文本框"));
    // Columns of the data band.
    auto *colPage = new QWidget(tabs);
    auto *colLay = new QVBoxLayout(colPage);
    m_columns = new QTableWidget(0, CCount, colPage);
    m_columns->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("标题"), QStringLiteral("宽度"),
                                          QStringLiteral("对齐"), QStringLiteral("合计")});
    m_columns->verticalHeader()->setDefaultSectionSize(22);
    m_columns->horizontalHeader()->setSectionResizeMode(CTitle, QHeaderView::Stretch);
    colLay->addWidget(m_columns, 1);
    auto *colButtons = new QHBoxLayout;
    auto *addCol = new QPushButton(QStringLiteral("添加"), colPage);
    auto *delCol = new QPushButton(QStringLiteral("删除"), colPage);
    auto *upCol = new QPushButton(QStringLiteral("上移"), colPage);
    auto *downCol = new QPushButton(QStringLiteral("下移"), colPage);
    auto *allCols = new QPushButton(QStringLiteral("全部字段"), colPage);
    allCols->setObjectName(QStringLiteral("allFieldsButton"));
    for (auto *b : {addCol, delCol, upCol, downCol, allCols}) colButtons->addWidget(b);
    colButtons->addWidget(new QLabel(QStringLiteral("字段: ") + m_data.fields.join(QStringLiteral(", "))));
    colButtons->addStretch(1);
    colLay->addLayout(colButtons);
    tabs->addTab(colPage, QStringLiteral("数据列"));
    leftLay->addWidget(tabs, 1);

    m_printer = new QPrinter(QPrinter::ScreenResolution);
    m_preview = new QPrintPreviewWidget(m_printer, split);
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    split->addWidget(left);
    split->addWidget(m_preview);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *saveButton = new QPushButton(QStringLiteral("保存&S"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭&Q"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    outer->addLayout(buttons);

    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(150);
    connect(m_refresh, &QTimer::timeout, this, [this] { m_preview->updatePreview(); });
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) {
        Renderer(currentTemplate(), m_data).print(p);
    });

    setTemplate(t);

    connect(m_pageSize, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(m_landscape, &QCheckBox::toggled, this, [this] { changed(); });
    for (auto *s : m_margins) connect(s, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    for (auto *s : m_bandHeights) connect(s, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    connect(m_rowHeight, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this] { changed(); });
    connect(m_sumCaption, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(m_memos, &QTableWidget::itemChanged, this, [this] { changed(); });
    connect(m_columns, &QTableWidget::itemChanged, this, [this] { changed(); });
    connect(addMemo, &QPushButton::clicked, this, [this] {
        QStringList names;
        for (int r = 0; r < m_memos->rowCount(); ++r) names << cellText(m_memos, r, MName);
        int n = m_memos->rowCount() + 1;
        QString name = QStringLiteral("Memo%1").arg(n);
        while (names.contains(name, Qt::CaseInsensitive)) name = QStringLiteral("Memo%1").arg(++n);
        addMemoRow(Memo{name, Band::Title, QStringLiteral("文本"), 0, 0, 60, 6, 10, false, Align::Left, false});
        changed();
    });
    connect(delMemo, &QPushButton::clicked, this, [this] {
        if (m_memos->currentRow() >= 0) {
            m_memos->removeRow(m_memos->currentRow());
            changed();
        }
    });
    connect(addCol, &QPushButton::clicked, this, [this] {
        const QString field = m_data.fields.value(m_columns->rowCount());
        addColumnRow(Column{field, m_data.titles.value(field, field), 25, Align::Left, false});
        changed();
    });
    connect(delCol, &QPushButton::clicked, this, [this] {
        if (m_columns->currentRow() >= 0) {
            m_columns->removeRow(m_columns->currentRow());
            changed();
        }
    });
    connect(allCols, &QPushButton::clicked, this, [this] {
        // a column for every field of the data that the band does not print yet
        QStringList present;
        for (int r = 0; r < m_columns->rowCount(); ++r) present << cellText(m_columns, r, CField);
        for (const QString &f : m_data.fields)
            if (!present.contains(f, Qt::CaseInsensitive))
                addColumnRow(Column{f, m_data.titles.value(f, f), 25, Align::Left, false});
        changed();
    });
    connect(upCol, &QPushButton::clicked, this, [this] { moveRow(m_columns, -1); });
    connect(downCol, &QPushButton::clicked, this, [this] { moveRow(m_columns, 1); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(closeButton, &QPushButton::clicked, this, &ReportDesigner::reject);
}

ReportDesigner::~ReportDesigner()
{
    delete m_printer;
}

static QComboBox *choice(const QStringList &items, const QString &current)
{
    auto *c = new QComboBox;
    c->addItems(items);
    c->setCurrentText(current);
    return c;
}

void ReportDesigner::addMemoRow(const Memo &m)
{
    const bool was = m_filling;
    m_filling = true;
    const int r = m_memos->rowCount();
    m_memos->insertRow(r);
    m_memos->setItem(r, MName, new QTableWidgetItem(m.name));
    auto *band = choice({bandName(Band::Title), bandName(Band::PageHeader), bandName(Band::Summary),
                         bandName(Band::PageFooter)}, bandName(m.band));
    m_memos->setCellWidget(r, MBand, band);
    connect(band, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    m_memos->setItem(r, MText, new QTableWidgetItem(m.text));
    m_memos->setItem(r, MX, new QTableWidgetItem(numText(m.x)));
    m_memos->setItem(r, MY, new QTableWidgetItem(numText(m.y)));
    m_memos->setItem(r, MW, new QTableWidgetItem(numText(m.w)));
    m_memos->setItem(r, MH, new QTableWidgetItem(numText(m.h)));
    m_memos->setItem(r, MFont, new QTableWidgetItem(numText(m.fontSize)));
    auto *bold = new QTableWidgetItem;
    bold->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    bold->setCheckState(m.bold ? Qt::Checked : Qt::Unchecked);
    m_memos->setItem(r, MBold, bold);
    auto *align = choice({alignName(Align::Left), alignName(Align::Center), alignName(Align::Right)}, alignName(m.align));
    m_memos->setCellWidget(r, MAlign, align);
    connect(align, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    auto *frame = new QTableWidgetItem;
    frame->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    frame->setCheckState(m.frame ? Qt::Checked : Qt::Unchecked);
    m_memos->setItem(r, MFrame, frame);
    m_filling = was;
}

void ReportDesigner::addColumnRow(const Column &c)
{
    const bool was = m_filling;
    m_filling = true;
    const int r = m_columns->rowCount();
    m_columns->insertRow(r);
    auto *field = new QComboBox;
    field->setEditable(true);
    field->addItems(m_data.fields);
    field->setCurrentText(c.field);
    m_columns->setCellWidget(r, CField, field);
    connect(field, &QComboBox::currentTextChanged, this, [this] { changed(); });
    m_columns->setItem(r, CTitle, new QTableWidgetItem(c.title));
    m_columns->setItem(r, CWidth, new QTableWidgetItem(numText(c.width)));
    auto *align = choice({alignName(Align::Left), alignName(Align::Center), alignName(Align::Right)}, alignName(c.align));
    m_columns->setCellWidget(r, CAlign, align);
    connect(align, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    auto *sum = new QTableWidgetItem;
    sum->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    sum->setCheckState(c.sum ? Qt::Checked : Qt::Unchecked);
    m_columns->setItem(r, CSum, sum);
    m_filling = was;
}

void ReportDesigner::setTemplate(const Template &t)
{
    m_filling = true;
    m_base = t;
    m_pageSize->setCurrentText(t.pageSize);
    m_landscape->setChecked(t.landscape);
    const double margins[4] = {t.marginLeft, t.marginTop, t.marginRight, t.marginBottom};
    const double bands[4] = {t.titleHeight, t.pageHeaderHeight, t.summaryHeight, t.pageFooterHeight};
    for (int i = 0; i < 4; ++i) {
        m_margins[i]->setValue(margins[i]);
        m_bandHeights[i]->setValue(bands[i]);
    }
    m_rowHeight->setValue(t.rowHeight);
    m_fontSize->setValue(t.fontSize);
    m_sumCaption->setText(t.sumCaption);
    m_memos->setRowCount(0);
    for (const Memo &m : t.memos) addMemoRow(m);
    m_columns->setRowCount(0);
    for (const Column &c : t.columns) addColumnRow(c);
    m_filling = false;
    m_modified = false;
    refreshPreview();
}

Template ReportDesigner::currentTemplate() const
{
    Template t = m_base;
    t.pageSize = m_pageSize->currentText();
    t.landscape = m_landscape->isChecked();
    t.marginLeft = m_margins[0]->value();
    t.marginTop = m_margins[1]->value();
    t.marginRight = m_margins[2]->value();
    t.marginBottom = m_margins[3]->value();
    t.titleHeight = m_bandHeights[0]->value();
    t.pageHeaderHeight = m_bandHeights[1]->value();
    t.summaryHeight = m_bandHeights[2]->value();
    t.pageFooterHeight = m_bandHeights[3]->value();
    t.rowHeight = m_rowHeight->value();
    t.fontSize = m_fontSize->value();
    t.sumCaption = m_sumCaption->text();
    t.memos.clear();
    for (int r = 0; r < m_memos->rowCount(); ++r) {
        Memo m;
        m.name = cellText(m_memos, r, MName).trimmed();
        m.band = bandFromName(cellText(m_memos, r, MBand));
        m.text = cellText(m_memos, r, MText);
        m.x = qBound(0.0, cellNumber(m_memos, r, MX, 0), 1000.0);
        m.y = qBound(0.0, cellNumber(m_memos, r, MY, 0), 1000.0);
        m.w = qBound(1.0, cellNumber(m_memos, r, MW, 60), 1000.0);
        m.h = qBound(1.0, cellNumber(m_memos, r, MH, 6), 1000.0);
        m.fontSize = qBound(4.0, cellNumber(m_memos, r, MFont, 10), 72.0);
        m.bold = cellChecked(m_memos, r, MBold);
        m.align = alignFromName(cellText(m_memos, r, MAlign));
        m.frame = cellChecked(m_memos, r, MFrame);
        t.memos << m;
    }
    t.columns.clear();
    for (int r = 0; r < m_columns->rowCount(); ++r) {
        Column c;
        c.field = cellText(m_columns, r, CField).trimmed();
        c.title = cellText(m_columns, r, CTitle);
        c.width = qBound(2.0, cellNumber(m_columns, r, CWidth, 25), 1000.0);
        c.align = alignFromName(cellText(m_columns, r, CAlign));
        c.sum = cellChecked(m_columns, r, CSum);
        t.columns << c;
    }
    return t;
}

void ReportDesigner::changed()
{
    if (m_filling)
        return;
    m_modified = true;
    m_refresh->start();
}

void ReportDesigner::refreshPreview()
{
    m_preview->updatePreview();
}

int ReportDesigner::previewPages() const
{
    return Renderer(currentTemplate(), m_data).pageCount();
}

void ReportDesigner::moveRow(QTableWidget *t, int delta)
{
    const int r = t->currentRow();
    const int to = r + delta;
    if (r < 0 || to < 0 || to >= t->rowCount())
        return;
    Template cur = currentTemplate();
    if (t == m_columns) {
        cur.columns.swapItemsAt(r, to);
        setTemplate(cur);
        m_columns->setCurrentCell(to, CTitle);
    }
    m_modified = true;
}

bool ReportDesigner::save()
{
    if (!currentTemplate().save(m_savePath)) {
        showInfo(QStringLiteral("模板保存失败!"), this);
        return false;
    }
    m_base = currentTemplate();
    m_modified = false;
    emit saved(m_savePath);
    return true;
}

void ReportDesigner::reject()
{
    if (m_modified && askYesNo(QStringLiteral("模板已经修改,要保存吗?"), this) && !save())
        return;
    QDialog::reject();
}

} // namespace kv::report
