#include "stock/adjust/stocktake/stocktakeentry.h"

#include "platform/dbfailure.h"
#include "platform/datetyping.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/grid/footerstrip.h"
#include "platform/screenfit.h"
#include "shell/gridkit/gridprint.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/ckselect_frm.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/headergrid.h"
#include "stock/family/entrysettings.h"
#include "stock/family/glsz_frm.h"
#include "stock/family/goodslineinsert.h"
#include "stock/reports/documentprint.h"

#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace kv {

namespace {

const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }

} // namespace

StockTakeEntryForm::StockTakeEntryForm(Mode mode, Database &db, DocumentListForm *list, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_db(db), m_list(list), m_parts(*this, db, sppd(), mode == Mode::Modify), m_service(db)
{
    setObjectName(mode == Mode::Add ? QStringLiteral("sp_sppdgladd_frm") : QStringLiteral("sp_sppdglupdate_frm"));
    setWindowTitle(mode == Mode::Add ? sppd().addCaption() : sppd().modifyCaption());
    m_insert = std::make_unique<GoodsLineInsert>(sppd(), mode == Mode::Modify, m_lines);
    build();
    auto *date = static_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")));
    date->setDate(QDate::currentDate());
    if (mode == Mode::Modify && m_list) {
        // The list's current stock-take as stored; the warehouse and number stay as they are. Saved,
        // a count not read whole would lose what it could not read: the form closes once shown.
        std::vector<StockTakeLine> stored;
        EntryParts::SavedDocument opened;
        readsStored(opened, stored);
        opened.gone = [this](const QString &djbh) { m_list->documentGone(djbh); };
        m_openFailed = m_parts.openStored(m_list->currentHeader().value(QStringLiteral("djbh")).toString(), opened, sppd().loadError());
        m_opened = headerInput();
        setState(m_openFailed.isEmpty(), false);
    } else {
        setState(false, false);
    }
}

StockTakeEntryForm::~StockTakeEntryForm()
{
    // A cell still being edited commits when the form hides; hidden here, while the lines still
    // exist, and read-only, so that commit changes nothing.
    m_model->setReadOnly(true);
    hide();
    if (m_picker.exists())
        m_insert->unbindFrom(m_picker.picker()->pick());
    m_lines.changed = nullptr;
    m_lines.aboutToAppend = nullptr;
    m_lines.appended = nullptr;
    m_lines.aboutToRemove = nullptr;
    m_lines.removed = nullptr;
}

void StockTakeEntryForm::build()
{
    resize(1000, 600);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);
    const EntryParts::ToolBar bar = m_parts.toolBar(m_mode == Mode::Add ? QStringLiteral("盘仓库&N") : QString());
    if (bar.first)
        connect(bar.first, &QToolButton::clicked, this, &StockTakeEntryForm::chooseWarehouse);
    connect(bar.save, &QToolButton::clicked, this, [this] { save(); });
    connect(bar.print, &QToolButton::clicked, this, &StockTakeEntryForm::printDocument);
    connect(bar.quit, &QToolButton::clicked, this, &QDialog::reject);
    lay->addWidget(bar.bar);

    // The header: each box holds what it typically shows, three pairs to a row where they fit.
    auto *header = new HeaderGrid(this);
    // The header's boxes in the order placed: the order Tab follows.
    QList<QWidget *> tabOrder;
    auto place = [&](const QString &labelName, const QString &caption, QWidget *w, const QString &sample) {
        auto *l = new QLabel(caption, header);
        l->setObjectName(labelName);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_parts.remember(l);
        HeaderGrid::fitText(w, sample);
        header->add(l, w);
        tabOrder << w;
    };
    place(QStringLiteral("Label4"), sppd().dateLabel, m_parts.dateBox(header), HeaderGrid::date());
    QWidget *handler = m_parts.pickBox(header, m_parts.lineEdit(header, QStringLiteral("Edit1"), false), QStringLiteral("SpeedButton5"));
    connect(static_cast<QToolButton *>(control(QStringLiteral("SpeedButton5"))), &QToolButton::clicked, this, &StockTakeEntryForm::pickPerson);
    place(QStringLiteral("Label6"), QStringLiteral("经办人编号"), handler, HeaderGrid::code());
    place(QStringLiteral("Label1"), QStringLiteral("经办人姓名"), m_parts.lineEdit(header, QStringLiteral("Edit2"), true), HeaderGrid::ideographs(4));
    place(QStringLiteral("Label3"), sppd().warehouseLabel, m_parts.lineEdit(header, QStringLiteral("Edit3"), true), HeaderGrid::ideographs(6));
    place(QStringLiteral("Label5"), QStringLiteral("单据编号"), m_parts.numberBox(header), QStringLiteral("KB2503100001"));
    place(QStringLiteral("Label8"), QStringLiteral("备注"), m_parts.lineEdit(header, QStringLiteral("Edit8"), false), HeaderGrid::ideographs(20));
    header->settle(3);
    lay->addWidget(header);

    const EntryParts::GoodsBar goods = m_parts.goodsBar({{QStringLiteral("增行&Y"), QStringLiteral("SpeedButton7")},
                                                         {QStringLiteral("删行&D"), QStringLiteral("SpeedButton10")},
                                                         {QStringLiteral("删除全部&C"), QStringLiteral("SpeedButton6")},
                                                         {QStringLiteral("商品信息&A"), QStringLiteral("SpeedButton8")}});
    goods.layout->addStretch(1);
    connect(goods.buttons.at(0), &QToolButton::clicked, this, &StockTakeEntryForm::addLine);
    connect(goods.buttons.at(1), &QToolButton::clicked, this, &StockTakeEntryForm::removeLine);
    connect(goods.buttons.at(2), &QToolButton::clicked, this, &StockTakeEntryForm::removeAllLines);
    connect(goods.buttons.at(3), &QToolButton::clicked, this, &StockTakeEntryForm::openGoodsPicker);
    lay->addWidget(goods.bar);

    // The line grid and, under it, its two footer rows scrolled and sized with it.
    const QList<StockTakeModel::Column> cols = StockTakeModel::entryColumns();
    m_model = new StockTakeModel(m_lines, cols, this);
    m_view = m_parts.lineGrid(m_model).view;
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setFixedWidth(40);
    m_footerModel = new StockTakeFooterModel(*m_model, this);
    // The two footer rows under their columns; numbers and sums widen their columns as the shared
    // entry grid's do.
    m_footer = new FooterStrip(
        m_view, [this](int column, int row) { return m_footerModel->footerText(m_model->fieldAt(column), row); },
        [this](int column) -> Qt::Alignment {
            const StockTakeLines::Field f = m_model->fieldAt(column);
            return f == StockTakeLines::Spbh ? Qt::AlignCenter : StockTakeLines::isNumber(f) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
        },
        this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setRowCount(2);
    connect(m_model, &StockTakeModel::linesChanged, m_footer, &FooterStrip::refresh);
    lay->addWidget(m_view, 1);
    lay->addWidget(m_footer);
    connect(m_model, &StockTakeModel::linesChanged, this, &StockTakeEntryForm::updateLineButtons);
    // Tab: the header, the line bar's two boxes, the grid; the buttons take no focus.
    tabChain(tabOrder + QList<QWidget *>{control(QStringLiteral("Edit5")), control(QStringLiteral("Edit7")), m_view});
}

QString StockTakeEntryForm::boxText(const QString &name) const
{
    if (auto *e = qobject_cast<QLineEdit *>(control(name)))
        return e->text();
    return {};
}

DocumentHeaderInput StockTakeEntryForm::headerInput() const
{
    DocumentHeaderInput in;
    in.date = static_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->date();
    in.handlerCode = boxText(QStringLiteral("Edit1"));
    in.handlerName = boxText(QStringLiteral("Edit2"));
    in.warehouse = boxText(QStringLiteral("Edit3"));
    in.remark = boxText(QStringLiteral("Edit8"));
    if (m_required)
        in.required.insert(QStringLiteral("jbr"));
    return in;
}

void StockTakeEntryForm::showEvent(QShowEvent *e)
{
    if (!m_shown)
        fitToScreen(this, size());  // its size when restored
    QDialog::showEvent(e);
    setWindowState(windowState() | Qt::WindowMaximized);
    if (m_shown)
        return;
    m_shown = true;
    QString failed = std::exchange(m_openFailed, QString());
    if (failed.isEmpty()) {
        // The add form takes the default staff member; the modify form keeps the document's. Either
        // closes when the settings cannot be read: its save would skip what they require.
        try {
            readSettings(m_mode == Mode::Add);
        } catch (const DbError &e) {
            failed = dbFailureText(kOpenFailed, e);
        }
    }
    if (!failed.isEmpty())
        closeFailedOpening(this, failed);
}

void StockTakeEntryForm::readSettings(bool applyDefault)
{
    m_required = false;
    CallerCode.PriceSource = sppd().defaultPriceSource;
    // The labels show what was read, also when the read failed.
    const auto paint = qScopeGuard([this] {
        const QString colour = m_required ? QStringLiteral("color: red;") : QStringLiteral("color: blue;");
        for (const char *l : {"Label6", "Label1"})
            control(QString::fromLatin1(l))->setStyleSheet(colour);
    });
    EntrySettings s(m_db, sppd());
    const EntrySettingRow jbr = s.row(QStringLiteral("jbr"));
    m_required = jbr.bt == QLatin1String("Y");
    if (applyDefault && !jbr.sz.isEmpty()) {
        static_cast<QLineEdit *>(control(QStringLiteral("Edit1")))->setText(jbr.sz);
        handlerExit();
    }
    s.applyPriceSource();
}

void StockTakeEntryForm::setState(bool editing, bool saved)
{
    m_saved = saved;
    for (const char *n : {"SpeedButton2", "DateTimePicker1", "Edit1", "SpeedButton5", "Edit8", "Edit5", "Edit7", "SpeedButton7", "SpeedButton8"})
        control(QString::fromLatin1(n))->setEnabled(editing);
    control(QStringLiteral("SpeedButton3"))->setEnabled(saved);
    if (QWidget *choose = control(QStringLiteral("SpeedButton1")))
        choose->setEnabled(true);
    m_model->setReadOnly(!editing);
    updateLineButtons();
}

void StockTakeEntryForm::updateLineButtons()
{
    const bool on = !m_model->readOnly() && m_lines.size() > 0;
    control(QStringLiteral("SpeedButton10"))->setEnabled(on);
    control(QStringLiteral("SpeedButton6"))->setEnabled(on);
}

Tsp_ckselect_frm &StockTakeEntryForm::warehousePicker()
{
    if (!m_warehousePicker)
        m_warehousePicker = std::make_unique<Tsp_ckselect_frm>(m_db, this);
    return *m_warehousePicker;
}

void StockTakeEntryForm::chooseWarehouse()
{
    if (!m_parts.commitCell())
        return;
    if (control(QStringLiteral("SpeedButton2"))->isEnabled() && !askYesNo(QStringLiteral("此次盘点的数据没有保存,是否要盘点?"), this))
        return;
    warehousePicker().exec();
    if (!pickAccepted(PickedWarehouse))
        return;
    loadWarehouse(PickedWarehouse.text);
}

bool StockTakeEntryForm::loadWarehouse(const QString &ckmc)
{
    // A new count: every header entry goes, and a saved count's number with it.
    static_cast<QLineEdit *>(control(QStringLiteral("Edit3")))->setText(ckmc);
    static_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->setDate(QDate::currentDate());
    for (const char *n : {"Edit1", "Edit2", "Edit5", "Edit6", "Edit7", "Edit8"})
        static_cast<QLineEdit *>(control(QString::fromLatin1(n)))->clear();
    m_lines.setDocumentNumber(QString());
    // The settings are the count's too: its prices follow their price source, and its save requires
    // what they tick.
    bool ok = true;
    try {
        readSettings(true);
        m_lines.reset(m_service.loadWarehouse(ckmc, CallerCode.PriceSource));
    } catch (const DbError &e) {
        m_lines.clear();
        showDbFailure(QStringLiteral("加载商品库存信息时出现错误!"), e, this);
        ok = false;
    }
    // A count whose stock or settings could not be read is none to save: 保存 waits for the next 盘仓库.
    setState(ok, false);
    control(QStringLiteral("Edit5"))->setFocus();
    return ok;
}

void StockTakeEntryForm::handlerExit()
{
    try {
        m_parts.lookUpHandler();
    } catch (const DbError &) {
    }
}

void StockTakeEntryForm::pickPerson()
{
    m_parts.pickPerson();
}

void StockTakeEntryForm::focusField(const QString &field)
{
    if (field == QLatin1String("jbr"))
        control(QStringLiteral("Edit1"))->setFocus();
}

bool StockTakeEntryForm::save()
{
    // The cell being edited is posted before the save's own checks: a refused count stops the save
    // with its one message, the cell still in edit.
    if (!m_parts.commitCell())
        return false;
    DocumentHeaderInput in = headerInput();
    if (m_required && in.handlerCode.isEmpty()) {
        showInfo(QStringLiteral("经办人编号不能为空!"), this);
        focusField(QStringLiteral("jbr"));
        return false;
    }
    if (m_lines.size() == 0
        && !askYesNo(QStringLiteral("仓库") + in.warehouse + QStringLiteral("中没有任何数据,是否真的要保存?"), this))
        return false;
    CheckedHeader checked;
    SaveCheck c;
    try {
        c = m_service.check(in, &checked);
    } catch (const DbError &e) {
        // The save's own message and why; the count stays in the form for the next try.
        c = SaveCheck{false, dbFailureText(kSaveFailed, e), QString(), -1};
    }
    if (!c.ok) {
        showInfo(c.message, this);
        focusField(c.field);
        return false;
    }
    static_cast<QLineEdit *>(control(QStringLiteral("Edit2")))->setText(checked.handlerName);
    if (!takeTypedDate(static_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))))
        return false;
    in = headerInput();
    const bool isNew = m_mode == Mode::Add;
    const StockTakeService::Result r = isNew ? m_service.saveNew(in, checked, m_lines)
                                             : m_service.saveModify(boxText(QStringLiteral("Edit6")), m_opened, in, checked, m_lines);
    if (r.gone) {
        m_parts.showGone(savedState());
        return false;
    }
    if (!r.ok) {
        showInfo(r.message, this);
        return false;
    }
    static_cast<QLineEdit *>(control(QStringLiteral("Edit6")))->setText(r.number);
    m_lines.setDocumentNumber(r.number);
    if (m_list)
        m_list->documentSaved(r.number, isNew);
    showStored(r.number);
    return true;
}

void StockTakeEntryForm::showHeader(const QVariantMap &h)
{
    m_parts.showHeader(h);
    static_cast<QLineEdit *>(control(QStringLiteral("Edit3")))->setText(h.value(QStringLiteral("ckmc")).toString());
    static_cast<QLineEdit *>(control(QStringLiteral("Edit8")))->setText(h.value(QStringLiteral("bz")).toString());
    m_lines.setDocumentNumber(h.value(QStringLiteral("djbh")).toString());
}

void StockTakeEntryForm::readsStored(EntryParts::SavedDocument &saved, std::vector<StockTakeLine> &stored)
{
    saved.readLines = [this, &stored](const QString &number) { stored = m_service.loadDocument(number); };
    saved.show = [this, &stored](const QVariantMap &header) {
        showHeader(header);
        m_lines.reset(std::move(stored));
    };
}

EntryParts::SavedDocument StockTakeEntryForm::savedState()
{
    EntryParts::SavedDocument saved;
    saved.lock = [this] { setState(false, true); };
    saved.gone = [this](const QString &djbh) {
        m_lines.setDocumentNumber(QString());
        m_lines.clear();
        if (m_list)
            m_list->documentGone(djbh);
    };
    return saved;
}

bool StockTakeEntryForm::showStored(const QString &djbh)
{
    // The save may have stored other figures than the form held (a book quantity refreshed by an
    // audit since the form loaded it, a remark another operator saved), so the header, the grid,
    // its footer and the print read the stored document. A goods is counted once: its code finds
    // the current line again.
    std::vector<StockTakeLine> stored;
    EntryParts::SavedDocument saved = savedState();
    saved.key = [this](int row) { return m_lines.line(row).spbh; };
    readsStored(saved, stored);
    return m_parts.showSaved(djbh, m_view, m_lines, saved);
}

void StockTakeEntryForm::printDocument()
{
    if (!m_parts.commitCell())
        return;
    // report/sp_sppdgl.frf over the form's lines. Unlike the other entry forms the stock-take's print
    // does not swallow its failures: a template that cannot be read is reported, not skipped silently.
    auto *p = findChild<GridPrint *>(QStringLiteral("documentPrint"), Qt::FindDirectChildrenOnly);
    if (!p) {
        p = new GridPrint(sppd().printTemplate().mid(3), sppd().caption, nullptr, this);
        p->setObjectName(QStringLiteral("documentPrint"));
    }
    p->data = [this] {
        QList<QVariantMap> rows;
        for (int i = 0; i < m_lines.size(); ++i) {
            QVariantMap m;
            for (int f = 0; f < StockTakeLines::FieldCount; ++f)
                m.insert(StockTakeLines::fieldName(StockTakeLines::Field(f)), m_lines.value(i, StockTakeLines::Field(f)));
            rows << m;
        }
        return documentLinesData(sppd(), rows);
    };
    p->fillMemos = [this](QMap<QString, QString> &m) {
        EntryPrintValues v;
        for (const char *n : {"Edit6", "Edit2", "Edit8", "Edit3"})
            v.controls.insert(QString::fromLatin1(n), boxText(QString::fromLatin1(n)));
        v.date = static_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->date();
        v.amountSum = m_lines.sum(StockTakeLines::PdjeSum);
        const QMap<QString, QString> memos = entryDocumentMemos(sppd(), v);
        for (auto it = memos.cbegin(); it != memos.cend(); ++it)
            m.insert(it.key(), it.value());
    };
    report::TemplateFile &file = p->templateFile();
    QString failure;
    try {
        file.reload();
        if (file.loaded())
            report::showPreview(file.current(), p->printData(), this);
        else
            failure = QStringLiteral("加载打印模板") + file.readPath() + QStringLiteral("时出现错误!");
    } catch (const DbError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QStringLiteral("打印时出现错误!") + QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty())
        showInfo(failure, this);
}

bool StockTakeEntryForm::refuseDuplicate(const QString &spbh, QLineEdit *select)
{
    const int found = m_lines.locateGoods(spbh);
    if (found < 0)
        return false;
    m_lines.setCurrentLine(found);
    m_view->setCurrentIndex(m_model->index(found, 0));
    showInfo(sppd().duplicateText(), this);
    select->selectAll();
    return true;
}

bool StockTakeEntryForm::appendGoods(const QSqlRecord &rec, QLineEdit *select)
{
    const auto refused = [this](const QString &spbh, QLineEdit *box) { return !refuseDuplicate(spbh, box); };
    if (!m_parts.appendGoods(m_lines, rec, select, false, refused))
        return false;
    m_view->setCurrentIndex(m_model->index(m_lines.size() - 1, 0));
    select->selectAll();
    return true;
}

void StockTakeEntryForm::addLine()
{
    // A goods already counted is refused, by code before the look-up and by barcode after it.
    m_parts.addTypedGoods(
        *m_insert, [this](const QString &spbh, QLineEdit *select) { return !refuseDuplicate(spbh, select); },
        [this](const QSqlRecord &goods, QLineEdit *select, bool) { appendGoods(goods, select); });
}

void StockTakeEntryForm::removeLine()
{
    m_parts.removeCurrentLine(m_view, m_lines);
}

void StockTakeEntryForm::removeAllLines()
{
    if (m_parts.removalConfirmed(m_lines.size(), QStringLiteral("真的要删除全部数据吗?")))
        m_lines.removeAll();
}

void StockTakeEntryForm::openGoodsPicker()
{
    m_parts.openGoodsPicker(m_picker, *m_insert);
}

void StockTakeEntryForm::reject()
{
    if (!m_parts.mayClose(m_lines.size(), m_picker, *m_insert))
        return;
    m_warehousePicker.reset();
    QDialog::reject();
}

bool StockTakeEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == control(QStringLiteral("Edit1")))
        handlerExit();
    if (m_parts.keyPress(watched, event, m_view, m_lines.size(), [this] { addLine(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
