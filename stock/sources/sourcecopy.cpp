/*
 * Copies lines, and part or all of the header, from a source document into an open add or modify
 * form of another type. A mode number drives it: route() turns it into a target type and a header
 * rule from the source's descriptor, and m_targets holds the form bound to that mode. copyLine()
 * and copyAll() both pass admit() for the refusals, then write the header, then append. A form
 * must be bound with setTarget() before a copy and removed with clearTarget() before it is
 * destroyed, since bare pointers are kept.
 */
#include "stock/sources/sourcecopy.h"

#include "platform/dialogs.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/docs/documentlines.h"
#include "platform/nextrow.h"

namespace kv {

namespace {

// The one source that hands its whole header to its target: the sales order into a shipment.
bool copiesWholeHeader(const DocumentType &source, const DocumentType &target)
{
    return source.code == QLatin1String("xsdd") && target.code == QLatin1String("xsch");
}

// The accepted name is also the key read from the source header, so a warehouse column that
// route() is to honour has to be listed here.
bool isWarehouseColumn(const QString &c)
{
    return c == QLatin1String("ckmc") || c == QLatin1String("rkckmc") || c == QLatin1String("ckckmc");
}

QString text(const QVariantMap &m, const char *field) { return m.value(QString::fromLatin1(field)).toString(); }

// A source number in its full stored precision; the target's post masks it.
QVariant number(const QVariantMap &m, const char *field)
{
    double v = 0;
    lineNumber(m.value(QString::fromLatin1(field)), &v);
    return v;
}

} // namespace

SourceRoute SourcePickerCopy::route(const DocumentType &source, int mode)
{
    SourceRoute r;
    // Turned away first so that a table row with a mode of 0 cannot match. routes() relies on this
    // when it tries both modes of each row.
    if (mode <= 0)
        return r;
    for (const SourceTarget &t : source.copiedInto) {
        if (t.addMode != mode && t.modifyMode != mode)
            continue;
        const DocumentType *target = DocumentTypes::find(t.target);
        if (!target)
            return r;
        r.mode = mode;
        r.target = target;
        // With addMode 3 and modifyMode 4, mode 4 sets modify, and lineFields() then adds the
        // document number to each line.
        r.modify = t.modifyMode == mode;
        if (copiesWholeHeader(source, *target)) {
            r.header = HeaderCopy::WholeHeader;
            r.headerColumn = QStringLiteral("wldwbh");
            return r;
        }
        // Partner-bearing sources fill a partner-bearing target's partner, whatever the row names.
        QString column = t.headerCopy;
        // The partner is the fallback for a row that names no column; a named warehouse column
        // keeps its own rule.
        if (column.isEmpty() && !source.partnerNoun.isEmpty() && !target->partnerNoun.isEmpty())
            column = QStringLiteral("wldwbh");
        // A column the target has no place for leaves the header rule at None; the route stays
        // valid and the lines are still copied.
        if (column == QLatin1String("wldwbh") && !target->partnerNoun.isEmpty()) {
            r.header = HeaderCopy::Partner;
            r.headerColumn = column;
        } else if (isWarehouseColumn(column) && !target->warehouseLabel.isEmpty()) {
            r.header = HeaderCopy::Warehouse;
            r.headerColumn = column;
        }
        return r;
    }
    return r;
}

QList<SourceRoute> SourcePickerCopy::routes(const DocumentType &source)
{
    QList<SourceRoute> out;
    for (const SourceTarget &t : source.copiedInto)
        for (int mode : {t.addMode, t.modifyMode})
            if (const SourceRoute r = route(source, mode); r.valid())
                out << r;
    return out;
}

// The order of the tests picks the message: a document both unaudited and voided is reported as
// unaudited.
QString SourcePickerCopy::refusal(bool hasHeader, const QVariantMap &header, int lineCount)
{
    // Only the exact states count: an empty sfsh passes like "Y".
    if (!hasHeader)
        return QStringLiteral("没有选中数据!");
    if (text(header, "sfsh") == QLatin1String("N"))
        return QStringLiteral("此单据还没有审核!");
    if (text(header, "sfzf") == QLatin1String("Y"))
        return QStringLiteral("此单据已经被作废!");
    if (lineCount <= 0)
        return QStringLiteral("没有选中数据!");
    return QString();
}

void SourcePickerCopy::clearTarget(SourceCopyTarget *target)
{
    // One form may be bound under several modes, so the whole table is searched. erase() returns
    // the next iterator, which keeps the loop valid.
    for (auto it = m_targets.begin(); it != m_targets.end();)
        it = it.value() == target ? m_targets.erase(it) : std::next(it);
}

QString SourcePickerCopy::stockUnitOf(const QString &spbh) const
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT spdwmc FROM sp_spb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("spbh"))
                                + QStringLiteral(" LIMIT 1"),
                            {spbh});
    // No row gives an empty unit, which lineFields() stores as kcdw and passes on to the
    // conversion.
    return nextRow(q) ? q.value(0).toString() : QString();
}

LineSet::Fields SourcePickerCopy::lineFields(const SourceRoute &route, const QVariantMap &line, const QString &documentNumber) const
{
    // A text column the source row lacks arrives as empty text, because value() then yields an
    // invalid QVariant.
    LineSet::Fields f;
    const QString spbh = text(line, "spbh");
    f << qMakePair(QStringLiteral("spbh"), QVariant(spbh)) << qMakePair(QStringLiteral("spmc"), QVariant(text(line, "spmc")))
      << qMakePair(QStringLiteral("sptxm"), QVariant(text(line, "sptxm"))) << qMakePair(QStringLiteral("spgg"), QVariant(text(line, "spgg")))
      << qMakePair(QStringLiteral("spdwmc"), QVariant(text(line, "spdwmc")));
    // Declared outside the block because the conversion further down needs it again.
    QString stockUnit;
    if (route.stockColumns()) {
        stockUnit = stockUnitOf(spbh);
        f << qMakePair(QStringLiteral("kcdw"), QVariant(stockUnit));
    }
    // je is taken over as stored, not worked out again from sl and dj.
    f << qMakePair(QStringLiteral("spflbh"), QVariant(text(line, "spflbh"))) << qMakePair(QStringLiteral("spflmc"), QVariant(text(line, "spflmc")))
      << qMakePair(QStringLiteral("sl"), number(line, "sl")) << qMakePair(QStringLiteral("dj"), number(line, "dj"))
      << qMakePair(QStringLiteral("je"), number(line, "je")) << qMakePair(QStringLiteral("bz"), QVariant(text(line, "bz")));
    if (route.stockColumns()) {
        // StockUnitConversion of the quantity as the mask shows it.
        const double q = RoundWithMask(number(line, "sl").toDouble(), SystemSettings.sn);
        f << qMakePair(QStringLiteral("kcsl"),
                       QVariant(StandardLineRules::toStockUnit(m_db, spbh, text(line, "spdwmc"), stockUnit, q)));
    }
    // For an add form the field is left out of the list altogether, not written empty.
    if (route.modify)
        f << qMakePair(QStringLiteral("djbh"), QVariant(documentNumber));
    return f;
}

void SourcePickerCopy::copyHeader(const SourceRoute &route, SourceCopyTarget &target, const QVariantMap &header)
{
    switch (route.header) {
    case HeaderCopy::None:
        return;
    case HeaderCopy::Partner:
        // A filled box is left alone, even with another partner in it.
        if (target.partnerCode().isEmpty())
            target.setPartnerCode(header.value(route.headerColumn).toString());
        return;
    // A warehouse already chosen wins over the source's, as with the partner.
    case HeaderCopy::Warehouse:
        if (target.warehouseName().isEmpty())
            target.setWarehouseName(header.value(route.headerColumn).toString());
        return;
    case HeaderCopy::WholeHeader: {
        // The partner box stands for the whole header: once it is filled, date, term, contact and
        // remark are left alone too. A second order copied into the same shipment therefore adds
        // only lines.
        if (!target.partnerCode().isEmpty())
            return;
        target.setDocumentDate(dateTimeOf(header.value(QStringLiteral("kdrq"))));
        // An order without a valid fkqx leaves the term unticked, with today merely as the date
        // shown.
        const QDateTime term = dateTimeOf(header.value(QStringLiteral("fkqx")));
        if (term.isValid())
            target.setTerm(term.date(), true);
        else
            target.setTerm(QDate::currentDate(), false);
        // Set before the contact and remark because the call runs the form's PartnerCodeExit; the
        // values written afterwards have the last word.
        target.setPartnerCode(text(header, "wldwbh"));
        // Name A with number 007 becomes A【007】. Without a name, the contact, department and phone
        // boxes are not touched.
        const QString contact = text(header, "lxr_xm");
        if (!contact.isEmpty())
            target.setContact(contact + QStringLiteral("【") + text(header, "lxr_bh") + QStringLiteral("】"), text(header, "lxr_bm"),
                              text(header, "lxr_lxdh"));
        target.setRemark(text(header, "bz"));
        return;
    }
    }
}

bool SourcePickerCopy::append(const SourceRoute &route, SourceCopyTarget &target, const QVariantMap &line)
{
    // lineFields() is called inside the try because it may query the database; a failure there is
    // shown like a refused line.
    try {
        target.lineSet().appendLine(lineFields(route, line, target.lineSet().documentNumber()));
        return true;
    } catch (const LineRefused &e) {
        showInfo(e.message(), target.window());
    } catch (const DbError &e) {
        showInfo(e.message(), target.window());
    }
    return false;
}

// Null has two meanings: a refusal, which has been shown, or a mode with no valid route or no
// bound form, which passes silently. The route is filled in only once the refusals are passed.
SourceCopyTarget *SourcePickerCopy::admit(int mode, bool hasHeader, const QVariantMap &header, int lineCount, SourceRoute *r) const
{
    if (const QString refused = refusal(hasHeader, header, lineCount); !refused.isEmpty()) {
        showInfo(refused, m_targets.value(mode) ? m_targets.value(mode)->window() : nullptr);
        return nullptr;
    }
    *r = route(m_source, mode);
    SourceCopyTarget *target = m_targets.value(mode);
    return r->valid() ? target : nullptr;
}

// On false the caller stops before appending the line; header boxes set before the failure keep
// their new values.
bool SourcePickerCopy::headerCopied(const SourceRoute &r, SourceCopyTarget &target, const QVariantMap &header)
{
    try {
        copyHeader(r, target, header);
        return true;
    } catch (const DbError &e) {
        showInfo(e.message(), target.window());
        return false;
    }
}

SourcePickerCopy::Result SourcePickerCopy::copyLine(int mode, bool hasHeader, const QVariantMap &header, const QList<QVariantMap> &lines,
                                                    int current, bool continuousVisible, bool continuousChecked)
{
    // A current index out of range is passed on as zero lines, so refusal() stops the copy and
    // lines.at(current) is reached only with a valid index.
    const bool hasLine = current >= 0 && current < lines.size();
    SourceRoute r;
    SourceCopyTarget *target = admit(mode, hasHeader, header, hasLine ? static_cast<int>(lines.size()) : 0, &r);
    if (!target)
        return {};
    const QVariantMap &line = lines.at(current);
    // The header is written before the duplicate question, so answering no still leaves a newly
    // filled partner or warehouse in place.
    if (!headerCopied(r, *target, header))
        return {};
    const int found = target->lineSet().locateGoods(text(line, "spbh"));
    if (found >= 0) {
        // The existing line is made current before the question is asked. Yes appends a further
        // line and leaves the existing one unchanged.
        target->lineSet().setCurrentLine(found);
        if (!askYesNo(r.target->duplicateText(), target->window()))
            return {};
    }
    if (!append(r, *target, line))
        return {};
    // Closes the picker only when the continuous box is visible and unticked; a hidden box keeps
    // it open.
    return {1, continuousVisible && !continuousChecked};
}

SourcePickerCopy::Result SourcePickerCopy::copyAll(int mode, bool hasHeader, const QVariantMap &header, const QList<QVariantMap> &lines)
{
    SourceRoute r;
    SourceCopyTarget *target = admit(mode, hasHeader, header, static_cast<int>(lines.size()), &r);
    if (!target) {
        // Refused: the picker stays open; a mode it serves no target in: nothing copied, closed all the same.
        const bool refused = !refusal(hasHeader, header, static_cast<int>(lines.size())).isEmpty();
        // admit() returns null in both cases, so refusal() is asked again to tell them apart; it
        // shows nothing itself, so no message appears twice.
        return {0, !refused};
    }
    // A failure ends the run with close still false, and lines already appended stay: if the third
    // of five fails, copied is 2.
    Result res;
    for (const QVariantMap &line : lines) {
        // The header test runs for every line, so only the first can fill an empty target.
        if (!headerCopied(r, *target, header) || !append(r, *target, line))
            return res;
        ++res.copied;
    }
    res.close = true;
    return res;
}

} // namespace kv
