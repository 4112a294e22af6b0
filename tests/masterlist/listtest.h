#pragma once
// What the tests of the master lists (staff, partners) share: screenshots, the rows a grid shows,
// choosing a row by its code, workbooks written by the export's writer, and an import run that
// records its questions and progress.

#include "package/export.h"
#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "platform/workbook.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

namespace listtest {

// A picture of the form in KORVANE_SHOTS, when it is set.
inline void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The codes of the rows the grid shows, in display order.
inline QStringList shownCodes(const kv::ListGrid *g, const QString &codeField)
{
    QStringList out;
    for (int r : g->displayOrder())
        out << g->value(r, codeField).toString();
    return out;
}

// Makes the row with the code current; false when there is none.
inline bool selectRow(kv::ListGrid *g, const QString &codeField, const QString &code)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, codeField).toString() == code) {
            g->setCurrentRow(r);
            return g->currentRow() == r;
        }
    return false;
}

// An .xls workbook with the header row and the rows, as the export writes it.
inline QString writeBook(const QTemporaryDir &dir, const QString &name, const QList<QStringList> &rows, const QStringList &header)
{
    pelmaro::ExportTable t;
    for (const QString &h : header)
        t.columns << pelmaro::ExportColumn{h, false, 90};
    t.rows = rows;
    const QString path = dir.filePath(name);
    pelmaro::writeXls(path, t);
    return path;
}

template <class Outcome> struct ImportRun {
    Outcome out;
    QStringList asked;
    int started = -1;
    int steps = 0;
};

// Imports the workbook at path; questions are answered from `answers` (No when they run out). A
// file that is no workbook gives its reading error as the outcome's message.
template <class Importer, class Options>
auto importFile(kv::Database &db, const QString &path, const Options &o, QList<bool> answers)
{
    ImportRun<decltype(std::declval<Importer &>().run(std::declval<const kv::WorkbookSheet &>()))> run;
    kv::WorkbookSheet sheet;
    QString error;
    if (!sheet.open(path, &error)) {
        run.out.message = error;
        return run;
    }
    Importer imp(db, o);
    imp.ask = [&](const QString &q) {
        run.asked << q;
        return answers.isEmpty() ? false : answers.takeFirst();
    };
    imp.started = [&](int maximum) { run.started = maximum; };
    imp.step = [&] { ++run.steps; };
    run.out = imp.run(sheet);
    return run;
}

} // namespace listtest
