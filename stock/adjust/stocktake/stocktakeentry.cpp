#include "stock/adjust/stocktake/stocktakeentry.h"

#include "platform/dialogs.h"
#include "shell/gridkit/gridprint.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/ckselect_frm.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/entrysettings.h"
#include "stock/family/glsz_frm.h"
#include "stock/family/goodslineinsert.h"
#include "stock/reports/documentprint.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

namespace {

const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }

QToolButton *button(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

} // namespace

StockTakeEntryForm::StockTakeEntryForm(Mode mode, Database &db, DocumentListForm *list, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_db(db), m_list(list), m_service(db)
{
    setObjectName(mode == Mode::Add ? QStringLiteral("sp_sppdgladd_frm") : QStringLiteral("sp_sppdglupdate_frm"));
    setWindowTitle(mode == Mode::Add ? sppd().addCaption() : sppd().modifyCaption());
    m_insert = std::make_unique<GoodsLineInsert>(sppd(), mode == Mode::Modify, m_lines);
    build();
    auto *date = static_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")));
    date->setDate(QDate::currentDate());
    if (mode == Mode::Modify && m_list) {
        // The list's current header and its stored lines; the warehouse and number stay as they are.
        const QVariantMap h = m_list->currentHeader();
        const QString djbh = h.value(QStringLiteral("djbh")).toString();
        static_cast<QLineEdit *>(control(QStringLiteral("Edit6")))->setText(djbh);
        date->setDate(dateTimeOf(h.value(QStringLiteral("kdrq"))).date());
        static_cast<QLineEdit *>(control(QStringLiteral("Edit1")))->setText(h.value(QStringLiteral("jbrbh")).toString());
        static_cast<QLineEdit *>(control(QStringLiteral("Edit2")))->setText(h.value(QStringLiteral("jbrxm")).toString());
        static_cast<QLineEdit *>(control(QStringLiteral("Edit3")))->setText(h.value(QStringLiteral("ckmc")).toString());
        static_cast<QLineEdit *>(control(QStringLiteral("Edit8")))->setText(h.value(QStringLiteral("bz")).toString());
        m_lines.setDocumentNumber(djbh);
        try {
            m_lines.reset(m_service.loadDocument(djbh));
        } catch (const DbError &) {
            showInfo(sppd().loadError(), this);
        }
        setState(true, false);
    } else {
        setState(false, false);
    }
}

StockTakeEntryForm::~StockTakeEntryForm()
{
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
    auto remember = [this](QWidget *w) {
        m_controls.insert(w->objectName(), w);
        return w;
    };

    auto *bar = new QWidget(this);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 0, 0, 0);
    if (m_mode == Mode::Add) {
        auto *b = button(bar, QStringLiteral("盘仓库&N"), QStringLiteral("SpeedButton1"));
        bl->addWidget(remember(b));
        connect(b, &QToolButton::clicked, this, &StockTakeEntryForm::chooseWarehouse);
    }
    auto *saveB = button(bar, QStringLiteral("保存&S"), QStringLiteral("SpeedButton2"));
    auto *printB = button(bar, QStringLiteral("打印&P"), QStringLiteral("SpeedButton3"));
    auto *quitB = button(bar, QStringLiteral("退出&Q"), QStringLiteral("SpeedButton4"));
    for (QToolButton *b : {saveB, printB, quitB})
        bl->addWidget(remember(b));
    bl->addStretch(1);
    connect(saveB, &QToolButton::clicked, this, [this] { save(); });
    connect(printB, &QToolButton::clicked, this, &StockTakeEntryForm::printDocument);
    connect(quitB, &QToolButton::clicked, this, &QDialog::reject);
    lay->addWidget(bar);

    auto *header = new QWidget(this);
    auto *g = new QGridLayout(header);
    g->setContentsMargins(4, 4, 4, 4);
    int col = 0, row = 0;
    auto place = [&](const QString &labelName, const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, header);
        l->setObjectName(labelName);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        remember(l);
        if (col >= 6) {
            col = 0;
            ++row;
        }
        g->addWidget(l, row, col);
        g->addWidget(w, row, col + 1);
        col += 2;
    };
    auto edit = [&](const QString &name, bool readOnly, QWidget *parent) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        if (readOnly)
            e->setStyleSheet(QStringLiteral("QLineEdit { background: aqua; }"));
        e->installEventFilter(this);
        remember(e);
        return e;
    };
    auto *date = new QDateEdit(header);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    date->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    date->setCalendarPopup(true);
    date->installEventFilter(this);
    remember(date);
    place(QStringLiteral("Label4"), sppd().dateLabel, date);
    auto *handler = new QWidget(header);
    auto *hl = new QHBoxLayout(handler);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    hl->addWidget(edit(QStringLiteral("Edit1"), false, handler), 1);
    auto *pick = button(handler, QStringLiteral("▼"), QStringLiteral("SpeedButton5"));
    pick->setToolTip(QStringLiteral("选择"));
    pick->setAutoRaise(false);
    hl->addWidget(remember(pick));
    connect(pick, &QToolButton::clicked, this, &StockTakeEntryForm::pickPerson);
    place(QStringLiteral("Label6"), QStringLiteral("经办人编号"), handler);
    place(QStringLiteral("Label1"), QStringLiteral("经办人姓名"), edit(QStringLiteral("Edit2"), true, header));
    place(QStringLiteral("Label3"), sppd().warehouseLabel, edit(QStringLiteral("Edit3"), true, header));
    QLineEdit *number = edit(QStringLiteral("Edit6"), true, header);
    number->setStyleSheet(QStringLiteral("QLineEdit { background: aqua; color: blue; font-weight: bold; }"));
    place(QStringLiteral("Label5"), QStringLiteral("单据编号"), number);
    place(QStringLiteral("Label8"), QStringLiteral("备注"), edit(QStringLiteral("Edit8"), false, header));
    lay->addWidget(header);

    auto *goods = new QWidget(this);
    auto *gl = new QHBoxLayout(goods);
    gl->setContentsMargins(4, 0, 4, 0);
    gl->addWidget(new QLabel(QStringLiteral("商品编号"), goods));
    gl->addWidget(edit(QStringLiteral("Edit5"), false, goods));
    gl->addWidget(new QLabel(QStringLiteral("条形码%"), goods));
    gl->addWidget(edit(QStringLiteral("Edit7"), false, goods));
    const QList<QPair<QString, QString>> goodsButtons{{QStringLiteral("增行&Y"), QStringLiteral("SpeedButton7")},
                                                      {QStringLiteral("删行&D"), QStringLiteral("SpeedButton10")},
                                                      {QStringLiteral("删除全部&C"), QStringLiteral("SpeedButton6")},
                                                      {QStringLiteral("商品信息&A"), QStringLiteral("SpeedButton8")}};
    for (const auto &[text, name] : goodsButtons)
        gl->addWidget(remember(button(goods, text, name)));
    gl->addStretch(1);
    connect(static_cast<QToolButton *>(control(QStringLiteral("SpeedButton7"))), &QToolButton::clicked, this, &StockTakeEntryForm::addLine);
    connect(static_cast<QToolButton *>(control(QStringLiteral("SpeedButton10"))), &QToolButton::clicked, this, &StockTakeEntryForm::removeLine);
    connect(static_cast<QToolButton *>(control(QStringLiteral("SpeedButton6"))), &QToolButton::clicked, this, &StockTakeEntryForm::removeAllLines);
    connect(static_cast<QToolButton *>(control(QStringLiteral("SpeedButton8"))), &QToolButton::clicked, this, &StockTakeEntryForm::openGoodsPicker);
    lay->addWidget(goods);

    // The line grid and, under it, its two footer rows scrolled and sized with it.
    const QList<StockTakeModel::Column> cols = StockTakeModel::entryColumns();
    m_model = new StockTakeModel(m_lines, cols, this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("DBGridEh1"));
    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setFixedWidth(40);
    m_view->setStyleSheet(QStringLiteral("QTableView { selection-background-color: rgb(64,0,128); selection-color: white; }"));
    m_view->installEventFilter(this);
    remember(m_view);
    m_footerModel = new StockTakeFooterModel(*m_model, this);
    m_footer = new QTableView(this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setModel(m_footerModel);
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->setFixedWidth(40);
    m_footer->verticalHeader()->setDefaultSectionSize(20);
    m_footer->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setSelectionMode(QAbstractItemView::NoSelection);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setFixedHeight(2 * 20 + 4);
    for (int i = 0; i < cols.size(); ++i) {
        m_view->setColumnWidth(i, cols.at(i).width);
        m_footer->setColumnWidth(i, cols.at(i).width);
    }
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int i, int, int size) { m_footer->setColumnWidth(i, size); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer->horizontalScrollBar(), &QScrollBar::setValue);
    lay->addWidget(m_view, 1);
    lay->addWidget(m_footer);
    connect(m_model, &StockTakeModel::linesChanged, this, &StockTakeEntryForm::updateLineButtons);
    m_model->refused = [this](const QModelIndex &index, const QString &message, const QVariant &typed) {
        showInfo(message, this);
        // The cell stays in editing with what was typed.
        QTimer::singleShot(0, this, [this, index, typed] {
            if (!index.isValid() || index.row() >= m_model->rowCount())
                return;
            m_view->setCurrentIndex(index);
            m_view->edit(index);
            if (auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                e->setText(typed.toString());
        });
    };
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
    QDialog::showEvent(e);
    setWindowState(windowState() | Qt::WindowMaximized);
    if (m_shown)
        return;
    m_shown = true;
    // The add form takes the default staff member; the modify form keeps the document's.
    readSettings(m_mode == Mode::Add);
}

void StockTakeEntryForm::readSettings(bool applyDefault)
{
    m_required = false;
    CallerCode.PriceSource = sppd().defaultPriceSource;
    try {
        EntrySettings s(m_db, sppd());
        const EntrySettingRow jbr = s.row(QStringLiteral("jbr"));
        m_required = jbr.bt == QLatin1String("Y");
        if (applyDefault && !jbr.sz.isEmpty()) {
            static_cast<QLineEdit *>(control(QStringLiteral("Edit1")))->setText(jbr.sz);
            handlerExit();
        }
        s.applyPriceSource();
    } catch (const DbError &) {
    }
    const QString colour = m_required ? QStringLiteral("color: red;") : QStringLiteral("color: blue;");
    for (const char *l : {"Label6", "Label1"})
        control(QString::fromLatin1(l))->setStyleSheet(colour);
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
    readSettings(true);
    bool ok = true;
    try {
        m_lines.reset(m_service.loadWarehouse(ckmc, CallerCode.PriceSource));
    } catch (const DbError &) {
        m_lines.clear();
        showInfo(QStringLiteral("加载商品库存信息时出现错误!"), this);
        ok = false;
    }
    setState(true, false);
    control(QStringLiteral("Edit5"))->setFocus();
    return ok;
}

void StockTakeEntryForm::handlerExit()
{
    auto *code = static_cast<QLineEdit *>(control(QStringLiteral("Edit1")));
    auto *name = static_cast<QLineEdit *>(control(QStringLiteral("Edit2")));
    if (code->text().isEmpty()) {
        name->clear();
        return;
    }
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT ryxm FROM sp_ryb WHERE lower(rybh) = lower(?) LIMIT 1"), {code->text()});
        name->setText(q.next() ? q.value(0).toString() : QString());
    } catch (const DbError &) {
    }
}

void StockTakeEntryForm::pickPerson()
{
    try {
        if (!EntrySettingsForm::personPicker())
            return;
        EntrySettingsForm::personPicker()(this);
        if (pickAccepted(PickedPerson)) {
            static_cast<QLineEdit *>(control(QStringLiteral("Edit1")))->setText(PickedPerson.rybh);
            static_cast<QLineEdit *>(control(QStringLiteral("Edit2")))->setText(PickedPerson.ryxm);
        }
    } catch (...) {
    }
}

bool StockTakeEntryForm::commitPendingEdit()
{
    // An open editor is posted first; a refused value keeps the form from saving.
    const QModelIndex index = m_view->currentIndex();
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_view->isAncestorOf(focus))
        return true;
    auto *e = qobject_cast<QLineEdit *>(focus);
    if (!e)
        return true;
    const QString typed = e->text();
    m_view->closePersistentEditor(index);
    m_view->setFocus();
    return m_model->setData(index, typed, Qt::EditRole) || typed == index.data(Qt::EditRole).toString();
}

void StockTakeEntryForm::focusField(const QString &field)
{
    if (field == QLatin1String("jbr"))
        control(QStringLiteral("Edit1"))->setFocus();
}

bool StockTakeEntryForm::save()
{
    DocumentHeaderInput in = headerInput();
    if (m_required && in.handlerCode.isEmpty()) {
        showInfo(QStringLiteral("经办人编号不能为空!"), this);
        focusField(QStringLiteral("jbr"));
        return false;
    }
    if (!commitPendingEdit())
        return false;
    if (m_lines.size() == 0
        && !askYesNo(QStringLiteral("仓库") + in.warehouse + QStringLiteral("中没有任何数据,是否真的要保存?"), this))
        return false;
    CheckedHeader checked;
    const SaveCheck c = m_service.check(in, &checked);
    if (!c.ok) {
        showInfo(c.message, this);
        focusField(c.field);
        return false;
    }
    static_cast<QLineEdit *>(control(QStringLiteral("Edit2")))->setText(checked.handlerName);
    static_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->interpretText();
    in = headerInput();
    const bool isNew = m_mode == Mode::Add;
    const StockTakeService::Result r = isNew ? m_service.saveNew(in, checked, m_lines)
                                             : m_service.saveModify(boxText(QStringLiteral("Edit6")), in, checked, m_lines);
    if (!r.ok) {
        showInfo(r.message, this);
        return false;
    }
    static_cast<QLineEdit *>(control(QStringLiteral("Edit6")))->setText(r.number);
    m_lines.setDocumentNumber(r.number);
    showInfo(QStringLiteral("数据保存成功!"), this);
    setState(false, true);
    if (m_list)
        m_list->documentSaved(r.number, isNew);
    return true;
}

void StockTakeEntryForm::printDocument()
{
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
    GoodsRow goods;
    for (int i = 0; i < rec.count(); ++i)
        goods.values.insert(rec.fieldName(i).toLower(), rec.value(i));
    if (refuseDuplicate(goods.text(QStringLiteral("spbh")), select))
        return false;
    if (goods.stopped()) {
        showInfo(QStringLiteral("此商品信息已停用!!"), this);
        return false;
    }
    const EntryKind kind = m_mode == Mode::Add ? EntryKind::AddButton : EntryKind::ModifyButton;
    try {
        m_lines.appendLine(GoodsLineInsert::lineFields(sppd(), kind, goods, CallerCode.PriceSource, m_lines.documentNumber()));
    } catch (const LineRefused &e) {
        showInfo(e.message(), this);
        return false;
    }
    m_view->setCurrentIndex(m_model->index(m_lines.size() - 1, 0));
    select->selectAll();
    return true;
}

void StockTakeEntryForm::addLine()
{
    auto *code = static_cast<QLineEdit *>(control(QStringLiteral("Edit5")));
    auto *barcode = static_cast<QLineEdit *>(control(QStringLiteral("Edit7")));
    if (code->text().isEmpty() && barcode->text().isEmpty()) {
        showInfo(QStringLiteral("请输入商品编号或条形码!"), this);
        code->setFocus();
        return;
    }
    if (!code->text().isEmpty()) {
        if (refuseDuplicate(code->text(), code))
            return;
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE lower(spbh) = lower(?) LIMIT 1"), {code->text()});
        if (!q.next()) {
            showInfo(QStringLiteral("没有这个商品编号!"), this);
            code->selectAll();
            return;
        }
        appendGoods(q.record(), code);
        return;
    }
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE ") + m_db.dialect().ciLike(QStringLiteral("sptxm"))
                                + QStringLiteral(" ORDER BY lower(spbh) LIMIT 2"),
                            {QStringLiteral("%") + barcode->text() + QStringLiteral("%")});
    QList<QSqlRecord> hits;
    while (q.next())
        hits << q.record();
    if (hits.isEmpty()) {
        showInfo(QStringLiteral("没有这个条形码的商品信息!"), this);
        barcode->selectAll();
        return;
    }
    if (hits.size() == 1) {
        appendGoods(hits.first(), barcode);
        return;
    }
    // Several: the goods picker on those goods, freed at once.
    CallerCode.CallerCode[0] = sppd().goodsMode(m_mode == Mode::Add ? EntryKind::AddBarcode : EntryKind::ModifyBarcode);
    try {
        GoodsPickerSlot once;
        Tsp_spselect_frm &picker = once.get(m_db, this);
        m_insert->bindTo(picker.pick());
        picker.showBarcodeMatches(barcode->text());
        picker.exec();
        m_insert->unbindFrom(picker.pick());
    } catch (...) {
    }
    barcode->selectAll();
}

void StockTakeEntryForm::removeLine()
{
    if (m_lines.size() == 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    int row = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : m_lines.currentLine();
    if (row < 0 || row >= m_lines.size())
        row = m_lines.size() - 1;
    m_lines.remove(row);
}

void StockTakeEntryForm::removeAllLines()
{
    if (m_lines.size() == 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除全部数据吗?"), this))
        return;
    m_lines.removeAll();
}

void StockTakeEntryForm::openGoodsPicker()
{
    CallerCode.CallerCode[0] = sppd().goodsMode(m_mode == Mode::Add ? EntryKind::AddButton : EntryKind::ModifyButton);
    try {
        Tsp_spselect_frm &picker = m_picker.get(m_db, this);
        m_insert->bindTo(picker.pick());
        picker.exec();
    } catch (...) {
    }
}

void StockTakeEntryForm::reject()
{
    if (control(QStringLiteral("SpeedButton2"))->isEnabled() && m_lines.size() > 0
        && !askYesNo(QStringLiteral("数据没有保存,真的要退出吗?"), this))
        return;
    if (m_picker.exists()) {
        m_insert->unbindFrom(m_picker.picker()->pick());
        m_picker.free();
    }
    m_warehousePicker.reset();
    QDialog::reject();
}

bool StockTakeEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == control(QStringLiteral("Edit1")))
        handlerExit();
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && (watched == control(QStringLiteral("Edit5")) || watched == control(QStringLiteral("Edit7")))) {
            try {
                addLine();
            } catch (const DbError &e) {
                showInfo(e.message(), this);
            }
            return true;
        }
        // Typing into the grid is ignored while it has no lines.
        if (watched == m_view && m_lines.size() == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
