#pragma once
// The entry-settings dialog "设置" of a document type (Tsp_<doc>glsz_frm), built from the type's
// settings words: required ticks, default values and the price source.

#include "shell/gridkit/confirmdialog.h"
#include "stock/family/documenttype.h"
#include "stock/family/entrysettings.h"

#include <QHash>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace kv {

class DepartmentChoice;

class EntrySettingsForm : public ConfirmDialog {
    Q_OBJECT
public:
    EntrySettingsForm(const DocumentType &type, Database &db, QWidget *parent = nullptr);
    ~EntrySettingsForm() override;

    // Pickers of the ▼ buttons (staff and partner lists live in a lower layer that registers them):
    // each shows its picker modally and leaves the choice in PickedPerson / PickedPartner.
    static std::function<void(QWidget *parent)> &personPicker();
    static std::function<void(QWidget *parent)> &partnerPicker();

    const DocumentType &type() const { return m_type; }
    // control(): by the names of the original dialog (CheckBox1, Edit1, ComboBox1, RadioButton2, ...).
    EntrySettingsValues values() const;

public slots:
    void confirm();  // 确定

protected:
    void showEvent(QShowEvent *e) override;
    // Enter in the staff or partner code box looks its name up first.
    void confirmed(QObject *from) override;

private:
    void fillLists();
    void loadRows();
    // False when the read failed (told).
    bool lookUpStaff();
    bool lookUpPartner();
    void pickStaff();
    void pickPartner();
    QWidget *widgetFor(const QString &word) const;

    Database &m_db;
    const DocumentType &m_type;
    EntrySettings m_settings;
    bool m_loaded = false;
    QHash<QString, QCheckBox *> m_ticks;     // word -> required tick
    QHash<QString, QWidget *> m_defaults;    // word -> QLineEdit or QComboBox
    QLineEdit *m_staffName = nullptr;
    QLineEdit *m_partnerName = nullptr;
    DepartmentChoice *m_department = nullptr;  // the default department (sqbm)
    QList<QRadioButton *> m_prices;          // 成本价, 进价, 售价, 0
};

class Tsp_sprkglsz_frm : public EntrySettingsForm {
    Q_OBJECT
public:
    explicit Tsp_sprkglsz_frm(Database &db, QWidget *parent = nullptr);
};

class Tsp_spckglsz_frm : public EntrySettingsForm {
    Q_OBJECT
public:
    explicit Tsp_spckglsz_frm(Database &db, QWidget *parent = nullptr);
};

} // namespace kv
