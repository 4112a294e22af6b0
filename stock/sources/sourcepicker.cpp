/*
 * Shows the documents of one source type in a header grid with the lines of the current document
 * below, and hands the chosen lines to SourcePickerCopy. New header rows come in through
 * setHeaders, whether from the first load, 全部 or a query; it selects the first displayed row and
 * reloads the lines, as does a change of the current header row. The copy needs its target set
 * before the window is shown, which SourcePickerForms::open does. A picker is reused between
 * openings, so its rows outlast a close.
 */
#include "stock/sources/sourcepicker.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "stock/docs/documentlist.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/documentstatus.h"
#include "stock/sources/sourcepickerfind.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

using namespace pickerui;

// SourcePickerForms::pickerOf searches the opener's children for this same string, so the
// constructor and the search must both take it from here.
QString SourcePicker::formName(const DocumentType &source) { return source.formClass(QStringLiteral("glselect")); }

// The picker is a copy of the list: its two grids have the list's columns, widths, footers and masks.
QList<GridColumn> SourcePicker::headerColumns(const DocumentType &source) { return documentHeaderColumns(source); }

QList<GridColumn> SourcePicker::lineColumns(const DocumentType &source) { return documentLineColumns(source); }

// Both source and db are kept as references and must outlive the picker. No rows are read here;
// the first showEvent does that.
SourcePicker::SourcePicker(const DocumentType &source, Database &db, QWidget *parent)
    : PickerWindow(formName(source), source.listCaption(), parent), m_source(source), m_db(db), m_copy(db, source)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PickerBar bar(this, controls(), 8, 62, QStringLiteral("QToolButton { color: blue; }"));
    // The second string of each pair is the name by which button() finds it below, so a renamed
    // button needs its connect, and for SpeedButton6 its gating, changed too.
    bar.addButtons({{"全部&A", "SpeedButton1"}, {"选中&S", "SpeedButton55"}, {"选中全部&C", "SpeedButton2"}, {"审核&D", "SpeedButton6"},
                    {"查询&F", "SpeedButton5"}, {"退出&Q", "SpeedButton13"}});
    bar.layout()->addStretch();
    m_continuous = bar.addContinuous();
    root->addWidget(bar.widget());

    m_headers = new ListGrid(this);
    m_headers->setObjectName(QStringLiteral("DBGridEh1"));
    m_headers->setColumns(headerColumns(source));
    m_headers->setFrozenColumns(2);
    colourDocumentStatus(m_headers);
    root->addWidget(m_headers, 1);

    m_lines = new ListGrid(this);
    m_lines->setObjectName(QStringLiteral("DBGridEh2"));
    m_lines->setColumns(lineColumns(source));
    m_lines->setFrozenColumns(2);
    m_lines->setFixedHeight(213);
    root->addWidget(m_lines);

    connect(button(QStringLiteral("SpeedButton1")), &QToolButton::clicked, this, &SourcePicker::showAll);
    connect(button(QStringLiteral("SpeedButton55")), &QToolButton::clicked, this, &SourcePicker::choose);
    connect(button(QStringLiteral("SpeedButton2")), &QToolButton::clicked, this, &SourcePicker::chooseAll);
    connect(button(QStringLiteral("SpeedButton6")), &QToolButton::clicked, this, &SourcePicker::audit);
    connect(button(QStringLiteral("SpeedButton5")), &QToolButton::clicked, this, &SourcePicker::queryDialog);
    connect(button(QStringLiteral("SpeedButton13")), &QToolButton::clicked, this, &SourcePicker::reject);
    // Activating a line is the same as pressing 选中 on it.
    connect(m_lines, &ListGrid::activated, this, &SourcePicker::choose);
    connect(m_headers, &ListGrid::currentRowChanged, this, &SourcePicker::reloadLines);

    // This only ties 审核 to its right; showEvent evaluates it.
    m_gating = std::make_unique<RightsGating>();
    m_gating->add(auditRight(source), {button(QStringLiteral("SpeedButton6"))});
    // Esc and the arrows work in the header grid from the start.
    openWithFocus(m_headers->view());
}

SourcePicker::~SourcePicker() = default;

void SourcePicker::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The right is evaluated at every showing; the rows only at the first.
    m_gating->apply();
    if (!m_loaded) {
        // Set before the query, so a first load that fails is not repeated at the next showing; 全部
        // or 查询 then reads the rows again.
        m_loaded = true;
        try {
            setHeaders(DocumentListService(m_db, m_source).newest());
        } catch (const DbError &e) {
            setHeaders(RowSet());
            showDbFailure(m_source.loadError(), e, this);
        }
    }
}

void SourcePicker::setHeaders(const RowSet &rows)
{
    // Rows handed in before the first showing count as the first load, so showEvent does not
    // replace them with the newest documents.
    m_loaded = true;
    m_headers->setRows(rows);
    // displayOrder maps places on screen to row indexes: with an order of 4, 1, 0 the document
    // shown on top is row 4, and that one becomes current. An empty order falls back to row 0.
    if (m_headers->rowCount() > 0)
        m_headers->setCurrentRow(m_headers->displayOrder().value(0, 0));
    // An empty list selects no row above, so this direct call, not the row signal, is what clears
    // the lines of the document shown before.
    reloadLines();
}

void SourcePicker::reloadLines()
{
    const QString djbh = currentHeader().value(QStringLiteral("djbh")).toString();
    try {
        // Only a missing row skips the query. A selected header whose djbh is empty is still
        // looked up, with the empty number.
        m_lines->setRows(djbh.isEmpty() && m_headers->currentRow() < 0 ? RowSet() : DocumentListService(m_db, m_source).lines(djbh));
        if (m_lines->rowCount() > 0)
            m_lines->setCurrentRow(m_lines->displayOrder().value(0, 0));
    } catch (const DbError &e) {
        m_lines->setRows(RowSet());
        showDbFailure(m_source.loadError(), e, this);
    }
}

QVariantMap SourcePicker::currentHeader() const
{
    return rowValues(m_headers, m_headers->currentRow());
}

// The copy gets the lines in the order the user sees, not in the order they were read, which is
// why choose has to convert the current row into a position in this list.
QList<QVariantMap> SourcePicker::shownLines() const
{
    QList<QVariantMap> out;
    for (int r : m_lines->displayOrder())
        out << rowValues(m_lines, r);
    return out;
}

bool SourcePicker::continuousVisible() const
{
    // The box belongs to the window; it counts as visible unless it was hidden.
    return !m_continuous->isHidden();
}

void SourcePicker::showAll()
{
    try {
        setHeaders(DocumentListService(m_db, m_source).all());
    } catch (const DbError &e) {
        // As the first load: nothing of the list that failed stays, and one message says so.
        setHeaders(RowSet());
        showDbFailure(m_source.loadError(), e, this);
    }
}

// Copies with the current line as the starting point; SourcePickerCopy decides from the caller's
// mode, the header and the 连续选择 box what is taken and whether the window closes.
void SourcePicker::choose()
{
    const QList<QVariantMap> lines = shownLines();
    // The position within the displayed lines, not the row index: with an order of 2, 0, 1 and
    // current row 0 it is 1. It stays -1 when no line is current.
    int current = -1;
    const QList<int> order = m_lines->displayOrder();
    if (m_lines->currentRow() >= 0)
        current = static_cast<int>(order.indexOf(m_lines->currentRow()));
    const SourcePickerCopy::Result r = m_copy.copyLine(CallerCode.CallerCode[1], m_headers->rowCount() > 0, currentHeader(), lines, current,
                                                       continuousVisible(), m_continuous->isChecked());
    if (r.close)
        reject();
}

// Unlike choose, this passes neither a current line nor the state of 连续选择, since the whole
// document is meant.
void SourcePicker::chooseAll()
{
    const SourcePickerCopy::Result r = m_copy.copyAll(CallerCode.CallerCode[1], m_headers->rowCount() > 0, currentHeader(), shownLines());
    if (r.close)
        reject();
}

void SourcePicker::audit()
{
    // The service works from this copy of the header's values. With no row selected it is still
    // called, and row.exists is false to tell it so.
    StatusRow row;
    const QVariantMap h = currentHeader();
    row.exists = m_headers->currentRow() >= 0;
    row.djbh = h.value(QStringLiteral("djbh")).toString();
    row.sfsh = h.value(QStringLiteral("sfsh")).toString();
    row.sfzf = h.value(QStringLiteral("sfzf")).toString();
    row.ckbh = h.value(QStringLiteral("ckbh")).toString();
    std::unique_ptr<DocumentStatusService> service = DocumentStatusServices::forType(m_source);
    if (!service)
        return;
    // A false result ends here, and the grid keeps its row as it was.
    if (!service->run(m_db, m_source, StatusOp::Audit, row, this))
        return;
    // The audited row as stored: it draws blue and can be copied.
    try {
        // Only the audited document is read again, not the list, so the result of an earlier query
        // and the user's place in it are kept.
        const RowSet stored = DocumentListService(m_db, m_source).header(row.djbh);
        const int r = m_headers->currentRow();
        if (stored.size() == 1 && r >= 0) {
            RowSet &rows = m_headers->rowsRef();
            // Values are matched by field name, so the stored header and the list need not have
            // their columns in the same order.
            for (const QString &f : stored.fields)
                rows.setValue(r, f, stored.value(0, f));
            m_headers->refreshRows();
            m_headers->setCurrentRow(r);
        }
    } catch (const DbError &) {
    }
}

// The query form lives only for this exec, so its boxes start anew each time. It calls setHeaders
// while still open, and the picker's rows change behind it.
void SourcePicker::queryDialog()
{
    guarded(this, [&] {
        SourcePickerFind find(m_source, m_db, [this](const RowSet &rows) { setHeaders(rows); }, this);
        find.exec();
    });
}

} // namespace kv
