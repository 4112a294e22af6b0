#pragma once
// What an entry form shows and prints after a save, held against the document as stored: the line
// grid cell by cell, the header boxes (those the print reads and the handler's code), the footer's
// count and amount sums, and what 打印 previews (the data band, its sums and every memo filled from
// the document, the amount in words included). Either kind of entry form: the shared one and the
// stock-take's.

#include "docfixture.h"
#include "platform/grid/footerstrip.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/docs/entrygrid.h"
#include "stock/family/documenttype.h"
#include "stock/reports/documentprint.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QSqlRecord>
#include <QStringList>
#include <QTableView>

namespace storedview {

inline QVariantMap storedHeader(kv::Database &db, const kv::DocumentType &t, const QString &djbh)
{
    QVariantMap h;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            h.insert(q.record().fieldName(i).toLower(), q.value(i));
    return h;
}

// A stored line value as its grid cell shows it: a figure through its mask (prices, amounts,
// quantities), a text as it is.
inline QString cellText(const QString &field, const QVariant &v)
{
    static const QStringList figures{"sl", "dj", "je", "kcsl", "qcsl", "pdsl", "sysl", "qcje", "kcje", "pdje", "syje"};
    if (!figures.contains(field))
        return v.toString();
    const QString mask = field == QLatin1String("dj")      ? kv::SystemSettings.dj
                         : field.endsWith(QLatin1String("je")) ? kv::SystemSettings.ze
                                                               : kv::SystemSettings.sn;
    return kv::FormatWithMask(v.toDouble(), mask);
}

inline QString dayOf(const QVariant &v) { return kv::dateTimeOf(v).date().toString(QStringLiteral("yyyy-MM-dd")); }

// Each place where the form differs from the stored document, as "where: shows '…', stored '…'";
// empty when it shows and prints the document as stored. Scrolls the grid to read its footer;
// `printed` receives what 打印 previewed.
template <class Form>
QStringList differences(kv::Database &db, const kv::DocumentType &t, const QString &djbh, Form &form, kv::report::Data *printed = nullptr)
{
    using namespace kv;
    QStringList out;
    const auto differ = [&out](const QString &where, const QString &shown, const QString &stored) {
        if (shown != stored)
            out << QStringLiteral("%1: shows '%2', stored '%3'").arg(where, shown, stored);
    };
    const QVariantMap h = storedHeader(db, t, djbh);
    if (h.isEmpty())
        return {QStringLiteral("no stored header ") + djbh};
    const QList<QVariantMap> lines = docfx::storedLines(db, t.lineTable(), djbh);
    const QList<DocumentMemo> memos = DocumentMemoMaps::forType(t);

    // The header boxes: the number, the handler, the warehouse and the type, and those the print reads.
    QList<QPair<QString, QString>> boxes{{"Edit6", "djbh"}, {"Edit1", "jbrbh"}, {"Edit2", "jbrxm"}};
    if (!t.warehouseLabel.isEmpty() && qobject_cast<QComboBox *>(form.control(QStringLiteral("ComboBox1"))))
        boxes << qMakePair(QStringLiteral("ComboBox1"), QStringLiteral("ckmc"));
    if (!t.typeColumn.isEmpty())
        boxes << qMakePair(QStringLiteral("ComboBox2"), t.typeColumn);
    for (const auto &[box, column] : boxes)
        differ(box, form.boxText(box), h.value(column).toString());
    const auto *date = qobject_cast<QDateEdit *>(form.control(QStringLiteral("DateTimePicker1")));
    differ(QStringLiteral("DateTimePicker1"), date ? date->date().toString(QStringLiteral("yyyy-MM-dd")) : QString(), dayOf(h.value(QStringLiteral("kdrq"))));
    for (const DocumentMemo &m : memos) {
        if (m.control.isEmpty() || m.headerField.isEmpty())
            continue;
        if (m.source == DocumentMemo::Field)
            differ(m.control, form.boxText(m.control), h.value(m.headerField).toString());
        else if (m.source == DocumentMemo::Contact && !h.value(QStringLiteral("lxr_xm")).toString().isEmpty())
            differ(m.control, form.boxText(m.control),
                   h.value(QStringLiteral("lxr_xm")).toString() + QChar(0x3010) + h.value(QStringLiteral("lxr_bh")).toString() + QChar(0x3011));
    }

    // The grid, cell by cell.
    EntryGridModel *model = form.lineModel();
    if (model->rowCount() != lines.size())
        out << QStringLiteral("grid: %1 rows, %2 stored lines").arg(model->rowCount()).arg(lines.size());
    for (int r = 0; r < qMin(model->rowCount(), static_cast<int>(lines.size())); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString field = model->columns().at(c).field;
            differ(QStringLiteral("line %1 %2").arg(r + 1).arg(field), model->index(r, c).data().toString(), cellText(field, lines[r].value(field)));
        }

    // The footer: the count and every amount sum, each read with its column in sight.
    int sums = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->columns().at(c).field;
        if (model->rowCount() > 0) {
            form.lineView()->scrollTo(model->index(0, c));
            QCoreApplication::processEvents();
        }
        const QString title = form.footer()->cellText(c, 0), shown = form.footer()->cellText(c, 1);
        if (title == QStringLiteral("记录数")) {
            differ(QStringLiteral("footer count"), shown, QString::number(lines.size()));
        } else if (title == QStringLiteral("总额")) {
            double sum = 0;
            for (const QVariantMap &l : lines)
                sum += l.value(field).toDouble();
            differ(QStringLiteral("footer ") + field, shown, FormatWithMask(sum, SystemSettings.ze));
            ++sums;
        }
    }
    if (sums == 0)
        out << QStringLiteral("footer: no amount sum");

    // 打印: the stored lines as the band, every memo the document fills, the total in words.
    docfx::PreviewCapture print;
    form.printDocument();
    if (print.calls != 1)
        return out << QStringLiteral("打印 previewed nothing");
    if (printed)
        *printed = print.data;
    const report::Data band = documentLinesData(t, lines);
    if (print.data.fields != band.fields || print.data.rows != band.rows)
        out << QStringLiteral("print: the band is not the stored lines");
    if (print.data.sums != band.sums)
        out << QStringLiteral("print: the band's sums are not the stored lines'");
    for (const DocumentMemo &m : memos) {
        QString stored;
        switch (m.source) {
        case DocumentMemo::Field: stored = h.value(m.headerField).toString(); break;
        case DocumentMemo::Contact: stored = h.value(QStringLiteral("lxr_xm")).toString(); break;
        case DocumentMemo::Date:
        case DocumentMemo::ShortDate: stored = dayOf(h.value(QStringLiteral("kdrq"))); break;
        case DocumentMemo::Capitals: stored = AmountInCapitals(h.value(QStringLiteral("ze")).toDouble()); break;
        default: continue;  // the company's and the operator who prints
        }
        differ(QStringLiteral("print ") + m.memo, print.data.memos.value(m.memo), stored);
    }
    return out;
}

} // namespace storedview
