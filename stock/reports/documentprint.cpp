/*
 * Fills print templates with a document's memo texts and line table, taken either from a list
 * form's current header or from an open entry form. A type's memo map says which source each memo
 * has; memosOf walks that map, answers the company and capitals memos itself and asks a callback
 * for the rest, so the list and entry paths differ only in their callbacks. The print functions
 * store lambdas in a GridPrint kept under the form, and these read the form only when the template
 * asks. The registered maps are shared by the whole program.
 */
#include "stock/reports/documentprint.h"

#include "shell/gridkit/gridprint.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"

#include <QDateEdit>
#include <QHash>
#include <functional>

namespace kv {

namespace {

QHash<QString, QList<DocumentMemo>> &maps()
{
    // A function-local static is built on the first call, so a registration made during another
    // file's static initialisation still finds a constructed table.
    static QHash<QString, QList<DocumentMemo>> m;
    return m;
}

DocumentMemo memo(const char *name, DocumentMemo::Source s, const QString &field = {}, const QString &control = {})
{
    return DocumentMemo{QString::fromLatin1(name), s, field, control};
}

// Line fields of the data band, with the titles the designer offers.
struct LineField { const char *field; const char *title; ColumnKind kind; };
const LineField kLineFields[] = {
    {"spbh", "商品编号", ColumnKind::Text}, {"spmc", "商品名称", ColumnKind::Text}, {"sptxm", "条形码", ColumnKind::Text},
    {"spgg", "商品规格", ColumnKind::Text}, {"spdwmc", "单位", ColumnKind::Text}, {"spflmc", "分类名称", ColumnKind::Text},
    {"sl", "数量", ColumnKind::Quantity}, {"dj", "单价", ColumnKind::Price}, {"je", "金额", ColumnKind::Amount},
    {"kcdw", "库存单位", ColumnKind::Text}, {"kcsl", "库存数量", ColumnKind::Quantity}, {"bz", "备注", ColumnKind::Text},
};
// The stock-take's line band: its four quantities, price and four amounts instead of sl, dj and je.
const LineField kStockTakeFields[] = {
    {"spbh", "商品编号", ColumnKind::Text}, {"spmc", "商品名称", ColumnKind::Text}, {"sptxm", "条形码", ColumnKind::Text},
    {"spgg", "商品规格", ColumnKind::Text}, {"spdwmc", "库存单位", ColumnKind::Text}, {"spflmc", "分类名称", ColumnKind::Text},
    {"qcsl", "期初数量", ColumnKind::Quantity}, {"kcsl", "库存数量", ColumnKind::Quantity}, {"pdsl", "盘点数量", ColumnKind::Quantity},
    {"sysl", "损溢数量", ColumnKind::Quantity}, {"dj", "单价", ColumnKind::Price}, {"qcje", "期初金额", ColumnKind::Amount},
    {"kcje", "库存金额", ColumnKind::Amount}, {"pdje", "盘点金额", ColumnKind::Amount}, {"syje", "损溢金额", ColumnKind::Amount},
    {"bz", "备注", ColumnKind::Text},
};

// The line amount whose sum the list's Memo88 prints.
QString amountField(const DocumentType &type)
{
    // A stock-take line has no je, so its counted amount pdje stands in; the list needs this name
    // to ask the line grid for the right column sum.
    return type.lineLayout == LineLayout::StockTake ? QStringLiteral("pdje") : QStringLiteral("je");
}

QString maskOf(ColumnKind k)
{
    return k == ColumnKind::Quantity ? SystemSettings.sn : k == ColumnKind::Price ? SystemSettings.dj : SystemSettings.ze;
}

// The form's own template and print menu, made on first use and kept with the form.
GridPrint *formPrint(QWidget *form, const DocumentType &type)
{
    // The object name is the key by which a later call finds the same object again, so it must
    // stay unique among the form's direct children. On a reuse the type argument has no effect,
    // because the template name was fixed at construction.
    const QString name = QStringLiteral("documentPrint");
    if (auto *p = form->findChild<GridPrint *>(name, Qt::FindDirectChildrenOnly))
        return p;
    auto *p = new GridPrint(type.code + QStringLiteral("gl"), type.caption, nullptr, form);
    p->setObjectName(name);
    return p;
}

} // namespace

QList<DocumentMemo> DocumentMemoMaps::standard(const DocumentType &type)
{
    using S = DocumentMemo;
    // Memo18 names no control because an entry form answers it from the current user, and Memo100
    // needs neither name. The order of the list does not matter, since the texts end up in a map
    // keyed by memo name.
    QList<DocumentMemo> m{memo("Memo100", S::Company), memo("Memo18", S::Operator, QStringLiteral("czyxm")),
                          memo("Memo22", S::Field, QStringLiteral("djbh"), QStringLiteral("Edit6")),
                          memo("Memo15", S::Date, QStringLiteral("kdrq"), QStringLiteral("DateTimePicker1")),
                          memo("Memo23", S::Field, QStringLiteral("jbrxm"), QStringLiteral("Edit2"))};
    if (!type.partnerNoun.isEmpty())
        m << memo("Memo29", S::Field, QStringLiteral("wldwbh"), QStringLiteral("Edit3"))
          << memo("Memo33", S::Field, QStringLiteral("wldwmc"), QStringLiteral("Edit4"))
          << memo("Memo36", S::Field, QStringLiteral("dh"), QStringLiteral("Edit51"))
          << memo("Memo38", S::Field, QStringLiteral("cz"), QStringLiteral("Edit52"))
          << memo("Memo47", S::Field, QStringLiteral("dz"), QStringLiteral("Edit50"))
          << memo("Memo42", S::Contact, QStringLiteral("lxr_xm"), QStringLiteral("ComboBox51"))
          << memo("Memo43", S::Field, QStringLiteral("lxr_bm"), QStringLiteral("Edit56"))
          << memo("Memo46", S::Field, QStringLiteral("lxr_lxdh"), QStringLiteral("Edit58"));
    // Memo88 carries no header field or control: its text is computed from the sum handed to
    // memosOf.
    m << memo("Memo26", S::Field, QStringLiteral("bz"), QStringLiteral("Edit10")) << memo("Memo88", S::Capitals);
    if (!type.warehouseLabel.isEmpty())
        m << memo("Memo14", S::Field, QStringLiteral("ckmc"), QStringLiteral("ComboBox1"));
    // The type's own column name doubles as the header field, so one entry serves types that store
    // their category under different columns.
    if (!type.typeColumn.isEmpty())
        m << memo("Memo24", S::Field, type.typeColumn, QStringLiteral("ComboBox2"));
    return m;
}

// A registered map replaces the standard one entirely; nothing is merged. A type that only adds a
// memo must therefore register standard(type) plus its addition.
QList<DocumentMemo> DocumentMemoMaps::forType(const DocumentType &type)
{
    const auto it = maps().constFind(type.code);
    return it != maps().constEnd() ? *it : standard(type);
}

// A second registration for the same code overwrites the first.
void DocumentMemoMaps::registerFor(const QString &code, QList<DocumentMemo> map) { maps().insert(code, std::move(map)); }

// A time of 00:00:00 gives the ten-character day and 09:30:00 gives all nineteen characters. An
// invalid value gives an empty text.
QString documentDateText(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd")) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// With a two-decimal mask, a sum of 12.346 is rounded to 12.35 before it is put into words, so the
// words match the printed figure.
QString documentAmountCapitals(double sum)
{
    // The footer's sum as the amount mask shows it, read back.
    return AmountInCapitals(RoundWithMask(sum, SystemSettings.ze));
}

namespace {

QString dayText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// The memos of the type's map, each in its own guard: one whose value cannot be had is left out,
// so the template prints its own text there and every other memo is still filled.
QMap<QString, QString> memosOf(const DocumentType &type, double amountSum, const std::function<QString(const DocumentMemo &)> &fromDocument)
{
    QMap<QString, QString> out;
    for (const DocumentMemo &m : DocumentMemoMaps::forType(type)) {
        // The try sits inside the loop so that one failure costs one memo. The value is computed
        // before insert runs, so a throw leaves no half-made entry behind.
        try {
            switch (m.source) {
            case DocumentMemo::Company: out.insert(m.memo, CurrentCompany.gsmc); break;
            case DocumentMemo::CompanyPhone: out.insert(m.memo, CurrentCompany.lxdh); break;
            case DocumentMemo::CompanyFax: out.insert(m.memo, CurrentCompany.gscz); break;
            case DocumentMemo::Capitals: out.insert(m.memo, documentAmountCapitals(amountSum)); break;
            // Every source that depends on the document goes to the callback, so a new enum value
            // lands there too unless it gets its own case above.
            default: out.insert(m.memo, fromDocument(m)); break;
            }
        } catch (...) {
            // As the print asks: the memo is left out and the template prints its own text there.
        }
    }
    return out;
}

} // namespace

QMap<QString, QString> listDocumentMemos(const DocumentType &type, const QVariantMap &header, double amountSum)
{
    return memosOf(type, amountSum, [&header](const DocumentMemo &m) {
        // A column the header lacks yields an empty text, and the memo is then filled with that
        // empty text; only an exception leaves a memo out.
        const QVariant v = header.value(m.headerField);
        switch (m.source) {
        case DocumentMemo::Date: return documentDateText(dateTimeOf(v));
        case DocumentMemo::ShortDate: return dayText(dateTimeOf(v).date());
        default: return v.toString();  // Operator (czyxm), Field, Contact (lxr_xm)
        }
    });
}

QMap<QString, QString> entryDocumentMemos(const DocumentType &type, const EntryPrintValues &v)
{
    return memosOf(type, v.amountSum, [&v](const DocumentMemo &m) {
        switch (m.source) {
        case DocumentMemo::Operator: return CurrentUser.czyxm;
        case DocumentMemo::Date:
        case DocumentMemo::ShortDate: return dayText(v.date);
        case DocumentMemo::Contact: {
            // The name before "【"; a text without one prints nothing.
            const QString t = v.controls.value(m.control);
            // For "AB【C】" the bracket is at index 2 and "AB" is printed; a bracket at index 0
            // gives an empty name.
            const int at = t.indexOf(QStringLiteral("【"));
            return at >= 0 ? t.left(at) : QString();
        }
        default: return v.controls.value(m.control);  // Field
        }
    });
}

// Builds field list, kinds and sums as parallel lists sharing one index, then the rows in the same
// order. A Stock layout gets 12 fields, a stock-take 16 and any other layout 10.
report::Data documentLinesData(const DocumentType &type, const QList<QVariantMap> &lines)
{
    report::Data d;
    QList<ColumnKind> kinds;
    const bool stockTake = type.lineLayout == LineLayout::StockTake;
    const QList<LineField> fields = stockTake ? QList<LineField>(std::begin(kStockTakeFields), std::end(kStockTakeFields))
                                              : QList<LineField>(std::begin(kLineFields), std::end(kLineFields));
    for (const LineField &f : fields) {
        const QString field = QString::fromLatin1(f.field);
        // The stock unit and quantity of a stock-in or stock-out line; the stock-take's own kcsl is its book quantity.
        if (!stockTake && (field == QLatin1String("kcdw") || field == QLatin1String("kcsl")) && type.lineLayout != LineLayout::Stock)
            continue;
        d.fields << field;
        d.titles.insert(field, QString::fromUtf8(f.title));
        if (f.kind != ColumnKind::Text)
            d.numberFields << field;
        // Appended after the skip above, together with d.fields; otherwise kinds[i] would describe
        // another column.
        kinds << f.kind;
    }
    QList<double> sums(d.fields.size(), 0.0);
    for (const QVariantMap &line : lines) {
        QStringList cells;
        for (int i = 0; i < d.fields.size(); ++i) {
            const QVariant v = line.value(d.fields[i]);
            if (kinds[i] == ColumnKind::Text) {
                cells << v.toString();
            } else {
                const double x = v.toDouble();
                sums[i] += x;
                // A missing or empty number prints as a blank cell but counts as 0 in the sum,
                // while a stored 0 goes through the mask.
                cells << (v.isNull() || v.toString().isEmpty() ? QString() : FormatWithMask(x, maskOf(kinds[i])));
            }
        }
        d.rows << cells;
    }
    // Unit prices get no sum. The totals add the raw values, not the masked cells: with two
    // decimals, three lines of 1.004 each show 1.00 but total 3.01.
    for (int i = 0; i < d.fields.size(); ++i)
        if (kinds[i] == ColumnKind::Quantity || kinds[i] == ColumnKind::Amount)
            d.sums.insert(d.fields[i], FormatWithMask(sums[i], maskOf(kinds[i])));
    return d;
}

// Takes a snapshot of just the controls the type's map names, so a control added to a registered
// map is picked up without a change here.
EntryPrintValues entryPrintValues(DocumentEntryForm &form)
{
    EntryPrintValues v;
    for (const DocumentMemo &m : DocumentMemoMaps::forType(form.type()))
        if (!m.control.isEmpty())
            v.controls.insert(m.control, form.boxText(m.control));
    // The day is read as a date and not as box text, so the memo does not depend on the box's
    // display format. If the control is missing or of another class, the date stays invalid and
    // the date memos are empty.
    if (auto *date = qobject_cast<QDateEdit *>(form.control(QStringLiteral("DateTimePicker1"))))
        v.date = date->date();
    v.amountSum = form.lines().amountSum();
    return v;
}

void printFromList(DocumentListForm &list, bool design)
{
    const DocumentType &type = list.type();
    GridPrint *p = formPrint(&list, type);
    // The lambdas outlive this call, so they hold a pointer to the form. The GridPrint that stores
    // them is the form's child and is destroyed with it.
    DocumentListForm *l = &list;
    // Read at print time: the header that is current then, and its lines.
    p->data = [l] { return documentLinesData(l->type(), l->currentLines()); };
    p->fillMemos = [l](QMap<QString, QString> &m) {
        // The sum comes from the line grid and not from the header, so it belongs to the lines
        // that are printed.
        const double sum = l->lineGrid()->model()->columnSum(amountField(l->type()));
        const QMap<QString, QString> memos = listDocumentMemos(l->type(), l->currentHeader(), sum);
        for (auto it = memos.cbegin(); it != memos.cend(); ++it)
            m.insert(it.key(), it.value());
    };
    design ? p->design() : p->print();
}

void printFromEntry(DocumentEntryForm &form)
{
    GridPrint *p = formPrint(&form, form.type());
    DocumentEntryForm *f = &form;
    // The lines come from the form's own line model, so the print shows what is on screen at that
    // moment, including edits not yet saved.
    p->data = [f] {
        QList<QVariantMap> lines;
        for (int i = 0; i < f->lines().size(); ++i)
            lines << f->lines().line(i).values;
        return documentLinesData(f->type(), lines);
    };
    p->fillMemos = [f](QMap<QString, QString> &m) {
        const QMap<QString, QString> memos = entryDocumentMemos(f->type(), entryPrintValues(*f));
        for (auto it = memos.cbegin(); it != memos.cend(); ++it)
            m.insert(it.key(), it.value());
    };
    p->print();
}

// Must run before a document form uses its print hooks. Running it again merely assigns the same
// functions.
void installDocumentPrinting()
{
    DocumentPrinting::list() = [](DocumentListForm &l, bool design) { printFromList(l, design); };
    DocumentPrinting::entry() = [](DocumentEntryForm &f) { printFromEntry(f); };
}

} // namespace kv
