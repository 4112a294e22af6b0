/*
 * Builds and drives the list window of a document type: a header grid above, the lines of its
 * current row below, and a tool bar. Header reads go through loadHeaders, which keeps the read so
 * it can be repeated, fills the grid with its signals blocked and then reads the lines once
 * through reloadLines. Whether that last read succeeded feeds applyAvailability, which combines it
 * with the rights and the status service to enable the buttons. Saves, deletions and status
 * changes patch single header rows in place instead of running the whole query again.
 */
#include "stock/docs/documentlistform.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridkit.h"
#include "shell/gridkit/pickerwindow.h"
#include "shell/gridkit/toolrow.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/documentqueryform.h"
#include "stock/family/glsz_frm.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// Fills the header grid and makes its first row (or document `keep`) current with the grid's
// signals held back: the caller then reads that header's lines once, not also through the row
// becoming current (a stock-take's lines can run to thousands).
void fillHeaders(ListGrid *headers, const std::function<void()> &fill, const QString &keep)
{
    const QSignalBlocker once(headers);
    fill();
    if (headers->rowCount() == 0)
        return;
    // Row 0 stays the choice when keep is empty or is not among the rows just read.
    int row = 0;
    if (!keep.isEmpty())
        for (int i = 0; i < headers->rowCount(); ++i)
            if (headers->value(i, QStringLiteral("djbh")).toString() == keep) {
                row = i;
                break;
            }
    headers->setCurrentRow(row);
}

using pickerui::column;

// 修改, 删除, 审核, 反审 and 作废: what acts on the current row (and 打印's print item).
constexpr int kRowActions[] = {3, 4, 6, 7, 8};

QHash<QString, DocumentFormFactories> &factories()
{
    // A function-local static is built on first use, so a type may register its factories during
    // static initialisation, whatever order the source files are initialised in.
    static QHash<QString, DocumentFormFactories> f;
    return f;
}

} // namespace

QList<GridColumn> documentHeaderColumns(const DocumentType &type)
{
    const bool partner = !type.partnerNoun.isEmpty();
    QList<GridColumn> c{column(QStringLiteral("djbh"), QStringLiteral("单据编号"), 110),
                        column(QStringLiteral("kdrq"), type.dateLabel, 85, ColumnKind::Date)};
    if (type.twoWarehouses)
        c << column(QStringLiteral("ckckmc"), QStringLiteral("出库仓库"), 80) << column(QStringLiteral("rkckmc"), QStringLiteral("入库仓库"), 80);
    if (!type.warehouseLabel.isEmpty())
        c << column(QStringLiteral("ckmc"), type.warehouseLabel, 80);
    if (!type.typeColumn.isEmpty())
        c << column(type.typeColumn, type.typeLabel, 80);
    const DocumentExtensions e = DocumentExtensions::forType(type);
    // A partner noun takes precedence: the extension's party columns are added only for a type
    // without one, while its headerColumns further down are added in either case.
    if (partner)
        c << column(QStringLiteral("wldwbh"), type.partnerNoun + QStringLiteral("编号"), 85)
          << column(QStringLiteral("wldwmc"), type.partnerNoun + QStringLiteral("名称"), 120);
    else if (e.partyColumns)
        c << e.partyColumns(type);
    // The stock-take's total is the sum of its counted amounts: a whole warehouse's, wide enough to
    // show whole; its warehouse comes before its date, the count under it.
    const bool stockTake = type.lineLayout == LineLayout::StockTake;
    // Moves index 2 to index 1: djbh, kdrq, ckmc becomes djbh, ckmc, kdrq. At least three columns
    // must exist by now, so this has to stay after the warehouse column is added.
    if (stockTake)
        c.move(2, 1);
    c << column(QStringLiteral("ze"), stockTake ? QStringLiteral("盘点总额") : QStringLiteral("总额"), stockTake ? 110 : 70, ColumnKind::Amount);
    if (e.headerColumns)
        c << e.headerColumns(type);
    if (partner)
        c << column(QStringLiteral("dz"), QStringLiteral("地址"), 120) << column(QStringLiteral("dh"), QStringLiteral("电话"), 100)
          << column(QStringLiteral("cz"), QStringLiteral("传真"), 100) << column(QStringLiteral("lxr_xm"), QStringLiteral("联系人"), 60)
          << column(QStringLiteral("lxr_bm"), QStringLiteral("部门"), 60) << column(QStringLiteral("lxr_lxdh"), QStringLiteral("联系电话"), 100);
    c << column(QStringLiteral("sfsh"), QStringLiteral("审核"), 40) << column(QStringLiteral("shrxm"), QStringLiteral("审核人"), 50)
      << column(QStringLiteral("sfzf"), QStringLiteral("作废"), 40) << column(QStringLiteral("zfrxm"), QStringLiteral("作废人"), 50)
      << column(QStringLiteral("jbrxm"), QStringLiteral("经办人"), 50) << column(QStringLiteral("czyxm"), QStringLiteral("操作员"), 50)
      << column(QStringLiteral("shrq"), QStringLiteral("审核日期"), 110, ColumnKind::DateTime)
      << column(QStringLiteral("zfrq"), QStringLiteral("作废日期"), 110, ColumnKind::DateTime)
      << column(QStringLiteral("czrq"), QStringLiteral("操作日期"), 110, ColumnKind::DateTime) << column(QStringLiteral("bz"), QStringLiteral("备注"), 150);
    // These footers go by position, not by name, so they are set after the move: the count lands
    // under kdrq normally and under ckmc for a stock-take.
    c[0].footer = FooterKind::Text;
    c[0].footerText = QStringLiteral("记录数");
    c[1].footer = FooterKind::Count;
    return c;
}

QList<GridColumn> documentLineColumns(const DocumentType &type)
{
    // The code column as wide as the entry grid's, so a full goods code shows without being cut.
    if (type.lineLayout == LineLayout::StockTake) {
        // The count's quantities and amounts; each amount with "总额" over its sum.
        QList<GridColumn> c{column(QStringLiteral("spbh"), QStringLiteral("商品编号"), 80), column(QStringLiteral("spmc"), QStringLiteral("商品名称"), 100),
                            column(QStringLiteral("spgg"), QStringLiteral("商品规格"), 60), column(QStringLiteral("spflmc"), QStringLiteral("分类名称"), 60),
                            column(QStringLiteral("spdwmc"), QStringLiteral("库存单位"), 60)};
        for (const auto &[f, t] : QList<QPair<const char *, const char *>>{{"qcsl", "期初数量"}, {"kcsl", "库存数量"}, {"pdsl", "盘点数量"}, {"sysl", "损溢数量"}})
            c << column(QString::fromLatin1(f), QString::fromUtf8(t), 60, ColumnKind::Quantity);
        c << column(QStringLiteral("dj"), QStringLiteral("单价"), 60, ColumnKind::Price);
        for (const auto &[f, t] : QList<QPair<const char *, const char *>>{{"qcje", "期初金额"}, {"kcje", "库存金额"}, {"pdje", "盘点金额"}, {"syje", "损溢金额"}}) {
            // The four amount columns get the same two-level footer, the caption first and the sum
            // in moreFooters, so each total is labelled in its own column.
            GridColumn a = column(QString::fromLatin1(f), QString::fromUtf8(t), 70, ColumnKind::Amount);
            a.footer = FooterKind::Text;
            a.footerText = QStringLiteral("总额");
            a.moreFooters << GridFooter{FooterKind::Sum, QString()};
            c << a;
        }
        c << column(QStringLiteral("sptxm"), QStringLiteral("条形码"), 90) << column(QStringLiteral("bz"), QStringLiteral("备注"), 150);
        pickerui::countFooters(c[0]);
        return c;
    }
    QList<GridColumn> c{column(QStringLiteral("spbh"), QStringLiteral("商品编号"), 80), column(QStringLiteral("spmc"), QStringLiteral("商品名称"), 100),
                        column(QStringLiteral("spgg"), QStringLiteral("商品规格"), 60), column(QStringLiteral("spflmc"), QStringLiteral("分类名称"), 60),
                        column(QStringLiteral("spdwmc"), QStringLiteral("单位"), 60), column(QStringLiteral("sl"), QStringLiteral("数量"), 60, ColumnKind::Quantity),
                        column(QStringLiteral("dj"), QStringLiteral("单价"), 60, ColumnKind::Price),
                        column(QStringLiteral("je"), QStringLiteral("金额"), 60, ColumnKind::Amount)};
    if (type.lineLayout == LineLayout::Stock)
        c << column(QStringLiteral("kcdw"), QStringLiteral("库存单位"), 60) << column(QStringLiteral("kcsl"), QStringLiteral("库存数量"), 60, ColumnKind::Quantity);
    c << column(QStringLiteral("sptxm"), QStringLiteral("条形码"), 90) << column(QStringLiteral("bz"), QStringLiteral("备注"), 150);
    pickerui::countFooters(c[0]);
    // Index 7 is je, counting from spbh at 0 through sl at 5 and dj at 6. The later columns are
    // appended behind it; one inserted before it would put the total under the wrong column.
    c[7].footer = FooterKind::Text;
    c[7].footerText = QStringLiteral("总额");
    c[7].moreFooters << GridFooter{FooterKind::Sum, QString()};
    return c;
}

// A second registration for the same code replaces the first as a whole. The table is consulted
// each time a form opens, so a late registration still takes effect.
void DocumentFormFactories::registerFor(const QString &code, DocumentFormFactories f) { factories().insert(code, std::move(f)); }

DocumentFormFactories DocumentFormFactories::forType(const DocumentType &type)
{
    // An unregistered code yields a set of empty functions, and each empty one is filled below. A
    // type that registers only modify therefore keeps its own modify form and gets the generic
    // add, query and settings forms.
    DocumentFormFactories f = factories().value(type.code);
    // The lambdas keep this address, not a copy, so the type must outlive the functions returned.
    const DocumentType *t = &type;
    if (!f.add)
        f.add = [t](DocumentListForm &l) -> QDialog * { return new DocumentEntryForm(*t, DocumentEntryForm::Mode::Add, l.database(), &l, &l); };
    if (!f.modify)
        f.modify = [t](DocumentListForm &l) -> QDialog * { return new DocumentEntryForm(*t, DocumentEntryForm::Mode::Modify, l.database(), &l, &l); };
    if (!f.query)
        f.query = [t](DocumentListForm &l) -> QDialog * { return new DocumentQueryForm(*t, l.database(), &l, &l); };
    if (!f.settings)
        f.settings = [t](DocumentListForm &l) -> QDialog * { return new EntrySettingsForm(*t, l.database(), &l); };
    return f;
}

// The form and its service hold references to type and db, so both must outlive the window. The
// status service may be null, which applyAvailability and runStatus allow for.
DocumentListForm::DocumentListForm(const DocumentType &type, Database &db, QWidget *parent)
    : QWidget(parent), m_type(type), m_db(db), m_service(db, type), m_status(DocumentStatusServices::forType(type))
{
    setObjectName(QStringLiteral("sp_") + type.code + QStringLiteral("gl_frm"));
    setWindowTitle(type.listCaption());
    setWithoutBorderIcons(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    auto *bar = new QToolBar(this);
    const QStringList captions{QStringLiteral("全部&A"), QStringLiteral("添加&N"), QStringLiteral("修改&E"), QStringLiteral("删除&D"),
                               QStringLiteral("查询&F"), QStringLiteral("审核&S"), QStringLiteral("反审&X"), QStringLiteral("作废&R"),
                               QStringLiteral("打印&P"), QStringLiteral("导出&C"), QStringLiteral("网格列&T"), QStringLiteral("设置&H"),
                               QStringLiteral("退出&Q")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QToolButton(bar);
        b->setText(captions.at(i));
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        noFocus({b});
        bar->addWidget(b);
        // Keys start at 1 to match the object names: captions.at(2), 修改, is SpeedButton3 and
        // m_buttons[3]. Reordering the captions means changing kRowActions, the connections and
        // the rights below as well.
        m_buttons.insert(i + 1, b);
    }
    // A window narrower than the thirteen buttons keeps the rest in the overflow (»).
    overflowMenu(bar);
    lay->addWidget(bar);

    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_printAction = m_printMenu->addAction(type.printItem());
    m_printMenu->addSeparator();
    m_designAction = m_printMenu->addAction(type.designItem());

    auto *split = new QSplitter(Qt::Vertical, this);
    m_headers = new ListGrid(split);
    m_headers->setObjectName(QStringLiteral("DBGridEh1"));
    m_headers->setColumns(documentHeaderColumns(type));
    pickerui::colourDocumentStatus(m_headers);
    m_lines = new ListGrid(split);
    m_lines->setObjectName(QStringLiteral("DBGridEh2"));
    m_lines->setColumns(documentLineColumns(type));
    m_lines->setMinimumHeight(213);
    split->addWidget(m_headers);
    split->addWidget(m_lines);
    // Extra height goes to the header grid alone; the line grid starts at 213, which is also its
    // minimum.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({400, 213});
    lay->addWidget(split, 1);

    // Saved layouts (read now, written on close), the export title and the column chooser.
    m_headerKit = new ListKit(this, m_headers, type.layoutKeys().value(0), type.exportTitle(), 2);
    m_lineKit = new ListKit(this, m_lines, type.layoutKeys().value(1), type.exportTitle(), 2);

    connect(m_buttons[1], &QToolButton::clicked, this, &DocumentListForm::showAll);
    connect(m_buttons[2], &QToolButton::clicked, this, &DocumentListForm::openAdd);
    connect(m_buttons[3], &QToolButton::clicked, this, &DocumentListForm::openModify);
    connect(m_buttons[4], &QToolButton::clicked, this, &DocumentListForm::deleteCurrent);
    connect(m_buttons[5], &QToolButton::clicked, this, &DocumentListForm::openQuery);
    connect(m_buttons[6], &QToolButton::clicked, this, &DocumentListForm::audit);
    connect(m_buttons[7], &QToolButton::clicked, this, &DocumentListForm::reverseAudit);
    connect(m_buttons[8], &QToolButton::clicked, this, &DocumentListForm::voidDocument);
    // The button only opens the menu and stays enabled; printing and designing are switched on and
    // off through their two actions.
    connect(m_buttons[9], &QToolButton::clicked, this, [this] { popUnder(m_printMenu, m_buttons[9]); });
    connect(m_buttons[10], &QToolButton::clicked, this, &DocumentListForm::exportList);
    connect(m_buttons[11], &QToolButton::clicked, this, &DocumentListForm::chooseColumns);
    connect(m_buttons[12], &QToolButton::clicked, this, &DocumentListForm::openSettings);
    connect(m_buttons[13], &QToolButton::clicked, this, &QWidget::close);
    // A print that fails says so (the print itself reports a template it cannot read); the designer
    // swallows its failures.
    connect(m_printAction, &QAction::triggered, this, [this] {
        try {
            if (DocumentPrinting::list())
                DocumentPrinting::list()(*this, false);
        } catch (const DbError &e) {
            GridPrint::showFailure(e.message(), this);
        } catch (const std::exception &e) {
            GridPrint::showFailure(QString::fromUtf8(e.what()), this);
        }
    });
    connect(m_designAction, &QAction::triggered, this, [this] {
        // The second argument selects the job, false to print and true to design. With no list
        // function registered, both menu items do nothing.
        guarded(this, [this] { if (DocumentPrinting::list()) DocumentPrinting::list()(*this, true); });
    });
    // Covers row changes made in the grid. Bulk fills block this signal and call reloadLines
    // themselves.
    connect(m_headers, &ListGrid::currentRowChanged, this, [this] { reloadLines(); });
    connect(m_headers, &ListGrid::activated, this, [this] {
        // With 修改 disabled the double-click does nothing.
        if (m_buttons[3]->isEnabled())
            openModify();
    });
    // The views get key presses before the form does, so the form has to filter them to act on
    // Esc.
    m_headers->view()->installEventFilter(this);
    m_lines->view()->installEventFilter(this);

    // At least eleven tokens are needed, since positions 0 to 10 are read in fixed order. Position
    // 3 governs both 全部 and 查询; the print button, 网格列 and 退出 have no token.
    const QStringList t = type.listTokens();  // k1..k9, l1, l2
    m_gating = std::make_unique<RightsGating>();
    m_gating->add(t.at(0), {m_buttons[2]})
        .add(t.at(1), {m_buttons[3]})
        .add(t.at(2), {m_buttons[4]})
        .add(t.at(3), {m_buttons[1], m_buttons[5]})
        .add(t.at(4), {m_buttons[6]})
        .add(t.at(5), {m_buttons[7]})
        .add(t.at(6), {m_buttons[8]})
        .add(t.at(7), {m_printAction})
        .add(t.at(8), {m_designAction})
        .add(t.at(9), {m_buttons[10]})
        .add(t.at(10), {m_buttons[12]});

    // The newest 100 headers, and the lines of the first.
    loadHeaders([this] { m_headers->setRows(m_service.newest()); }, m_type.loadError());
    // Esc and the arrows work in the header grid from the start.
    openWithFocus(m_headers->view());
}

// Defined here because the header only forward-declares RightsGating, and unique_ptr needs the
// complete type to delete it.
DocumentListForm::~DocumentListForm() = default;

void DocumentListForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The rights are first applied when the window is first shown; later show events skip this.
    // The constructor's load can already have marked the row unread, and applyAvailability takes
    // that into account again here.
    if (!m_gated) {
        m_gated = true;
        applyAvailability();
    }
}

// Works the state out afresh on each call, because an earlier call may have disabled buttons that
// are now allowed. The order matters: the missing service and the unread row only disable, so they
// come after the rights and have the last word. With an unread row, 修改 is off even for a user who
// holds its right.
void DocumentListForm::applyAvailability()
{
    // The row's actions on, then the rights decide (an administrator's leave every button on).
    for (int n : kRowActions)
        m_buttons[n]->setEnabled(true);
    m_printAction->setEnabled(true);
    if (m_gated)
        m_gating->apply();
    // Without a status service (a stock type before its posting is registered) nothing can post.
    if (!m_status)
        for (int n : {6, 7, 8})
            m_buttons[n]->setEnabled(false);
    // A row whose lines could not be read is what the list showed before, not what is stored:
    // nothing acts on it, and it is not printed.
    if (m_rowUnread) {
        for (int n : kRowActions)
            m_buttons[n]->setEnabled(false);
        m_printAction->setEnabled(false);
    }
}

void DocumentListForm::setRowRead(bool read)
{
    // The flag is the opposite of the argument, so unequal values mean nothing changes. With read
    // true and m_rowUnread false the call returns; with read false and m_rowUnread false it goes
    // on, sets the flag and updates the buttons.
    if (m_rowUnread != read)
        return;
    m_rowUnread = !read;
    applyAvailability();
}

void DocumentListForm::setStatusService(std::unique_ptr<DocumentStatusService> s)
{
    // The assignment destroys the previous service, so this must not be called from inside that
    // service's own run. The buttons follow at once: passing null turns 审核, 反审 and 作废 off.
    m_status = std::move(s);
    applyAvailability();
}

bool DocumentListForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true stops the key here, so the grid does not handle Esc as well. Other events go
    // on to the base class and then to the view.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && (watched == m_headers->view() || watched == m_lines->view())) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Empty when no row is current, because rowMap answers an index of -1 with an empty map.
QVariantMap DocumentListForm::currentHeader() const { return rowMap(m_headers->rows(), m_headers->currentRow()); }

QList<QVariantMap> DocumentListForm::currentLines() const { return rowMaps(m_lines->rows()); }

StatusRow DocumentListForm::currentStatusRow() const
{
    // With no current row, exists is false and the strings stay empty; the service receives this
    // row as it is.
    StatusRow r;
    const QVariantMap h = currentHeader();
    r.exists = !h.isEmpty();
    r.djbh = h.value(QStringLiteral("djbh")).toString();
    r.sfsh = h.value(QStringLiteral("sfsh")).toString();
    r.sfzf = h.value(QStringLiteral("sfzf")).toString();
    r.ckbh = h.value(QStringLiteral("ckbh")).toString();
    return r;
}

bool DocumentListForm::loadHeaders(std::function<void()> read, const QString &failed, const QString &keep)
{
    // Stored before it runs, so a read that fails is still the one readAgain repeats, with the
    // same message.
    m_read = std::move(read);
    m_readFailed = failed;
    try {
        fillHeaders(m_headers, m_read, keep);
    } catch (const DbError &e) {
        // No header, so no lines: the previous document's stay neither under the message nor after it,
        // and no second read of the lines adds a message of its own.
        m_headers->setRows(RowSet());
        m_lines->setRows(RowSet());
        // An empty list counts as read: no row is left whose lines could be missing, so an earlier
        // unread mark must not linger.
        setRowRead(true);
        showDbFailure(failed, e, this);
        return false;
    }
    // The fill held back the row-change signal, so the lines have to be read explicitly, and this
    // is their only read.
    reloadLines();
    return true;
}

void DocumentListForm::reloadLines()
{
    // With no current row there is nothing to query; the lines left from an earlier document are
    // cleared and the unread mark is lifted.
    if (m_headers->currentRow() < 0) {
        m_lines->setRows(RowSet());
        setRowRead(true);
        return;
    }
    const QString djbh = m_headers->currentValue(QStringLiteral("djbh")).toString();
    try {
        m_lines->setRows(m_service.lines(djbh));
    } catch (const DbError &e) {
        // Off before the message: nothing acts on the row until a read of it succeeds.
        m_lines->setRows(RowSet());
        setRowRead(false);
        showDbFailure(m_type.loadError(), e, this);
        return;
    }
    setRowRead(true);
}

bool DocumentListForm::runQuery(const QString &sql, const QVariantList &params)
{
    // The statement and its parameters are captured by value because the stored read can run again
    // long after the caller's own copies are gone.
    return loadHeaders([this, sql, params] { m_headers->load(m_db, sql, params); }, QStringLiteral("查询过程中出现错误!"));
}

ReadsAgain::Outcome DocumentListForm::readAgain()
{
    // Taken before the read replaces the rows, since the current row's id cannot be recovered
    // afterwards.
    const QString current = m_headers->currentRow() >= 0 ? m_headers->currentValue(QStringLiteral("djbh")).toString() : QString();
    // The headers, and the lines of the current one.
    if (!loadHeaders(m_read, m_readFailed, current))
        return Outcome::nothing();
    // Three results are possible: nothing when the headers failed, partly when only the lines did,
    // and the default outcome when both were read.
    return m_rowUnread ? Outcome::partly(QStringLiteral("明细")) : Outcome{};
}

void DocumentListForm::showAll()
{
    loadHeaders([this] { m_headers->setRows(m_service.all()); }, m_type.loadError());
}

void DocumentListForm::openModal(const std::function<QDialog *(DocumentListForm &)> &factory)
{
    // Created for one showing and freed after it; errors are swallowed, those of the database told.
    guarded(this, [&] {
        // The factory must return a real dialog, not null, and hands over its ownership. Although
        // the dialog may have the list as parent, deleting it first takes it off the parent's
        // child list, so it is freed once, also when exec throws.
        std::unique_ptr<QDialog> d(factory(*this));
        d->exec();
    });
}

// The factory set is a temporary, but it lives to the end of the full expression, so the function
// passed by reference stays valid while the dialog runs.
void DocumentListForm::openAdd() { openModal(DocumentFormFactories::forType(m_type).add); }

void DocumentListForm::openModify()
{
    if (m_headers->rowCount() == 0) {
        showInfo(QStringLiteral("没有要修改的数据!"), this);
        return;
    }
    // Goes by the list's copy of sfsh, without asking the database, so it reflects the last read
    // of this row.
    if (currentHeader().value(QStringLiteral("sfsh")).toString() == QLatin1String("Y")) {
        showInfo(kAuditedNoModify, this);
        return;
    }
    openModal(DocumentFormFactories::forType(m_type).modify);
}

void DocumentListForm::openQuery() { openModal(DocumentFormFactories::forType(m_type).query); }
void DocumentListForm::openSettings() { openModal(DocumentFormFactories::forType(m_type).settings); }

void DocumentListForm::deleteCurrent()
{
    if (m_headers->rowCount() == 0 || m_headers->currentRow() < 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    const QVariantMap h = currentHeader();
    // Spares the user the question when the list already shows an audited document. The stored row
    // is tested again inside the service's DELETE, because it can change while the question is
    // open.
    if (h.value(QStringLiteral("sfsh")).toString() == QLatin1String("Y")) {
        showInfo(kAuditedNoDelete, this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    const int row = m_headers->currentRow();
    const DocumentListService::Result r = m_service.remove(h.value(QStringLiteral("djbh")).toString(), h.value(QStringLiteral("sfsh")).toString());
    if (!r.ok) {
        showInfo(r.message, this);
        // Audited meanwhile: show the stored state. A failed statement changed nothing, and a read
        // now (the connection gone, as a rule) would only tell the same failure again.
        if (r.changed)
            refreshCurrent();
        return;
    }
    // The rest of the list is kept without a new query; only this row leaves the grid.
    removeRow(row);
}

void DocumentListForm::removeRow(int row)
{
    // The position on screen is taken before the removal, as sorting can make it differ from the
    // row index. With five rows shown, removing position 1 selects whatever moves up to 1;
    // removing position 4 leaves four rows, and qMin(4, 3) selects the new last one.
    const int display = m_headers->model()->displayRow(row);
    m_headers->rowsRef().remove(row);
    m_headers->refreshRows();
    if (m_headers->rowCount() > 0)
        m_headers->setCurrentRow(m_headers->model()->sourceRow(qMin(display, m_headers->rowCount() - 1)));
    // Needed even when the list is now empty, so that the deleted document's lines do not stay on
    // screen.
    reloadLines();
}

void DocumentListForm::documentGone(const QString &djbh)
{
    // This refers to the grid's live rows, which removeRow shortens, so the loop must end right
    // after the call. An id that is not in the list changes nothing.
    const RowSet &rows = m_headers->rowsRef();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.value(i, QStringLiteral("djbh")).toString() == djbh) {
            removeRow(i);
            return;
        }
}

void DocumentListForm::refreshCurrent()
{
    const int row = m_headers->currentRow();
    if (row < 0)
        return;
    // Copies the stored header over the current row field by field, so the row keeps its place. A
    // header that is not found leaves the row as it was. A database error is passed over here
    // because reloadLines, which queries next, reports its own failure.
    try {
        const RowSet fresh = m_service.header(m_headers->currentValue(QStringLiteral("djbh")).toString());
        if (fresh.size() == 1) {
            for (const QString &f : fresh.fields)
                m_headers->rowsRef().setValue(row, f, fresh.value(0, f));
            m_headers->refreshRows();
        }
    } catch (const DbError &) {
    }
    reloadLines();
}

void DocumentListForm::documentSaved(const QString &djbh, bool isNew)
{
    RowSet fresh;
    try {
        fresh = m_service.header(djbh);
    } catch (const DbError &) {
        // The list stays as it was when the header cannot be read back; no message is shown.
        return;
    }
    if (fresh.size() != 1)
        return;
    RowSet &rows = m_headers->rowsRef();
    int at = -1;
    if (isNew) {
        // A grid without fields has no columns to match, as after a failed header read that left
        // an empty RowSet, so the fresh result becomes the whole list.
        if (rows.fields.isEmpty()) {
            m_headers->setRows(fresh);
            at = 0;
        } else {
            // Rows are positional lists, so the values must follow the field order of the list,
            // not that of the fresh result. If the list holds djbh, ze and bz, the new row is
            // built in exactly that order.
            QVariantList values;
            for (const QString &f : rows.fields)
                values << fresh.value(0, f);
            // After the rows the list held, as its current row.
            rows.rows.append(values);
            m_headers->refreshRows();
            // The index of the row just appended: 100 when the list held 100 rows before.
            at = rows.size() - 1;
        }
    } else {
        for (int i = 0; i < rows.size(); ++i)
            if (rows.value(i, QStringLiteral("djbh")).toString() == djbh)
                at = i;
        // A modified document that the present query did not bring up is not added to the list.
        if (at < 0)
            return;
        for (const QString &f : fresh.fields)
            rows.setValue(at, f, fresh.value(0, f));
        m_headers->refreshRows();
    }
    m_headers->setCurrentRow(at);
    // Read explicitly because the saved document may already have been current: its row number is
    // then unchanged although its lines may not be.
    reloadLines();
}

// Shared path of 审核, 反审 and 作废. The callback is set on every run, so a service brought in later by
// setStatusService gets it too, and it must be in place before run starts. Only a run that returns
// true has the row read again.
void DocumentListForm::runStatus(StatusOp op)
{
    if (!m_status)
        return;
    // Deleted by another computer: its row goes, as after a save that finds it gone.
    m_status->gone = [this](const QString &djbh) { documentGone(djbh); };
    if (m_status->run(m_db, m_type, op, currentStatusRow(), this))
        refreshCurrent();
}

void DocumentListForm::audit() { runStatus(StatusOp::Audit); }
void DocumentListForm::reverseAudit() { runStatus(StatusOp::ReverseAudit); }
void DocumentListForm::voidDocument() { runStatus(StatusOp::Void); }
// Export and column choice both work on the header grid's kit, whichever grid has the focus.
void DocumentListForm::exportList() { m_headerKit->exportRows(); }
void DocumentListForm::chooseColumns() { m_headerKit->chooseColumns(); }

} // namespace kv
