/*
 * Gives transfer documents their two warehouses: the one the goods leave and the one they enter.
 * On the entry form, readFields puts both names into the input's extra map, check looks them up
 * and keeps codes and stored names in m_found, and columns writes these out, so check has to run
 * before columns for the codes to be there. A separate query class turns the text of two boxes
 * into SQL conditions. registerTransferExtensions ties both classes and two print memos to the
 * code spdb.
 */
#include "stock/adjust/records/transferwarehouses.h"

#include "stock/docs/documentquery.h"
#include "stock/docs/documentqueryform.h"
#include "stock/reports/documentprint.h"
#include "platform/nextrow.h"

#include <QComboBox>
#include <QSqlQuery>

namespace kv {

namespace {

// The same words mark a refusal in SaveCheck and the field in createFields, so a refusal can be
// matched to its box.
const QString kOutWord = QStringLiteral("ckck");
const QString kInWord = QStringLiteral("rkck");

SaveCheck stop(const QString &message, const QString &word)
{
    SaveCheck c;
    c.ok = false;
    c.message = message;
    c.field = word;
    return c;
}

// The code and name of a warehouse found by its name, letter case and trailing blanks aside; false
// when there is none.
bool findWarehouse(Database &db, QString &name, QString &code)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ckbh, ckmc FROM sp_ckb WHERE ") + db.dialect().ciEquals(QStringLiteral("ckmc")) + QStringLiteral(" LIMIT 1"),
                          {name});
    if (!nextRow(q))
        return false;
    code = q.value(0).toString();
    // name is search value and result in one: main typed for a row stored as Main comes back as
    // Main. Without a match both arguments stay as they were.
    name = q.value(1).toString();
    return true;
}

// A name outside the list can be typed and is not added to it; whether it exists is decided later
// by the check.
QComboBox *warehouseBox(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setMaxVisibleItems(20);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

// The table holds references to this object's members, so findWarehouse writes codes and stored
// names straight into them, although b itself is const. The first refusal stops the check: when
// the in-warehouse is unknown, the out-warehouse has already been replaced by its stored form.
SaveCheck TransferWarehouses::check(Database &db)
{
    // Each box: empty, then unknown; the out-warehouse first.
    const struct { QString &name; QString &code; const char *caption; const QString &word; } boxes[] = {
        {outName, outCode, "出库仓库", kOutWord}, {inName, inCode, "入库仓库", kInWord}};
    for (const auto &b : boxes) {
        const QString caption = QString::fromUtf8(b.caption);
        // A name made only of blanks is not empty here and goes on to the lookup.
        if (b.name.isEmpty())
            return stop(caption + QStringLiteral("不能为空!"), b.word);
        if (!findWarehouse(db, b.name, b.code))
            return stop(caption + QStringLiteral("不存在!"), b.word);
    }
    // Comparing codes catches one warehouse typed in two spellings; comparing names also refuses
    // two rows with different codes whose names sameText takes as equal. The refusal points at the
    // in-warehouse.
    if (outCode == inCode || sameText(outName, inName))
        return stop(QStringLiteral("入库仓库与出库仓库不能为相同的仓库!"), kInWord);
    return {};
}

SaveCheck TransferWarehouseBlock::check(Database &db, const DocumentType &, const DocumentHeaderInput &in)
{
    // m_found is replaced as a whole, with empty codes, so nothing from an earlier document
    // survives into this check.
    m_found = TransferWarehouses{in.extra.value(QStringLiteral("ckckmc")).toString(), in.extra.value(QStringLiteral("rkckmc")).toString(), {}, {}};
    return m_found.check(db);
}

void TransferWarehouseBlock::columns(const DocumentType &, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out)
{
    // The warehouses the check found, as their rows write them (the names as entered before a check).
    const auto name = [&in](const QString &code, const QString &found, const char *column) {
        return code.isEmpty() ? in.extra.value(QString::fromLatin1(column)) : QVariant(found);
    };
    out << qMakePair(QStringLiteral("ckckbh"), QVariant(m_found.outCode)) << qMakePair(QStringLiteral("ckckmc"), name(m_found.outCode, m_found.outName, "ckckmc"))
        << qMakePair(QStringLiteral("rkckbh"), QVariant(m_found.inCode)) << qMakePair(QStringLiteral("rkckmc"), name(m_found.inCode, m_found.inName, "rkckmc"));
}

// Takes both names straight from the input and leaves out the codes, so it needs no check
// beforehand.
void TransferWarehouseBlock::chosenColumns(const DocumentType &, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out)
{
    out << qMakePair(QStringLiteral("ckckmc"), in.extra.value(QStringLiteral("ckckmc")))
        << qMakePair(QStringLiteral("rkckmc"), in.extra.value(QStringLiteral("rkckmc")));
}

QList<QStringList> TransferWarehouseBlock::columnGroups() const
{
    return {{QStringLiteral("ckckbh"), QStringLiteral("ckckmc"), QStringLiteral("rkckbh"), QStringLiteral("rkckmc")}};
}

// Has to run before clearFields, loadFields and readFields, which use both boxes without testing
// the pointers. The boxes belong to parent; the block only keeps pointers to them. Their object
// names are used again by the print memos in registerTransferExtensions.
QList<HeaderField> TransferWarehouseBlock::createFields(QWidget *parent)
{
    m_out = warehouseBox(parent, QStringLiteral("ComboBox1"));
    m_in = warehouseBox(parent, QStringLiteral("ComboBox2"));
    // A warehouse's name of six ideographs.
    const QString name(6, QChar(0x6C49));
    HeaderField out{QStringLiteral("Label11"), QStringLiteral("出库仓库"), m_out, kOutWord, m_out, true, name};
    HeaderField in{QStringLiteral("Label12"), QStringLiteral("入库仓库"), m_in, kInWord, m_in, true, name};
    return {out, in};
}

void TransferWarehouseBlock::clearFields()
{
    for (QComboBox *c : {m_out, m_in}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

void TransferWarehouseBlock::loadFields(const QVariantMap &header)
{
    // On an editable box this sets the edit text, so a stored name that is missing from the list
    // still appears.
    m_out->setCurrentText(header.value(QStringLiteral("ckckmc")).toString());
    m_in->setCurrentText(header.value(QStringLiteral("rkckmc")).toString());
}

void TransferWarehouseBlock::readFields(DocumentHeaderInput &in) const
{
    // These keys are the ones check, columns and chosenColumns read; a different spelling here
    // would make the check see empty names.
    in.extra.insert(QStringLiteral("ckckmc"), m_out->currentText());
    in.extra.insert(QStringLiteral("rkckmc"), m_in->currentText());
}

// ---------------------------------------------------------------------------------------------
void TransferWarehouseQuery::build(QWidget *form, const AddRow &addRow)
{
    QWidget *out = multiValueField(form, QStringLiteral("ComboBox3"), QStringLiteral("SpeedButton81"), QStringLiteral("多仓库"),
                                   MultiPick::Warehouses);
    QWidget *in = multiValueField(form, QStringLiteral("ComboBox4"), QStringLiteral("SpeedButton82"), QStringLiteral("多仓库"),
                                  MultiPick::Warehouses);
    // multiValueField returns a container, so the box inside is found by the object name passed
    // above, and the two strings must stay equal.
    m_out = out->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    m_in = in->findChild<QComboBox *>(QStringLiteral("ComboBox4"));
    addRow(QStringLiteral("出库仓库"), out);
    addRow(QStringLiteral("入库仓库"), in);
}

void TransferWarehouseQuery::fill(Database &db)
{
    // Kept for apply, which gets no database of its own; fill therefore has to run before it.
    m_dialect = db.dialect();
    fillWarehouseList(m_out, db);
    fillWarehouseList(m_in, db);
}

// Adds the out-warehouse's clause and then the in-warehouse's, with the alias in front of the
// column: a. gives a.ckckmc, an empty alias gives ckckmc. A malformed text sets c.refusal and
// stops. If that is the in-warehouse's, the other clause is already in c, so the refusal has to be
// looked at before the SQL is used.
void TransferWarehouseQuery::conditions(const SqlDialect &d, const QString &alias, const QString &out, const QString &in, DocumentCriteria &c)
{
    const struct { const char *column; const QString &text; const char *refusal; } boxes[] = {
        {"ckckmc", out, "出库仓库不规范!"}, {"rkckmc", in, "入库仓库不规范!"}};
    for (const auto &b : boxes) {
        const MultiValueClause m = MultiValueClause::build(d, alias + QString::fromLatin1(b.column), b.text, c.extraParams);
        if (!m.ok) {
            c.refusal = QString::fromUtf8(b.refusal);
            return;
        }
        c.extraSql += m.sql;
    }
}

void TransferWarehouseQuery::apply(DocumentCriteria &c) const
{
    if (m_out && m_in)
        conditions(m_dialect, m_alias, m_out->currentText(), m_in->currentText(), c);
}

// ---------------------------------------------------------------------------------------------
void registerTransferExtensions()
{
    const QString code = QStringLiteral("spdb");
    DocumentExtensions e;
    e.headerBlock = [](const DocumentType &) -> HeaderBlock * { return new TransferWarehouseBlock; };
    e.query = e.sourceQuery = [](const DocumentType &) -> QueryExtension * { return new TransferWarehouseQuery; };
    // The report query puts a. before its columns, while the list and source queries above use
    // them without a prefix.
    e.reportQuery = [](const DocumentType &) -> QueryExtension * { return new TransferWarehouseQuery(QStringLiteral("a.")); };
    DocumentExtensions::registerFor(code, e);
    // Starts from the standard memos and adds two, so the registered list holds both. ComboBox1
    // and ComboBox2 are the names createFields gives the out- and in-warehouse boxes.
    QList<DocumentMemo> memos = DocumentMemoMaps::standard(DocumentTypes::get(code));
    memos << DocumentMemo{QStringLiteral("Memo14"), DocumentMemo::Field, QStringLiteral("ckckmc"), QStringLiteral("ComboBox1")}
          << DocumentMemo{QStringLiteral("Memo24"), DocumentMemo::Field, QStringLiteral("rkckmc"), QStringLiteral("ComboBox2")};
    DocumentMemoMaps::registerFor(code, memos);
}

} // namespace kv
