/*
 * Runs the add and modify dialog that one document type's descriptor configures: build makes just
 * the boxes, buttons and columns the type asks for, and later code finds them again by name and
 * skips those that are absent. The first show starts an empty document or loads the list's current
 * one; until then nothing can be typed. Edits go from the grid through LineTableModel into
 * DocumentLines, whose changed hook brings back the rows, the buttons and the footer. A save posts
 * the open cell, takes the header from the boxes, checks it, writes it, then reloads the stored
 * document and locks the form. m_saved, m_required and m_opened carry the state between these
 * steps, so their order matters.
 */
#include "stock/docs/documententryform.h"

#include "platform/dbfailure.h"
#include "platform/openinglists.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/grid/footerstrip.h"
#include "platform/screenfit.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentlist.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/headergrid.h"
#include "stock/family/entrysettings.h"
#include "stock/family/glsz_frm.h"
#include "platform/nextrow.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace kv {

namespace {

// A code box's or a line's read that fails: this, then the cause.
const QString kLookupFailed = QStringLiteral("查询过程中出现错误!");
const QColor kRequired(Qt::red);
const QColor kOptional(Qt::blue);
// The brackets 【 and 】 around a contact's number, as in name【12】. showHeader and reloadContacts
// must build exactly the same text, because a contact counts as known only when the whole text of
// the box equals an item of the list.
const QChar kOpen(0x3010);
const QChar kClose(0x3011);

} // namespace

// ---------------------------------------------------------------------------------------------
LineTableModel::LineTableModel(DocumentLines &lines, QList<Column> columns, QObject *parent)
    : EntryGridModel(std::move(columns), parent), m_lines(lines), m_shownRows(lines.size())
{
}

// Tells the view that every row may be new and records how many rows it was told about. sync
// compares that number with the lines to choose between a reset and a plain repaint, so it has to
// be renewed with each reset.
void LineTableModel::reset()
{
    beginResetModel();
    m_shownRows = m_lines.size();
    endResetModel();
}

// Brings the view in line with the document after any change. With 3 rows shown and 4 lines held
// the count differs and the model resets; with 3 and 3 it announces rows 0 to 2 as changed, which
// leaves a cell editor and the current row alone. A removal and an addition that cancel out are
// covered too, since the whole range is redrawn.
void LineTableModel::sync()
{
    if (m_lines.size() != m_shownRows) {
        reset();
        return;
    }
    // With no rows the last index would be row -1, which is no cell, so an empty grid announces
    // nothing.
    if (m_shownRows > 0)
        emit dataChanged(index(0, 0), index(m_shownRows - 1, columnCount() - 1));
}

bool LineTableModel::isNumber(int column) const
{
    return m_lines.rules().numberFields().contains(columns().at(column).field);
}

QVariant LineTableModel::lineValue(int row, int column) const
{
    return m_lines.value(row, columns().at(column).field);
}

// The whole row is announced, not just the typed cell, so that whatever else the edit altered in
// the line is redrawn. It is sent whatever the lines did with the value: the cell then shows what
// they hold, not what was typed.
void LineTableModel::post(int row, int column, const QVariant &typed)
{
    m_lines.edit(row, columns().at(column).field, typed);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ---------------------------------------------------------------------------------------------
DocumentEntryForm::DocumentEntryForm(const DocumentType &type, Mode mode, Database &db, DocumentListForm *list, QWidget *parent)
    : QDialog(parent), m_type(type), m_mode(mode), m_db(db), m_list(list), m_parts(*this, db, type, mode == Mode::Modify)
{
    setObjectName(QStringLiteral("sp_") + type.code + (mode == Mode::Add ? QStringLiteral("gladd_frm") : QStringLiteral("glupdate_frm")));
    setWindowTitle(mode == Mode::Add ? type.addCaption() : type.modifyCaption());
    // The order of these steps is fixed: the inserter keeps to the lines made just before it,
    // build needs the lines for its model and the header block for its fields, and loadLists fills
    // the boxes build has made.
    m_lines = std::make_unique<DocumentLines>(db, type);
    m_insert = std::make_unique<GoodsLineInsert>(type, mode == Mode::Modify, *m_lines);
    m_block.reset(DocumentExtensions::createHeaderBlock(type));
    build();
    loadLists();
    // The add form's file state: the header, the line bar, 保存 and 打印 stay disabled until
    // 开新单, which showing the form runs.
    if (mode == Mode::Add)
        setEditing(false);
    // A cell's own edit keeps the rows: a reset or a move of the current row while the view commits
    // that cell would take the editor from under it.
    m_lines->changed = [this] {
        // The model learns of a new line first; before that, an index for its row would not exist
        // and the current row could not move to it. The row is then moved only if it differs, so
        // an edit in column 5 of the current line does not jump back to column 0.
        m_model->sync();
        const int cur = m_lines->currentLine();
        if (cur >= 0 && m_view->currentIndex().row() != cur)
            m_view->setCurrentIndex(m_model->index(cur, 0));
        updateLineButtons();
        updateFooter();
    };
}

DocumentEntryForm::~DocumentEntryForm()
{
    // A cell still being edited commits when the form hides; hidden here, while the lines still
    // exist, and read-only, so that commit changes nothing.
    m_model->setReadOnly(true);
    hide();
    // The inserter goes away with the form, so its tie to the picker's pick is undone here, while
    // both still exist. A form whose picker does not exist has nothing to undo.
    if (m_picker.exists())
        m_insert->unbindFrom(m_picker.picker()->pick());
}

QLabel *DocumentEntryForm::label(const QString &name) const { return qobject_cast<QLabel *>(m_parts.control(name)); }

// Creates the controls from top to bottom and registers them by name. Which of them exist depends
// on the type, so code outside this method must expect a look-up to give null for the optional
// ones. The footer needs the finished view and the Tab chain needs every box, which is why they
// come last.
void DocumentEntryForm::build()
{
    resize(900, 560);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);

    // Tool bar.
    const EntryParts::ToolBar bar = m_parts.toolBar(m_mode == Mode::Add ? QStringLiteral("开新单&N") : QString());
    if (bar.first)
        connect(bar.first, &QToolButton::clicked, this, &DocumentEntryForm::newDocument);
    bar.save->setEnabled(false);
    bar.print->setEnabled(false);
    connect(bar.save, &QToolButton::clicked, this, [this] { save(); });
    connect(bar.print, &QToolButton::clicked, this, &DocumentEntryForm::printDocument);
    connect(bar.quit, &QToolButton::clicked, this, &QWidget::close);
    lay->addWidget(bar.bar);

    // Header block: the boxes hold what they typically show, and a narrow form puts fewer of them
    // on a row.
    auto *header = new HeaderGrid(this);
    m_header = header;
    // The block's fields are made before the loop over the slots, because the Block slot places
    // them, the label colours go through them and their number sets the width of the first row.
    if (m_block)
        m_blockFields = m_block->createFields(m_header);
    // The header's boxes in the order they are placed: the order Tab follows.
    QList<QWidget *> tabOrder;
    // Works once: a slot sets it, and the next call of place uses it and clears it. The partner's
    // code therefore starts a row while the partner's name, placed right after it, stays on the
    // same one.
    bool newRow = false;
    // `sample`: what the box (or `fit` in it) must show whole.
    auto place = [&](const QString &labelName, const QString &caption, QWidget *w, const QString &sample, int pairs = 1, QWidget *fit = nullptr) {
        auto *l = new QLabel(caption, m_header);
        l->setObjectName(labelName);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_parts.remember(labelName, l);
        HeaderGrid::fitText(fit ? fit : w, sample);
        header->add(l, w, pairs, newRow);
        newRow = false;
        tabOrder << w;
    };
    auto edit = [&](const QString &name, bool readOnly) { return m_parts.lineEdit(m_header, name, readOnly); };
    auto combo = [&](const QString &name) {
        auto *c = new QComboBox(m_header);
        c->setObjectName(name);
        c->setEditable(true);
        c->setMaxVisibleItems(20);
        // Enter must not add the typed text to the list. contactChanged takes the items as the
        // known contacts and headerInput hands them to the save beside the text, so an inserted
        // text would pass for a catalogue entry.
        c->setInsertPolicy(QComboBox::NoInsert);
        // The list drops down as soon as the user types, the typing staying in the box.
        c->completer()->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        c->completer()->setMaxVisibleItems(20);
        m_parts.remember(name, c);
        c->installEventFilter(this);
        return c;
    };
    auto withButton = [&](QLineEdit *e, const QString &buttonName) { return m_parts.pickBox(m_header, e, buttonName); };

    const QString code = HeaderGrid::code(), name = HeaderGrid::ideographs(4), phone = QStringLiteral("0000-00000000");
    // The boxes in the type's order: the partner starts a row of its own after the number, the
    // remark always does.
    HeaderSlot previous = HeaderSlot::Date;
    for (const HeaderSlot slot : m_type.headerOrder) {
        switch (slot) {
        case HeaderSlot::Date:
            place(QStringLiteral("Label4"), m_type.dateLabel, m_parts.dateBox(m_header), HeaderGrid::date());
            break;
        case HeaderSlot::Handler:
            place(QStringLiteral("Label6"), QStringLiteral("经办人编号"), withButton(edit(QStringLiteral("Edit1"), false), QStringLiteral("SpeedButton5")), code);
            place(QStringLiteral("Label1"), QStringLiteral("经办人姓名"), edit(QStringLiteral("Edit2"), true), name);
            break;
        case HeaderSlot::Block:
            for (const HeaderField &f : m_blockFields) {
                // A block's field may be a single box or a container with boxes inside. Each named
                // widget of it is registered, so that control finds it, and gets the key filter;
                // unnamed inner parts, such as an editor a combo box makes for itself, are passed
                // over.
                QList<QWidget *> named{f.widget};
                named << f.widget->findChildren<QWidget *>();
                for (QWidget *w : named) {
                    if (w->objectName().isEmpty())
                        continue;
                    m_parts.remember(w);
                    w->installEventFilter(this);
                }
                QWidget *fit = f.focus ? f.focus : f.widget;
                place(f.labelName, f.caption, f.widget, qobject_cast<QDateEdit *>(fit) ? HeaderGrid::date() : f.sample, 1, fit);
            }
            break;
        case HeaderSlot::Warehouse:
            if (!m_type.warehouseLabel.isEmpty())
                place(QStringLiteral("Label11"), m_type.warehouseLabel, combo(QStringLiteral("ComboBox1")), HeaderGrid::ideographs(6));
            break;
        case HeaderSlot::Type:
            if (!m_type.typeColumn.isEmpty())
                place(QStringLiteral("Label13"), m_type.typeLabel, combo(QStringLiteral("ComboBox2")), HeaderGrid::ideographs(4));
            break;
        case HeaderSlot::Number:
            // A whole number: prefix, yymmdd and four digits, in bold.
            place(QStringLiteral("Label5"), QStringLiteral("单据编号"), m_parts.numberBox(m_header), QStringLiteral("KB2503100001"));
            label(QStringLiteral("Label5"))->setStyleSheet(QStringLiteral("font-weight: bold;"));
            break;
        case HeaderSlot::Partner:
            if (m_type.partnerNoun.isEmpty())
                break;
            // True only when the number stood directly before the partner in the type's order.
            // With any other slot between or before them the partner simply continues the current
            // row.
            newRow = previous == HeaderSlot::Number;
            place(QStringLiteral("Label2"), m_type.partnerNoun + QStringLiteral("编号"),
                  withButton(edit(QStringLiteral("Edit3"), false), QStringLiteral("SpeedButton6")), code);
            place(QStringLiteral("Label3"), m_type.partnerNoun + QStringLiteral("名称"), edit(QStringLiteral("Edit4"), true), HeaderGrid::ideographs(12), 2);
            // partnerCodeExit lets a DbError through, because readSettings needs it to stop an
            // opening. Here the call comes from Qt's event handling, which an exception must not
            // cross, so it is caught and shown at once.
            onLeavingBox(qobject_cast<QLineEdit *>(control(QStringLiteral("Edit3"))), this,
                         [this] { try { partnerCodeExit(); } catch (const DbError &e) { showDbFailure(kLookupFailed, e, this); } });
            connect(qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton6"))), &QToolButton::clicked, this, &DocumentEntryForm::pickPartner);
            break;
        case HeaderSlot::PartnerDetails:
            if (m_type.partnerNoun.isEmpty())
                break;
            place(QStringLiteral("Label8"), QStringLiteral("地址"), edit(QStringLiteral("Edit50"), true), HeaderGrid::ideographs(12));
            place(QStringLiteral("Label9"), QStringLiteral("电话"), edit(QStringLiteral("Edit51"), true), phone);
            place(QStringLiteral("Label10"), QStringLiteral("传真"), edit(QStringLiteral("Edit52"), true), phone);
            // A contact shows as name【number】.
            place(QStringLiteral("Label16"), QStringLiteral("联系人"), combo(QStringLiteral("ComboBox51")),
                  HeaderGrid::ideographs(3) + QStringLiteral("【") + code + QStringLiteral("】"));
            place(QStringLiteral("Label17"), QStringLiteral("部门"), edit(QStringLiteral("Edit56"), true), HeaderGrid::ideographs(5));
            place(QStringLiteral("Label19"), QStringLiteral("联系电话"), edit(QStringLiteral("Edit58"), true), phone);
            // This signal comes for each typed character and also for changes made by code. Code
            // that fills the box with stored or reloaded contacts therefore blocks it, or
            // contactChanged would overwrite or clear the department and the telephone.
            connect(qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox51"))), &QComboBox::currentTextChanged, this,
                    [this] { contactChanged(); });
            break;
        case HeaderSlot::Remark:
            newRow = true;
            place(QStringLiteral("Label23"), QStringLiteral("备注"), edit(QStringLiteral("Edit10"), false), HeaderGrid::ideographs(20), 4);
            break;
        }
        previous = slot;
    }
    // Required labels are red; the warehouse always is.
    for (const QString &n : {QStringLiteral("Label4"), QStringLiteral("Label6"), QStringLiteral("Label1"), QStringLiteral("Label11"),
                             QStringLiteral("Label13"), QStringLiteral("Label2"), QStringLiteral("Label3"), QStringLiteral("Label8"),
                             QStringLiteral("Label9"), QStringLiteral("Label10"), QStringLiteral("Label16"), QStringLiteral("Label17"),
                             QStringLiteral("Label19"), QStringLiteral("Label23")})
        if (QLabel *l = label(n))
            l->setStyleSheet(QStringLiteral("color: blue;"));
    for (const HeaderField &f : m_blockFields)
        if (QLabel *l = label(f.labelName))
            l->setStyleSheet(f.alwaysRequired ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    // Has to follow the loop above, which has just painted Label11 blue with the others.
    // paintLabels does not name this label later, so the colour stays.
    if (QLabel *l = label(QStringLiteral("Label11")))
        l->setStyleSheet(QStringLiteral("color: red;"));
    onLeavingBox(qobject_cast<QLineEdit *>(control(QStringLiteral("Edit1"))), this,
                 [this] { try { handlerExit(); } catch (const DbError &e) { showDbFailure(kLookupFailed, e, this); } });
    connect(qobject_cast<QToolButton *>(control(QStringLiteral("SpeedButton5"))), &QToolButton::clicked, this, &DocumentEntryForm::pickPerson);
    // A member's own fields widen the first row by their pairs.
    header->settle(4 + static_cast<int>(m_blockFields.size()));
    lay->addWidget(m_header);

    // Goods bar with the opener buttons.
    const EntryParts::GoodsBar goodsBar = m_parts.goodsBar({{QStringLiteral("增行&Y"), QStringLiteral("SpeedButton7")},
                                                            {QStringLiteral("删行&D"), QStringLiteral("SpeedButton10")},
                                                            {QStringLiteral("商品信息&A"), QStringLiteral("SpeedButton8")}});
    QWidget *goods = goodsBar.bar;
    QHBoxLayout *gl = goodsBar.layout;
    connect(goodsBar.buttons.at(0), &QToolButton::clicked, this, &DocumentEntryForm::addLine);
    connect(goodsBar.buttons.at(1), &QToolButton::clicked, this, &DocumentEntryForm::removeLine);
    connect(goodsBar.buttons.at(2), &QToolButton::clicked, this, &DocumentEntryForm::openGoodsPicker);
    // The low-stock and partner-goods pickers, where the type has them.
    auto linePicker = [&](const QString &caption, const QString &name, std::function<void(DocumentEntryForm &)> &(*opener)()) {
        auto *b = m_parts.toolButton(goods, caption, name);
        gl->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, opener] {
            // The cell in edit is posted before the picker can add lines of its own, and a refused
            // value keeps the picker closed.
            if (!m_parts.commitCell())
                return;
            guarded(this, [&] {
                // The hook is asked for at the click and not while the form is built, so one
                // registered in between still counts. Where none is set, the click does nothing.
                if (opener())
                    opener()(*this);
            });
        });
    };
    if (m_type.lowStockAdd > 0)
        linePicker(QStringLiteral("库存报警&B"), QStringLiteral("SpeedButton9"), &DocumentLinePickers::lowStock);
    if (!m_type.partnerGoodsKind.isEmpty())
        linePicker(m_type.partnerNoun + QStringLiteral("--商品关联&C"), QStringLiteral("SpeedButton88"), &DocumentLinePickers::partnerGoods);
    // The sources: a button each where the type says so, else the three opener menus; enabled
    // while the document is edited, a menu only while it holds an item.
    auto opener = [&](const QString &caption, const QString &name, bool hasItems) {
        auto *b = m_parts.toolButton(goods, caption, name);
        // setEditing reads this property back: an opener comes on only when the document can be
        // edited and there is something to open. Without it an empty menu's button would come on
        // with the rest.
        b->setProperty("hasItems", hasItems);
        m_openers << b;
        gl->addWidget(b);
        return b;
    };
    // One of three layouts is chosen. A type with no sources but a stock picker gets a single
    // button, which calls openSource with an empty code. A type that asks for source buttons gets
    // one per source, named SpeedButton89, SpeedButton90 and so on. Any other type gets the menus,
    // named from SpeedButton77 and PopupMenu1 upward, where a menu without items still has its
    // button but stays disabled.
    if (SourcePickers::sources(m_type).isEmpty() && m_type.stockPickerAdd > 0) {
        // Nothing copies into the type: the stock picker is a button of its own.
        QToolButton *b = opener(QStringLiteral("商品库存信息&C"), QStringLiteral("SpeedButton86"), SourcePickers::hasStockPicker());
        connect(b, &QToolButton::clicked, this, [this] { openSource(QString()); });
    } else if (DocumentExtensions::forType(m_type).sourceButtons) {
        int n = 89;
        for (const SourcePickers::Item &item : SourcePickers::sources(m_type)) {
            QToolButton *b = opener(item.caption + QStringLiteral("&E"), QStringLiteral("SpeedButton%1").arg(n++), true);
            connect(b, &QToolButton::clicked, this, [this, code = item.sourceCode] { openSource(code); });
        }
    } else {
        gl->addSpacing(12);
        const QList<SourcePickers::Menu> menus = SourcePickers::menus(m_type);
        for (int i = 0; i < menus.size(); ++i) {
            QToolButton *b = opener(menus.at(i).caption, QStringLiteral("SpeedButton%1").arg(77 + i), !menus.at(i).items.isEmpty());
            auto *menu = new QMenu(b);
            menu->setObjectName(QStringLiteral("PopupMenu%1").arg(i + 1));
            for (const SourcePickers::Item &item : menus.at(i).items)
                connect(menu->addAction(item.caption), &QAction::triggered, this, [this, code = item.sourceCode] { openSource(code); });
            // The menu drops from the button's lower left corner: the point (0, height) is turned
            // into screen coordinates, since popup expects those. An empty menu is not opened.
            connect(b, &QToolButton::clicked, this, [b, menu] {
                if (!menu->isEmpty())
                    menu->popup(b->mapToGlobal(QPoint(0, b->height())));
            });
            m_parts.remember(menu);
        }
    }
    gl->addStretch(1);
    lay->addWidget(goods);

    // Line grid.
    QList<LineTableModel::Column> cols{
        {QStringLiteral("spbh"), QStringLiteral("商品编号"), 80, false}, {QStringLiteral("spmc"), QStringLiteral("商品名称"), 120, false},
        {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70, false}, {QStringLiteral("spflmc"), QStringLiteral("分类名称"), 70, false},
        {QStringLiteral("spdwmc"), QStringLiteral("单位"), 60, true},    {QStringLiteral("sl"), QStringLiteral("数量"), 60, true},
        {QStringLiteral("dj"), QStringLiteral("单价"), 60, true},        {QStringLiteral("bz"), QStringLiteral("备注"), 150, true},
        {QStringLiteral("je"), QStringLiteral("金额"), 70, true}};
    if (m_type.lineLayout == LineLayout::Stock)
        cols << LineTableModel::Column{QStringLiteral("kcsl"), QStringLiteral("库存数量"), 70, true}
             << LineTableModel::Column{QStringLiteral("kcdw"), QStringLiteral("库存单位"), 60, false};
    cols << LineTableModel::Column{QStringLiteral("sptxm"), QStringLiteral("条形码"), 100, false};
    m_model = new LineTableModel(*m_lines, cols, this);
    const EntryParts::LineGrid grid = m_parts.lineGrid(m_model);
    m_view = grid.view;
    // The grid is given the address of the unit list, which is still empty here; loadLists fills
    // that same list later. It must stay a member and not be replaced by a local list.
    grid.cells->setChoices(QStringLiteral("spdwmc"), &m_units);
    lay->addWidget(m_view, 1);
    // Two footer rows under their columns: "记录数" and the count under the code, "总额" and the
    // sum under the amount.
    const int codeColumn = m_model->columnOf(QStringLiteral("spbh")), amountColumn = m_model->columnOf(QStringLiteral("je"));
    // The two column numbers are captured by value, but the count and the sum are read from the
    // lines each time a text is asked for, so refresh is enough after a change. Three lines with
    // amounts 10, 20 and 5.5 give 3 under the code and 35.5, put through the ze mask, under the
    // amount.
    m_footer = new FooterStrip(
        m_view,
        [this, codeColumn, amountColumn](int column, int row) -> QString {
            if (column == codeColumn)
                return row == 0 ? QStringLiteral("记录数") : QString::number(m_lines->size());
            if (column == amountColumn)
                return row == 0 ? QStringLiteral("总额") : FormatWithMask(m_lines->amountSum(), SystemSettings.ze);
            return QString();
        },
        [codeColumn](int column) -> Qt::Alignment { return column == codeColumn ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter; },
        this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setRowCount(2);
    lay->addWidget(m_footer);
    // Tab: the header, the line bar's two boxes, the grid; the buttons take no focus.
    tabChain(tabOrder + QList<QWidget *>{control(QStringLiteral("Edit5")), control(QStringLiteral("Edit7")), m_view});
}

void DocumentEntryForm::loadLists()
{
    // A list that cannot be read closes the form when it shows (openingList).
    auto fill = [this](const QString &sql, auto into) {
        for (const QString &s : openingList(this, m_db, sql))
            into(s);
    };
    m_units.clear();
    fill(QStringLiteral("SELECT dwmc FROM sp_dwb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("dwmc")), [this](const QString &s) { m_units << s; });
    // The warehouse box, or the transfer's two (out ComboBox1, in ComboBox2), filled in one pass.
    QList<QComboBox *> warehouses;
    // ComboBox2 has two roles: the in-warehouse of a type with two warehouses, and the type box of
    // a type with a type column. The step further down clears and refills it for the second role,
    // so a descriptor must not ask for both.
    for (const QString &n : m_type.twoWarehouses ? QStringList{QStringLiteral("ComboBox1"), QStringLiteral("ComboBox2")}
                                                 : QStringList{QStringLiteral("ComboBox1")})
        if (auto *c = qobject_cast<QComboBox *>(control(n))) {
            c->clear();
            warehouses << c;
        }
    fill(QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("ckmc")), [&warehouses](const QString &s) {
        for (QComboBox *c : warehouses)
            c->addItem(s);
    });
    // Qt selects the first item when one is added to an empty combo box. Without this step the
    // first warehouse would look chosen, and a clerk who overlooked the box would save it.
    for (QComboBox *c : warehouses)
        c->setCurrentIndex(-1);
    if (auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox2"))); c && !m_type.typeColumn.isEmpty()) {
        c->clear();
        // Column and table come from the compiled-in descriptor.
        fill(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(m_type.typeColumn, m_type.typeCatalogue, SqlDialect::ciOrder(m_type.typeColumn)), [c](const QString &s) { c->addItem(s); });
        c->setCurrentIndex(-1);
    }
}

// Only the first show sizes the form and starts or loads the document. Later ones, such as after
// minimising, return early, or they would throw away what has been typed. The work waits for the
// show so that a failed opening can close a form that is really on screen.
void DocumentEntryForm::showEvent(QShowEvent *e)
{
    if (!m_shown)
        fitToScreen(this, size());  // its size when restored
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // Asks whether a list read in the constructor failed. The document is then not even begun,
    // because its boxes would lack their choices.
    if (openingFailed(this))
        return;  // closing, told
    if (m_mode == Mode::Add)
        newDocument();
    else
        loadDocument();
}

void DocumentEntryForm::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Maximised in front, never shown by it: the activation its showing asked for may come after
    // the form closed (an opening that failed), and a closed form stays closed.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !isMaximized())
        setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
}

QString DocumentEntryForm::documentNumber() const
{
    return qobject_cast<QLineEdit *>(control(QStringLiteral("Edit6")))->text();
}

// The colours come from m_required, the same set headerInput gives to the save, so a red label and
// a required field agree. It must run after each change of that set. Block fields that are always
// required are left out here and keep the red that build gave them.
void DocumentEntryForm::paintLabels()
{
    auto paint = [this](const QString &word, QStringList labels) {
        for (const QString &n : labels)
            if (QLabel *l = label(n))
                l->setStyleSheet(m_required.contains(word) ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    };
    paint(QStringLiteral("jbr"), {QStringLiteral("Label6"), QStringLiteral("Label1")});
    if (!m_type.typeColumn.isEmpty())
        paint(m_type.typeColumn, {QStringLiteral("Label13")});
    paint(QStringLiteral("wldw"), {QStringLiteral("Label2"), QStringLiteral("Label3")});
    paint(QStringLiteral("lxr"), {QStringLiteral("Label16")});
    for (const HeaderField &f : m_blockFields)
        if (!f.word.isEmpty() && !f.alwaysRequired)
            paint(f.word, {f.labelName});
}

// Takes the clerk's entry settings into the form. For a new document applyDefaults is true and
// both the required marks and the default values are used; for an opened one only the marks are,
// so that no default replaces a stored value. A DbError passes to the caller, which closes the
// form.
void DocumentEntryForm::readSettings(bool applyDefaults)
{
    EntrySettings s(m_db, m_type);
    for (const SettingsWord &w : m_type.settingsWords) {
        if (w.word == QLatin1String("dj"))
            continue;
        // An opened document skips the warehouse words altogether: its stored warehouse stays, and
        // no required mark is taken from them.
        if (!applyDefaults && EntrySettings::isWarehouseWord(w.word))
            continue;
        const EntrySettingRow r = s.row(w.word);
        if (!r.exists)
            continue;
        if (EntrySettings::hasCheckBox(w.word)) {
            if (r.bt == QLatin1String("Y"))
                m_required.insert(w.word);
            else
                m_required.remove(w.word);
            paintLabels();
        }
        if (!applyDefaults || r.sz.isEmpty())
            continue;
        // Setting the text by code does not count as leaving the box, so the look-up that normally
        // follows is called by hand. Otherwise the default code would stand there with an empty
        // name beside it; the partner's default below needs the same step.
        if (w.word == QLatin1String("jbr")) {
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit1")))->setText(r.sz);
            handlerExit();
        } else if (EntrySettings::isWarehouseWord(w.word)) {
            // The transfer's in-warehouse has a box of its own.
            const QString box = w.word == QLatin1String("rkck") ? QStringLiteral("ComboBox2") : QStringLiteral("ComboBox1");
            if (auto *c = qobject_cast<QComboBox *>(control(box)))
                c->setCurrentText(r.sz);
        } else if (EntrySettings::isTypeWord(w.word)) {
            if (auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox2"))))
                c->setCurrentText(r.sz);
        } else if (w.word == QLatin1String("wldw")) {
            if (auto *e = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit3")))) {
                e->setText(r.sz);
                partnerCodeExit();
            }
        } else if (m_block) {
            m_block->applyDefault(m_db, w.word, r.sz);
        }
    }
    s.applyPriceSource();
}

// Switches the whole form between its two states, entry and locked. Controls the type does not
// have are skipped. Callers must set m_saved first, because both the line buttons and SpeedButton3
// depend on it.
void DocumentEntryForm::setEditing(bool editing)
{
    static const QStringList names{QStringLiteral("DateTimePicker1"), QStringLiteral("Edit1"), QStringLiteral("SpeedButton5"),
                                   QStringLiteral("ComboBox1"), QStringLiteral("ComboBox2"), QStringLiteral("Edit3"),
                                   QStringLiteral("SpeedButton6"), QStringLiteral("ComboBox51"), QStringLiteral("Edit10"),
                                   QStringLiteral("Edit5"), QStringLiteral("Edit7"), QStringLiteral("SpeedButton7"),
                                   QStringLiteral("SpeedButton8"), QStringLiteral("SpeedButton9"), QStringLiteral("SpeedButton88")};
    for (const QString &n : names)
        if (QWidget *w = control(n))
            w->setEnabled(editing);
    for (QToolButton *b : m_openers)
        b->setEnabled(editing && b->property("hasItems").toBool());
    if (m_block)
        for (QWidget *w : m_header->findChildren<QWidget *>(QStringLiteral("extra"), Qt::FindDirectChildrenOnly))
            w->setEnabled(editing);
    for (const HeaderField &f : m_blockFields)
        f.widget->setEnabled(editing);
    m_model->setReadOnly(!editing);
    // Whether a cell may be edited has just changed for every row, and the reset makes the view
    // ask again. It also drops any editor still open.
    m_model->reset();
    if (QWidget *w = control(QStringLiteral("SpeedButton1")))
        w->setEnabled(!editing);
    // On only for a locked form whose document is stored. In the add form's first state nothing is
    // saved yet, so it stays off even though the form is locked there as well.
    control(QStringLiteral("SpeedButton3"))->setEnabled(!editing && m_saved);
    if (editing) {
        updateLineButtons();
    } else {
        control(QStringLiteral("SpeedButton2"))->setEnabled(false);
        control(QStringLiteral("SpeedButton10"))->setEnabled(false);
    }
}

void DocumentEntryForm::updateLineButtons()
{
    // The lines' changed hook calls this also while a stored document is shown. Without the test,
    // lines coming back from the database would switch 保存 and 删行 on again in a locked form.
    if (m_saved)
        return;
    const bool any = m_lines->size() > 0;
    control(QStringLiteral("SpeedButton2"))->setEnabled(any);
    control(QStringLiteral("SpeedButton10"))->setEnabled(any);
}

void DocumentEntryForm::updateFooter()
{
    m_footer->refresh();
}

void DocumentEntryForm::newDocument()
{
    // Has to be false before setEditing runs: updateLineButtons returns at once while it is set,
    // and the two buttons would keep the state the last document left them in.
    m_saved = false;
    m_lines->clear();
    m_lines->setDocumentNumber(QString());
    qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->setDate(QDate::currentDate());
    for (const QString &n : {QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit6"), QStringLiteral("Edit3"),
                             QStringLiteral("Edit4"), QStringLiteral("Edit50"), QStringLiteral("Edit51"), QStringLiteral("Edit52"),
                             QStringLiteral("Edit56"), QStringLiteral("Edit58"), QStringLiteral("Edit10"), QStringLiteral("Edit5"),
                             QStringLiteral("Edit7")})
        if (auto *e = qobject_cast<QLineEdit *>(control(n)))
            e->clear();
    for (const QString &n : {QStringLiteral("ComboBox1"), QStringLiteral("ComboBox2")})
        if (auto *c = qobject_cast<QComboBox *>(control(n))) {
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
    if (auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox51"))))
        c->clear();
    if (m_block)
        m_block->clearFields();
    setEditing(true);
    // readSettings adds or removes a mark only for settings that have a row. A word without one
    // would keep its mark from the previous document, so the set starts empty each time.
    m_required.clear();
    paintLabels();
    CallerCode.PriceSource = m_type.defaultPriceSource;
    // The save requires what the settings tick: a document started without all of them read would
    // be saved without its required fields, so the form closes, as an opening that fails does.
    try {
        readSettings(true);
    } catch (const DbError &e) {
        closeFailedOpening(this, dbFailureText(kOpenFailed, e));
        return;
    }
    control(QStringLiteral("Edit5"))->setFocus();
    updateFooter();
}

// Supplies the two steps that opening and reloading share: read the lines, then show header and
// lines together. Both closures hold a reference to the caller's list, so that list must live
// until the call that runs them has returned, and show is of use only after readLines has filled
// it.
void DocumentEntryForm::readsStored(EntryParts::SavedDocument &saved, QList<QVariantMap> &stored)
{
    saved.readLines = [this, &stored](const QString &number) { stored = rowMaps(DocumentListService(m_db, m_type).lines(number)); };
    saved.show = [this, &stored](const QVariantMap &header) {
        showHeader(header);
        m_lines->load(stored);
    };
}

bool DocumentEntryForm::loadDocument()
{
    // 保存 writes the header as the form holds it: a document the form could not read whole is
    // closed, never saved. 保存 stays off until the loading is through.
    QList<QVariantMap> stored;
    EntryParts::SavedDocument opened;
    readsStored(opened, stored);
    opened.gone = [this](const QString &djbh) {
        if (m_list)
            m_list->documentGone(djbh);
    };
    QString failed;
    try {
        // The document is the one the list stands on; without a list the number is empty. An empty
        // result means it was opened, and only then are the settings read. Any text is the message
        // the form closes with.
        failed = m_parts.openStored(m_list ? m_list->currentHeader().value(QStringLiteral("djbh")).toString() : QString(), opened, kOpenFailed);
        if (failed.isEmpty()) {
            m_required.clear();
            paintLabels();
            CallerCode.PriceSource = m_type.defaultPriceSource;
            readSettings(false);
        }
    } catch (const DbError &e) {
        failed = dbFailureText(kOpenFailed, e);
    }
    if (!failed.isEmpty()) {
        closeFailedOpening(this, failed);
        return false;
    }
    // Must come before 保存 is switched on below: setEditing runs updateLineButtons, which turns
    // that button off for a document without lines.
    setEditing(true);
    // The modify form can save from the start, also a document that holds no line.
    control(QStringLiteral("SpeedButton2"))->setEnabled(true);
    // What the save compares the header with: it writes only what changed since.
    m_opened = headerInput();
    control(QStringLiteral("Edit5"))->setFocus();
    updateFooter();
    return true;
}

void DocumentEntryForm::showHeader(const QVariantMap &h)
{
    auto setText = [this](const QString &name, const QVariant &v) {
        if (auto *e = qobject_cast<QLineEdit *>(control(name)))
            e->setText(v.toString());
        else if (auto *c = qobject_cast<QComboBox *>(control(name)))
            c->setCurrentText(v.toString());
    };
    m_parts.showHeader(h);
    m_lines->setDocumentNumber(h.value(QStringLiteral("djbh")).toString());
    setText(QStringLiteral("ComboBox1"), h.value(QStringLiteral("ckmc")));
    if (!m_type.typeColumn.isEmpty())
        setText(QStringLiteral("ComboBox2"), h.value(m_type.typeColumn));
    if (!m_type.partnerNoun.isEmpty()) {
        setText(QStringLiteral("Edit3"), h.value(QStringLiteral("wldwbh")));
        setText(QStringLiteral("Edit4"), h.value(QStringLiteral("wldwmc")));
        setText(QStringLiteral("Edit50"), h.value(QStringLiteral("dz")));
        setText(QStringLiteral("Edit51"), h.value(QStringLiteral("dh")));
        setText(QStringLiteral("Edit52"), h.value(QStringLiteral("cz")));
        // The partner's contacts are loaded before the stored contact is put in, because reloading
        // empties the contact, department and telephone when the old text is not in the new list.
        // Setting those three earlier would lose them.
        reloadContacts(h.value(QStringLiteral("wldwbh")).toString());
        auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox51")));
        const QString name = h.value(QStringLiteral("lxr_xm")).toString();
        {
            // With the signal open, contactChanged would replace the stored department and
            // telephone by today's, or clear them for a contact deleted since. A stored name with
            // number 12 becomes name【12】; an empty name gives an empty text and not a bare pair of
            // brackets.
            const QSignalBlocker block(c);
            c->setCurrentText(name.isEmpty() ? QString() : name + kOpen + h.value(QStringLiteral("lxr_bh")).toString() + kClose);
        }
        setText(QStringLiteral("Edit56"), h.value(QStringLiteral("lxr_bm")));
        setText(QStringLiteral("Edit58"), h.value(QStringLiteral("lxr_lxdh")));
    }
    setText(QStringLiteral("Edit10"), h.value(QStringLiteral("bz")));
    if (m_block)
        m_block->loadFields(h);
}

EntryParts::SavedDocument DocumentEntryForm::savedState(const QList<qint64> &addedIds)
{
    EntryParts::SavedDocument saved;
    // Marking the lines stored moves the grid to their current line: done once the grid's place is kept.
    saved.lock = [this, addedIds] {
        m_lines->markStored(addedIds);
        // Set before setEditing, which reads it to decide on SpeedButton3. It also keeps
        // updateLineButtons from switching 保存 on again afterwards.
        m_saved = true;
        setEditing(false);
    };
    saved.gone = [this](const QString &djbh) {
        m_lines->setDocumentNumber(QString());
        m_lines->clear();
        if (m_list)
            m_list->documentGone(djbh);
    };
    return saved;
}

// Reloads the document just saved, so that the form shows what the database holds, and locks it.
// addedIds must be in the order of the added rows, since the two are matched by position.
bool DocumentEntryForm::showStored(const QString &djbh, const QList<qint64> &addedIds)
{
    QList<QVariantMap> stored;
    EntryParts::SavedDocument saved = savedState(addedIds);
    // A line keeps its id across the reload, one this save added by the id the save gave it: the
    // lines other operators saved meanwhile do not take its place.
    saved.key = [this, added = m_lines->addedRows(), addedIds](int row) {
        // The added rows are taken when this closure is made, before lock marks them stored. With
        // rows 2 and 3 added and ids 41 and 42 returned, row 3 is at position 1 and gets 42. A row
        // that already has an id uses its own; one with neither gives an empty key and cannot be
        // found again.
        const int k = added.indexOf(row);
        const qint64 id = m_lines->lineId(row) ? m_lines->lineId(row) : k >= 0 && k < addedIds.size() ? addedIds.at(k) : 0;
        return id ? QString::number(id) : QString();
    };
    readsStored(saved, stored);
    return m_parts.showSaved(djbh, m_view, *m_lines, saved);
}

void DocumentEntryForm::handlerExit()
{
    m_parts.lookUpHandler();
}

// Fills the contact box for a partner and keeps the present contact only if its whole text, name
// and number, is in the new list. A contact of the same name with another number does not match
// and is cleared. Types without a contact box return at once.
void DocumentEntryForm::reloadContacts(const QString &partnerCode)
{
    auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox51")));
    if (!c)
        return;
    const QString current = c->currentText();
    QStringList items;
    // Read completely before the box is touched, so a failing query leaves the old contacts and
    // the chosen one as they were.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id, xm FROM sp_wldw_lxrb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("wldwbh"))
                                + QStringLiteral(" ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("xm")) + QStringLiteral(", id"),
                            {partnerCode});
    while (nextRow(q))
        items << q.value(1).toString() + kOpen + q.value(0).toString() + kClose;
    // Clearing and refilling would otherwise call contactChanged for the states in between, with a
    // query or a wiped department each time. As the signal is off, the department and telephone
    // are cleared by hand below.
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(items);
    if (items.contains(current)) {
        c->setCurrentText(current);
    } else {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
        qobject_cast<QLineEdit *>(control(QStringLiteral("Edit56")))->clear();
        qobject_cast<QLineEdit *>(control(QStringLiteral("Edit58")))->clear();
    }
}

// Fills the partner's details from the typed code. An empty or unknown code clears them all, so
// that the details of the partner before never stand beside a different code; the code itself
// stays as typed. A found partner's contacts are reloaded last.
void DocumentEntryForm::partnerCodeExit()
{
    auto *code = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit3")));
    if (!code)
        return;
    auto clear = [this] {
        for (const QString &n : {QStringLiteral("Edit4"), QStringLiteral("Edit50"), QStringLiteral("Edit51"), QStringLiteral("Edit52"),
                                 QStringLiteral("Edit56"), QStringLiteral("Edit58")})
            qobject_cast<QLineEdit *>(control(n))->clear();
        auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox51")));
        const QSignalBlocker block(c);
        c->clear();
        c->setEditText(QString());
    };
    if (code->text().isEmpty()) {
        clear();
        return;
    }
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT wldwmc, dz, dh, cz FROM sp_wldwb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("wldwbh"))
                                + QStringLiteral(" LIMIT 1"),
                            {code->text()});
    if (!nextRow(q)) {
        clear();
        return;
    }
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit4")))->setText(q.value(0).toString());
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit50")))->setText(q.value(1).toString());
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit51")))->setText(q.value(2).toString());
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit52")))->setText(q.value(3).toString());
    reloadContacts(code->text());
}

void DocumentEntryForm::contactChanged()
{
    auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("ComboBox51")));
    auto *dept = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit56")));
    auto *phone = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit58")));
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    // While the clerk types, the text rarely equals an item, and then the details are just emptied
    // without asking the database. Only a complete item, such as name【12】, goes on to be split,
    // and its number 12 is what the query looks for.
    if (!items.contains(c->currentText())) {
        dept->clear();
        phone->clear();
        return;
    }
    qint64 id = 0;
    if (!splitContact(c->currentText(), nullptr, &id)) {
        showInfo(QStringLiteral("分解联系人编号时出现错误!"), this);
        return;
    }
    try {
        // The id is a number and travels bound, whatever the item's text holds.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT bm, lxdh FROM sp_wldw_lxrb WHERE id = ? LIMIT 1"), {id});
        if (nextRow(q)) {
            dept->setText(q.value(0).toString());
            phone->setText(q.value(1).toString());
        } else {
            dept->clear();
            phone->clear();
        }
    } catch (const DbError &e) {
        // A contact without its department and telephone is not what the clerk chose: it is unset, so
        // the save stores no half contact and choosing it again reads them again.
        {
            // Setting the box back would call this method again from inside itself; the blocker
            // prevents that, and the two detail boxes are cleared here instead.
            const QSignalBlocker quiet(c);
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->setEditText(QString());
        }
        dept->clear();
        phone->clear();
        showDbFailure(kLookupFailed, e, this);
    }
}

// Gives the text of an edit or a combo box, and an empty text for a box this type does not have.
// headerInput relies on that to serve every type with one list of fields.
QString DocumentEntryForm::boxText(const QString &name) const
{
    if (auto *e = qobject_cast<QLineEdit *>(control(name)))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(control(name)))
        return c->currentText();
    return {};
}

// Takes the header as the boxes hold it now. The modify form calls it once after loading, for
// m_opened, and again at the save; since both pass through here, a box nobody touched compares
// equal and is not written. A new header field has to be added here to reach either of them.
DocumentHeaderInput DocumentEntryForm::headerInput() const
{
    DocumentHeaderInput in;
    auto items = [this](const QString &name) {
        QStringList out;
        if (auto *c = qobject_cast<QComboBox *>(control(name)))
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        return out;
    };
    in.date = qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->date();
    in.handlerCode = boxText(QStringLiteral("Edit1"));
    in.handlerName = boxText(QStringLiteral("Edit2"));
    in.warehouse = boxText(QStringLiteral("ComboBox1"));
    in.typeText = boxText(QStringLiteral("ComboBox2"));
    in.typeItems = items(QStringLiteral("ComboBox2"));
    in.partnerCode = boxText(QStringLiteral("Edit3"));
    in.partnerName = boxText(QStringLiteral("Edit4"));
    in.address = boxText(QStringLiteral("Edit50"));
    in.phone = boxText(QStringLiteral("Edit51"));
    in.fax = boxText(QStringLiteral("Edit52"));
    in.contactText = boxText(QStringLiteral("ComboBox51"));
    in.contactItems = items(QStringLiteral("ComboBox51"));
    in.contactDepartment = boxText(QStringLiteral("Edit56"));
    in.contactPhone = boxText(QStringLiteral("Edit58"));
    in.remark = boxText(QStringLiteral("Edit10"));
    in.required = m_required;
    if (m_block)
        m_block->readFields(in);
    return in;
}

void DocumentEntryForm::focusField(const QString &word)
{
    static const QHash<QString, QString> boxes{{QStringLiteral("jbr"), QStringLiteral("Edit1")}, {QStringLiteral("ckmc"), QStringLiteral("ComboBox1")},
                                               {QStringLiteral("rklb"), QStringLiteral("ComboBox2")}, {QStringLiteral("cklb"), QStringLiteral("ComboBox2")},
                                               {QStringLiteral("wldw"), QStringLiteral("Edit3")}, {QStringLiteral("lxr"), QStringLiteral("ComboBox51")}};
    // A word without a box of its own, or whose box this type lacks, goes on to the header block's
    // fields. There the inner widget named for the focus is preferred to the container around it.
    if (QWidget *w = control(boxes.value(word))) {
        w->setFocus();
        return;
    }
    for (const HeaderField &f : m_blockFields)
        if (f.word == word)
            (f.focus ? f.focus : f.widget)->setFocus();
}

bool DocumentEntryForm::save()
{
    // The button's state is the gate for every way into the save. It is off before a document is
    // started and after a successful save, so a second call then writes nothing.
    if (!control(QStringLiteral("SpeedButton2"))->isEnabled())
        return false;
    DocumentSaveService service(m_db, m_type, m_clock);
    service.setHeaderBlock(m_block.get());
    // Shows where a check stopped: for a line number of 0 or more the grid moves to that line's
    // quantity, while -1 means the fault is not in a line. The message comes before the focus is
    // set, so that closing it does not take the focus away again.
    auto stopped = [this](const SaveCheck &c) {
        if (c.line >= 0)
            m_view->setCurrentIndex(m_model->index(c.line, m_model->columnOf(QStringLiteral("sl"))));
        showInfo(c.message, this);
        focusField(c.field);
        return false;
    };
    // The cell being edited is posted before the save's own checks: a refused value stops the save
    // with its one message, the cell still in edit.
    if (!m_parts.commitCell())
        return false;
    const DocumentHeaderInput in = headerInput();
    CheckedHeader checked;
    SaveCheck c;
    try {
        c = service.check(in, *m_lines, &checked);
    } catch (const DbError &e) {
        // A lost connection or a failing server: the save's own message and why, never the driver's
        // text; everything typed stays for the next try.
        c = SaveCheck{false, dbFailureText(kSaveFailed, e), QString(), -1};
    }
    // The names the handler's and the partner's steps looked up are shown, even when a later
    // check stopped the save.
    if (checked.handlerLooked)
        qobject_cast<QLineEdit *>(control(QStringLiteral("Edit2")))->setText(checked.handlerName);
    if (checked.partnerLooked) {
        qobject_cast<QLineEdit *>(control(QStringLiteral("Edit4")))->setText(checked.partnerName);
        qobject_cast<QLineEdit *>(control(QStringLiteral("Edit50")))->setText(checked.address);
        qobject_cast<QLineEdit *>(control(QStringLiteral("Edit51")))->setText(checked.phone);
        qobject_cast<QLineEdit *>(control(QStringLiteral("Edit52")))->setText(checked.fax);
    }
    if (!c.ok)
        return stopped(c);
    const DocumentSaveService::Result r = m_mode == Mode::Add ? service.saveNew(in, checked, *m_lines)
                                                              : service.saveModify(documentNumber(), m_opened, in, checked, *m_lines);
    // Tested before the general failure: a document someone else has removed cannot be saved by
    // trying again, so the form goes through showGone with the savedState steps, which empty the
    // lines and tell the list, instead of keeping everything as typed.
    if (r.gone) {
        m_parts.showGone(savedState({}));
        return false;
    }
    if (!r.ok) {
        // Nothing was written; the header and every line stay as typed for the next try.
        showInfo(r.message, this);
        return false;
    }
    m_lines->setDocumentNumber(r.number);
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit6")))->setText(r.number);
    if (m_list)
        m_list->documentSaved(r.number, m_mode == Mode::Add);
    // The document is already committed here, so the result of the reload does not alter the
    // answer: the save still reports success.
    showStored(r.number, r.addedIds);
    return true;
}

void DocumentEntryForm::printDocument()
{
    // A value still in the cell's editor is posted first, or the print would show the old one. If
    // it is refused, nothing is printed.
    if (!m_parts.commitCell())
        return;
    guarded(this, [&] {
        if (DocumentPrinting::entry())
            DocumentPrinting::entry()(*this);
    });
}

bool DocumentEntryForm::appendGoods(const QSqlRecord &rec, QLineEdit *select, bool askDuplicate)
{
    // Typed entry falls back to its own price column.
    const auto duplicate = [this](const QString &spbh, QLineEdit *box) { return duplicateAccepted(spbh, box); };
    // The duplicate question is handed over only where it has not been asked yet. addLine passes
    // true for goods found by barcode, whose code is known only after the look-up, and false for a
    // typed code, which was asked about before it, so the clerk hears the question once.
    if (!m_parts.appendGoods(*m_lines, rec, select, true, askDuplicate ? EntryParts::DuplicateStep(duplicate) : EntryParts::DuplicateStep()))
        return false;
    refocus(select);
    return true;
}

// True means the goods may be added: either no line has them yet, or the clerk agreed to a second
// one. A type that refuses duplicates shows its message and never asks; this and a no both return
// false with the focus back in the box the entry came from.
bool DocumentEntryForm::duplicateAccepted(const QString &spbh, QLineEdit *select)
{
    const int found = m_lines->locateGoods(spbh);
    if (found < 0)
        return true;
    // The existing line is made current, in the lines and in the grid, before the question
    // appears, so that the clerk can see what is already entered while answering.
    m_lines->setCurrentLine(found);
    m_view->setCurrentIndex(m_model->index(found, 0));
    if (m_type.refusesDuplicates)
        showInfo(m_type.duplicateText(), this);
    else if (askYesNo(m_type.duplicateText(), this))
        return true;
    refocus(select);
    return false;
}

void DocumentEntryForm::addLine()
{
    // The duplicate question comes before the look-up by code, and after the one by barcode.
    m_parts.addTypedGoods(
        *m_insert, [this](const QString &spbh, QLineEdit *select) { return duplicateAccepted(spbh, select); },
        [this](const QSqlRecord &goods, QLineEdit *select, bool byBarcode) { appendGoods(goods, select, byBarcode); });
}

void DocumentEntryForm::removeLine()
{
    m_parts.removeCurrentLine(m_view, *m_lines);
}

void DocumentEntryForm::openGoodsPicker()
{
    m_parts.openGoodsPicker(m_picker, *m_insert);
}

void DocumentEntryForm::pickPerson()
{
    m_parts.pickPerson();
}

void DocumentEntryForm::pickPartner()
{
    guarded(this, [&] {
        if (!EntrySettingsForm::partnerPicker())
            return;
        EntrySettingsForm::partnerPicker()(this);
        // The picker leaves its choice in the shared PickedPartner, which counts only if it was
        // accepted; after a cancel the boxes stay as they are. Filling them by code does not run
        // partnerCodeExit, so the contacts are reloaded here, which also drops a contact of the
        // former partner.
        if (pickAccepted(PickedPartner)) {
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit3")))->setText(PickedPartner.wldwbh());
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit4")))->setText(PickedPartner.wldwmc());
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit50")))->setText(PickedPartner.dz());
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit51")))->setText(PickedPartner.dh());
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit52")))->setText(PickedPartner.cz());
            reloadContacts(PickedPartner.wldwbh());
        }
    });
}

// Opens the picker that copies lines from another document, or the stock picker when the code is
// empty. The cell in edit is posted first, so that the picker adds to lines that are up to date.
void DocumentEntryForm::openSource(const QString &sourceCode)
{
    if (!m_parts.commitCell())
        return;
    SourcePickerCall call;
    call.form = this;
    guarded(this, [&] {
        if (sourceCode.isEmpty()) {
            call.callerMode = m_mode == Mode::Add ? m_type.stockPickerAdd : m_type.stockPickerModify;
            // The mode, which differs between the add and the modify form, goes into the call and
            // into the shared CallerCode as well. Both must be set before the picker opens.
            CallerCode.CallerCode[1] = call.callerMode;
            SourcePickers::openStockPicker(call);
        } else {
            call.callerMode = m_mode == Mode::Add ? m_type.sourceAdd : m_type.sourceModify;
            CallerCode.CallerCode[1] = call.callerMode;
            SourcePickers::open(sourceCode, call);
        }
    });
}

// QDialog brings Esc and the closing of the window here too, as its close event calls reject. The
// one test therefore covers every way out, including the tool bar's quit button.
void DocumentEntryForm::reject()
{
    // The cell being edited is posted first (a refused value keeps the form open); then an unsaved
    // document with lines asks, whatever closes the form.
    if (m_parts.mayClose(m_lines->size(), m_picker, *m_insert))
        QDialog::reject();
}

bool DocumentEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    // A key the shared handling has used ends here; returning true keeps the box from acting on it
    // a second time. Everything else goes on to the dialog.
    if (m_parts.keyPress(watched, event, m_view, m_lines->size(), [this] { addLine(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
