// The registry of the 23 document types checks itself against the schema, the rights catalogue,
// the data-clearing catalogue and its own rules.
#include "schema/schema.h"
#include "stock/family/documenttype.h"

#include <QSet>
#include <QtTest>

using namespace kv;

// Walks through every entry of DocumentTypes::all() and holds it against the schema tables, the
// rights catalogue, the clearing catalogue and fixed lists written out here. The tests need no
// database or window and share no state, so they can run in any order. Several of them depend on
// the order of the registry as well as on its content, because the goods mode numbers and the
// source menus follow it. Adding or moving a document type therefore means changing the expected
// lists and totals here too.
class TestFamilyRegistry : public QObject {
    Q_OBJECT
private slots:
    void twentyThreeCodes();
    void prefixesUniqueButSharedKJ();
    void rightsTokensNoPrefixOfAnother();
    void rightsTokensInCatalogue();
    void tablesAndColumnsExist();
    void settingsKeysAndPrices();
    void clearingCatalogueAgrees();
    void goodsModes();
    void sourceTargets();
};

// The count and the set work together: the loop rules out repeated codes, the set names the exact
// codes and the size rules out extra entries.
void TestFamilyRegistry::twentyThreeCodes()
{
    const QSet<QString> expected{"cgsq", "cgdd", "cgzh", "cgth", "cghh", "xsdd", "xsch", "xsth", "xshh", "lyd", "lyghd", "jrd",
                                 "jrghd", "jcd", "jcghd", "hzd", "zsd", "spdb", "spbs", "spby", "sprk", "spck", "sppd"};
    QSet<QString> codes;
    for (const DocumentType &t : DocumentTypes::all()) {
        QVERIFY2(!codes.contains(t.code), qPrintable(t.code));
        codes.insert(t.code);
        QVERIFY(!t.caption.isEmpty());
        // Compares addresses, so find must hand out the registry's own entry and not a copy.
        QCOMPARE(DocumentTypes::find(t.code), &t);
    }
    QCOMPARE(DocumentTypes::all().size(), 23);
    QCOMPARE(codes, expected);
    // An unknown code gives a null pointer, so callers of find must test the result.
    QVERIFY(DocumentTypes::find(QStringLiteral("xxxx")) == nullptr);
}

// Groups the types by prefix and allows sharing for "KJ" alone, between stock-in and the borrowing
// document.
void TestFamilyRegistry::prefixesUniqueButSharedKJ()
{
    QHash<QString, QStringList> byPrefix;
    for (const DocumentType &t : DocumentTypes::all()) {
        QCOMPARE(t.prefix.size(), 2);
        QVERIFY(t.prefix == t.prefix.toUpper());
        byPrefix[t.prefix] << t.code;
    }
    for (auto it = byPrefix.begin(); it != byPrefix.end(); ++it) {
        if (it.key() == QLatin1String("KJ")) {
            QStringList codes = it.value();
            // Sorted so that the check does not depend on the order of the registry.
            codes.sort();
            QCOMPARE(codes, (QStringList{"jrd", "sprk"}));
        } else {
            QVERIFY2(it.value().size() == 1, qPrintable(it.key() + ": " + it.value().join(',')));
        }
    }
    // 23 types with one shared pair leave 22 different prefixes.
    QCOMPARE(byPrefix.size(), 22);
    // Each member of the shared row writes its own caption into a new row.
    QCOMPARE(DocumentTypes::get("sprk").counterCaption, QStringLiteral("商品入库"));
    QCOMPARE(DocumentTypes::get("jrd").counterCaption, QStringLiteral("借入单"));
    QCOMPARE(DocumentTypes::get("spck").prefix, QStringLiteral("KC"));
}

// No right's token may be the beginning of another, across all types and the three goods rights.
// With "ab" and "abc" in the list, for example, the test would fail.
void TestFamilyRegistry::rightsTokensNoPrefixOfAnother()
{
    QStringList tokens{kGoodsAddRight, kGoodsModifyRight, kGoodsDeleteRight};
    QSet<QString> groups;
    for (const DocumentType &t : DocumentTypes::all()) {
        // Two types in one rights group would share their tokens, so groups must be unique.
        QVERIFY2(!groups.contains(t.rightsGroup), qPrintable(t.rightsGroup));
        groups.insert(t.rightsGroup);
        tokens << t.allTokens();
        QCOMPARE(t.listTokens().size(), 11);
        // Types with daily and monthly reports have twice as many report tokens, 16 instead of 8.
        QCOMPARE(t.reportTokens().size(), t.dailyMonthly ? 16 : 8);
    }
    // The inner test compares addresses, not texts, to skip a token against itself. A token that
    // occurs twice is thus still compared with its twin and reported.
    for (const QString &a : tokens)
        for (const QString &b : tokens)
            if (&a != &b)
                QVERIFY2(!b.startsWith(a), qPrintable(a + " is a prefix of " + b));
    QCOMPARE(QSet<QString>(tokens.begin(), tokens.end()).size(), tokens.size());
}

// Collects all tokens that the catalogue lacks before failing, so a single run lists every one.
void TestFamilyRegistry::rightsTokensInCatalogue()
{
    QSet<QString> catalogue;
    for (const schema::RightRow &r : schema::rightsCatalogue())
        catalogue.insert(r.qxbh);
    QStringList missing;
    for (const DocumentType &t : DocumentTypes::all())
        for (const QString &token : t.allTokens())
            if (!catalogue.contains(token))
                missing << token;
    for (const QString &g : {kGoodsAddRight, kGoodsModifyRight, kGoodsDeleteRight})
        if (!catalogue.contains(g))
            missing << g;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
}

// Ties each registry entry to the columns of its two tables. Most checks compare two booleans, so
// a column that is there without need fails just like one that is absent.
void TestFamilyRegistry::tablesAndColumnsExist()
{
    for (const DocumentType &t : DocumentTypes::all()) {
        const schema::Table *h = schema::table(t.headerTable());
        const schema::Table *l = schema::table(t.lineTable());
        // Must come before the column checks, which dereference both pointers.
        QVERIFY2(h && l, qPrintable(t.code));
        for (const char *c : {"djbh", "kdrq", "czrq", "jbrbh", "czybh", "sfsh", "shrq", "sfzf", "zfrq", "bz", "ze"})
            QVERIFY2(h->column(QString::fromLatin1(c)), qPrintable(t.headerTable() + "." + c));
        QVERIFY2(h->column("djbh")->unique == QLatin1String("djbh"), qPrintable(t.code));
        QCOMPARE(h->column("kdrq")->caption, t.dateLabel);
        // A partner column exists exactly when the type has a word for its partner.
        QCOMPARE(bool(h->column("wldwbh")), !t.partnerNoun.isEmpty());
        if (!t.typeColumn.isEmpty())
            QVERIFY(h->column(t.typeColumn));
        // Types without a warehouse label are skipped, and sppd is exempt from the caption
        // comparison.
        if (!t.warehouseLabel.isEmpty() && t.code != QLatin1String("sppd"))
            QCOMPARE(h->column("ckmc")->caption, t.warehouseLabel);
        // The layout a pick writes must fit the line table.
        QCOMPARE(bool(l->column("kcsl")), t.lineLayout != LineLayout::Plain);
        // Taken together, Plain lines have sl alone of these four columns, Stock lines have sl,
        // kcsl and kcdw, and StockTake lines have kcsl and pdsl but no sl.
        QCOMPARE(bool(l->column("kcdw")), t.lineLayout == LineLayout::Stock);
        QCOMPARE(bool(l->column("pdsl")), t.lineLayout == LineLayout::StockTake);
        QCOMPARE(bool(l->column("sl")), t.lineLayout != LineLayout::StockTake);
    }
}

// Checks the settings words of each type and that its default price source and its fallback column
// mean the same price.
void TestFamilyRegistry::settingsKeysAndPrices()
{
    const schema::Table *k = schema::table("sp_kdszb");
    QVERIFY(k);
    // Source "4" is left out because it names no price column; a type with it as default would get
    // an empty text here and fail.
    const QHash<QString, QString> price{{"1", "spcbj"}, {"2", "spjj"}, {"3", "spsj"}};
    for (const DocumentType &t : DocumentTypes::all()) {
        QVERIFY(t.settingsWords.size() >= 2);
        // The position counts: the handler comes first and the price last, with the type's own
        // words between them.
        QCOMPARE(t.settingsWords.first().word, QStringLiteral("jbr"));
        QCOMPARE(t.settingsWords.last().word, QStringLiteral("dj"));
        QCOMPARE(t.settingsCaption("dj"), QStringLiteral("单价"));
        for (const SettingsWord &w : t.settingsWords) {
            // The full key must fit the gjz column; "sprkgl_ckmc", for instance, takes 11
            // characters.
            QVERIFY(t.settingsKey(w.word).size() <= k->column("gjz")->length);
            QVERIFY2(!w.mc.isEmpty(), qPrintable(t.settingsKey(w.word)));
        }
        // The fallback names the same price as the missing row's price source.
        QCOMPARE(t.pickerFallback, price.value(t.defaultPriceSource));
        // Stock-out is the one type whose two fallbacks differ: the picker falls back to spsj and
        // a typed line to spcbj.
        if (t.code != QLatin1String("spck"))
            QCOMPARE(t.typedFallback, t.pickerFallback);
    }
    QCOMPARE(DocumentTypes::get("spck").typedFallback, QStringLiteral("spcbj"));
    QCOMPARE(DocumentTypes::get("sprk").settingsKey("ckmc"), QStringLiteral("sprkgl_ckmc"));
}

// Pairs the two lists by caption, so renaming a document type in one place alone shows up as a
// lower match count at the end.
void TestFamilyRegistry::clearingCatalogueAgrees()
{
    int matched = 0;
    for (const schema::ClearingRow &r : schema::clearingCatalogue()) {
        for (const DocumentType &t : DocumentTypes::all()) {
            if (r.qkmc != t.caption)
                continue;
            ++matched;
            QCOMPARE(r.settingsPattern, t.settingsPattern());
            // The slash marks the end of a name, so a longer table name that merely begins the
            // same way does not pass.
            QVERIFY(r.bm.contains(t.headerTable() + "/") && r.bm.contains(t.lineTable() + "/"));
            // Clearing stock-in deletes "KR", a row no save writes; its numbers come from "KJ".
            QCOMPARE(r.counter, t.code == QLatin1String("sprk") ? QStringLiteral("KR") : t.prefix);
        }
    }
    // Clearing rows that belong to no document type are passed over; every type must still be met,
    // which makes 23.
    QCOMPARE(matched, 23);
}

// Each type owns four consecutive mode numbers from its goodsBase on, and forGoodsMode must lead
// back from a number to the type and kind.
void TestFamilyRegistry::goodsModes()
{
    // The first type starts at 1 and the second at 11; from there the step is 4, up to 95. The
    // list is in registry order.
    const QList<int> bases{1, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63, 67, 71, 75, 79, 83, 87, 91, 95};
    QList<int> got;
    for (const DocumentType &t : DocumentTypes::all())
        got << t.goodsBase;
    QCOMPARE(got, bases);
    int documentModes = 0;
    // The range reaches past both ends and across the gap from 5 to 10, where no type may be
    // found.
    for (int m = -1; m <= 101; ++m) {
        EntryKind kind;
        const DocumentType *t = DocumentTypes::forGoodsMode(m, &kind);
        const bool expected = (m >= 1 && m <= 4) || (m >= 11 && m <= 98);
        QVERIFY2(bool(t) == expected, qPrintable(QString::number(m)));
        if (t) {
            ++documentModes;
            // kind is read only when a type was found; the round trip must return the same number.
            QCOMPARE(t->goodsMode(kind), m);
        }
    }
    // 23 types with four modes each, that is 1 to 4 and 11 to 98.
    QCOMPARE(documentModes, 92);
    // The kinds count up from the base: stock-in starts at 87, so its modify-by-barcode mode is 87
    // + 3 = 90.
    QCOMPARE(DocumentTypes::get("sprk").goodsMode(EntryKind::ModifyBarcode), 90);
    QCOMPARE(DocumentTypes::get("spck").goodsMode(EntryKind::AddButton), 91);
}

void TestFamilyRegistry::sourceTargets()
{
    // The source menus of stock-in and stock-out, in menu order, follow from the registry.
    QStringList intoIn, intoOut;
    for (const DocumentType &t : DocumentTypes::all())
        for (const SourceTarget &s : t.copiedInto) {
            // A target is stored as a code, so a mistyped one would otherwise not be noticed.
            QVERIFY(DocumentTypes::find(s.target));
            if (s.target == QLatin1String("sprk")) { intoIn << t.caption; QCOMPARE(s.addMode, 3); QCOMPARE(s.modifyMode, 4); }
            if (s.target == QLatin1String("spck")) { intoOut << t.caption; QCOMPARE(s.addMode, 5); QCOMPARE(s.modifyMode, 6); }
        }
    QCOMPARE(intoIn, (QStringList{"采购进货", "销售退货", "领用归还单", "借入单", "借出归还单", "获赠单", "商品调拨", "商品报溢"}));
    QCOMPARE(intoOut, (QStringList{"采购退货", "采购换货", "销售出货", "销售换货", "领用单", "借入归还单", "借出单", "赠送单", "商品调拨", "商品报损"}));
    // The transfer stands in both menus. Its two entries copy different header columns, and they
    // are addressed by position here, so their order matters.
    const DocumentType &spdb = DocumentTypes::get("spdb");
    QCOMPARE(spdb.copiedInto.at(0).headerCopy, QStringLiteral("rkckmc"));
    QCOMPARE(spdb.copiedInto.at(1).headerCopy, QStringLiteral("ckckmc"));
    const DocumentType &sprk = DocumentTypes::get("sprk");
    QCOMPARE(sprk.listCaption(), QStringLiteral("商品入库管理"));
    QCOMPARE(sprk.modifyCaption(), QStringLiteral("修改商品入库"));
    // The names follow from the code; this one is the class that the settings dialog of stock-in
    // really has.
    QCOMPARE(sprk.formClass("glsz"), QStringLiteral("Tsp_sprkglsz_frm"));
    QCOMPARE(sprk.layoutKeys(), (QStringList{"sprkgl1", "sprkgl2", "sprkrbb", "sprkybb", "sprkmx", "sprkhz"}));
}

// No application object is created, so a test that needs widgets or an event loop cannot be added
// here as it stands.
QTEST_APPLESS_MAIN(TestFamilyRegistry)
#include "test_family_registry.moc"
