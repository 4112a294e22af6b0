#pragma once
// Printing of a document (打印/设计 of a type's list, 打印 of its add and modify forms): the
// template report/sp_<doc>gl.frf over the document's lines, and the named memos filled from the
// list's current header or from the entry form's boxes. Each type has its own memo map, since later
// types give the same memo names to other fields.

#include "platform/report/report.h"
#include "stock/family/documenttype.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace kv {

class DocumentEntryForm;
class DocumentListForm;

struct DocumentMemo {
    enum Source {
        Company,       // CurrentCompany's name (gsmc)
        CompanyPhone,  // CurrentCompany's telephone (lxdh)
        CompanyFax,    // CurrentCompany's fax (gscz)
        Operator,      // list: the header's last saver (czyxm); entry form: the operator who prints
        Field,         // list: a header column; entry form: a control's text
        Date,          // list: kdrq, its time too when not midnight; entry form: the date box's day
        ShortDate,     // kdrq / the date box: the day only
        Capitals,      // the je sum of the lines in Chinese capitals
        Contact        // list: lxr_xm; entry form: the contact box up to its first "【"
    };
    QString memo;
    Source source = Field;
    QString headerField;  // list
    QString control;      // add and modify forms
};

class DocumentMemoMaps {
public:
    // The type's registered map, else the one of stock-in and stock-out built from its descriptor.
    static QList<DocumentMemo> forType(const DocumentType &type);
    static void registerFor(const QString &code, QList<DocumentMemo> map);
    static QList<DocumentMemo> standard(const DocumentType &type);
};

// What the entry form holds, by control name, as the memos read it.
struct EntryPrintValues {
    QMap<QString, QString> controls;  // Edit6, Edit2, ComboBox1, ComboBox51, ...
    QDate date;                       // DateTimePicker1
    double amountSum = 0;             // je sum of the form's line grid
};

// The memo texts from the list's current header (amountSum: the line grid's je footer sum).
QMap<QString, QString> listDocumentMemos(const DocumentType &type, const QVariantMap &header, double amountSum);
// The memo texts from an entry form's boxes; Memo18 is the operator who prints.
QMap<QString, QString> entryDocumentMemos(const DocumentType &type, const EntryPrintValues &values);

// The date as the memos print it: the day, and the time only when it is not midnight.
QString documentDateText(const QDateTime &dt);
// The sum as the amount mask shows it, in capitals.
QString documentAmountCapitals(double sum);

// The data band: the lines' fields as the list shows them (numbers through their masks).
report::Data documentLinesData(const DocumentType &type, const QList<QVariantMap> &lines);

// Reads an open entry form's boxes.
EntryPrintValues entryPrintValues(DocumentEntryForm &form);

// Prints (or designs, from the list) through the form's own template, kept between uses.
void printFromList(DocumentListForm &list, bool design);
void printFromEntry(DocumentEntryForm &form);

// Puts the two functions above behind the document forms' print hooks.
void installDocumentPrinting();

} // namespace kv
