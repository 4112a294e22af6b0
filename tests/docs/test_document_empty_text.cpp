// Empty inputs are stored as empty text, never NULL, in the header and the lines of every document
// type saved through the shared save, new and modified, on both engines; an absent term stays NULL;
// and "//" in the type box of the query finds the documents stored without a type.
#include "docfixture.h"
#include "loans/loanforms.h"
#include "purchase/purchaseforms.h"
#include "sales/salesforms.h"
#include "schema/schema.h"
#include "stock/adjust/records/recordforms.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/documentsave.h"
#include "testdb.h"

#include <QtTest>
#include <memory>

using namespace kv;

namespace {

// The header's text inputs a save writes: the handler, partner and contact blocks, the remark, the
// stock documents' type and the requesting department. A type's table holds some of them.
const QStringList kHeaderText = {"jbrbh", "jbrxm", "wldwbh", "wldwmc", "dz", "dh", "cz", "lxr_bh", "lxr_xm",
                                 "lxr_bm", "lxr_lxdh", "bz", "rklb", "cklb", "bmbh", "bmmc"};
// The line's texts that a goods without barcode, specification and category leaves empty.
const QStringList kLineText = {"sptxm", "spgg", "spflbh", "spflmc", "bz"};

// The header as a form with every optional box left empty holds it (null texts, as empty line
// edits give them); only what the type requires is filled.
DocumentHeaderInput emptyHeader(const DocumentType &t)
{
    DocumentHeaderInput in;
    in.date = QDate(2025, 2, 1);
    if (!t.warehouseLabel.isEmpty())
        in.warehouse = QStringLiteral("一号仓");
    if (t.twoWarehouses) {
        in.extra.insert(QStringLiteral("ckckmc"), QStringLiteral("一号仓"));
        in.extra.insert(QStringLiteral("rkckmc"), QStringLiteral("二号仓"));
    }
    return in;
}

// For every column of `names` that the table has: "" when it is stored as empty text, "NULL" when
// NULL, else the value.
QStringList storedTexts(Database &db, const QString &table, const QStringList &names, const QString &where, const QVariant &key)
{
    const schema::Table *t = schema::table(table);
    QStringList out;
    for (const QString &n : names) {
        if (!t->column(n))
            continue;
        const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(n, table, where), {key});
        out << n + QLatin1Char('=') + (v.isNull() ? QStringLiteral("NULL") : v.toString());
    }
    return out;
}

QStringList allEmpty(const QString &table, const QStringList &names)
{
    const schema::Table *t = schema::table(table);
    QStringList out;
    for (const QString &n : names)
        if (t->column(n))
            out << n + QLatin1Char('=');
    return out;
}

} // namespace

class TestDocumentEmptyText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every member's own header block and line rules, as the program registers them.
        purchase::registerPurchaseForms();
        sales::registerSalesForms();
        loans::registerLoanForms();
        adjust::registerRecordForms();
    }
    void init() { docfx::asAdministrator(); }

    void storedAsEmptyText_data()
    {
        QTest::addColumn<QString>("code");
        for (const DocumentType &t : DocumentTypes::all())
            if (t.lineLayout != LineLayout::StockTake)  // the stock-take writes its own lines
                QTest::newRow(qPrintable(t.code)) << t.code;
    }

    void storedAsEmptyText()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        // A goods without barcode, specification and category.
        a.db().exec("INSERT INTO sp_spb (spbh, spmc, spdwmc, spcbj, spjj, spsj, spty) VALUES ('SP09', '无规格', '个', 1, 2, 3, 'N')");
        const DocumentType &t = DocumentTypes::get(code);
        std::unique_ptr<HeaderBlock> block(DocumentExtensions::createHeaderBlock(t));
        DocumentSaveService s(a.db(), t, [](Database &) { return QDateTime(QDate(2025, 3, 10), QTime(9, 0)); });
        s.setHeaderBlock(block.get());

        // A new document with every optional box empty.
        DocumentHeaderInput in = emptyHeader(t);
        DocumentLines lines(a.db(), t);
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::AddButton, docfx::goods(a.db(), "SP09"), "2", QString()));
        lines.edit(0, "sl", "2");
        CheckedHeader checked;
        const SaveCheck c = s.check(in, lines, &checked);
        QVERIFY2(c.ok, qPrintable(c.message));
        const auto r = s.saveNew(in, checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(storedTexts(a.db(), t.headerTable(), kHeaderText, "djbh", r.number), allEmpty(t.headerTable(), kHeaderText));
        const QVariant id = a.db().scalar(QStringLiteral("SELECT id FROM %1 WHERE djbh = ?").arg(t.lineTable()), {r.number});
        QCOMPARE(storedTexts(a.db(), t.lineTable(), kLineText, "id", id), allEmpty(t.lineTable(), kLineText));
        // A term left unticked is no text: it stays NULL.
        if (schema::table(t.headerTable())->column("fkqx"))
            QVERIFY(a.db().scalar(QStringLiteral("SELECT fkqx FROM %1").arg(t.headerTable())).isNull());

        // The same document filled in, then emptied again by a modify save.
        a.db().exec(QStringLiteral("UPDATE %1 SET jbrbh = 'RY01', jbrxm = '张三', bz = '头备注'").arg(t.headerTable()));
        a.db().exec(QStringLiteral("UPDATE %1 SET bz = '行备注'").arg(t.lineTable()));
        DocumentLines stored(a.db(), t);
        stored.setDocumentNumber(r.number);
        stored.load(docfx::storedLines(a.db(), t.lineTable(), r.number));
        stored.edit(0, "bz", QString());
        // The form opened it so and emptied the handler and the remark.
        DocumentHeaderInput opened = emptyHeader(t);
        opened.handlerCode = QStringLiteral("RY01");
        opened.handlerName = QStringLiteral("张三");
        opened.remark = QStringLiteral("头备注");
        in = emptyHeader(t);
        QVERIFY(s.check(in, stored, &checked).ok);
        const auto m = s.saveModify(r.number, opened, in, checked, stored);
        QVERIFY2(m.ok, qPrintable(m.message));
        QCOMPARE(storedTexts(a.db(), t.headerTable(), kHeaderText, "djbh", r.number), allEmpty(t.headerTable(), kHeaderText));
        QCOMPARE(storedTexts(a.db(), t.lineTable(), kLineText, "id", id), allEmpty(t.lineTable(), kLineText));

        // "//" in the type box finds it among documents that have a type.
        if (!t.typeColumn.isEmpty()) {
            a.db().exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, %2) VALUES ('X1', ?, ?, 'N', 'N', ?)")
                            .arg(t.headerTable(), t.typeColumn),
                        {QDateTime(QDate(2025, 2, 1), QTime()), QDateTime(QDate(2025, 2, 1), QTime()),
                         t.stockEffect == StockEffect::Add ? QStringLiteral("采购入库") : QStringLiteral("销售出库")});
            DocumentCriteria crit;
            crit.type = QStringLiteral("//");
            const DocumentQueryText found = DocumentQuery::build(t, a.db().dialect(), crit);
            QVERIFY(found.ok);
            QSqlQuery hits = a.db().exec(found.sql, found.params);
            QStringList numbers;
            while (hits.next())
                numbers << hits.value(QStringLiteral("djbh")).toString();
            QCOMPARE(numbers, QStringList{r.number});
        }
    }
};

QTEST_MAIN(TestDocumentEmptyText)
#include "test_document_empty_text.moc"
