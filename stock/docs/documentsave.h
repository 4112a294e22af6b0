#pragma once
// DocumentSave and DocumentModifySave of every document type: the checks of the entry form in their
// order, then one transaction that writes the header and the lines. The stored row decides: a
// modify save updates the header only while it is still unaudited, and any failure rolls back
// completely, leaving the form's header and lines untouched for the next try. A modify save writes
// what its form changed, in the header as in the lines, so that two operators' saves of one
// document both stand; columns that follow each other go as one group.

#include "platform/db.h"
#include "stock/docs/documentlines.h"
#include "stock/family/documentnumber.h"
#include "stock/family/documenttype.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace kv {

// The header as the entry form holds it: the texts of its boxes.
struct DocumentHeaderInput {
    QDate date;
    QString handlerCode, handlerName;        // jbrbh, jbrxm
    QString warehouse;                       // ckmc
    QString typeText;                        // rklb / cklb
    QStringList typeItems;                   // the type box's list
    QString partnerCode, partnerName, address, phone, fax;  // wldwbh, wldwmc, dz, dh, cz
    QString contactText;                     // "name【id】"
    QStringList contactItems;
    QString contactDepartment, contactPhone; // lxr_bm, lxr_lxdh
    QString remark;                          // bz
    QSet<QString> required;                  // settings words whose label is red (jbr, rklb, wldw, lxr, ...)
    QVariantMap extra;                       // further header columns of a member's own block
};

// A stop of the checks: the message and the box that takes the focus (a settings word, "line").
struct SaveCheck {
    bool ok = true;
    QString message;
    QString field;
    int line = -1;  // the line made current (quantity 0)
};

// The values the checks looked up, written with the header.
struct CheckedHeader {
    QString handlerCode, handlerName;        // the staff row's own code, whatever case or blanks were typed
    QString partnerCode, partnerName, address, phone, fax;
    QString warehouseCode, warehouseName;
    QString typeText;                        // the type list's own item
    QString contactId, contactName;
    // The handler's and the partner's steps ran: their names are shown even when a later check stops.
    bool handlerLooked = false, partnerLooked = false;
    // The header's columns as the checks passed them (DocumentSaveService::headerColumns; the number,
    // the stamp and the total are the save's): what a new document's save writes.
    QList<QPair<QString, QVariant>> header;
    // The lines' rows as the checks read them (DocumentSaveService::lineRows, djbh empty): what a
    // new document's save writes while no line was posted since, read once from the lines.
    QList<QVariantList> lineRows;
};

// One field of a member's header block on the entry form: its label, its control (named as in the
// original form), and the settings word that paints the label and takes the focus.
struct HeaderField {
    QString labelName, caption;
    QWidget *widget = nullptr;
    QString word;
    QWidget *focus = nullptr;  // the box that takes the focus (the widget when empty)
    bool alwaysRequired = false;  // its label is red whatever the settings say (the transfer's warehouses)
    QString sample;  // what the box typically holds, shown whole (a date box needs none)
};

// A member's extra header block (department, second warehouse, payment term...): its own checks and
// columns, and on the entry form its own fields, placed after the handler's name.
class HeaderBlock {
public:
    virtual ~HeaderBlock() = default;
    // Its required fields, checked right after the handler's.
    virtual SaveCheck checkRequired(const DocumentType &type, const DocumentHeaderInput &in) { return {}; }
    virtual SaveCheck check(Database &db, const DocumentType &type, const DocumentHeaderInput &in) { return {}; }
    virtual void columns(const DocumentType &type, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out) {}
    // Its columns as the operator set them on the form, to tell what a modify changed; a block whose
    // columns() writes what its check found gives the typed values here.
    virtual void chosenColumns(const DocumentType &type, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out)
    {
        columns(type, in, out);
    }
    // Its columns that depend on each other, each list written whole by a modify save that changed
    // any of them; a list that shares a column with one of the family's groups (the partner's, the
    // warehouse's) joins that group.
    virtual QList<QStringList> columnGroups() const { return {}; }

    // The entry form's side.
    virtual QList<HeaderField> createFields(QWidget *parent) { return {}; }
    virtual void clearFields() {}                                       // 开新单
    virtual void applyDefault(Database &db, const QString &word, const QString &sz) {}  // a setting's default
    virtual void loadFields(const QVariantMap &header) {}              // the modify form's document
    virtual void readFields(DocumentHeaderInput &in) const {}          // into in.extra
};

// The column names of a row of (column, value) pairs, in order.
QStringList columnNames(const QList<QPair<QString, QVariant>> &row);

class DocumentSaveService {
public:
    using Clock = DocumentNumber::Clock;
    DocumentSaveService(Database &db, const DocumentType &type, Clock clock = {});

    void setHeaderBlock(HeaderBlock *block) { m_block = block; }

    // Save step 2 alone: the required fields, checked before the line being edited is posted.
    SaveCheck checkRequired(const DocumentHeaderInput &in);
    // Save steps 2 and 4-9 in their order; `checked` receives the looked-up values, also those of
    // the steps that ran before a check stopped.
    SaveCheck check(const DocumentHeaderInput &in, const DocumentLines &lines, CheckedHeader *checked);

    struct Result {
        bool ok = false;
        QString message;  // the failure shown to the operator
        QString number;   // djbh of the saved document
        QList<qint64> addedIds = {};  // the ids of the lines this save added, in the order of their rows
        bool gone = false;  // a modify save found no stored header: another session deleted the document
    };
    // DocumentSave: number, header and lines in one transaction. The lines are not touched.
    Result saveNew(const DocumentHeaderInput &in, const CheckedHeader &checked, const DocumentLines &lines);
    // DocumentModifySave, of every type the stock-take included: the header while the stored row is
    // unaudited, in the columns the form changed against `opened` (the header as the form showed it
    // when it opened the document), then the net line changes, then the total from the stored lines.
    // A header deleted meanwhile writes nothing and comes back `gone`, with kDocumentGone.
    Result saveModify(const QString &djbh, const DocumentHeaderInput &opened, const DocumentHeaderInput &in,
                      const CheckedHeader &checked, const LineChanges &lines);

    // The header columns written by a save (djbh and the stamps included), for tests and the list.
    QList<QPair<QString, QVariant>> headerColumns(const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                  const DocumentLines &lines, const QDateTime &now) const;
    QList<QPair<QString, QVariant>> headerColumns(const DocumentHeaderInput &in, const CheckedHeader &checked, const QString &djbh,
                                                  double total, const QDateTime &now) const;
    // The header columns a modify form changed against the header it opened, each with the rest of
    // its group (handler, partner block, warehouse, a member's own groups): what its save writes
    // besides the key and the stamps of the save.
    QStringList changedHeaderColumns(const DocumentHeaderInput &opened, const DocumentHeaderInput &in) const;
    // basis: the stored values of the lines' storedBasis() the figures are worked out from.
    QList<QPair<QString, QVariant>> lineColumns(const LineChanges &lines, int row, const QString &djbh, const QVariantMap &basis = {}) const;
    // The values of lineColumns of every line of a new document (DocumentLines::storedNames), in
    // their order.
    QList<QVariantList> lineRows(const DocumentLines &lines, const QString &djbh) const;

    // Messages that name the type's boxes.
    QString typeWord() const { return m_type.typeColumn; }

private:
    QDateTime now();
    // One try: the lines in inserts of up to `batch` rows. With lineFailed given, a failed line
    // insert only sets it (the caller tries again a line at a time to name the line).
    Result saveNew(const DocumentHeaderInput &in, const CheckedHeader &checked, const DocumentLines &lines, int batch, bool *lineFailed);
    Database &m_db;
    const DocumentType &m_type;
    Clock m_clock;
    HeaderBlock *m_block = nullptr;
};

// The header's total ze: the sum of its stored lines' amounts, rounded with the amount mask. Run
// inside the save's transaction once the lines are written.
void storeTotalFromLines(Database &db, const DocumentType &type, const QString &djbh, const QString &amountColumn = QStringLiteral("je"));
// That total as an SQL expression, for the statement that writes the header: its values are the
// document's number and SqlDialect::maskDecimals(SystemSettings.ze), in that order.
QString totalFromLinesSql(const Database &db, const DocumentType &type, const QString &amountColumn = QStringLiteral("je"));

// The ids of a document's stored lines, in their order. Throws DbError.
QList<qint64> storedLineIds(Database &db, const DocumentType &type, const QString &djbh);

// The names a modify save refreshes (DocumentType::followedMasters) from the master rows of the
// codes the stored header holds, inside the save's transaction once the header is written.
void refreshFollowedNames(Database &db, const DocumentType &type, const QString &djbh);

// The transaction of one save: `write` writes everything inside it and returns the saved document's
// number, or an empty number with its failure put into `failure` (which holds the save's own
// message until then). Committed only when a number came back; a database failure anywhere rolls
// everything back with the save's own message.
DocumentSaveService::Result runSave(Database &db, const std::function<QString(QString &failure)> &write);

// An UPDATE of one row: the row's columns but its first (the key) set, where `where` holds.
// Returns the rows changed. Throws DbError.
int updateRow(Database &db, const QString &table, const QList<QPair<QString, QVariant>> &cols, const QString &where,
              const QVariantList &whereValues);

// Cuts "name【id】" into its parts; false when there is no well-formed id.
bool splitContact(const QString &item, QString *name, qint64 *id);

} // namespace kv
