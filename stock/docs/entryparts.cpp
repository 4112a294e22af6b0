/*
 * Builds the tool bar, header boxes, goods bar and line grid of a document's entry form and
 * carries out the actions behind them. The builders file their widgets by object name and the
 * actions ask for them by that name, so a form has to build its controls before it uses an action.
 * Goods come in through a typed code, a typed barcode or the picker, and actions that depend on
 * the lines first post the cell being edited. After a save, or when a document is opened,
 * readStored fetches header and lines again and the SavedDocument callbacks put them on the form.
 */
#include "stock/docs/entryparts.h"

#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/dbfailure.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "shell/session.h"
#include "stock/docs/documentlist.h"
#include "stock/docs/documentsave.h"
#include "stock/docs/entrygrid.h"
#include "stock/docs/headergrid.h"
#include "stock/family/glsz_frm.h"
#include "platform/nextrow.h"

#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

namespace kv {

// The form is held by reference and must outlive this object. modifyForm later decides between the
// modify and the add variant of the entry kinds.
EntryParts::EntryParts(QDialog &form, Database &db, const DocumentType &type, bool modifyForm)
    : m_form(form), m_db(db), m_type(type), m_modify(modifyForm)
{
}

QWidget *EntryParts::remember(QWidget *w)
{
    // The object name is the key, so it must be set before this call; a widget still unnamed would
    // be filed under an empty string.
    m_controls.insert(w->objectName(), w);
    return w;
}

QToolButton *EntryParts::toolButton(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    // The tool bar's and the line bar's buttons are clicked or pressed by their accelerator; Tab
    // goes from 条形码% straight to the grid.
    noFocus({b});
    remember(b);
    return b;
}

EntryParts::ToolBar EntryParts::toolBar(const QString &firstCaption)
{
    ToolBar t;
    t.bar = new QWidget(&m_form);
    auto *bl = new QHBoxLayout(t.bar);
    bl->setContentsMargins(0, 0, 0, 0);
    // Without a caption no SpeedButton1 is made, but the other buttons keep their names: mayClose
    // looks for SpeedButton2, and showSaved and showGone for SpeedButton3.
    if (!firstCaption.isEmpty()) {
        t.first = toolButton(t.bar, firstCaption, QStringLiteral("SpeedButton1"));
        bl->addWidget(t.first);
    }
    t.save = toolButton(t.bar, QStringLiteral("保存&S"), QStringLiteral("SpeedButton2"));
    t.print = toolButton(t.bar, QStringLiteral("打印&P"), QStringLiteral("SpeedButton3"));
    t.quit = toolButton(t.bar, QStringLiteral("退出&Q"), QStringLiteral("SpeedButton4"));
    for (QToolButton *b : {t.save, t.print, t.quit})
        bl->addWidget(b);
    bl->addStretch(1);
    return t;
}

QDateEdit *EntryParts::dateBox(QWidget *parent)
{
    auto *date = new QDateEdit(parent);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    // The quotes keep the Chinese characters literal, and single M and d give no leading zero: the
    // fifth of March ends in 3月5日.
    date->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    date->setCalendarPopup(true);
    date->installEventFilter(&m_form);
    remember(date);
    return date;
}

QLineEdit *EntryParts::lineEdit(QWidget *parent, const QString &name, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    if (readOnly)
        e->setStyleSheet(QStringLiteral("QLineEdit { background: aqua; }"));
    // The form gets the box's events before the box does; keyPress tells Edit5 and Edit7 apart
    // from the rest by the watched object.
    e->installEventFilter(&m_form);
    remember(e);
    return e;
}

QLineEdit *EntryParts::numberBox(QWidget *parent)
{
    QLineEdit *number = lineEdit(parent, QStringLiteral("Edit6"), true);
    // Replaces the whole style sheet lineEdit has just set, so the aqua background has to be given
    // again.
    number->setStyleSheet(QStringLiteral("QLineEdit { background: aqua; color: blue; font-weight: bold; }"));
    return number;
}

QWidget *EntryParts::pickBox(QWidget *parent, QLineEdit *box, const QString &buttonName)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // Adding the box to this layout makes w its parent, whatever parent it was created with.
    h->addWidget(box, 1);
    auto *b = new QToolButton(w);
    b->setText(QStringLiteral("▼"));
    b->setToolTip(QStringLiteral("选择"));
    b->setObjectName(buttonName);
    // Clicked or opened from its box by F4 and Alt+Down, like the tool bar: Tab goes from box to
    // box, the code being typed.
    noFocus({b});
    pickerKeys(box, b);
    remember(b);
    h->addWidget(b);
    return w;
}

EntryParts::GoodsBar EntryParts::goodsBar(const QList<QPair<QString, QString>> &buttons)
{
    GoodsBar g;
    g.bar = new QWidget(&m_form);
    g.layout = new QHBoxLayout(g.bar);
    g.layout->setContentsMargins(4, 0, 4, 0);
    g.layout->addWidget(new QLabel(QStringLiteral("商品编号"), g.bar));
    g.layout->addWidget(lineEdit(g.bar, QStringLiteral("Edit5"), false));
    g.layout->addWidget(new QLabel(QStringLiteral("条形码%"), g.bar));
    g.layout->addWidget(lineEdit(g.bar, QStringLiteral("Edit7"), false));
    // However narrow the form, each box keeps the room for a code or a barcode typed whole.
    HeaderGrid::fitText(control(QStringLiteral("Edit5")), HeaderGrid::code());
    HeaderGrid::fitText(control(QStringLiteral("Edit7")), HeaderGrid::barcode());
    for (const auto &[text, name] : buttons) {
        g.buttons << toolButton(g.bar, text, name);
        g.layout->addWidget(g.buttons.last());
    }
    return g;
}

void EntryParts::lookUpHandler()
{
    auto *code = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit1")));
    auto *name = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit2")));
    // An emptied code clears the name without a query. A DbError from the query below is not
    // caught here and goes on to the caller.
    if (code->text().isEmpty()) {
        name->clear();
        return;
    }
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ryxm FROM sp_ryb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("rybh")) + QStringLiteral(" LIMIT 1"),
                            {code->text()});
    // An unknown code clears the name, so that the previous person's name does not stay beside it.
    name->setText(nextRow(q) ? q.value(0).toString() : QString());
}

void EntryParts::pickPerson()
{
    guarded(&m_form, [&] {
        if (!EntrySettingsForm::personPicker())
            return;
        EntrySettingsForm::personPicker()(&m_form);
        // The picker hands its choice back in PickedPerson; when nothing was accepted both boxes
        // keep what they had.
        if (pickAccepted(PickedPerson)) {
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit1")))->setText(PickedPerson.rybh);
            qobject_cast<QLineEdit *>(control(QStringLiteral("Edit2")))->setText(PickedPerson.ryxm);
        }
    });
}

void EntryParts::addTypedGoods(GoodsLineInsert &insert, const DuplicateStep &duplicate,
                               const std::function<void(const QSqlRecord &, QLineEdit *, bool)> &append)
{
    // Also catches a DbError thrown by the duplicate and append callbacks, since they run inside
    // the lookup.
    try {
        lookUpTypedGoods(insert, duplicate, append);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, &m_form);
    }
}

void EntryParts::lookUpTypedGoods(GoodsLineInsert &insert, const DuplicateStep &duplicate,
                                  const std::function<void(const QSqlRecord &, QLineEdit *, bool)> &append)
{
    // A refused cell stays in edit with its message shown, and no line is added until it is put
    // right.
    if (!commitCell())
        return;
    auto *code = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit5")));
    auto *barcode = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit7")));
    if (code->text().isEmpty() && barcode->text().isEmpty()) {
        showInfo(QStringLiteral("请输入商品编号或条形码!"), &m_form);
        code->setFocus();
        return;
    }
    // A typed code takes precedence: with both boxes filled the barcode is not looked at. The last
    // argument of append tells the two ways apart, false for a code and true for a barcode.
    if (!code->text().isEmpty()) {
        // Asked with the code as typed, before the goods are read; when it answers false the
        // lookup ends with no message from here.
        if (!duplicate(code->text(), code))
            return;
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("spbh")) + QStringLiteral(" LIMIT 1"),
                                {code->text()});
        if (!nextRow(q)) {
            showInfo(QStringLiteral("没有这个商品编号!"), &m_form);
            refocus(code);
            return;
        }
        append(q.record(), code, false);
        return;
    }
    // By barcode: any barcode holding the typed digits.
    const QString like = QStringLiteral("%") + barcode->text() + QStringLiteral("%");
    // Two rows are enough to tell a single match from several. Typing 690 finds both 6901 and
    // 1690, so hits holds 2 and the picker opens; with one match the line is appended at once.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE ") + m_db.dialect().ciLike(QStringLiteral("sptxm"))
                                + QStringLiteral(" ORDER BY kv_fold(spbh) LIMIT 2"),
                            {like});
    QList<QSqlRecord> hits;
    while (nextRow(q))
        hits << q.record();
    if (hits.isEmpty()) {
        showInfo(QStringLiteral("没有这个条形码的商品信息!"), &m_form);
        refocus(barcode);
        return;
    }
    if (hits.size() == 1) {
        append(hits.first(), barcode, true);
        return;
    }
    // Set before the picker opens, because the mode is passed in the shared CallerCode and not as
    // an argument.
    CallerCode.CallerCode[0] = m_type.goodsMode(m_modify ? EntryKind::ModifyBarcode : EntryKind::AddBarcode);
    guarded(&m_form, [&] {
        // This slot lives only for the block, so insert is unbound before it ends. openGoodsPicker
        // works with the caller's slot and leaves the unbinding to mayClose.
        GoodsPickerSlot once;
        Tsp_spselect_frm &picker = once.get(m_db, &m_form);
        insert.bindTo(picker.pick());
        picker.showBarcodeMatches(barcode->text());
        picker.exec();
        insert.unbindFrom(picker.pick());
    });
    refocus(barcode);
}

bool EntryParts::appendGoods(LineSet &lines, const QSqlRecord &rec, QLineEdit *select, bool typedPrice, const DuplicateStep &duplicate)
{
    GoodsRow goods;
    // Field names are stored in lower case because the lookups, such as the one for spbh below,
    // use lower case, whatever case the database reports.
    for (int i = 0; i < rec.count(); ++i)
        goods.values.insert(rec.fieldName(i).toLower(), rec.value(i));
    // Goods found by barcode have a known code only once their row is read, so their duplicate
    // check can be made no earlier. An empty function skips it.
    if (duplicate && !duplicate(goods.text(QStringLiteral("spbh")), select))
        return false;
    if (goods.stopped()) {
        showInfo(QStringLiteral("此商品信息已停用!!"), &m_form);
        return false;
    }
    const EntryKind kind = m_modify ? EntryKind::ModifyButton : EntryKind::AddButton;
    LineSet::Fields fields = GoodsLineInsert::lineFields(m_type, kind, goods, CallerCode.PriceSource, lines.documentNumber());
    // Only dj is replaced, with the price found using the type's typedFallback; the other fields
    // stay as lineFields made them.
    if (typedPrice)
        for (auto &f : fields)
            if (f.first == QLatin1String("dj"))
                f.second = GoodsLineInsert::priceOf(goods, CallerCode.PriceSource, m_type.typedFallback);
    // A refusal by the line rules is told here and gives false. A DbError passes through to the
    // caller, which addTypedGoods turns into a message when the call comes from there.
    try {
        lines.appendLine(fields);
    } catch (const LineRefused &e) {
        showInfo(e.message(), &m_form);
        return false;
    }
    return true;
}

void EntryParts::openGoodsPicker(GoodsPickerSlot &slot, GoodsLineInsert &insert)
{
    if (!commitCell())
        return;
    CallerCode.CallerCode[0] = m_type.goodsMode(m_modify ? EntryKind::ModifyButton : EntryKind::AddButton);
    guarded(&m_form, [&] {
        // The picker stays in the caller's slot after exec, still bound to insert, until mayClose
        // unbinds and frees it.
        Tsp_spselect_frm &picker = slot.get(m_db, &m_form);
        insert.bindTo(picker.pick());
        picker.exec();
    });
}

bool EntryParts::removalConfirmed(int lines, const QString &question)
{
    // The open cell is posted even when there turns out to be nothing to remove. The method only
    // asks; the removal itself is the caller's.
    if (!commitCell())
        return false;
    if (lines == 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), &m_form);
        return false;
    }
    return askYesNo(question, &m_form);
}

int EntryParts::currentRow(QTableView *grid)
{
    // -1 means there is no current cell, so a caller must test for it before using the result as a
    // row.
    return grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
}

EntryParts::LineGrid EntryParts::lineGrid(EntryGridModel *model)
{
    LineGrid g;
    g.view = new QTableView(&m_form);
    g.view->setObjectName(QStringLiteral("DBGridEh1"));
    // The model has to be set before the cell editor is made: its constructor takes the model from
    // the grid and asserts that it is an EntryGridModel.
    g.view->setModel(model);
    g.cells = new EntryCellEditor(g.view);
    // The whole current row is drawn white on RGB(64,0,128); the current cell stays the one edited.
    g.view->setSelectionBehavior(QAbstractItemView::SelectRows);
    g.view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts by double click, edit key or typing; merely moving to a cell opens no editor.
    g.view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    g.view->verticalHeader()->setDefaultSectionSize(22);
    // The :!active rule repeats the colours so that the current row looks the same while another
    // window, such as a message, is active.
    g.view->setStyleSheet(QStringLiteral("QTableView { selection-background-color: rgb(64,0,128); selection-color: white; }"
                                         "QTableView:!active { selection-background-color: rgb(64,0,128); selection-color: white; }"
                                         "QHeaderView::section { background: #A6CAF0; color: blue; border: 1px solid #808080; }"));
    for (int i = 0; i < model->columns().size(); ++i)
        g.view->setColumnWidth(i, model->columns().at(i).width);
    g.view->installEventFilter(&m_form);
    showFocusFrame(g.view);
    tabInCells(g.view);
    remember(g.view);
    // commitCell reaches only this editor, so a second call of lineGrid would take its place.
    m_cells = g.cells;
    return g;
}

bool EntryParts::commitCell()
{
    // With no grid built there is nothing to post, which counts as success.
    return !m_cells || m_cells->commit();
}

// True means the key is used up and must not reach the watched widget.
bool EntryParts::keyPress(QObject *watched, QEvent *event, QTableView *grid, int lines, const std::function<void()> &addLine)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Escape) {
        m_form.reject();
        return true;
    }
    // Enter is used up here, otherwise QDialog could go on to press a default button.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        && (watched == control(QStringLiteral("Edit5")) || watched == control(QStringLiteral("Edit7")))) {
        addLine();
        return true;
    }
    if (watched != grid)
        return false;
    // An empty grid is left by Tab and Shift+Tab as a box is; what is typed into it is ignored.
    const bool tab = (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // With at least one line, keys that get this far go on to the grid. In an empty grid Ctrl+Tab
    // does not count as Tab and is swallowed like a typed digit.
    return lines == 0 && !tab;
}

bool EntryParts::mayClose(int lines, GoodsPickerSlot &slot, GoodsLineInsert &insert)
{
    if (!commitCell())
        return false;
    // An enabled save button together with at least one line stands for unsaved work; a form
    // without lines closes unasked.
    if (control(QStringLiteral("SpeedButton2"))->isEnabled() && lines > 0
        && !askYesNo(QStringLiteral("数据没有保存,真的要退出吗?"), &m_form))
        return false;
    // Done only when the close is certain, since a form that stays open goes on using its picker.
    // Unbinding needs the picker, so it comes before free.
    if (slot.exists()) {
        insert.unbindFrom(slot.picker()->pick());
        slot.free();
    }
    return true;
}

void EntryParts::showHeader(const QVariantMap &header)
{
    // The four boxes must have been built already. A field absent from the header leaves its text
    // box empty.
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit6")))->setText(header.value(QStringLiteral("djbh")).toString());
    qobject_cast<QDateEdit *>(control(QStringLiteral("DateTimePicker1")))->setDate(dateTimeOf(header.value(QStringLiteral("kdrq"))).date());
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit1")))->setText(header.value(QStringLiteral("jbrbh")).toString());
    qobject_cast<QLineEdit *>(control(QStringLiteral("Edit2")))->setText(header.value(QStringLiteral("jbrxm")).toString());
}

bool EntryParts::showSaved(const QString &djbh, QTableView *grid, LineSet &lines, const SavedDocument &saved)
{
    // The position is taken before anything is reloaded, and the line's key with it, because the
    // line may stand in another row afterwards.
    const QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const int column = current.column();
    const QString key = row >= 0 ? saved.key(row) : QString();
    const int scrollX = grid->horizontalScrollBar()->value();
    const int scrollY = grid->verticalScrollBar()->value();
    saved.lock();
    showInfo(QStringLiteral("数据保存成功!"), &m_form);
    bool shown = false, gone = false;
    // Three outcomes follow: shown, gone when no header was found, and neither when reading
    // failed. The last is not reported as a failed save, as the document is already stored.
    try {
        const QVariantMap header = readStored(djbh, saved);
        gone = header.isEmpty();
        if (!gone) {
            saved.show(header);
            shown = true;
        }
    } catch (const DbError &) {
    }
    if (gone)
        forgetNumber(saved);
    // The reloaded rows laid out first, so that the scroll ranges are theirs.
    grid->doItemsLayout();
    if (row >= 0) {
        const QAbstractItemModel *model = grid->model();
        const int rows = model->rowCount();
        int at = -1;
        for (int r = 0; !key.isEmpty() && r < rows && at < 0; ++r)
            if (saved.key(r) == key)
                at = r;
        // Without a match the old row number is used, cut to the last row: row 4 with 3 rows left
        // gives 2. With no rows it gives -1 and no line is selected.
        if (at < 0)
            at = qMin(row, rows - 1);
        if (at >= 0) {
            lines.setCurrentLine(at);
            grid->setCurrentIndex(model->index(at, column));
        }
    }
    // Restored last, because setCurrentIndex may itself scroll the grid to bring the cell into
    // view.
    grid->horizontalScrollBar()->setValue(scrollX);
    grid->verticalScrollBar()->setValue(scrollY);
    // Printing is open only when the form shows the document as it was read back.
    control(QStringLiteral("SpeedButton3"))->setEnabled(shown);
    if (gone)
        showInfo(kDocumentGone, &m_form);
    else if (!shown)
        showInfo(m_type.loadError(), &m_form);
    return shown;
}

void EntryParts::forgetNumber(const SavedDocument &saved)
{
    auto *number = qobject_cast<QLineEdit *>(control(QStringLiteral("Edit6")));
    // Read before the box is cleared, since gone needs the number afterwards.
    const QString djbh = number->text();
    number->clear();
    if (saved.gone)
        saved.gone(djbh);
}

QVariantMap EntryParts::readStored(const QString &djbh, const SavedDocument &saved)
{
    const RowSet header = DocumentListService(m_db, m_type).header(djbh);
    // An empty map is how the callers learn that the document is gone; its lines are not read in
    // that case.
    if (header.size() != 1)
        return {};
    saved.readLines(djbh);
    return rowMap(header, 0);
}

// Shows no message itself: the text is returned for the caller to show, and an empty string means
// the document is on the form.
QString EntryParts::openStored(const QString &djbh, const SavedDocument &saved, const QString &failed)
{
    QVariantMap header;
    try {
        header = readStored(djbh, saved);
    } catch (const DbError &e) {
        return dbFailureText(failed, e);
    }
    if (header.isEmpty()) {
        if (saved.gone)
            saved.gone(djbh);
        return kDocumentGone;
    }
    // Reached only when header and lines have both been read, so show is not called with half a
    // document.
    saved.show(header);
    return {};
}

void EntryParts::showGone(const SavedDocument &saved)
{
    // The form is locked, its number cleared and printing disabled before the message, so nothing
    // is left to change while the box is open.
    saved.lock();
    forgetNumber(saved);
    control(QStringLiteral("SpeedButton3"))->setEnabled(false);
    showInfo(kDocumentGone, &m_form);
}

} // namespace kv
