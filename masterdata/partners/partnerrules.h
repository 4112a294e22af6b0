#pragma once
// Business partners without a window: the statements of the list and the picker, the add, modify
// and delete saves (partner and contacts in one transaction), the 16-criteria query, and the
// dataset pair (partner rows, contacts of the current partner) that the partner forms write into.

#include "masterdata/masterlist/listactions.h"
#include "masterdata/masterlist/masterlist.h"
#include "platform/grid/griddataset.h"
#include "platform/db.h"
#include "platform/grid/listgrid.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kv::partners {

// sp_wldwb's columns in the list's order (the grid shows all but the three codes).
const QStringList &partnerFields();
// sp_wldw_lxrb's columns.
const QStringList &contactFields();
QString partnerLabel(const QString &field);
QString contactLabel(const QString &field);

using kv::SqlText;
using masterlist::Status;  // 正常, 停用, 全部
using masterlist::kStopped;
using masterlist::kInUse;

// sp_wldwb as the shared list design reads it.
const masterlist::MasterTable &partnerTable();

// The first 100 partners not stopped, as the list and the picker open.
SqlText openingQuery();
// Every partner (全部).
SqlText allQuery();
// The category node (kRootCode for the root) and everything below it, with the status choice.
SqlText filterQuery(const QString &categoryCode, Status status);
// 查询&Y: code equal, name anywhere; both empty lists every partner, stopped ones too.
SqlText quickSearch(const SqlDialect &d, const QString &code, const QString &name);
// The contacts of one partner, by name.
SqlText contactsQuery(const QString &wldwbh);

// The sixteen criteria of 查询往来单位信息; empty ones take no part.
struct FindCriteria {
    QString wldwbh;                // equal
    QString wldwmc;                // anywhere
    QString category, flbh;        // the category edit; when not empty, flbh and below
    QString dz, dh, cz, yb;        // anywhere
    QString qygm, qyxz;            // equal, as typed
    QString region, dqbh;          // the region edit; dqbh and below
    QString industry, hybh;        // the industry edit; hybh and below
    QString jzfs, jyzt;            // equal, as typed
    QString jycp, bz;              // anywhere
    QString ty;                    // equal, as typed
};
SqlText findQuery(const SqlDialect &d, const FindCriteria &c);

// The offers of the combo boxes.
const QStringList &companySizes();    // 企业规模
const QStringList &companyTypes();    // 企业性质
const QStringList &tradingStates();   // 交易状态
const QStringList &sexes();           // 男, 女

// One contact of the buffer; id 0 for a contact not stored yet.
struct Contact {
    qint64 id = 0;
    QString xm, bm, lxdh, zw, xb, bz;
    bool operator==(const Contact &o) const
    {
        return id == o.id && xm == o.xm && bm == o.bm && lxdh == o.lxdh && zw == o.zw && xb == o.xb && bz == o.bz;
    }
};
QVariantMap rowOf(const Contact &c, const QString &wldwbh = QString());
Contact contactOf(const QVariantMap &row);

// The control of the contact editor a refusal focuses.
enum class ContactField { None, Name, Phone, Department, Post, Sex, Remark };
struct ContactCheck {
    QString message;   // empty: acceptable
    ContactField focus = ContactField::None;
    bool ok() const { return message.isEmpty(); }
};
// 保存 of the contact editor: name required, no 【 or 】 in it, sex empty or 男/女, lengths.
ContactCheck checkContact(const Contact &c);

// What the add and modify dialogs hold.
struct PartnerEntry {
    QString wldwbh, wldwmc;
    QString flbh, flmc;      // chosen category code and the visible name
    QString dz, dh, cz, yb, qygm, qyxz;
    QString dqbh, dqmc;
    QString hybh, hymc;
    QString jzfs, jyzt, jycp, bz;
    bool stopped = false;    // modify only
};
QVariantMap rowOf(const PartnerEntry &e);
PartnerEntry entryOf(const QVariantMap &row);

enum class Field { None, Code, Name, Category, Address, Phone, Fax, Postcode, Size, Type, Region, Industry,
                   Settlement, Trading, Products, Remark, Stopped, Contacts };

struct SaveResult {
    bool ok = false;
    QString message;           // shown when not ok
    Field focus = Field::None;
    QVariantMap row;           // the partner as stored (ok)
    QList<Contact> contacts;   // the contacts as stored, with their ids (ok)
};

inline const QString kSaveError = QStringLiteral("保存数据时出现错误!");
inline const QString kContactSaveError = QStringLiteral("保存联系人时出现错误!");
using masterlist::kDeleteError;
inline const QString kLinkedToGoods = QStringLiteral("此往来单位信息已经在商品信息中使用了,不能删除!");
using masterlist::kNoRowToModify;
using masterlist::kNoRowToDelete;
using masterlist::kNoRowChosen;
using masterlist::kAskDelete;
inline const QString kQueryError = QStringLiteral("查询过程中出现错误!");

class PartnerRules {
public:
    explicit PartnerRules(Database &db) : m_db(db) {}

    // A new partner with its contacts: code typed or drawn (autoNumber), contacts inserted before
    // the partner, all in one transaction.
    SaveResult add(const PartnerEntry &e, const QList<Contact> &contacts, bool autoNumber);
    // The partner `current` (its stored code) changed: the contact buffer is applied by id against
    // `original` (inserts, updates, deletes), then the partner row, in one transaction.
    SaveResult modify(const QVariantMap &current, const PartnerEntry &e, const QList<Contact> &original,
                      const QList<Contact> &buffer);
    // Refused while a goods link names the partner; otherwise its contacts and the partner go in one
    // transaction. ok, or the message to show.
    SaveResult remove(const QString &wldwbh);
    // A goods link (customer or supplier) names the partner.
    bool linkedToGoods(const QString &wldwbh);

    // Up to five partners whose names are like the text: name, code.
    QList<QPair<QString, QString>> suggestions(const QString &name);
    // The read of the settlement methods offered by 结帐方式, by name.
    static QString settlementMethodsSql();
    QList<Contact> contactsOf(const QString &wldwbh);

    bool codeExists(const QString &wldwbh);
    bool settlementExists(const QString &jzfs);
    bool treeCodeExists(const QString &table, const QString &column, const QString &code);

private:
    // The checks both saves share (name, tree codes, settlement, lengths); ok when all pass.
    SaveResult checkEntry(const PartnerEntry &e, bool withCode);
    void insertContact(const QString &wldwbh, Contact &c);
    Database &m_db;
};

// The partner's fields as a document takes them over (PartnerCodeExit), and its contacts as the
// document's contact box lists them: name + "【" + id + "】".
struct PartnerLookup {
    bool found = false;
    QString wldwbh, wldwmc, dz, dh, cz;
    bool stopped = false;    // documents that take no stopped partner test this themselves
    QStringList contactItems;
};
// Throws DbError.
PartnerLookup PartnerCodeExit(Database &db, const QString &code);
QString contactItem(const QString &xm, qint64 id);
// Splits a contact item at "【" and "】"; false when the text is no item.
bool splitContactItem(const QString &item, QString *xm, qint64 *id);

// The rows a partner form shows and writes into: the list's grids or a picker's (ADOQuery1 and
// ADOQuery3 of the original forms).
class PartnerDataset : public GridDataset {
public:
    PartnerDataset(ListGrid *partners, ListGrid *contacts, Database &db)
        : GridDataset(partners, db, partnerFields()), m_contacts(contacts) {}
    ListGrid *contactGrid() const { return m_contacts; }

    // The contacts of the current partner read again; a failure leaves them empty, silently.
    void loadContacts();
    QList<Contact> contacts() const;

protected:
    void changed() override { loadContacts(); }

private:
    QPointer<ListGrid> m_contacts;
};

} // namespace kv::partners
