#pragma once
// The frame of every analysis: the analysis form (an MDI child with one read-only result grid,
// 查询 打印 导出 网格列 退出, rights, layout file, print popup) and its filter form (caption 查询, the
// member's boxes, date ranges or year), which builds the member's statement and runs it on the
// analysis form, staying open for the next run.

#include "analysis/members.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "shell/gridkit/confirmdialog.h"
#include "shell/gridkit/listform.h"

#include <QHash>
#include <QSet>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace kv::analysis {

inline const QString kQueryFailed = QStringLiteral("查询过程中出现错误!");

class AnalysisForm : public MdiListForm, public ListPane {
    Q_OBJECT
public:
    AnalysisForm(const AnalysisMember &member, Database &db, QWidget *parent = nullptr);
    ~AnalysisForm() override;

    const AnalysisMember &member() const { return m_member; }
    Database &db() { return m_db; }

    // Runs a statement into the grid. A failure shows "查询过程中出现错误!" over `messageParent` and
    // leaves the grid empty; false then. `year` is the year the statement covers (chart forms).
    bool runQuery(const AnalysisSql &q, QWidget *messageParent, int year = 0);
    // The rows of a statement as the grid shows them; throws DbError.
    RowSet resultRows(const AnalysisSql &q);
    // Whether the statement left `field` of a row of the grid empty (shown as the mask's zero).
    bool measureWasEmpty(int row, const QString &field) const { return m_empty.value(field.toLower()).contains(row); }
    // The statement the form opens with: the member's columns and no rows (twelve empty months on
    // the chart forms).
    AnalysisSql designStatement() const;

    // 查询: the filter form, modal, freed afterwards.
    void find();
    QDialog *createFindForm();
    std::function<QDialog *(AnalysisForm &)> findFactory;

protected:
    // After a successful run (the chart forms retitle and redraw).
    virtual void queried(int year) { Q_UNUSED(year); }
    // The print item: the template's preview; a failure in the general error box, or (the four
    // sales detail and summary forms) ignored.
    void printReport();

private:
    // Runs the statement into the grid, noting its empty measures; throws DbError.
    void showResult(const AnalysisSql &q);
    RowSet readRows(const AnalysisSql &q, QHash<QString, QSet<int>> *empty);
    const AnalysisMember &m_member;
    Database &m_db;
    QHash<QString, QSet<int>> m_empty;  // field -> rows the statement left empty
};

class AnalysisFindForm : public ConfirmDialog {
    Q_OBJECT
public:
    explicit AnalysisFindForm(AnalysisForm *form, QWidget *parent = nullptr);
    ~AnalysisFindForm() override;

    // The boxes as they are: their conditions in tab order, then the ticked date ranges.
    Conditions conditions() const;
    int year() const;
    AnalysisSql statement() const;
    // 确定: takes a date being typed, runs the statement on the analysis form.
    bool run();

    QLineEdit *edit(const QString &name) const;
    QCheckBox *tick(int number) const;
    QDateEdit *date(int number) const;
    QDateEdit *yearBox() const { return m_year; }
    // What a tree picker hands back into a read-only box (Edit54, Edit60, Edit61): the kept code and
    // the shown name; the root gives both empty, which drops the condition.
    void setPicked(const QString &box, const QString &code, const QString &name);

protected:
    void confirmed(QObject *from) override;
    void showEvent(QShowEvent *e) override;

private:
    void pick(const FilterBox &box);
    AnalysisForm *m_form;
    QHash<QString, QString> m_codes;  // read-only box -> kept code
    QDateEdit *m_year = nullptr;
    GoodsPickerSlot m_goodsPicker;
};

} // namespace kv::analysis
