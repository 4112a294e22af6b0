#pragma once
// The import of a master list (staff, partners, goods) from the first worksheet of an .xls
// workbook, written once. The whole sheet is read and checked first, questions included (blank rows
// skipped, the typed code required and new, the name required, the name question, the member's own
// columns and look-ups); only then does one transaction draw the codes and write every row, so no
// other operator ever waits on a question. Every row or none. The rows are written through
// statements prepared once per run, several rows to a statement.
// The import dialog over a list's rows is here too.

#include "masterdata/lists/mastercode.h"
#include "masterdata/masterlist/mastertable.h"
#include "platform/workbook.h"
#include "shell/importdlg.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QVariantMap>
#include <functional>

namespace kv::masterlist {

inline const QString kImportError = QStringLiteral("导入数据时出现错误!");
inline const QString kImportDone = QStringLiteral("数据导入成功!");

struct ImportOptions {
    bool autoNumber = true;        // 自动生成编号
    bool askDuplicateName = true;  // 姓名重复提示, 名称重复提示
};

struct ImportOutcome {
    bool committed = false;
    QString message;               // kImportDone, the failing row's message, or empty (nothing to import)
    QList<QVariantMap> rows;       // the rows stored, in sheet order (committed only)
    int extras = 0;                // rows stored in the second table (a partner's contacts)
};

// A refused row: its message; the run is undone.
struct ImportRefused {
    QString message;
};

// One sheet row's cells (1-based columns, text without leading and trailing blanks). A cell read
// that holds a formula saved without its result refuses the row, naming the cell.
class ImportCells {
public:
    ImportCells(const WorkbookSheet &sheet, int row) : m_sheet(sheet), m_row(row) {}
    QString operator()(int column) const
    {
        if (!m_sheet.hasValue(m_row, column))
            throw ImportRefused{m_sheet.noValueMessage(m_row, column)};
        return m_sheet.cell(m_row, column);
    }
private:
    const WorkbookSheet &m_sheet;
    int m_row;
};

// What a member's row building sees of the run: the connection, and names looked up once per run
// (a department, a category ...): the code of the first row by code. Used before the write
// transaction begins.
class ImportContext {
public:
    explicit ImportContext(Database &db) : db(db) {}
    Database &db;
    // The code of the first row of `table` (by code) whose nameColumn is the name, letter case
    // aside, and with `rowName` that row's own name; false when no row has the name. Each name is
    // looked up once per run, through a statement built once per run.
    bool lookUp(const QString &table, const QString &codeColumn, const QString &nameColumn, const QString &name, QString *code,
                QString *rowName = nullptr);
private:
    struct LookUp {
        QString sql;
        QHash<QString, QPair<QString, QString>> found;  // folded name -> code, the row's name
    };
    QHash<QString, QHash<QString, LookUp>> m_lookUps;  // table -> name column
};

struct ImportSpec {
    const MasterTable *table = nullptr;  // its table, fields, code and name columns
    MasterCode numbering = MasterCode::Staff;
    QString codeLabel, nameLabel;     // 人员编号, 人员姓名: the refusals name them
    QString noun;                     // 人员: "...系统将省略这条人员信息,确定吗?"
    bool refuseAdministrator = false; // a typed code that is the administrator's number is refused (staff)
    // The row from the cells, name decided; code is the typed one, or empty when it is drawn later
    // (the run fills the code column then). Throws ImportRefused.
    std::function<QVariantMap(ImportContext &run, const ImportCells &cells, const QString &code, const QString &name)> build;
    // A second row for another table (a partner's contact), empty for none; checked after the
    // row's lengths; its code column has the first table's name. Throws ImportRefused.
    QString extraTable;
    QStringList extraFields;
    std::function<QVariantMap(const ImportCells &cells, const QString &code, const QString &name)> extra;
};

class MasterImporter {
public:
    MasterImporter(const ImportSpec &spec, Database &db, const ImportOptions &options)
        : m_spec(spec), m_db(db), m_options(options) {}
    // Asked when the name exists already; true (Yes) skips the row.
    std::function<bool(const QString &question)> ask;
    // Once before the first row with the bar's maximum (rows − 1), and once per imported row.
    std::function<void(int maximum)> started;
    std::function<void()> step;
    ImportOutcome run(const WorkbookSheet &sheet);

private:
    struct Pending {
        QVariantMap row, extra;
    };
    // Every row checked and every question asked, before anything is written; throws ImportRefused.
    QList<Pending> checkSheet(const WorkbookSheet &sheet);
    const ImportSpec &m_spec;
    Database &m_db;
    ImportOptions m_options;
};

// A text as the look-ups fold it (kv::foldedText, the engines' kv_fold alike).
QString engineLower(Database &db, const QString &text);

// 导入...信息 over a list's rows: the rows stored join the list; after a refused run the list is
// read again, so that nothing of the run stays in it.
class MasterImportDialog : public ImportDialog {
    Q_OBJECT
public:
    MasterImportDialog(const Texts &texts, const ImportSpec &spec, GridDataset &target, QWidget *parent = nullptr);
    bool runImport() override;

private:
    const ImportSpec &m_spec;
    GridDataset &m_target;
};

} // namespace kv::masterlist
