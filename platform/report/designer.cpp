/*
 * Edits a report template in two views at once, a page canvas and a side of boxes and tables, with
 * a live preview and an undo stack. m_shown holds the template both views stand for. An edit on
 * the canvas goes through record, which refills the tables; one taken up by changed() is read back
 * from the widgets and handed to the canvas without a refill. m_filling keeps widgets that code is
 * filling from counting as edits, and m_syncing keeps a selection from bouncing between canvas and
 * tables.
 */
#include "designer.h"
#include "pagecanvas.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/screenfit.h"

#include <QCheckBox>
#include <algorithm>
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
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::report {

// One undoable step: the whole template before and after it. The step is pushed after the change
// is already shown, so its first redo does nothing.
class TemplateStep : public QUndoCommand {
public:
    TemplateStep(ReportDesigner *d, const Template &before, const Template &after)
        : m_d(d), m_before(before), m_after(after) {}
    void redo() override
    {
        // QUndoStack::push calls redo at once. Applying the template here would refill the tables
        // while changed() is still handling an edit in one of their cells.
        if (m_first) { m_first = false; return; }
        m_d->applyTemplate(m_after);
    }
    void undo() override { m_d->applyTemplate(m_before); }
private:
    // Not owned. The stack holding the steps is a child of this dialog, so no step is left to be
    // undone after the dialog is gone.
    ReportDesigner *m_d;
    // Two full copies, so a step needs to know nothing about which kind of edit made it.
    Template m_before, m_after;
    bool m_first = true;
};

// The box clamps to lo..hi and rounds to one decimal, so 12.34 put in reads back as 12.3. It is
// made without a parent; the layout it is added to gives it one.
static QDoubleSpinBox *spin(double lo, double hi, double step = 1)
{
    auto *s = new QDoubleSpinBox;
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setSingleStep(step);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

// Six significant digits without trailing zeros: 25.0 becomes "25", and 0.1 + 0.2 becomes "0.3"
// rather than a long tail in the cell.
static QString numText(double v) { return QString::number(v, 'g', 6); }

static double cellNumber(QTableWidget *t, int r, int c, double def)
{
    bool ok = false;
    const double v = t->item(r, c) ? t->item(r, c)->text().trimmed().toDouble(&ok) : 0;
    return ok ? v : def;
}

// A cell holds either a combo box or an item. The box is asked first, because a cell with a widget
// has no item here and would read as empty.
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
    m_undo = new QUndoStack(this);
    auto *outer = new QVBoxLayout(this);

    // Tool bar: undo, adding and removing items, alignment, zoom and grid. On a narrow screen what
    // does not fit goes into the bar's » menu, so that the window fits the screen.
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("designerBar"));
    auto tool = [this, bar](const QString &text, const QString &name) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    auto *undo = tool(QStringLiteral("撤销"), QStringLiteral("undoButton"));
    auto *redo = tool(QStringLiteral("重做"), QStringLiteral("redoButton"));
    bar->addSeparator();
    auto *addText = tool(QStringLiteral("添加文本"), QStringLiteral("addTextButton"));
    auto *addData = tool(QStringLiteral("添加数据框"), QStringLiteral("addDataButton"));
    // The button has no action of its own, so a plain click has to open the menu.
    addData->setPopupMode(QToolButton::InstantPopup);
    auto *addLine = tool(QStringLiteral("添加线条"), QStringLiteral("addLineButton"));
    auto *remove = tool(QStringLiteral("删除"), QStringLiteral("removeButton"));
    bar->addSeparator();
    auto *alignLeft = tool(QStringLiteral("左对齐"), QStringLiteral("alignLeftButton"));
    auto *alignRight = tool(QStringLiteral("右对齐"), QStringLiteral("alignRightButton"));
    auto *alignTop = tool(QStringLiteral("顶对齐"), QStringLiteral("alignTopButton"));
    auto *sameWidth = tool(QStringLiteral("等宽"), QStringLiteral("sameWidthButton"));
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("数据"), this));
    m_expression = new QComboBox(this);
    m_expression->setObjectName(QStringLiteral("expressionBox"));
    m_expression->setToolTip(QStringLiteral("所选文本框显示的数据"));
    m_expression->setMinimumContentsLength(14);
    bar->addWidget(m_expression);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("缩放"), this));
    auto *zoom = new QComboBox(this);
    zoom->setObjectName(QStringLiteral("zoomBox"));
    // The factor travels as item data, 150% as 1.5, so the slot below need not parse the caption.
    for (int z : {50, 75, 100, 150, 200}) zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Chosen before the slot that passes the factor on is connected, so this line does not set the
    // canvas's zoom. Another starting entry here also needs a setZoom call; the grid box below
    // works the same way.
    zoom->setCurrentIndex(2);
    bar->addWidget(zoom);
    bar->addWidget(new QLabel(QStringLiteral("网格"), this));
    auto *grid = new QComboBox(this);
    grid->setObjectName(QStringLiteral("gridBox"));
    for (double g : {0.5, 1.0, 2.0, 5.0}) grid->addItem(QStringLiteral("%1 mm").arg(g), g);
    grid->setCurrentIndex(1);
    bar->addWidget(grid);
    auto *snap = new QCheckBox(QStringLiteral("对齐网格"), this);
    snap->setChecked(true);
    bar->addWidget(snap);
    outer->addWidget(bar);

    auto *split = m_split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("designerSplitter"));
    split->setChildrenCollapsible(false);
    outer->addWidget(split, 1);
    m_canvas = new PageCanvas;
    m_canvas->setData(m_data);
    auto *scroll = m_scroll = new QScrollArea(split);
    scroll->setWidget(m_canvas);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setBackgroundRole(QPalette::Dark);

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
    // Two label and box pairs to a grid row: i = 3 lands in row 2, columns 2 and 3. The order
    // left, top, right, bottom is relied on by index in fillTables and currentTemplate.
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = spin(0, 80);
        pg->addWidget(new QLabel(marginNames[i]), 1 + i / 2, (i % 2) * 2);
        pg->addWidget(m_margins[i], 1 + i / 2, (i % 2) * 2 + 1);
    }
    const QStringList bandNames = {QStringLiteral("标题高"), QStringLiteral("页眉高"), QStringLiteral("汇总高"),
                                   QStringLiteral("页脚高")};
    // The same placing two rows further down. Here the index order is title, page header, summary,
    // page footer, again shared with fillTables and currentTemplate.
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

    auto *tabs = m_tabs = new QTabWidget(left);
    // Memos.
    auto *memoPage = new QWidget(tabs);
    auto *memoLay = new QVBoxLayout(memoPage);
    m_memos = new QTableWidget(0, MCount, memoPage);
    // Captions are placed by position, so they must follow the order of the column indices with
    // which addMemoRow writes the cells and currentTemplate reads them.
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
    memoButtons->addStretch(1);
    memoLay->addLayout(memoButtons);
    // Hints wrap instead of widening the property side.
    auto *memoHint = new QLabel(QStringLiteral("文本中可用 [字段] [PAGE] [PAGES] [DATE] [COUNT] [SUM:字段]"), memoPage);
    memoHint->setWordWrap(true);
    memoLay->addWidget(memoHint);
    tabs->addTab(memoPage, QStringLiteral("文本框"));
    // Lines.
    m_lines = new QTableWidget(0, LCount, tabs);
    m_lines->setHorizontalHeaderLabels({QStringLiteral("区域"), QStringLiteral("X1"), QStringLiteral("Y1"),
                                        QStringLiteral("X2"), QStringLiteral("Y2"), QStringLiteral("线宽")});
    m_lines->verticalHeader()->setDefaultSectionSize(22);
    tabs->addTab(m_lines, QStringLiteral("线条"));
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
    // Buttons as narrow as their captions, so that the property side leaves the page its room.
    for (QPushButton *b : {addMemo, delMemo, addCol, delCol, upCol, downCol, allCols})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 20);
    colButtons->addStretch(1);
    colLay->addLayout(colButtons);
    auto *fieldHint = new QLabel(QStringLiteral("字段: ") + m_data.fields.join(QStringLiteral(", ")), colPage);
    fieldHint->setWordWrap(true);
    colLay->addWidget(fieldHint);
    tabs->addTab(colPage, QStringLiteral("数据列"));
    leftLay->addWidget(tabs, 1);

    // The preview paints through this printer and keeps the pointer, so it has to exist before the
    // preview is built.
    m_printer = new QPrinter(QPrinter::ScreenResolution);
    m_preview = new QPrintPreviewWidget(m_printer, tabs);
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    tabs->addTab(m_preview, QStringLiteral("预览"));
    // The order counts: index 0 is the page and index 1 the property side for the stretch factors
    // below and for widget(1) and setSizes in placeSplitter.
    split->addWidget(scroll);
    split->addWidget(left);
    // A larger window gives its room to the page; the property side keeps its width.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // Stored at each move of the handle rather than on closing, so the division is kept however
    // the window is left. placeSplitter reads it back when the next designer shows.
    connect(split, &QSplitter::splitterMoved, this, [this] {
        QSettings(userFile(QStringLiteral("designer.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("splitter"), m_split->saveState());
    });
    for (QTableWidget *t : {m_memos, m_lines, m_columns}) {
        // Whole rows are selected because tableSelected asks for selectedRows, which passes over a
        // row with only some of its cells selected.
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        connect(t, &QTableWidget::itemSelectionChanged, this, [this, t] { tableSelected(t); });
    }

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
    // Each start() on the running timer begins the wait anew, so a burst of edits costs one
    // rendering: edits at 0, 100 and 200 ms give a single preview at 350 ms.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(150);
    connect(m_refresh, &QTimer::timeout, this, [this] { m_preview->updatePreview(); });
    // Connected before setTemplate below, which asks for the first preview. The pages are drawn
    // from the widgets' present values, not from m_base or the saved file.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) {
        Renderer(currentTemplate(), m_data).print(p);
    });

    // Comes after the canvas, tables, preview and timer exist, since it touches them, and before
    // the edit signals are connected, so that opening a template counts as no edit.
    setTemplate(t);
    // As large as the screen allows, so that the page is seen at true scale.
    fitToScreen(this, QSize(1920, 1200));

    connect(m_canvas, &PageCanvas::edited, this, [this](const Template &before, const Template &after) {
        record(before, after);
    });
    connect(m_canvas, &PageCanvas::selectionChanged, this, [this] { canvasSelected(); });
    connect(undo, &QToolButton::clicked, m_undo, &QUndoStack::undo);
    connect(redo, &QToolButton::clicked, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::canUndoChanged, undo, &QToolButton::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, redo, &QToolButton::setEnabled);
    undo->setEnabled(false);
    redo->setEnabled(false);
    // The modified flag follows the stack and not the edits themselves: after a save, one edit
    // sets it, and undoing that edit clears it again, so closing then asks nothing.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { m_modified = !clean; });
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, m_undo, &QUndoStack::undo);
    connect(new QShortcut(QKeySequence::Redo, this), &QShortcut::activated, m_undo, &QUndoStack::redo);
    connect(addText, &QToolButton::clicked, this, [this] {
        m_canvas->addMemo(newMemoName(m_shown), QStringLiteral("文本"));
    });
    auto *dataMenu = new QMenu(addData);
    connect(dataMenu, &QMenu::aboutToShow, this, [this, dataMenu] {
        // Without this each opening of the menu would append the whole list once more.
        dataMenu->clear();
        for (const QString &n : expressionNames())
            dataMenu->addAction(n, this, [this, n] { m_canvas->addMemo(newMemoName(m_shown), n); });
    });
    addData->setMenu(dataMenu);
    connect(addLine, &QToolButton::clicked, this, [this] { m_canvas->addLine(); });
    connect(remove, &QToolButton::clicked, this, [this] { m_canvas->deleteSelection(); });
    connect(alignLeft, &QToolButton::clicked, this, [this] { m_canvas->alignSelection(AlignOp::Left); });
    connect(alignRight, &QToolButton::clicked, this, [this] { m_canvas->alignSelection(AlignOp::Right); });
    connect(alignTop, &QToolButton::clicked, this, [this] { m_canvas->alignSelection(AlignOp::Top); });
    connect(sameWidth, &QToolButton::clicked, this, [this] { m_canvas->alignSelection(AlignOp::SameWidth); });
    m_expression->addItems(expressionNames());
    // Adding items to an empty combo box makes the first one current. Undone here, as no memo is
    // selected yet and the box must not name an expression for none.
    m_expression->setCurrentIndex(-1);
    // textActivated comes only from a choice by the user. The setCurrentIndex calls that follow a
    // selection do not send it, so merely selecting a memo cannot rewrite its text.
    connect(m_expression, &QComboBox::textActivated, this, [this](const QString &text) {
        const QList<ItemRef> sel = m_canvas->selection();
        // The choice has one target. With several items, a line or a column selected there is no
        // single memo text to set.
        if (sel.size() != 1 || sel[0].kind != ItemRef::MemoItem) return;
        Template after = m_shown;
        after.memos[sel[0].index].text = text;
        record(m_shown, after);
    });
    connect(zoom, &QComboBox::currentIndexChanged, this, [this, zoom] { m_canvas->setZoom(zoom->currentData().toDouble()); });
    // One slot for both controls, because the canvas takes the spacing and the snapping together.
    auto gridChanged = [this, grid, snap] { m_canvas->setGrid(grid->currentData().toDouble(), snap->isChecked()); };
    connect(grid, &QComboBox::currentIndexChanged, this, gridChanged);
    connect(snap, &QCheckBox::toggled, this, gridChanged);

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
        // Starts from the row count and climbs past names in use: if Memo2 and Memo3 are left
        // after a deletion, the count gives Memo3, which is taken, so the new memo is Memo4.
        int n = m_memos->rowCount() + 1;
        QString name = QStringLiteral("Memo%1").arg(n);
        while (names.contains(name, Qt::CaseInsensitive)) name = QStringLiteral("Memo%1").arg(++n);
        addMemoRow(Memo{name, Band::Title, QStringLiteral("文本"), 0, 0, 60, 6, 10, false, Align::Left, false});
        // addMemoRow fills its row with m_filling set, so none of its signals is taken for an
        // edit; the new row reaches m_shown and the canvas only through this call.
        changed();
    });
    connect(delMemo, &QPushButton::clicked, this, [this] {
        // currentRow is -1 while no cell is current, and then there is nothing to delete.
        if (m_memos->currentRow() >= 0) {
            m_memos->removeRow(m_memos->currentRow());
            changed();
        }
    });
    connect(addCol, &QPushButton::clicked, this, [this] {
        // Proposes the field at the new column's own position: with three columns present, the
        // fourth field. Past the last field, value() gives an empty name for the user to fill in.
        const QString field = m_data.fields.value(m_columns->rowCount());
        // The second argument of value() is the fallback, so a field without a title is headed by
        // its own name.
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
        // Compared with what the cells show now, including field names typed by hand, and without
        // regard to case.
        for (int r = 0; r < m_columns->rowCount(); ++r) present << cellText(m_columns, r, CField);
        for (const QString &f : m_data.fields)
            if (!present.contains(f, Qt::CaseInsensitive))
                addColumnRow(Column{f, m_data.titles.value(f, f), 25, Align::Left, false});
        changed();
    });
    connect(upCol, &QPushButton::clicked, this, [this] { moveRow(m_columns, -1); });
    connect(downCol, &QPushButton::clicked, this, [this] { moveRow(m_columns, 1); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // reject is virtual, so the button reaches the override below with its question about saving.
    connect(closeButton, &QPushButton::clicked, this, &ReportDesigner::reject);
}

ReportDesigner::~ReportDesigner()
{
    // QPrinter is no QObject, so no parent frees it.
    delete m_printer;
}

// The text is chosen before the caller connects the box, so building a row sends no edit. A text
// that is not in the list leaves the first entry chosen.
static QComboBox *choice(const QStringList &items, const QString &current)
{
    auto *c = new QComboBox;
    c->addItems(items);
    c->setCurrentText(current);
    return c;
}

void ReportDesigner::addMemoRow(const Memo &m)
{
    // The old value is kept and put back, not simply reset to false. fillTables calls this with
    // the flag already set, and clearing it after the first row would let the following rows count
    // as edits.
    const bool was = m_filling;
    m_filling = true;
    const int r = m_memos->rowCount();
    m_memos->insertRow(r);
    m_memos->setItem(r, MName, new QTableWidgetItem(m.name));
    auto *band = choice({bandName(Band::Title), bandName(Band::PageHeader), bandName(Band::Summary),
                         bandName(Band::PageFooter)}, bandName(m.band));
    m_memos->setCellWidget(r, MBand, band);
    // A box placed in a cell does not raise the table's itemChanged, so it needs its own way to
    // changed().
    connect(band, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    m_memos->setItem(r, MText, new QTableWidgetItem(m.text));
    m_memos->setItem(r, MX, new QTableWidgetItem(numText(m.x)));
    m_memos->setItem(r, MY, new QTableWidgetItem(numText(m.y)));
    m_memos->setItem(r, MW, new QTableWidgetItem(numText(m.w)));
    m_memos->setItem(r, MH, new QTableWidgetItem(numText(m.h)));
    m_memos->setItem(r, MFont, new QTableWidgetItem(numText(m.fontSize)));
    auto *bold = new QTableWidgetItem;
    // ItemIsEditable is left out, so the cell can be ticked but opens no text editor.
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
    // Editable, so that a template may name a field this data does not have and still keep it when
    // read back.
    field->setEditable(true);
    field->addItems(m_data.fields);
    field->setCurrentText(c.field);
    m_columns->setCellWidget(r, CField, field);
    // Sent for each typed character as well as for a pick from the list, so half-typed names pass
    // through changed() too.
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

void ReportDesigner::addLineRow(const Line &l)
{
    const bool was = m_filling;
    m_filling = true;
    const int r = m_lines->rowCount();
    m_lines->insertRow(r);
    auto *band = choice({bandName(Band::Title), bandName(Band::PageHeader), bandName(Band::Summary),
                         bandName(Band::PageFooter)}, bandName(l.band));
    m_lines->setCellWidget(r, LBand, band);
    connect(band, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    // In the order of the columns from LX1 to LWidth, as c - LX1 is the index: the third of these
    // columns takes values[2], x2. A new column in that range needs its number here.
    const double values[] = {l.x1, l.y1, l.x2, l.y2, l.width};
    for (int c = LX1; c <= LWidth; ++c) m_lines->setItem(r, c, new QTableWidgetItem(numText(values[c - LX1])));
    m_filling = was;
}

// The page set-up and the three tables from a template; the selection is put back afterwards.
void ReportDesigner::fillTables(const Template &t)
{
    // Each setter below may send a change signal. Without the flag, changed() would read a
    // half-filled form and take the mixture for the user's edit.
    const bool was = m_filling;
    m_filling = true;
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
    // Dropping the rows also destroys the combo boxes set in them, so this must not run from a
    // signal of one of those boxes.
    m_memos->setRowCount(0);
    for (const Memo &m : t.memos) addMemoRow(m);
    m_lines->setRowCount(0);
    for (const Line &l : t.lines) addLineRow(l);
    m_columns->setRowCount(0);
    for (const Column &c : t.columns) addColumnRow(c);
    m_filling = was;
    // The rows are new and carry no selection, so it is taken from the canvas again. That reads
    // the canvas and m_shown, which must both hold the template before this method is called.
    canvasSelected();
}

// Starts afresh with a template: the undo history goes, and the result counts as unmodified.
// applyTemplate is the counterpart that keeps both history and base.
void ReportDesigner::setTemplate(const Template &t)
{
    m_base = t;
    m_shown = t;
    m_canvas->setTemplate(t);
    fillTables(t);
    m_undo->clear();
    m_undo->setClean();
    // Set directly as well, because cleanChanged is sent only when the clean state changes, and
    // during construction it is not connected yet.
    m_modified = false;
    refreshPreview();
}

// Shows a template in both views without adding a step. Undo and redo come through here, so a push
// from this method would alter the stack while it is moving.
void ReportDesigner::applyTemplate(const Template &t)
{
    m_shown = t;
    m_canvas->setTemplate(t);
    fillTables(t);
    m_refresh->start();
}

void ReportDesigner::record(const Template &before, const Template &after)
{
    // Compared in the form that is saved, so a drag that ends where it began leaves neither a step
    // nor a modified template.
    if (before.toJson() == after.toJson())
        return;
    applyTemplate(after);
    // The stack takes ownership of the step and discards the steps that were undone before it, so
    // they can no longer be redone.
    m_undo->push(new TemplateStep(this, before, after));
}

// Reads the template back from the widgets. It starts from m_base so that whatever no widget shows
// is carried over and not lost on saving. Numbers out of range are clamped and unreadable ones
// replaced, while the cell keeps the text as typed until the next refill.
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
        // A typed -5 becomes 0, and 1200 becomes 1000. Width and height start at 1, so no memo
        // shrinks to nothing: a width of 0 gives 1, whereas an unreadable one gives 60, the width
        // of a new memo.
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
    t.lines.clear();
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        Line l;
        l.band = bandFromName(cellText(m_lines, r, LBand));
        l.x1 = qBound(0.0, cellNumber(m_lines, r, LX1, 0), 1000.0);
        l.y1 = qBound(0.0, cellNumber(m_lines, r, LY1, 0), 1000.0);
        l.x2 = qBound(0.0, cellNumber(m_lines, r, LX2, 0), 1000.0);
        l.y2 = qBound(0.0, cellNumber(m_lines, r, LY2, 0), 1000.0);
        // Kept above zero so that the line has a thickness; unreadable text gives 0.3.
        l.width = qBound(0.05, cellNumber(m_lines, r, LWidth, 0.3), 10.0);
        t.lines << l;
    }
    t.columns.clear();
    for (int r = 0; r < m_columns->rowCount(); ++r) {
        Column c;
        // Trimmed, as the name may be typed by hand and stray blanks would keep it from matching a
        // field.
        c.field = cellText(m_columns, r, CField).trimmed();
        c.title = cellText(m_columns, r, CTitle);
        c.width = qBound(2.0, cellNumber(m_columns, r, CWidth, 25), 1000.0);
        c.align = alignFromName(cellText(m_columns, r, CAlign));
        c.sum = cellChecked(m_columns, r, CSum);
        t.columns << c;
    }
    return t;
}

// An edit in the page set-up or a table: the canvas follows, and the edit is one undoable step.
// The tables are not refilled, as the edit may still be going on in them.
void ReportDesigner::changed()
{
    // Code is filling the widgets, perhaps only halfway; whoever set the flag takes care of
    // m_shown and the canvas.
    if (m_filling)
        return;
    const Template after = currentTemplate();
    // Typing 12.0 over 12, or a value that is clamped back to the old one, changes the cell but
    // not the template.
    if (after.toJson() == m_shown.toJson())
        return;
    // A copy is needed, since the next line overwrites m_shown and the undo step still has to hold
    // the old state.
    const Template before = m_shown;
    m_shown = after;
    m_canvas->setTemplate(after);
    m_undo->push(new TemplateStep(this, before, after));
    m_refresh->start();
}

// Carries the canvas's selection over to the tables, the front tab and the expression box. It also
// runs after each refill, when the table rows have just been rebuilt.
void ReportDesigner::canvasSelected()
{
    // Selecting rows below fires tableSelected, which would send the selection back to the canvas.
    // The flag stops that, and stops this method when tableSelected is the one that set it.
    if (m_syncing) return;
    m_syncing = true;
    const QList<ItemRef> sel = m_canvas->selection();
    for (QTableWidget *t : {m_memos, m_lines, m_columns}) t->clearSelection();
    for (const ItemRef &r : sel) {
        QTableWidget *t = r.kind == ItemRef::MemoItem ? m_memos : r.kind == ItemRef::LineItem ? m_lines : m_columns;
        // An index beyond the table is passed over, so a canvas selection that outlives its item
        // selects no row.
        if (r.index < t->rowCount())
            t->selectionModel()->select(t->model()->index(r.index, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!sel.isEmpty()) {
        const ItemRef &first = sel.first();
        QTableWidget *t = first.kind == ItemRef::MemoItem ? m_memos : first.kind == ItemRef::LineItem ? m_lines : m_columns;
        // setCurrentWidget wants the tab's page: the parent widget for memos and columns, the
        // table itself for lines.
        QWidget *page = t == m_memos ? m_memos->parentWidget() : t == m_columns ? m_columns->parentWidget() : m_lines;
        m_tabs->setCurrentWidget(page);
        if (first.index < t->rowCount()) t->scrollToItem(t->item(first.index, t == m_lines ? LX1 : 1));
    }
    const bool oneMemo = sel.size() == 1 && sel[0].kind == ItemRef::MemoItem && sel[0].index < m_shown.memos.size();
    m_expression->setEnabled(oneMemo);
    // findText gives -1 for a memo whose text is not exactly one of the listed expressions, and
    // the box then shows blank. A memo reading "No. [PAGE]" is such a case.
    m_expression->setCurrentIndex(oneMemo ? m_expression->findText(m_shown.memos[sel[0].index].text) : -1);
    m_syncing = false;
}

void ReportDesigner::tableSelected(QTableWidget *table)
{
    // Emptying and refilling a table changes its selection too. Passing that on would wipe the
    // canvas's selection, which fillTables needs afterwards to restore the rows.
    if (m_syncing || m_filling) return;
    m_syncing = true;
    const ItemRef::Kind kind = table == m_memos ? ItemRef::MemoItem : table == m_lines ? ItemRef::LineItem : ItemRef::ColumnItem;
    QList<ItemRef> sel;
    for (const QModelIndex &i : table->selectionModel()->selectedRows()) sel << ItemRef{kind, i.row()};
    // selectedRows promises no order, so the rows are sorted to make the list independent of how
    // they were clicked.
    std::sort(sel.begin(), sel.end(), [](const ItemRef &a, const ItemRef &b) { return a.index < b.index; });
    const int current = table->currentRow();
    // With rows 1, 3 and 5 selected and 5 current, the canvas receives 5, 1, 3. If the current row
    // is not among the selected ones, the sorted order stays.
    for (int i = 0; i < sel.size(); ++i)
        if (sel[i].index == current) sel.move(i, 0);  // the current row leads an alignment
    m_canvas->setSelection(sel);
    // The expression box is set here as well, because canvasSelected returns at once while
    // m_syncing is set and cannot do it.
    const bool oneMemo = sel.size() == 1 && kind == ItemRef::MemoItem && sel[0].index < m_shown.memos.size();
    m_expression->setEnabled(oneMemo);
    m_expression->setCurrentIndex(oneMemo ? m_expression->findText(m_shown.memos[sel[0].index].text) : -1);
    m_syncing = false;
}

// The names the calling form fills, as memo texts: its memo values, its record's fields, the page
// references and the sums of its data-band fields.
QStringList ReportDesigner::expressionNames() const
{
    QStringList names;
    // Duplicates are dropped without regard to case, and the first spelling wins: if the form
    // supplies a memo value named "page", the list keeps "[page]" and leaves out "[PAGE]". The
    // order of the loops below therefore decides which spelling is offered.
    auto add = [&names](const QString &n) {
        const QString e = QStringLiteral("[") + n + QStringLiteral("]");
        if (!names.contains(e, Qt::CaseInsensitive)) names << e;
    };
    for (auto it = m_data.memos.begin(); it != m_data.memos.end(); ++it) add(it.key());
    for (auto it = m_data.record.begin(); it != m_data.record.end(); ++it) add(it.key());
    for (const char *n : {"PAGE", "PAGES", "DATE", "TIME", "COUNT"}) add(QString::fromLatin1(n));
    for (const QString &f : m_data.fields) add(QStringLiteral("SUM:") + f);
    return names;
}

QString ReportDesigner::newMemoName(const Template &t) const
{
    // With two memos named Memo1 and Memo3 the count gives Memo3, which is taken, so the result is
    // Memo4. The number only rises, so a free name is found after at most as many steps as there
    // are memos.
    int n = int(t.memos.size()) + 1;
    auto taken = [&t](const QString &name) {
        for (const Memo &m : t.memos)
            if (m.name.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString name = QStringLiteral("Memo%1").arg(n);
    while (taken(name)) name = QStringLiteral("Memo%1").arg(++n);
    return name;
}

void ReportDesigner::refreshPreview()
{
    m_preview->updatePreview();
}

// Lays the report out anew from the widgets as they stand. The visible preview is not asked, as it
// can lag behind an edit until the timer has run.
int ReportDesigner::previewPages() const
{
    return Renderer(currentTemplate(), m_data).pageCount();
}

void ReportDesigner::moveRow(QTableWidget *t, int delta)
{
    const int r = t->currentRow();
    const int to = r + delta;
    // Covers no current row as well as both ends: row 0 moved up gives -1, and the last row moved
    // down gives rowCount. Tables other than the columns are left alone.
    if (r < 0 || to < 0 || to >= t->rowCount() || t != m_columns)
        return;
    Template after = m_shown;
    // A row number serves as index into the template because fillTables adds the columns in
    // template order.
    after.columns.swapItemsAt(r, to);
    record(m_shown, after);
    // record has rebuilt the rows, which loses the current one. Making the moved column current
    // again lets repeated clicks carry the same column further.
    m_columns->setCurrentCell(to, CTitle);
}

bool ReportDesigner::save()
{
    // On failure nothing else is touched: the template stays modified, and the false result lets
    // reject keep the window open.
    if (!currentTemplate().save(m_savePath)) {
        showInfo(QStringLiteral("模板保存失败!"), this);
        return false;
    }
    m_base = currentTemplate();
    // Marks the present place in the history as the saved one. Earlier steps stay undoable, and
    // undoing past this point makes the template modified again.
    m_undo->setClean();
    m_modified = false;
    emit saved(m_savePath);
    return true;
}

void ReportDesigner::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first showing places the handle; a later one would override a division the user has
    // made since. It waits for the show event because the calculation needs the splitter's real
    // width.
    if (!m_splitPlaced) {
        m_splitPlaced = true;
        placeSplitter();
    }
}

// The user's last division when there is one; otherwise the page's whole width at its zoom, the
// property side taking the rest but no less than it needs.
void ReportDesigner::placeSplitter()
{
    const QByteArray saved =
        QSettings(userFile(QStringLiteral("designer.ini")), QSettings::IniFormat).value(QStringLiteral("splitter")).toByteArray();
    // restoreState returns false for data it does not recognise, and the computed division is used
    // instead.
    if (!saved.isEmpty() && m_split->restoreState(saved))
        return;
    const int total = m_split->width() - m_split->handleWidth();
    QWidget *props = m_split->widget(1);
    // The page at its zoom, the frame on both sides, room for a vertical scroll bar and two pixels
    // to spare, so that no horizontal bar appears when the width is granted.
    const int pageNeed = m_canvas->sizeHint().width() + 2 * m_scroll->frameWidth()
        + m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    // With 1200 to divide, a page needing 850 and a property side needing 400, min gives 800,
    // which is above half, so the split is 800 and 400. With 700 min gives only 300, and the page
    // still gets half, 350.
    const int canvasWidth = std::max(total / 2, std::min(pageNeed, total - props->minimumSizeHint().width()));
    m_split->setSizes({canvasWidth, total - canvasWidth});
}

// The close button, Esc and the window's own close box all end here, as QDialog turns the latter
// two into reject.
void ReportDesigner::reject()
{
    // Evaluated left to right: an unmodified template asks nothing, and save runs only after a
    // yes. Answering no closes and drops the edits, while a yes followed by a failed save returns,
    // leaving the dialog open with them.
    if (m_modified && askYesNo(QStringLiteral("模板已经修改,要保存吗?"), this) && !save())
        return;
    QDialog::reject();
}

} // namespace kv::report
