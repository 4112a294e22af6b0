#pragma once
// The stock-take's add and modify forms (Tsp_sppdgladd_frm 添加商品盘点, Tsp_sppdglupdate_frm
// 修改商品盘点): the warehouse comes only from the warehouse picker (盘仓库) and its whole stock is
// loaded as the count; only pdsl, dj and bz are edited; a goods may be counted once. The header is
// checked and numbered by the family's services; the list is told only after a commit.

#include "masterdata/goods/picker/spselect_frm.h"
#include "stock/adjust/stocktake/stocktakemodel.h"
#include "stock/adjust/stocktake/stocktakeservice.h"
#include "stock/docs/entryparts.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace kv {

class DocumentListForm;
class FooterStrip;
class GoodsLineInsert;
class Tsp_ckselect_frm;

class StockTakeEntryForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    StockTakeEntryForm(Mode mode, Database &db, DocumentListForm *list, QWidget *parent = nullptr);
    ~StockTakeEntryForm() override;

    Mode mode() const { return m_mode; }
    StockTakeLines &lines() { return m_lines; }
    StockTakeModel *lineModel() const { return m_model; }
    StockTakeFooterModel *footerModel() const { return m_footerModel; }
    QTableView *lineView() const { return m_view; }
    FooterStrip *footer() const { return m_footer; }
    QWidget *control(const QString &name) const { return m_parts.control(name); }
    QString boxText(const QString &name) const;
    bool isSaved() const { return m_saved; }
    DocumentHeaderInput headerInput() const;

    // The warehouse picker, made on first use; tests drive it.
    Tsp_ckselect_frm &warehousePicker();
    // Loads the named warehouse as the count (盘仓库 after the picker); false when the load failed.
    bool loadWarehouse(const QString &ckmc);

public slots:
    void chooseWarehouse();  // 盘仓库
    bool save();             // 保存
    void printDocument();    // 打印
    void addLine();          // 增行
    void removeLine();       // 删行
    void removeAllLines();   // 删除全部
    void openGoodsPicker();  // 商品信息
    void handlerExit();
    void pickPerson();

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // Throws DbError, what was read so far applied.
    void readSettings(bool applyDefault);
    void setState(bool editing, bool saved);
    void updateLineButtons();
    bool appendGoods(const QSqlRecord &goods, QLineEdit *select);
    bool refuseDuplicate(const QString &spbh, QLineEdit *select);
    void focusField(const QString &field);
    // A stored header in the boxes (columns in lower case).
    void showHeader(const QVariantMap &header);
    // After a save: the stock-take as stored in place of what the form held; false when it could not be read.
    bool showStored(const QString &djbh);
    // The saved form's state and its document forgotten.
    EntryParts::SavedDocument savedState();
    // `saved` reads the stored lines into `stored` and shows them with the stored header.
    void readsStored(EntryParts::SavedDocument &saved, std::vector<StockTakeLine> &stored);

    Mode m_mode;
    Database &m_db;
    DocumentListForm *m_list;
    EntryParts m_parts;
    StockTakeService m_service;
    StockTakeLines m_lines;
    std::unique_ptr<GoodsLineInsert> m_insert;
    GoodsPickerSlot m_picker;
    std::unique_ptr<Tsp_ckselect_frm> m_warehousePicker;
    StockTakeModel *m_model = nullptr;
    StockTakeFooterModel *m_footerModel = nullptr;
    QTableView *m_view = nullptr;
    FooterStrip *m_footer = nullptr;
    bool m_required = false;
    DocumentHeaderInput m_opened;  // the modify form's header as it showed the stock-take when opened
    QString m_openFailed;          // the modify form's failed read of its lines, told when it shows
    bool m_saved = false;
    bool m_shown = false;
};

class Tsp_sppdgladd_frm : public StockTakeEntryForm {
public:
    Tsp_sppdgladd_frm(Database &db, DocumentListForm *list, QWidget *parent = nullptr) : StockTakeEntryForm(Mode::Add, db, list, parent) {}
};

class Tsp_sppdglupdate_frm : public StockTakeEntryForm {
public:
    Tsp_sppdglupdate_frm(Database &db, DocumentListForm *list, QWidget *parent = nullptr) : StockTakeEntryForm(Mode::Modify, db, list, parent) {}
};

} // namespace kv
