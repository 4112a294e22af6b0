#pragma once
// The list form of a flat list or of the warehouses (an MDI child) with its add, modify and query
// dialogs. One design for the five members; the dialogs write into the list form's rows.

#include "flatlist.h"
#include "shell/formregistry.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv {

class ListGrid;
class NameSuggester;

class FlatListForm : public QWidget, public ReadsAgain {
    Q_OBJECT
public:
    FlatListForm(FlatList list, QWidget *parent = nullptr, Database *db = nullptr);
    // The rows of the last read read again, the row that was current current again while it is there.
    Outcome readAgain() override;
    const FlatListSpec &spec() const { return m_spec; }
    Database &db() const;
    ListGrid *grid() const { return m_grid; }
    QPushButton *allButton() const { return m_all; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *queryButton() const { return m_query; }
    QPushButton *closeButton() const { return m_close; }

    // Runs the given dialog modally: tests replace it to drive the dialog before it blocks.
    static std::function<void(QDialog *)> &dialogRunner();
    // The grid's rows from `read`; when it throws, the grid is emptied before `failed` and the cause
    // are told (no rows of an earlier read stay under a failure). False then. `read` is kept for
    // readAgain, so it holds copies of what it needs, never a dialog or its boxes.
    bool loadRows(const std::function<RowSet()> &read, const QString &failed, QWidget *messageParent);

public slots:
    void showAll();
    void addRows();
    void modifyCurrent();
    void deleteCurrent();
    void openQuery();
    void loadFirst();

protected:
    void showEvent(QShowEvent *e) override;

private:
    const FlatListSpec &m_spec;
    Database *m_db;
    ListGrid *m_grid;
    QPushButton *m_all, *m_add, *m_modify, *m_delete, *m_query, *m_close;
    bool m_modifyAllowed = true;
    bool m_opened = false;  // loaded at the first show only, never again on re-show
    std::function<RowSet()> m_read;  // the rows' last read
    QString m_readFailed;            // and its message
};

// Add (modifying = false) or modify dialog: one name edit with suggestions, 确定&Y and 退出&Q.
class FlatListEditDialog : public QDialog {
    Q_OBJECT
public:
    FlatListEditDialog(FlatListForm *list, bool modifying, QWidget *parent = nullptr);
    QLineEdit *nameEdit() const { return m_name; }
    QListWidget *suggestionList() const { return m_suggestList; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *closeButton() const { return m_close; }
public slots:
    void confirm();
private:
    FlatListForm *m_list;
    bool m_modifying;
    QLabel *m_label;
    QLineEdit *m_name;
    QListWidget *m_suggestList;
    NameSuggester *m_suggester;
    QPushButton *m_ok, *m_close;
};

// Query dialog: an exact name, or every row for an empty edit; stays open for further queries.
class FlatListQueryDialog : public QDialog {
    Q_OBJECT
public:
    FlatListQueryDialog(FlatListForm *list, QWidget *parent = nullptr);
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }
public slots:
    void confirm();
private:
    FlatListForm *m_list;
    QLineEdit *m_name;
    QPushButton *m_ok, *m_close;
};

#define KV_FLAT_LIST_FORM(cls, list)                                                          \
    class cls : public FlatListForm {                                                         \
    public:                                                                                   \
        explicit cls(QWidget *parent = nullptr) : FlatListForm(list, parent) {}               \
    };
KV_FLAT_LIST_FORM(Tsp_dw_frm, FlatList::Units)
KV_FLAT_LIST_FORM(Tsp_jzfs_frm, FlatList::SettlementMethods)
KV_FLAT_LIST_FORM(Tsp_rklb_frm, FlatList::StockInTypes)
KV_FLAT_LIST_FORM(Tsp_cklb_frm, FlatList::StockOutTypes)
KV_FLAT_LIST_FORM(Tsp_ck_frm, FlatList::Warehouses)
#undef KV_FLAT_LIST_FORM

} // namespace kv
