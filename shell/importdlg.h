#pragma once
// The import dialog that staff, partners and goods share: the path with its ▼, the two options,
// the note, 确定 and 退出; the path checks, the workbook and the progress window around a run.

#include "platform/dialogs.h"
#include "platform/workbook.h"
#include "shell/jd_frm.h"

#include <QApplication>
#include <QDialog>
#include <QSize>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kv {

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        QString objectName;        // "sp_rydr_frm"
        QString title;             // "导入人员信息"
        QString duplicateCaption;  // "姓名重复提示"
        QString note;
        int noteHeight = 100;
        QSize size{380, 290};
    };
    ImportDialog(const Texts &texts, QWidget *parent = nullptr);
    // 确定: true when rows were stored.
    virtual bool runImport() = 0;

    QLineEdit *pathEdit;
    QToolButton *browseButton;
    QCheckBox *autoNumberCheck, *duplicateNameCheck;
    QPushButton *okButton, *quitButton;

protected:
    // The path checks and the first sheet; false after the message was shown.
    bool openSheet(WorkbookSheet &sheet);
    // Runs an importer (its started/step/ask callbacks and run(sheet)) behind the progress window.
    template <class Importer>
    auto runWithProgress(Importer &importer, const WorkbookSheet &sheet)
    {
        Tsp_jd_frm *progress = nullptr;
        importer.started = [&](int maximum) {
            progress = new Tsp_jd_frm(QApplication::activeWindow());
            progress->setMaximum(maximum);
            progress->showNow();
        };
        importer.step = [&] {
            if (progress)
                progress->step();
        };
        importer.ask = [this](const QString &q) { return askYesNo(q, this); };
        auto out = importer.run(sheet);
        closeProgress(progress);
        return out;
    }
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void browse();
};

} // namespace kv
