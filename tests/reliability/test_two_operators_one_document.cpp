// Two operators, each on a connection of their own, open the same stored document, change it on
// their forms and save one after the other: lines changed, deleted and added, header columns and
// groups, and one line's unit, quantity, price and remark by different operators. After every save
// the header's total is the sum of the stored amounts and every stored line keeps its type's line
// rules (amount = quantity x price, stock quantity = quantity in the stock unit); the audit that
// follows posts what the stored lines say. A remark from one operator and a quantity from the other
// both survive; of two changes to one line's figures, or to one header group (the partner block,
// the handler, the warehouses), the last save stands whole. Each header column holds the value of
// the last save that changed it. The stock-take merges the same way: two operators counting
// different goods both keep their counts, and its audit replaces the stock by both. First tables
// of hand-worked cases, then seeded rounds of random edits against the rule; KORVANE_TEST_SEED runs
// another seed, and it is printed with every failure.
#include "docfixture.h"
#include "storedview.h"
#include "stock/adjust/records/transferwarehouses.h"
#include "platform/dialogs.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/adjust/stocktake/stocktakeservice.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentsave.h"
#include "stock/posting/stockposting.h"
#include "stock/posting/stocktakereplace.h"
#include "stock/trade/tradedocs.h"
#include "testdb.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QtTest>
#include <cmath>

using namespace kv;

namespace {

const QString kWarehouse = QStringLiteral("一号仓");
const QStringList kGroup = {"spdwmc", "sl", "dj", "je", "kcsl"};
const QChar kOpen(0x3010), kClose(0x3011);

using docfx::storedLines;

const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }

// The master rows the header edits choose from besides the fixture's: an active second handler, a
// partner with two contacts, a second contact of DW01, a second stock-out type, and the stock of
// 一号仓 that a stock-take counts.
void seedMore(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY03', '周八', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, dz, dh, cz, ty) VALUES ('DW04', '丁公司', '广州路', '020-1', '020-2', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldw_lxrb (wldwbh, xm, bm, lxdh) VALUES ('DW01', '钱九', '财务部', '137'), ('DW04', '孙七', '仓储部', '136'), "
                           "('DW04', '吴十', '质检部', '135')"));
    db.exec(QStringLiteral("INSERT INTO sp_cklbb (cklb) VALUES ('其他出库')"));
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spty) VALUES "
                           "('SP04', '垫圈', '6904', '', '个', '01', '五金', 1, 2, 3, 'N'), ('SP05', '铆钉', '6905', '', '个', '01', '五金', 1, 2, 3, 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 10, 1), ('SP02', 'CK01', 5, 0)"));
}

// The contact box as the form fills it for the partner (its contacts as "name【id】"), with the
// named contact chosen and its department and telephone shown; none for an empty name.
void chooseContact(Database &db, DocumentHeaderInput &in, const QString &name)
{
    in.contactItems.clear();
    in.contactText.clear();
    in.contactDepartment.clear();
    in.contactPhone.clear();
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, xm, bm, lxdh FROM sp_wldw_lxrb WHERE wldwbh = ? ORDER BY xm, id"), {in.partnerCode});
    while (q.next()) {
        const QString item = q.value(1).toString() + kOpen + q.value(0).toString() + kClose;
        in.contactItems << item;
        if (q.value(1).toString() == name) {
            in.contactText = item;
            in.contactDepartment = q.value(2).toString();
            in.contactPhone = q.value(3).toString();
        }
    }
}

void choosePartner(Database &db, DocumentHeaderInput &in, const QString &code, const QString &contact)
{
    in.partnerCode = code;
    const QVariantList r = db.firstRow(QStringLiteral("SELECT wldwmc, dz, dh, cz FROM sp_wldwb WHERE wldwbh = ?"), {code});
    in.partnerName = r.value(0).toString();
    in.address = r.value(1).toString();
    in.phone = r.value(2).toString();
    in.fax = r.value(3).toString();
    chooseContact(db, in, contact);
}

QStringList typeItems(Database &db, const DocumentType &t)
{
    QStringList items;
    if (t.typeColumn.isEmpty())
        return items;
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(t.typeColumn, t.typeCatalogue));
    while (q.next())
        items << q.value(0).toString();
    return items;
}

// A new document's header: handler RY01, the warehouse 一号仓 (the transfer's from 一号仓 to 二号仓),
// the partner DW01 with its contact 王五, department 01, a term, remark as given.
DocumentHeaderInput header(Database &db, const DocumentType &t, const QString &remark)
{
    DocumentHeaderInput in;
    in.date = QDate(2025, 2, 1);
    in.handlerCode = QStringLiteral("RY01");
    in.handlerName = QStringLiteral("张三");
    if (!t.warehouseLabel.isEmpty())
        in.warehouse = kWarehouse;
    if (!t.typeColumn.isEmpty()) {
        in.typeText = t.stockEffect == StockEffect::Add ? QStringLiteral("采购入库") : QStringLiteral("销售出库");
        in.typeItems = typeItems(db, t);
    }
    if (!t.partnerNoun.isEmpty())
        choosePartner(db, in, QStringLiteral("DW01"), QStringLiteral("王五"));
    if (t.twoWarehouses) {
        in.extra.insert("ckckmc", kWarehouse);
        in.extra.insert("rkckmc", QStringLiteral("二号仓"));
    }
    if (!t.departmentLabel.isEmpty()) {
        in.extra.insert("bmbh", QStringLiteral("01"));
        in.extra.insert("bmmc", QStringLiteral("采购部"));
    }
    if (!t.termLabel.isEmpty())
        in.extra.insert("fkqx", TermBlock::stored(true, QDate(2025, 4, 1)));
    in.remark = remark;
    return in;
}

// The header as a modify form shows the stored document when it opens.
DocumentHeaderInput openedHeader(Database &db, const DocumentType &t, const QString &djbh)
{
    QVariantMap h;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            h.insert(q.record().fieldName(i).toLower(), q.value(i));
    DocumentHeaderInput in;
    in.date = dateTimeOf(h.value("kdrq")).date();
    in.handlerCode = h.value("jbrbh").toString();
    in.handlerName = h.value("jbrxm").toString();
    in.warehouse = h.value("ckmc").toString();
    if (!t.typeColumn.isEmpty()) {
        in.typeText = h.value(t.typeColumn).toString();
        in.typeItems = typeItems(db, t);
    }
    if (!t.partnerNoun.isEmpty()) {
        in.partnerCode = h.value("wldwbh").toString();
        in.partnerName = h.value("wldwmc").toString();
        in.address = h.value("dz").toString();
        in.phone = h.value("dh").toString();
        in.fax = h.value("cz").toString();
        chooseContact(db, in, QString());
        if (!h.value("lxr_xm").toString().isEmpty())
            in.contactText = h.value("lxr_xm").toString() + kOpen + h.value("lxr_bh").toString() + kClose;
        in.contactDepartment = h.value("lxr_bm").toString();
        in.contactPhone = h.value("lxr_lxdh").toString();
    }
    for (const char *c : {"ckckmc", "rkckmc", "bmbh", "bmmc"})
        if (h.contains(c))
            in.extra.insert(c, h.value(c).toString());
    if (!t.termLabel.isEmpty()) {
        const QDateTime term = dateTimeOf(h.value("fkqx"));
        in.extra.insert("fkqx", TermBlock::stored(term.isValid(), term.date()));
    }
    in.remark = h.value("bz").toString();
    return in;
}

// One header edit as its box makes it: "head text", "date 5" (2025-03-05), "handler RY03" (or
// none), "partner DW04 孙七", "contact 钱九", "warehouse 二号仓", "warehouse 二号仓 一号仓" (the
// transfer's out and in), "type" (the list's other type), "dept 02 销售部", "term 9" (2025-04-09). False when the
// step is none of these.
bool headerEdit(Database &db, DocumentHeaderInput &in, const QStringList &w)
{
    if (w[0] == "head") {
        in.remark = w.value(1);
    } else if (w[0] == "date") {
        in.date = QDate(2025, 3, w.value(1).toInt());
    } else if (w[0] == "handler") {
        in.handlerCode = w.value(1);
        in.handlerName = db.scalar(QStringLiteral("SELECT ryxm FROM sp_ryb WHERE rybh = ?"), {in.handlerCode}).toString();
    } else if (w[0] == "partner") {
        choosePartner(db, in, w.value(1), w.value(2));
    } else if (w[0] == "contact") {
        chooseContact(db, in, w.value(1));
    } else if (w[0] == "warehouse" && w.size() == 3) {
        in.extra.insert("ckckmc", w[1]);
        in.extra.insert("rkckmc", w[2]);
    } else if (w[0] == "warehouse") {
        in.warehouse = w.value(1);
    } else if (w[0] == "type") {
        // The other item of the type's list.
        for (const QString &item : in.typeItems)
            if (item != in.typeText) {
                in.typeText = item;
                break;
            }
    } else if (w[0] == "dept") {
        in.extra.insert("bmbh", w.value(1));
        in.extra.insert("bmmc", w.value(2));
    } else if (w[0] == "term") {
        in.extra.insert("fkqx", TermBlock::stored(true, QDate(2025, 4, w.value(1).toInt())));
    } else {
        return false;
    }
    return true;
}

// Whether a type's forms have the boxes a script's header edits use.
bool fits(const DocumentType &t, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const bool stockTake = t.lineLayout == LineLayout::StockTake;
        if ((w[0] == "partner" || w[0] == "contact") && t.partnerNoun.isEmpty())
            return false;
        if (w[0] == "warehouse" && (w.size() == 3 ? !t.twoWarehouses : t.warehouseLabel.isEmpty() || stockTake))
            return false;
        if (w[0] == "type" && t.typeColumn.isEmpty())
            return false;
        if ((w[0] == "dept" && t.departmentLabel.isEmpty()) || (w[0] == "term" && t.termLabel.isEmpty()))
            return false;
        if ((w[0] == "unit" || w[0] == "add") && stockTake)
            return false;
    }
    return true;
}

// The header's columns in the groups a save writes whole, by the type's boxes.
QList<QStringList> headerGroups(const DocumentType &t)
{
    QList<QStringList> g{{"kdrq"}, {"bz"}, {"jbrbh", "jbrxm"}};
    if (!t.partnerNoun.isEmpty())
        g << QStringList{"wldwbh", "wldwmc", "dz", "dh", "cz", "lxr_bh", "lxr_xm", "lxr_bm", "lxr_lxdh"};
    if (!t.warehouseLabel.isEmpty())
        g << QStringList{"ckbh", "ckmc"};
    if (t.twoWarehouses)
        g << QStringList{"ckckbh", "ckckmc", "rkckbh", "rkckmc"};
    if (!t.typeColumn.isEmpty())
        g << QStringList{t.typeColumn};
    if (!t.departmentLabel.isEmpty())
        g << QStringList{"bmbh", "bmmc"};
    if (!t.termLabel.isEmpty())
        g << QStringList{"fkqx"};
    return g;
}

QString dayText(const QVariant &v)
{
    const QDateTime d = dateTimeOf(v);
    return d.isValid() ? d.date().toString(Qt::ISODate) : QString();
}

// The header columns as a save from this form writes them: the codes and texts of its boxes, and
// the names, addresses and warehouse codes looked up (dates as yyyy-MM-dd).
QMap<QString, QString> written(Database &db, const DocumentType &t, const DocumentHeaderInput &in)
{
    QMap<QString, QString> w;
    auto warehouseCode = [&db](const QVariant &name) {
        return db.scalar(QStringLiteral("SELECT ckbh FROM sp_ckb WHERE ckmc = ?"), {name.toString()}).toString();
    };
    w["kdrq"] = in.date.toString(Qt::ISODate);
    w["bz"] = in.remark;
    w["jbrbh"] = in.handlerCode;
    w["jbrxm"] = in.handlerCode.isEmpty() ? QString() : db.scalar(QStringLiteral("SELECT ryxm FROM sp_ryb WHERE rybh = ?"), {in.handlerCode}).toString();
    if (!t.partnerNoun.isEmpty()) {
        const QVariantList p = db.firstRow(QStringLiteral("SELECT wldwmc, dz, dh, cz FROM sp_wldwb WHERE wldwbh = ?"), {in.partnerCode});
        w["wldwbh"] = in.partnerCode;
        w["wldwmc"] = p.value(0).toString();
        w["dz"] = p.value(1).toString();
        w["dh"] = p.value(2).toString();
        w["cz"] = p.value(3).toString();
        const int open = in.contactText.indexOf(kOpen);
        w["lxr_xm"] = open < 0 ? QString() : in.contactText.left(open);
        w["lxr_bh"] = open < 0 ? QString() : in.contactText.mid(open + 1).chopped(1);
        w["lxr_bm"] = in.contactDepartment;
        w["lxr_lxdh"] = in.contactPhone;
    }
    if (!t.warehouseLabel.isEmpty()) {
        w["ckmc"] = in.warehouse;
        w["ckbh"] = warehouseCode(in.warehouse);
    }
    if (t.twoWarehouses) {
        w["ckckmc"] = in.extra.value("ckckmc").toString();
        w["rkckmc"] = in.extra.value("rkckmc").toString();
        w["ckckbh"] = warehouseCode(in.extra.value("ckckmc"));
        w["rkckbh"] = warehouseCode(in.extra.value("rkckmc"));
    }
    if (!t.typeColumn.isEmpty())
        w[t.typeColumn] = in.typeText;
    if (!t.departmentLabel.isEmpty()) {
        w["bmbh"] = in.extra.value("bmbh").toString();
        w["bmmc"] = in.extra.value("bmmc").toString();
    }
    if (!t.termLabel.isEmpty())
        w["fkqx"] = dayText(in.extra.value("fkqx"));
    return w;
}

// The stored header in the same form.
QMap<QString, QString> storedHeader(Database &db, const DocumentType &t, const QString &djbh)
{
    QMap<QString, QString> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
    if (!q.next())
        return out;
    for (const QStringList &g : headerGroups(t))
        for (const QString &c : g)
            out[c] = c == QLatin1String("kdrq") || c == QLatin1String("fkqx") ? dayText(q.value(c)) : q.value(c).toString();
    return out;
}

// The header a save leaves by the rule: each group the saving form changed against the header it
// opened is written whole, as that form has it; every other column keeps what it held.
void headerSaved(Database &db, const DocumentType &t, const DocumentHeaderInput &opened, const DocumentHeaderInput &in,
                 QMap<QString, QString> &model)
{
    const QMap<QString, QString> before = written(db, t, opened), after = written(db, t, in);
    for (const QStringList &g : headerGroups(t)) {
        bool changed = false;
        for (const QString &c : g)
            changed |= before.value(c) != after.value(c);
        if (changed)
            for (const QString &c : g)
                model[c] = after.value(c);
    }
}

// The columns of a stored header that differ from the model, as "column: stored, expected ...".
QString headerDiff(const QMap<QString, QString> &stored, const QMap<QString, QString> &model)
{
    QStringList out;
    for (auto it = model.cbegin(); it != model.cend(); ++it)
        if (stored.value(it.key()) != it.value())
            out << QStringLiteral("%1: stored '%2', expected '%3'").arg(it.key(), stored.value(it.key()), it.value());
    return out.join("; ");
}

void appendGoods(Database &db, DocumentLines &lines, const QString &spbh, const QString &sl, const QString &djbh)
{
    lines.appendLine(GoodsLineInsert::lineFields(lines.type(), djbh.isEmpty() ? EntryKind::AddButton : EntryKind::ModifyButton,
                                                 docfx::goods(db, spbh), QStringLiteral("2"), djbh));
    lines.edit(lines.size() - 1, QStringLiteral("sl"), sl);
}

QString newDocument(Database &db, const DocumentType &t, const QList<QPair<QString, QString>> &goodsAndQuantities)
{
    DocumentLines lines(db, t);
    for (const auto &[spbh, sl] : goodsAndQuantities)
        appendGoods(db, lines, spbh, sl, QString());
    DocumentSaveService s(db, t);
    std::unique_ptr<HeaderBlock> block(DocumentExtensions::createHeaderBlock(t));
    s.setHeaderBlock(block.get());
    const DocumentHeaderInput in = header(db, t, QStringLiteral("原备注"));
    CheckedHeader checked;
    if (!s.check(in, lines, &checked).ok)
        return QString();
    return s.saveNew(in, checked, lines).number;
}

// A new stock-take of 一号仓 as its add form saves it: the stock loaded at cost price, counted as
// booked (SP01 10, SP02 5).
QString newStockTake(Database &db)
{
    StockTakeService s(db);
    StockTakeLines lines;
    lines.reset(s.loadWarehouse(kWarehouse, QStringLiteral("1")));
    const DocumentHeaderInput in = header(db, sppd(), QStringLiteral("原备注"));
    CheckedHeader checked;
    if (!s.check(in, &checked).ok)
        return QString();
    return s.saveNew(in, checked, lines).number;
}

// One operator's modify form over the document as it was stored when the form opened: the
// family's (Operator) or the stock-take's (Counter).
struct Form {
    virtual ~Form() = default;
    // Edits as the grid or a header box makes them: "qty 0 3" (the stock-take's count), "unit 0 箱",
    // "price 0 10", "bz 0 text", "del 1", "add SP02 2", and the header's (headerEdit).
    void edit(const QString &script)
    {
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList w = step.trimmed().split(QLatin1Char(' '));
            if (!editLine(w) && !headerEdit(db, in, w))
                QFAIL(qPrintable("unknown edit " + step));
        }
    }
    virtual DocumentSaveService::Result save() = 0;
    virtual int size() const = 0;
    virtual bool holds(const QString &spbh) const = 0;
    // The lines for the rule: id (0 for a line added), the values as the save writes them, and the
    // values as stored of what the operator edits.
    virtual QList<DocumentLines::Line> rows() const = 0;
    // What the operator edits of a line's figures, and the figures a save writes with them.
    virtual QStringList editedFigures() const = 0;
    virtual QStringList figures() const = 0;

    Form(Database &db, const DocumentType &t, const QString &djbh) : db(db), t(t), djbh(djbh) { opened = in = openedHeader(db, t, djbh); }
    Database &db;
    const DocumentType &t;
    QString djbh;
    DocumentHeaderInput opened, in;

protected:
    virtual bool editLine(const QStringList &w) = 0;
};

struct Operator : Form {
    Operator(Database &db, const DocumentType &t, const QString &djbh)
        : Form(db, t, djbh), lines(db, t), block(DocumentExtensions::createHeaderBlock(t))
    {
        lines.setDocumentNumber(djbh);
        lines.load(storedLines(db, t, djbh));
    }
    DocumentSaveService::Result save() override
    {
        DocumentSaveService s(db, t);
        s.setHeaderBlock(block.get());
        CheckedHeader checked;
        const SaveCheck c = s.check(in, lines, &checked);
        if (!c.ok)
            return {false, c.message, {}};
        return s.saveModify(djbh, opened, in, checked, lines);
    }
    int size() const override { return lines.size(); }
    bool holds(const QString &spbh) const override { return lines.locateGoods(spbh) >= 0; }
    QList<DocumentLines::Line> rows() const override
    {
        QList<DocumentLines::Line> out;
        for (int i = 0; i < lines.size(); ++i)
            out << lines.line(i);
        return out;
    }
    QStringList editedFigures() const override { return kGroup; }
    QStringList figures() const override { return kGroup; }
    DocumentLines lines;
    std::unique_ptr<HeaderBlock> block;

protected:
    bool editLine(const QStringList &w) override
    {
        const int row = w.value(1).toInt();
        if (w[0] == "qty") lines.edit(row, "sl", w[2]);
        else if (w[0] == "unit") lines.edit(row, "spdwmc", w[2]);
        else if (w[0] == "price") lines.edit(row, "dj", w[2]);
        else if (w[0] == "bz") lines.edit(row, "bz", w[2]);
        else if (w[0] == "del") lines.remove(row);
        else if (w[0] == "add") appendGoods(db, lines, w[1], w[2], djbh);
        else return false;
        return true;
    }
};

struct Counter : Form {
    Counter(Database &db, const QString &djbh) : Form(db, sppd(), djbh), service(db)
    {
        lines.reset(service.loadDocument(djbh));
        lines.setDocumentNumber(djbh);
    }
    DocumentSaveService::Result save() override
    {
        CheckedHeader checked;
        const SaveCheck c = service.check(in, &checked);
        if (!c.ok)
            return {false, c.message, {}};
        return service.saveModify(djbh, opened, in, checked, lines);
    }
    int size() const override { return lines.size(); }
    bool holds(const QString &spbh) const override { return lines.locateGoods(spbh) >= 0; }
    QList<DocumentLines::Line> rows() const override
    {
        QList<DocumentLines::Line> out;
        for (int i = 0; i < lines.size(); ++i) {
            const StockTakeLine m = StockTakeLines::masked(lines.line(i));
            DocumentLines::Line r;
            r.id = m.id;
            r.values = {{"spbh", m.spbh}, {"pdsl", m.pdsl}, {"dj", m.dj}, {"sysl", m.sysl}, {"qcje", m.qcje},
                        {"kcje", m.kcje}, {"pdje", m.pdje}, {"syje", m.syje}, {"bz", m.bz}};
            r.original = r.values;
            r.original.insert("pdsl", m.originalPdsl);
            r.original.insert("dj", m.originalDj);
            r.original.insert("bz", m.originalBz);
            out << r;
        }
        return out;
    }
    QStringList editedFigures() const override { return {"pdsl", "dj"}; }
    QStringList figures() const override { return {"pdsl", "sysl", "dj", "qcje", "kcje", "pdje", "syje"}; }
    StockTakeService service;
    StockTakeLines lines;

protected:
    bool editLine(const QStringList &w) override
    {
        const int row = w.value(1).toInt();
        if (w[0] == "qty") lines.edit(row, StockTakeLines::Pdsl, w[2]);
        else if (w[0] == "price") lines.edit(row, StockTakeLines::Dj, w[2]);
        else if (w[0] == "bz") lines.edit(row, StockTakeLines::Bz, w[2]);
        else if (w[0] == "del") lines.remove(row);
        else if (w[0] == "add") {
            lines.appendLine(GoodsLineInsert::lineFields(sppd(), EntryKind::ModifyButton, docfx::goods(db, w[1]), QStringLiteral("2"), djbh));
            lines.edit(lines.size() - 1, StockTakeLines::Pdsl, w[2]);
        } else return false;
        return true;
    }
};

std::unique_ptr<Form> openForm(Database &db, const DocumentType &t, const QString &djbh)
{
    if (t.lineLayout == LineLayout::StockTake)
        return std::make_unique<Counter>(db, djbh);
    return std::make_unique<Operator>(db, t, djbh);
}

double cents(double v) { return std::round(v * 100) / 100; }

// Whether the form changed a stored line's figures (for the stock-take its count or price), or its
// remark.
bool changedFigures(const Form &form, const DocumentLines::Line &l)
{
    for (const QString &f : form.editedFigures()) {
        const QVariant a = l.values.value(f), b = l.original.value(f);
        if (a.typeId() == QMetaType::Double ? a.toDouble() != b.toDouble() : a.toString() != b.toString())
            return true;
    }
    return false;
}
bool changedRemark(const DocumentLines::Line &l) { return l.values.value("bz").toString() != l.original.value("bz").toString(); }

// The stock units of the fixture's goods: 1 箱 of SP01 is 12 个, 3 包 are 2; SP02 has no unit rows,
// so its quantity stays as it is in any unit.
double stockRate(const QString &spbh, const QString &unit)
{
    if (spbh == "SP01" && unit == QStringLiteral("箱"))
        return 12;
    if (spbh == "SP01" && unit == QStringLiteral("包"))
        return 2.0 / 3;
    return 1;
}

// What must hold after every save, as a list of faults (empty when all is well): the total is the
// sum of the stored amounts; each line's amount is its quantity times its price, and (stock
// documents) its stock quantity its quantity in the stock unit.
QStringList faults(Database &db, const DocumentType &t, const QString &djbh)
{
    QStringList out;
    double sum = 0;
    if (t.lineLayout == LineLayout::StockTake) {
        // A count: its difference from the books, each amount its quantity at its price, the
        // amounts' difference; the total is pdje's.
        for (const QVariantMap &l : storedLines(db, t, djbh)) {
            const auto v = [&l](const char *f) { return l.value(f).toDouble(); };
            const double dj = v("dj");
            sum += v("pdje");
            const QList<QPair<const char *, double>> want = {{"sysl", cents(v("pdsl") - v("kcsl"))}, {"qcje", cents(v("qcsl") * dj)},
                                                             {"kcje", cents(v("kcsl") * dj)}, {"pdje", cents(v("pdsl") * dj)},
                                                             {"syje", cents(v("pdje") - v("kcje"))}};
            for (const auto &[f, w] : want)
                if (std::fabs(v(f) - w) > 1e-9)
                    out << QStringLiteral("line %1 (%2): qcsl %3 kcsl %4 pdsl %5 dj %6: %7 %8, not %9")
                               .arg(l.value("id").toString(), l.value("spbh").toString())
                               .arg(v("qcsl")).arg(v("kcsl")).arg(v("pdsl")).arg(dj)
                               .arg(QString::fromLatin1(f)).arg(v(f)).arg(w);
        }
        const double ze = db.scalar(QStringLiteral("SELECT ze FROM sp_sppdb WHERE djbh = ?"), {djbh}).toDouble();
        if (std::fabs(ze - cents(sum)) > 1e-9)
            out << QStringLiteral("ze %1, pdje sums to %2").arg(ze).arg(cents(sum));
        return out;
    }
    for (const QVariantMap &l : storedLines(db, t, djbh)) {
        const double sl = l.value("sl").toDouble(), dj = l.value("dj").toDouble(), je = l.value("je").toDouble();
        sum += je;
        const QString name = QStringLiteral("line %1 (%2 %3 %4)").arg(l.value("id").toString(), l.value("spbh").toString(), l.value("sl").toString(),
                                                                        l.value("spdwmc").toString());
        if (std::fabs(je - cents(sl * dj)) > 1e-9)
            out << QStringLiteral("%1: je %2, not %3 x %4").arg(name).arg(je).arg(sl).arg(dj);
        if (t.lineLayout == LineLayout::Stock) {
            const double kcsl = l.value("kcsl").toDouble();
            const double want = cents(sl * stockRate(l.value("spbh").toString(), l.value("spdwmc").toString()));
            if (std::fabs(kcsl - want) > 1e-9)
                out << QStringLiteral("%1: kcsl %2, not %3").arg(name).arg(kcsl).arg(want);
        }
    }
    const double ze = db.scalar(QStringLiteral("SELECT ze FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toDouble();
    if (std::fabs(ze - cents(sum)) > 1e-9)
        out << QStringLiteral("ze %1, the lines sum to %2").arg(ze).arg(cents(sum));
    return out;
}

QHash<QString, double> stock(Database &db, const QString &ckbh = QStringLiteral("CK01"))
{
    QHash<QString, double> s;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, kcsl FROM sp_spkcb WHERE ckbh = ?"), {ckbh});
    while (q.next())
        s.insert(q.value(0).toString(), q.value(1).toDouble());
    return s;
}

// Audits the document and returns the faults of its posting: each goods' stock moved by the stored
// lines' stock quantities of that goods (added by a stock-in, taken off by a stock-out, untouched by
// a type without stock effect).
QStringList auditFaults(Database &db, const DocumentType &t, const QString &djbh)
{
    // The warehouse the document names now (either operator may have changed it).
    const QString ckbh = t.warehouseLabel.isEmpty()
                             ? QStringLiteral("CK01")
                             : db.scalar(QStringLiteral("SELECT ckbh FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString();
    const QHash<QString, double> before = stock(db, ckbh);
    const QString refused = posting::StatusOperations(db, t).apply(posting::Op::Audit, djbh);
    if (!refused.isEmpty())
        return {QStringLiteral("audit refused: ") + refused};
    const QHash<QString, double> after = stock(db, ckbh);
    QHash<QString, double> moved;
    const double sign = t.stockEffect == StockEffect::Add ? 1 : t.stockEffect == StockEffect::Subtract ? -1 : 0;
    for (const QVariantMap &l : storedLines(db, t, djbh))
        moved[l.value("spbh").toString()] += sign * l.value("kcsl").toDouble();
    QStringList out;
    QSet<QString> goodsCodes(before.keyBegin(), before.keyEnd());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        goodsCodes.insert(it.key());
    for (auto it = moved.cbegin(); it != moved.cend(); ++it)
        goodsCodes.insert(it.key());
    for (const QString &g : goodsCodes) {
        const double d = after.value(g) - before.value(g);
        if (std::fabs(d - moved.value(g)) > 1e-9)
            out << QStringLiteral("audit moved %1 by %2, the lines say %3").arg(g).arg(d).arg(moved.value(g));
    }
    return out;
}

// A stored line as "spbh unit sl dj je kcsl bz" ("-" for an empty remark; no kcsl without stock units);
// a count as "spbh pdsl dj sysl pdje syje bz".
QString lineText(const DocumentType &t, const QVariantMap &l)
{
    const QString bz = l.value("bz").toString().isEmpty() ? QStringLiteral("-") : l.value("bz").toString();
    if (t.lineLayout == LineLayout::StockTake) {
        QStringList w{l.value("spbh").toString()};
        for (const char *f : {"pdsl", "dj", "sysl", "pdje", "syje"})
            w << QString::number(l.value(f).toDouble());
        return (w << bz).join(QLatin1Char(' '));
    }
    QStringList w{l.value("spbh").toString(), l.value("spdwmc").toString(), QString::number(l.value("sl").toDouble()),
                  QString::number(l.value("dj").toDouble()), QString::number(l.value("je").toDouble())};
    if (t.lineLayout == LineLayout::Stock)
        w << QString::number(l.value("kcsl").toDouble());
    return (w << bz).join(QLatin1Char(' '));
}

// The hand-worked expectation in the same form; its kcsl (the sixth word) dropped for a type
// without stock units.
QStringList expectedText(const DocumentType &t, const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines) {
        QStringList w = l.split(QLatin1Char(' '));
        if (t.lineLayout != LineLayout::Stock)
            w.removeAt(5);
        out << w.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

// A header edit of operator o's k-th step that the type's form can make.
QString randomHeaderEdit(const DocumentType &t, QRandomGenerator &rng, int o, int k)
{
    const QStringList choices = {QStringLiteral("head 表头%1%2").arg(o).arg(k),
                                 QStringLiteral("date %1").arg(1 + rng.bounded(28)),
                                 rng.bounded(2) ? QStringLiteral("handler RY03") : QStringLiteral("handler"),
                                 rng.bounded(2) ? QStringLiteral("partner DW04 孙七") : QStringLiteral("partner DW04 吴十"),
                                 QStringLiteral("partner DW03 赵六"),
                                 QStringLiteral("contact 钱九"),
                                 QStringLiteral("warehouse 二号仓"),
                                 QStringLiteral("type"),
                                 rng.bounded(2) ? QStringLiteral("dept 02 销售部") : QStringLiteral("dept 03 仓储部"),
                                 QStringLiteral("term %1").arg(1 + rng.bounded(28)),
                                 rng.bounded(2) ? QStringLiteral("warehouse 二号仓 一号仓") : QStringLiteral("warehouse 一号仓 A'仓")};
    QStringList fitting;
    for (const QString &c : choices)
        if (fits(t, c))
            fitting << c;
    return fitting[rng.bounded(fitting.size())];
}

class TestTwoOperatorsOneDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerTradeExtensions(QStringLiteral("cgdd"));
        registerTradeExtensions(QStringLiteral("cgsq"));
        registerTradeExtensions(QStringLiteral("cgzh"));
        registerTradeExtensions(QStringLiteral("xsch"));
        registerTransferExtensions();
        registerStockTakeForms();
    }
    void init() { docfx::asAdministrator(); }

    void handWorked_data();
    void handWorked();
    void headerCases_data();
    void headerCases();
    void stockTakeCountsMerge();
    void stockTakeStaleForm_data();
    void stockTakeStaleForm();
    void namesFollowStoredCodes_data();
    void namesFollowStoredCodes();
    void seededRounds_data();
    void seededRounds();
};

void TestTwoOperatorsOneDocument::handWorked_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("first");   // the operator who saves first, and their edits
    QTest::addColumn<QString>("second");  // the one who saves after them, on the same stored state
    QTest::addColumn<bool>("secondSaves");
    QTest::addColumn<QStringList>("lines");  // "spbh unit sl dj je kcsl bz" in id order
    QTest::addColumn<QString>("remark");     // the header's
    // The document: SP01 1 个 at 2.5 and SP02 1 个 at 2, remark 原备注.
    const QString sp02 = "SP02 个 1 2 2 1 -";
    struct Case { const char *name, *first, *second; bool saves; QStringList lines; const char *remark; };
    const QList<Case> cases = {
        {"different lines", "qty 0 3", "qty 1 4", true, {"SP01 个 3 2.5 7.5 3 -", "SP02 个 4 2 8 4 -"}, "原备注"},
        {"a line deleted, another changed", "del 1", "qty 0 3", true, {"SP01 个 3 2.5 7.5 3 -"}, "原备注"},
        {"a line added, another changed", "add SP02 2", "qty 0 3", true, {"SP01 个 3 2.5 7.5 3 -", sp02, "SP02 个 2 2 4 2 -"}, "原备注"},
        {"both add lines", "add SP02 2", "add SP01 3", true,
         {"SP01 个 1 2.5 2.5 1 -", sp02, "SP02 个 2 2 4 2 -", "SP01 个 3 2.5 7.5 3 -"}, "原备注"},
        {"header only after a line change", "qty 0 3", "head 乙的备注", true, {"SP01 个 3 2.5 7.5 3 -", sp02}, "乙的备注"},
        {"header only before a line change", "head 甲的备注", "qty 0 3", true, {"SP01 个 3 2.5 7.5 3 -", sp02}, "甲的备注"},
        {"unit, then quantity of one line", "unit 0 箱", "qty 0 5", true, {"SP01 个 5 2.5 12.5 5 -", sp02}, "原备注"},
        {"quantity, then unit of one line", "qty 0 5", "unit 0 箱", true, {"SP01 箱 1 2.5 2.5 12 -", sp02}, "原备注"},
        {"price, then quantity of one line", "price 0 10", "qty 0 4", true, {"SP01 个 4 2.5 10 4 -", sp02}, "原备注"},
        {"quantity, then price of one line", "qty 0 4", "price 0 10", true, {"SP01 个 1 10 10 1 -", sp02}, "原备注"},
        {"remark, then quantity of one line", "bz 0 甲的备注", "qty 0 4", true, {"SP01 个 4 2.5 10 4 甲的备注", sp02}, "原备注"},
        {"quantity, then remark of one line", "qty 0 4", "bz 0 乙的备注", true, {"SP01 个 4 2.5 10 4 乙的备注", sp02}, "原备注"},
        {"unit and remark, then quantity", "unit 0 包; bz 0 甲的备注", "qty 0 2", true, {"SP01 个 2 2.5 5 2 甲的备注", sp02}, "原备注"},
        {"quantity, then unit and remark", "qty 0 2", "unit 0 包; bz 0 乙的备注", true, {"SP01 包 1 2.5 2.5 0.67 乙的备注", sp02}, "原备注"},
        {"a changed line deleted", "qty 0 3", "del 0", true, {sp02}, "原备注"},
        // The second form changed or deleted a line that is gone: its whole save is refused.
        {"a deleted line changed", "del 0", "qty 0 3; qty 1 6", false, {sp02}, "原备注"},
        {"one line deleted twice", "del 0", "del 0; head 乙的备注", false, {sp02}, "原备注"},
    };
    for (const char *code : {"sprk", "spck", "cgdd"})
        for (const Case &c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(code, c.name)))
                << QString::fromLatin1(code) << QString::fromUtf8(c.first) << QString::fromUtf8(c.second) << c.saves << c.lines
                << QString::fromUtf8(c.remark);
}

void TestTwoOperatorsOneDocument::handWorked()
{
    QFETCH(QString, code);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, secondSaves);
    QFETCH(QStringList, lines);
    QFETCH(QString, remark);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    auto other = a.openAnother();
    const DocumentType &t = DocumentTypes::get(code);
    const QString djbh = newDocument(a.db(), t, {{"SP01", "1"}, {"SP02", "1"}});
    QVERIFY(!djbh.isEmpty());

    // Both forms open before either saves.
    Operator one(a.db(), t, djbh), two(*other, t, djbh);
    one.edit(first);
    two.edit(second);
    const auto r1 = one.save();
    QVERIFY2(r1.ok, qPrintable(r1.message));
    QStringList f = faults(a.db(), t, djbh);
    QVERIFY2(f.isEmpty(), qPrintable("after the first save: " + f.join("; ")));
    const auto r2 = two.save();
    QCOMPARE(r2.ok, secondSaves);
    if (!secondSaves)
        QCOMPARE(r2.message, t.applyError());
    f = faults(*other, t, djbh);
    QVERIFY2(f.isEmpty(), qPrintable("after the second save: " + f.join("; ")));

    QStringList stored;
    for (const QVariantMap &l : storedLines(a.db(), t, djbh))
        stored << lineText(t, l);
    QCOMPARE(stored, expectedText(t, lines));
    QCOMPARE(a.db().scalar(QStringLiteral("SELECT bz FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString(), remark);
    f = auditFaults(a.db(), t, djbh);
    QVERIFY2(f.isEmpty(), qPrintable(f.join("; ")));
}

// Header changes by two operators who opened the document before either saved, both orders: a
// column or group changed by one survives the other's save of lines or of other columns; of two
// changes to one group the later save's group stands whole, never a mix of two partners' fields.
// `expectFirst` holds when the operator A saves first, `expectSecond` when B does.
void TestTwoOperatorsOneDocument::headerCases_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("first");   // the edits of the operator who saves first
    QTest::addColumn<QString>("second");  // and of the one who saves after them
    QTest::addColumn<QString>("expect");  // "column=value;..." the stored header must hold
    struct Case { const char *name, *a, *b, *aFirst, *bFirst; };
    // The contacts' ids: DW01's 王五 1 and 钱九 3, DW04's 孙七 4 and 吴十 5.
    const char *dw04 = "wldwbh=DW04;wldwmc=丁公司;dz=广州路;dh=020-1;cz=020-2;lxr_bh=4;lxr_xm=孙七;lxr_bm=仓储部;lxr_lxdh=136";
    const char *dw04Remark = "wldwbh=DW04;wldwmc=丁公司;dz=广州路;dh=020-1;cz=020-2;lxr_bh=4;lxr_xm=孙七;lxr_bm=仓储部;lxr_lxdh=136;bz=乙的备注";
    const QList<Case> cases = {
        {"remark and a line", "head 甲的备注", "qty 0 3", "bz=甲的备注", "bz=甲的备注"},
        {"date and handler", "date 5", "handler RY03", "kdrq=2025-03-05;jbrbh=RY03;jbrxm=周八", "kdrq=2025-03-05;jbrbh=RY03;jbrxm=周八"},
        {"partner and a line", "partner DW04 孙七", "qty 1 4", dw04, dw04},
        {"partner and remark", "partner DW04 孙七", "head 乙的备注", dw04Remark, dw04Remark},
        {"partner and the first partner's other contact", "partner DW04 吴十", "contact 钱九",
         "wldwbh=DW01;wldwmc=甲公司;dz=北京路1号;dh=010-1;cz=010-2;lxr_bh=3;lxr_xm=钱九;lxr_bm=财务部;lxr_lxdh=137",
         "wldwbh=DW04;wldwmc=丁公司;dz=广州路;dh=020-1;cz=020-2;lxr_bh=5;lxr_xm=吴十;lxr_bm=质检部;lxr_lxdh=135"},
        {"handler twice", "handler RY03", "handler", "jbrbh=;jbrxm=", "jbrbh=RY03;jbrxm=周八"},
        {"remark twice", "head 甲的备注", "head 乙的备注", "bz=乙的备注", "bz=甲的备注"},
        {"warehouse and remark", "warehouse 二号仓", "head 乙的备注", "ckbh=CK02;ckmc=二号仓;bz=乙的备注", "ckbh=CK02;ckmc=二号仓;bz=乙的备注"},
        {"type and a line", "type", "qty 0 3", "rklb=其他入库;cklb=其他出库", "rklb=其他入库;cklb=其他出库"},
        {"both warehouses and a line", "warehouse 二号仓 一号仓", "qty 0 3", "ckckbh=CK02;ckckmc=二号仓;rkckbh=CK01;rkckmc=一号仓",
         "ckckbh=CK02;ckckmc=二号仓;rkckbh=CK01;rkckmc=一号仓"},
        {"both warehouses twice", "warehouse 二号仓 一号仓", "warehouse 一号仓 A'仓", "ckckbh=CK01;ckckmc=一号仓;rkckbh=CK03;rkckmc=A'仓",
         "ckckbh=CK02;ckckmc=二号仓;rkckbh=CK01;rkckmc=一号仓"},
        {"department and partner", "dept 02 销售部", "partner DW04 孙七", "bmbh=02;bmmc=销售部;wldwbh=DW04;wldwmc=丁公司;dz=广州路;dh=020-1;cz=020-2;lxr_bh=4;lxr_xm=孙七;lxr_bm=仓储部;lxr_lxdh=136",
         "bmbh=02;bmmc=销售部;wldwbh=DW04;wldwmc=丁公司;dz=广州路;dh=020-1;cz=020-2;lxr_bh=4;lxr_xm=孙七;lxr_bm=仓储部;lxr_lxdh=136"},
        {"term and remark", "term 9", "head 乙的备注", "fkqx=2025-04-09;bz=乙的备注", "fkqx=2025-04-09;bz=乙的备注"},
        {"remark and date, then a count", "head 甲的备注; date 7", "qty 0 7", "bz=甲的备注;kdrq=2025-03-07", "bz=甲的备注;kdrq=2025-03-07"},
    };
    for (const char *code : {"sprk", "spck", "cgdd", "cgsq", "spdb", "sppd"}) {
        const DocumentType &t = DocumentTypes::get(QString::fromLatin1(code));
        for (const Case &c : cases) {
            if (!fits(t, QString::fromUtf8(c.a)) || !fits(t, QString::fromUtf8(c.b)))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1: %2, A first").arg(code, c.name)))
                << QString::fromLatin1(code) << QString::fromUtf8(c.a) << QString::fromUtf8(c.b) << QString::fromUtf8(c.aFirst);
            QTest::newRow(qPrintable(QStringLiteral("%1: %2, B first").arg(code, c.name)))
                << QString::fromLatin1(code) << QString::fromUtf8(c.b) << QString::fromUtf8(c.a) << QString::fromUtf8(c.bFirst);
        }
    }
}

void TestTwoOperatorsOneDocument::headerCases()
{
    QFETCH(QString, code);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expect);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    seedMore(a.db());
    auto other = a.openAnother();
    const DocumentType &t = DocumentTypes::get(code);
    const bool count = t.lineLayout == LineLayout::StockTake;
    const QString djbh = count ? newStockTake(a.db()) : newDocument(a.db(), t, {{"SP01", "1"}, {"SP02", "1"}});
    QVERIFY(!djbh.isEmpty());
    QMap<QString, QString> model = storedHeader(a.db(), t, djbh);
    const QMap<QString, QString> start = model;

    // Both forms open before either saves; each save is checked against the rule at once.
    std::unique_ptr<Form> forms[2] = {openForm(a.db(), t, djbh), openForm(*other, t, djbh)};
    forms[0]->edit(first);
    forms[1]->edit(second);
    for (int o = 0; o < 2; ++o) {
        const auto r = forms[o]->save();
        QVERIFY2(r.ok, qPrintable(r.message));
        headerSaved(a.db(), t, forms[o]->opened, forms[o]->in, model);
        const QString diff = headerDiff(storedHeader(a.db(), t, djbh), model);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("after save %1: ").arg(o + 1) + diff));
        const QStringList f = faults(a.db(), t, djbh);
        QVERIFY2(f.isEmpty(), qPrintable(f.join("; ")));
    }
    // The hand-worked values, and every other column as the document was saved.
    const QMap<QString, QString> stored = storedHeader(a.db(), t, djbh);
    QMap<QString, QString> want = start;
    int named = 0;
    for (const QString &pair : expect.split(QLatin1Char(';'))) {
        const QString column = pair.section(QLatin1Char('='), 0, 0), value = pair.section(QLatin1Char('='), 1);
        if (!want.contains(column))
            continue;  // a column of another type (rklb, cklb)
        want[column] = value;
        ++named;
    }
    QVERIFY(named > 0);
    QCOMPARE(stored, want);
}

// A stock-take of 一号仓 (SP01 10, SP02 5 on the books) opened by two operators: A counts SP01 as
// 7 and writes a remark, B counts SP02 as 9; both counts and the remark stay, whichever saves
// first, and the audit replaces the warehouse's stock by both counts.
void TestTwoOperatorsOneDocument::stockTakeCountsMerge()
{
    for (const bool aFirst : {true, false}) {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedMore(a.db());
        auto other = a.openAnother();
        const QString djbh = newStockTake(a.db());
        QVERIFY(!djbh.isEmpty());
        Counter one(a.db(), djbh), two(*other, djbh);
        one.edit(QStringLiteral("qty 0 7; head 甲的备注"));
        two.edit(QStringLiteral("qty 1 9"));
        for (Counter *c : aFirst ? QList<Counter *>{&one, &two} : QList<Counter *>{&two, &one}) {
            const auto r = c->save();
            QVERIFY2(r.ok, qPrintable(r.message));
        }
        QStringList counted;
        QSqlQuery q = a.db().exec("SELECT spbh, pdsl, sysl, pdje FROM sp_sppdjlb WHERE djbh = ? ORDER BY id", {djbh});
        while (q.next())
            counted << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toDouble()).arg(q.value(3).toDouble());
        // At cost price: SP01 1.5, SP02 1.
        QCOMPARE(counted, (QStringList{"SP01 7 -3 10.5", "SP02 9 4 9"}));
        QCOMPARE(a.db().scalar("SELECT bz FROM sp_sppdb WHERE djbh = ?", {djbh}).toString(), QStringLiteral("甲的备注"));
        QCOMPARE(a.db().scalar("SELECT ze FROM sp_sppdb WHERE djbh = ?", {djbh}).toDouble(), 19.5);
        const QString refused = posting::StatusOperations(a.db(), sppd()).apply(posting::Op::Audit, djbh);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(stock(a.db()), (QHash<QString, double>{{"SP01", 7}, {"SP02", 9}}));
    }
}

// A modify form opened on a count with SP01 booked at 10; before it saves, the count is audited
// (its book refreshed to 15, opening 2, from the stock) and reversed. What the form then saves of
// SP01 stands with the stored book and opening quantities, its difference and amounts worked out
// from them; every stored line agrees with itself after each save, audit, reverse audit and void,
// also one whose stored figures disagree though its book is right.
void TestTwoOperatorsOneDocument::stockTakeStaleForm_data()
{
    QTest::addColumn<QString>("edit");  // what the stale form changes of SP01's line
    QTest::addColumn<QString>("sp01");  // SP01's stored line after that save: "qcsl kcsl pdsl sysl dj qcje kcje pdje syje bz"
    QTest::addColumn<double>("counted");  // SP01's stock after the next audit
    QTest::addColumn<bool>("onForm");     // the stale form is the modify form itself, its grid edited
    for (const bool onForm : {false, true}) {
        const char *on = onForm ? ", on the form" : "";
        QTest::addRow("count%s", on) << "qty 0 9" << "2 15 9 -6 1.5 3 22.5 13.5 -9 -" << 9.0 << onForm;
        QTest::addRow("price%s", on) << "price 0 2" << "2 15 10 -5 2 4 30 20 -10 -" << 10.0 << onForm;
        QTest::addRow("remark%s", on) << QStringLiteral("bz 0 甲的备注") << QStringLiteral("2 15 10 -5 1.5 3 22.5 15 -7.5 甲的备注") << 10.0 << onForm;
    }
}

void TestTwoOperatorsOneDocument::stockTakeStaleForm()
{
    QFETCH(QString, edit);
    QFETCH(QString, sp01);
    QFETCH(double, counted);
    QFETCH(bool, onForm);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    seedMore(a.db());
    // A cost price finer than the price mask: a loaded line's amounts follow the masked price.
    a.db().exec("UPDATE sp_spb SET spcbj = 1.005 WHERE spbh = 'SP02'");
    auto other = a.openAnother();
    const QString djbh = newStockTake(a.db());
    QVERIFY(!djbh.isEmpty());
    const auto agrees = [&](const QString &after) {
        const QStringList f = faults(a.db(), sppd(), djbh);
        QVERIFY2(f.isEmpty(), qPrintable(after + ": " + f.join("; ")));
    };
    const auto line = [&](const char *spbh) {
        QStringList w;
        for (const QVariantMap &l : storedLines(a.db(), sppd(), djbh))
            if (l.value("spbh").toString() == QLatin1String(spbh)) {
                for (const char *f : {"qcsl", "kcsl", "pdsl", "sysl", "dj", "qcje", "kcje", "pdje", "syje"})
                    w << QString::number(l.value(f).toDouble());
                w << (l.value("bz").toString().isEmpty() ? QStringLiteral("-") : l.value("bz").toString());
            }
        return w.join(QLatin1Char(' '));
    };
    const auto apply = [&](posting::Op op) {
        const QString refused = posting::StatusOperations(a.db(), sppd()).apply(op, djbh);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
    };
    agrees(QStringLiteral("after the add save"));
    QCOMPARE(line("SP02"), QStringLiteral("0 5 5 0 1.01 0 5.05 5.05 0 -"));

    ScriptedDialogs dialogs;
    std::unique_ptr<Tsp_sppdgl_frm> list;
    std::unique_ptr<Tsp_sppdglupdate_frm> entry;
    std::unique_ptr<Counter> counter;
    if (onForm) {
        list = std::make_unique<Tsp_sppdgl_frm>(*other);
        entry = std::make_unique<Tsp_sppdglupdate_frm>(*other, list.get());
        entry->show();
        QVERIFY(QTest::qWaitForWindowExposed(entry.get()));
        QCOMPARE(entry->lines().size(), 2);
    } else {
        counter = std::make_unique<Counter>(*other, djbh);
    }
    // What a stock-in posted before the count was saved leaves: the audit finds 15, opening 2.
    a.db().exec("UPDATE sp_spkcb SET kcsl = 15, qcsl = 2 WHERE spbh = 'SP01' AND ckbh = 'CK01'");
    apply(posting::Op::Audit);
    agrees(QStringLiteral("after the audit"));
    QCOMPARE(line("SP01"), QStringLiteral("2 15 10 -5 1.5 3 22.5 15 -7.5 -"));
    apply(posting::Op::ReverseAudit);
    agrees(QStringLiteral("after the reverse audit"));
    QCOMPARE(stock(a.db()), (QHash<QString, double>{{"SP01", 15}, {"SP02", 5}}));

    if (onForm) {
        const QStringList w = edit.split(QLatin1Char(' '));
        const StockTakeLines::Field f = w[0] == "qty" ? StockTakeLines::Pdsl : w[0] == "price" ? StockTakeLines::Dj : StockTakeLines::Bz;
        StockTakeModel *m = entry->lineModel();
        QVERIFY(m->setData(m->index(w[1].toInt(), m->columnOf(f)), w[2], Qt::EditRole));
        QVERIFY2(entry->save(), qPrintable(dialogs.lastText()));
    } else {
        counter->edit(edit);
        const auto r = counter->save();
        QVERIFY2(r.ok, qPrintable(r.message));
    }
    agrees(QStringLiteral("after the stale form's save"));
    QCOMPARE(line("SP01"), sp01);
    if (onForm) {
        // The form shows and prints the stock-take as stored.
        const QStringList differences = storedview::differences(a.db(), sppd(), djbh, *entry);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
    }

    // A line whose figures disagree with its own count and book (as an older version stored them):
    // the audit rewrites it, though its book has not moved.
    a.db().exec("UPDATE sp_sppdjlb SET sysl = 99, pdje = 0 WHERE djbh = ? AND spbh = 'SP02'", {djbh});
    apply(posting::Op::Audit);
    agrees(QStringLiteral("after the second audit"));
    QCOMPARE(line("SP02"), QStringLiteral("0 5 5 0 1.01 0 5.05 5.05 0 -"));
    QCOMPARE(stock(a.db()), (QHash<QString, double>{{"SP01", counted}, {"SP02", 5}}));
    apply(posting::Op::Void);
    agrees(QStringLiteral("after the void"));
    QCOMPARE(stock(a.db()), (QHash<QString, double>{{"SP01", 15}, {"SP02", 5}}));
}

// The partner's name, address, telephone and fax and the handler's name follow the codes the row
// holds after the merge, from the master rows as they are at the save: the masters are renamed
// after both forms opened; B saves only a remark. With one operator the row takes the masters'
// new names; when A changed the partner first, the row keeps A's partner with that partner's
// current names, never those of the partner B's form still shows.
void TestTwoOperatorsOneDocument::namesFollowStoredCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("partnerChanged");  // A changes the partner and saves before the rename
    QTest::addColumn<QString>("expect");
    const QString dw01 = QStringLiteral("wldwbh=DW01;wldwmc=甲公司(新);dz=北京路1号新;dh=010-9;cz=010-8;jbrbh=RY01;jbrxm=张三丰;bz=乙的备注");
    const QString dw04 = QStringLiteral("wldwbh=DW04;wldwmc=丁公司(新);dz=广州路新;dh=010-9;cz=010-8;jbrbh=RY01;jbrxm=张三丰;bz=乙的备注");
    for (const char *code : {"cgzh", "cgdd", "xsch", "jrd", "cgsq"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1: renamed").arg(code))) << QString::fromLatin1(code) << false << dw01;
        QTest::newRow(qPrintable(QStringLiteral("%1: A's partner, renamed").arg(code))) << QString::fromLatin1(code) << true << dw04;
    }
}

void TestTwoOperatorsOneDocument::namesFollowStoredCodes()
{
    QFETCH(QString, code);
    QFETCH(bool, partnerChanged);
    QFETCH(QString, expect);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    seedMore(a.db());
    auto other = a.openAnother();
    const DocumentType &t = DocumentTypes::get(code);
    const QString djbh = newDocument(a.db(), t, {{"SP01", "1"}});
    QVERIFY(!djbh.isEmpty());
    std::unique_ptr<Form> formA = openForm(a.db(), t, djbh), formB = openForm(*other, t, djbh);
    if (partnerChanged) {
        formA->edit(QStringLiteral("partner DW04 孙七"));
        const auto r = formA->save();
        QVERIFY2(r.ok, qPrintable(r.message));
    }
    a.db().exec(QStringLiteral("UPDATE sp_wldwb SET wldwmc = wldwmc || '(新)', dz = dz || '新', dh = '010-9', cz = '010-8' WHERE wldwbh IN ('DW01', 'DW04')"));
    a.db().exec(QStringLiteral("UPDATE sp_ryb SET ryxm = '张三丰' WHERE rybh = 'RY01'"));
    formB->edit(QStringLiteral("head 乙的备注"));
    const auto r = formB->save();
    QVERIFY2(r.ok, qPrintable(r.message));
    const QMap<QString, QString> stored = storedHeader(a.db(), t, djbh);
    QStringList got;
    for (const QString &pair : expect.split(QLatin1Char(';')))
        got << pair.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + stored.value(pair.section(QLatin1Char('='), 0, 0));
    QCOMPARE(got.join(QLatin1Char(';')), expect);
}

void TestTwoOperatorsOneDocument::seededRounds_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"sprk", "spck", "cgdd", "cgsq", "spdb", "sppd"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

// Rounds of random edits by both operators on one document each, saved in a random order. The
// expectation follows the rule, line by line: a line removed by a save is gone; a save that changed
// any of a line's figures writes all of them as its form shows them; one that changed the remark
// writes the remark; lines added come after, in the order of the saves. A save that changed or
// removed a line the earlier save removed is refused whole. The header by its groups: each group a
// saved form changed against the header it opened holds that form's values. The stock-take the
// same way, its count, price, difference and amounts being its figures, each operator adding goods
// of its own (a goods is counted once).
void TestTwoOperatorsOneDocument::seededRounds()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    seedMore(a.db());
    auto other = a.openAnother();
    const DocumentType &t = DocumentTypes::get(code);
    const quint32 seed = qEnvironmentVariableIsSet("KORVANE_TEST_SEED") ? qEnvironmentVariable("KORVANE_TEST_SEED").toUInt() : 20261215u;
    QRandomGenerator rng(seed);
    const QStringList goodsCodes = {"SP01", "SP02"};
    const QStringList quantities = {"1", "2", "3", "4", "5", "0.5", "1.5", "2.5"};
    const QStringList prices = {"2.5", "10", "4", "1.2", "3"};
    const QStringList units = {QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("包")};
    const bool count = t.lineLayout == LineLayout::StockTake;
    const int rounds = 25;
    int refusals = 0, sharedLines = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString tag = QStringLiteral("%1, %2, seed %3, round %4").arg(kvtest::engineName(), code).arg(seed).arg(round);
        QList<QPair<QString, QString>> start;
        for (int i = 0, n = 2 + rng.bounded(3); i < n; ++i)
            start << qMakePair(goodsCodes[rng.bounded(goodsCodes.size())], quantities[rng.bounded(quantities.size())]);
        const QString djbh = count ? newStockTake(a.db()) : newDocument(a.db(), t, start);
        QVERIFY2(!djbh.isEmpty(), qPrintable(tag));
        const QList<QVariantMap> opened = storedLines(a.db(), t, djbh);
        QMap<QString, QString> headerModel = storedHeader(a.db(), t, djbh);

        std::unique_ptr<Form> ops[2] = {openForm(a.db(), t, djbh), openForm(*other, t, djbh)};
        QStringList scripts[2];
        for (int o = 0; o < 2; ++o) {
            for (int k = 0, n = 1 + rng.bounded(3); k < n; ++k) {
                const int size = ops[o]->size();
                const int row = rng.bounded(size);
                // A goods is counted once: each operator adds its own to a stock-take.
                const QString goods = count ? (o ? QStringLiteral("SP05") : QStringLiteral("SP04")) : goodsCodes[rng.bounded(goodsCodes.size())];
                QString step;
                switch (rng.bounded(7)) {
                case 0: step = QStringLiteral("qty %1 %2").arg(row).arg(quantities[rng.bounded(quantities.size())]); break;
                case 1: step = count ? QStringLiteral("qty %1 0").arg(row) : QStringLiteral("unit %1 %2").arg(row).arg(units[rng.bounded(units.size())]); break;
                case 2: step = QStringLiteral("price %1 %2").arg(row).arg(prices[rng.bounded(prices.size())]); break;
                case 3: step = QStringLiteral("bz %1 备注%2%3").arg(row).arg(o).arg(k); break;
                case 4: step = size > 1 ? QStringLiteral("del %1").arg(row) : QStringLiteral("qty %1 2").arg(row); break;
                case 5:
                    step = count && ops[o]->holds(goods) ? QStringLiteral("qty %1 5").arg(row)
                                                         : QStringLiteral("add %1 %2").arg(goods, quantities[rng.bounded(quantities.size())]);
                    break;
                default: step = randomHeaderEdit(t, rng, o, k); break;
                }
                scripts[o] << step;
                ops[o]->edit(step);
            }
        }
        const int firstSaver = rng.bounded(2);
        const QString what = tag + QStringLiteral(": operator %1 saves first; edits 0: %2; edits 1: %3")
                                       .arg(firstSaver).arg(scripts[0].join("; "), scripts[1].join("; "));

        // The expectation by the rule, over the lines as both forms found them.
        QList<qint64> order;
        QHash<qint64, QVariantMap> model;
        for (const QVariantMap &l : opened) {
            order << l.value("id").toLongLong();
            model.insert(order.last(), l);
        }
        QSet<qint64> touchedBy[2], removedBy[2];
        for (int o = 0; o < 2; ++o) {
            QSet<qint64> kept;
            for (const DocumentLines::Line &l : ops[o]->rows()) {
                kept.insert(l.id);
                if (l.id > 0 && (changedFigures(*ops[o], l) || changedRemark(l)))
                    touchedBy[o].insert(l.id);
            }
            for (qint64 id : order)
                if (!kept.contains(id))
                    removedBy[o].insert(id);
        }
        const int secondSaver = 1 - firstSaver;
        bool secondRefused = false;
        for (qint64 id : touchedBy[secondSaver] + removedBy[secondSaver])
            secondRefused |= removedBy[firstSaver].contains(id);
        QList<QVariantMap> added;
        QSet<qint64> figuresWritten, bothChangedFigures;
        for (const int o : {firstSaver, secondSaver}) {
            if (o == secondSaver && secondRefused)
                break;
            for (qint64 id : removedBy[o])
                model.remove(id);
            for (const DocumentLines::Line &l : ops[o]->rows()) {
                if (l.id <= 0) {
                    added << l.values;
                    continue;
                }
                if (!model.contains(l.id))  // removed by the earlier save, left alone by this one
                    continue;
                QVariantMap &m = model[l.id];
                if (changedFigures(*ops[o], l)) {
                    if (figuresWritten.contains(l.id))
                        bothChangedFigures.insert(l.id);
                    figuresWritten.insert(l.id);
                    for (const QString &f : ops[o]->figures())
                        if (l.values.contains(f))
                            m.insert(f, l.values.value(f));
                }
                if (changedRemark(l))
                    m.insert("bz", l.values.value("bz"));
            }
        }
        sharedLines += bothChangedFigures.size();
        QStringList want;
        for (qint64 id : order)
            if (model.contains(id))
                want << lineText(t, model.value(id));
        for (const QVariantMap &l : added)
            want << lineText(t, l);

        const auto r1 = ops[firstSaver]->save();
        QVERIFY2(r1.ok, qPrintable(what + ": " + r1.message));
        QStringList f = faults(a.db(), t, djbh);
        QVERIFY2(f.isEmpty(), qPrintable(what + ": after the first save: " + f.join("; ")));
        headerSaved(a.db(), t, ops[firstSaver]->opened, ops[firstSaver]->in, headerModel);
        QString diff = headerDiff(storedHeader(a.db(), t, djbh), headerModel);
        QVERIFY2(diff.isEmpty(), qPrintable(what + ": header after the first save: " + diff));
        const auto r2 = ops[secondSaver]->save();
        QVERIFY2(r2.ok == !secondRefused, qPrintable(what + ": " + r2.message));
        if (!r2.ok) {
            ++refusals;
            QVERIFY2(r2.message == t.applyError(), qPrintable(what + ": " + r2.message));
        } else {
            headerSaved(a.db(), t, ops[secondSaver]->opened, ops[secondSaver]->in, headerModel);
        }
        f = faults(a.db(), t, djbh);
        QVERIFY2(f.isEmpty(), qPrintable(what + ": after the second save: " + f.join("; ")));
        diff = headerDiff(storedHeader(a.db(), t, djbh), headerModel);
        QVERIFY2(diff.isEmpty(), qPrintable(what + ": header after the second save: " + diff));
        QStringList stored;
        for (const QVariantMap &l : storedLines(a.db(), t, djbh))
            stored << lineText(t, l);
        QVERIFY2(stored == want, qPrintable(what + "\n stored:   " + stored.join(" | ") + "\n expected: " + want.join(" | ")));
        if (!count) {
            f = auditFaults(a.db(), t, djbh);
            QVERIFY2(f.isEmpty(), qPrintable(what + ": " + f.join("; ")));
        }
    }
    // The seed exercised both a refused save and a line whose figures both operators changed.
    QVERIFY2(refusals > 0, qPrintable(QStringLiteral("seed %1: no refused save").arg(seed)));
    QVERIFY2(sharedLines > 0, qPrintable(QStringLiteral("seed %1: no line changed by both").arg(seed)));
}

QTEST_MAIN(TestTwoOperatorsOneDocument)
#include "test_two_operators_one_document.moc"
