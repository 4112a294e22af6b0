#pragma once
// The list grid of every list, report and picker: a table over rows loaded from one query, with
// footers (sums, counts), title sort markers, row colours and a saved column layout. A number, code,
// barcode, telephone number or date is never shown in part: when rows or columns are set, their columns and footers
// widen to their widest text (never narrower than the form's or the saved layout's width) and the
// row numbers fit.

#include "platform/db.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

class QTableView;
class QLabel;
class QHBoxLayout;

namespace kv {

class FooterStrip;

enum class ColumnKind { Text, Integer, Quantity, Price, Amount, Date, DateTime };
enum class FooterKind { None, Sum, Count, Text };

// A further footer row of a column (the first row is GridColumn::footer).
struct GridFooter {
    FooterKind kind = FooterKind::None;
    QString text;  // FooterKind::Text, or a caption shown before a sum
};

struct GridColumn {
    QString field;       // the dataset field
    QString title;
    int width = 90;
    ColumnKind kind = ColumnKind::Text;
    FooterKind footer = FooterKind::None;
    QString footerText{};  // FooterKind::Text, or a caption shown before a sum ("合计")
    bool visible = true;
    QList<GridFooter> moreFooters{};  // footer rows 2, 3, ...
};

// Rows read from a query: field names and values, in the query's order.
class RowSet {
public:
    QStringList fields;
    QList<QVariantList> rows;

    static RowSet fromQuery(QSqlQuery &q);
    int fieldIndex(const QString &field) const;  // case-insensitive; -1 when absent
    QVariant value(int row, const QString &field) const;
    void setValue(int row, const QString &field, const QVariant &v);
    int size() const { return static_cast<int>(rows.size()); }
    // Appends a row (missing fields empty) and returns its index.
    int append(const QVariantMap &values);
    void remove(int row);
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    QList<GridColumn> &columnsRef() { return m_columns; }
    void setRowSet(const RowSet &rows);
    const RowSet &rowSet() const { return m_rows; }
    RowSet &rowSetRef() { return m_rows; }
    // Sort by "field [DESC], field ..." (the SortGridByTitle text); empty restores the query's order.
    void setSortText(const QString &sort);
    QString sortText() const { return m_sort; }
    // The display row of a row-set index and back.
    int sourceRow(int displayRow) const;
    int displayRow(int sourceRow) const;
    void setRowColorizer(std::function<QColor(const RowSet &, int)> f);
    // Masks used for quantity, price and amount columns (SystemSettings by default).
    QString maskFor(ColumnKind kind) const;
    QString displayText(int sourceRow, const GridColumn &column) const;
    // A value as a column of this kind shows it.
    QString formatValue(const QVariant &v, const GridColumn &column) const;
    // Footer text of a column over every row; footerRow 0 is GridColumn::footer.
    QString footerText(const GridColumn &column) const;
    QString footerText(const GridColumn &column, int footerRow) const;
    int footerRows() const;
    // The sum of a column over every row, unformatted.
    double columnSum(const QString &field) const;
    void refreshRows();  // after the row set was changed in place

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
private:
    void resort();
    QList<GridColumn> m_columns;
    RowSet m_rows;
    QList<int> m_order;
    QString m_sort;
    std::function<QColor(const RowSet &, int)> m_colorizer;
};

class ListGrid : public QWidget {
    Q_OBJECT
public:
    explicit ListGrid(QWidget *parent = nullptr);
    ~ListGrid() override;

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const;
    // Runs the query and shows its rows; throws DbError, the grid then empty.
    void load(Database &db, const QString &sql, const QVariantList &params = {});
    void setRows(const RowSet &rows);
    const RowSet &rows() const;
    RowSet &rowsRef();
    void refreshRows();
    int rowCount() const;

    // Rows are addressed by their row-set index, whatever the sort.
    int currentRow() const;  // -1 when empty
    void setCurrentRow(int row);
    QVariant value(int row, const QString &field) const;
    QVariant currentValue(const QString &field) const;
    // What names a row among rows read anew: its values in every column but the figures (quantities,
    // prices, amounts, which a new read may change), and its first column's value.
    struct RowMark {
        QVariantList names;
        QVariant first;
        bool isEmpty() const { return names.isEmpty(); }
    };
    RowMark currentMark() const;  // empty when there is no current row
    // Makes the marked row current again: the one whose names all match, else the first whose first
    // column matches. False (the current row unchanged) when the rows hold neither.
    bool setCurrentMarked(const RowMark &mark);
    // Row indexes in display order (for export and printing).
    QList<int> displayOrder() const;
    QString displayText(int row, const QString &field) const;
    QString footerText(const QString &field) const;
    QString footerText(const QString &field, int footerRow) const;

    // Column indexes (into columns()) of the shown columns, in the order the user sees them.
    QList<int> visibleColumns() const;
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);
    int columnIndex(const QString &field) const;  // -1 when absent

    void setRowColorizer(std::function<QColor(const RowSet &, int)> f);
    // Title sort markers, in the order they were set; drives SortGridByTitle.
    struct Marker { QString field; bool up; };
    QList<Marker> sortMarkers() const { return m_markers; }
    void setSortMarkers(const QList<Marker> &markers);
    QString sortText() const;

    // Layout file table/<key> below the data home: read now, written by saveLayout().
    void setLayoutKey(const QString &key);
    QString layoutKey() const { return m_layoutKey; }
    void saveLayout();
    // The first n shown columns stay in place while the grid scrolls sideways.
    void setFrozenColumns(int n);
    int frozenColumns() const { return m_frozen; }

    QTableView *view() const { return m_view; }
    GridModel *model() const { return m_model; }

signals:
    void currentRowChanged(int row);
    void activated(int row);  // double-click or Enter on a row
    void doubleClicked(int row);  // a double-click only, for forms whose Enter does nothing
    void widened();  // a column or the row numbers grew to fit their texts

private:
    void titleClicked(int section);
    void updateFooter();
    void applyColumnWidths();
    // Widens the columns and the row numbers to their texts; see the top of this file.
    void fitWidths();
    // The width a column's number, code or date cells need (0: none to fit).
    int fittedCellsWidth(int column) const;
    void updateFrozen();
    void placeFrozen();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The current row's colours as the grid has the focus or not.
    void showFocus(bool focused);
    void readLayout();
    QTableView *m_frozenView = nullptr;
    QTableView *m_view;
    GridModel *m_model;
    FooterStrip *m_footer;
    QList<Marker> m_markers;
    QString m_layoutKey;
    int m_frozen = 0;
    bool m_focusShown = false;
};

} // namespace kv

namespace kv {
// Masks of quantity, price and amount columns; the shell points this at SystemSettings.
std::function<QString(ColumnKind)> &gridMaskProvider();
}
