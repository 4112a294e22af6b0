#pragma once
// The session records and the picker hand-over records of the main program: one instance each for
// the whole process, touched only by the user-interface thread.

#include "platform/db.h"

#include <QString>

class QTableView;

namespace kv {

struct Tserver {
    QString DataSource;
    QString InitialCatalog;  // the chosen account set's name (ztmc)
    QString Password;        // the server login's password as encrypt gives it
};

struct Tsp_user {
    QString czybh;  // operator number; "00000" is the built-in administrator
    QString czyxm;
    QString czyqx;  // rights string
};

struct Tsp_gsxx {
    QString gsmc, gsdz, lxdh, gscz;
};

struct Tsp_sz {
    QString sn = QStringLiteral("0.##");  // quantity mask
    QString dj = QStringLiteral("0.##");  // unit price mask
    QString ze = QStringLiteral("0.##");  // amount mask
    int bh = 0;                           // 1 = master codes drawn automatically
};

// Hand-over to pickers.
struct Tsp_spbs {
    int CallerCode[2] = {0, 0};
    QString PriceSource;
};
struct Tgl_bs {
    QString PartnerCode;
    int CallerMode = 0;
};
struct Tlszfc {
    QString Warehouse;
    QString Unused1, Unused2, Unused3;
};

// Picker results; PickStatus 2 means the user confirmed.
struct Tsp_fl { QString code, name; int PickStatus = 0; };
using Tsp_dq = Tsp_fl;
using Tsp_hy = Tsp_fl;
using Tsp_bm = Tsp_fl;
using Twldw_fl = Tsp_fl;
struct Tsp_ry { QString rybh, ryxm, rybm, ryzw; int PickStatus = 0; };
struct Twldw { QString fields[17]; int PickStatus = 0;
    QString wldwbh() const { return fields[0]; } QString wldwmc() const { return fields[1]; }
    QString dz() const { return fields[3]; } QString dh() const { return fields[4]; } QString cz() const { return fields[5]; } };
struct Tsp_result { QString text; int PickStatus = 0; };
using Tsp_ck = Tsp_result;
using Tsp_rklb = Tsp_result;
using Tsp_cklb = Tsp_result;
struct Tsp { QString spbh, spmc; int PickStatus = 0; };

inline Tserver CurrentServer;
inline Tsp_user CurrentUser;
inline Tsp_gsxx CurrentCompany;
inline Tsp_sz SystemSettings;

inline Tsp_spbs CallerCode;  // CallerCode.CallerCode[0/1] and .PriceSource
inline Tgl_bs PartnerGoodsCall;
inline Tlszfc StockPickerWarehouse;

inline Tsp_fl PickedCategory;
inline Tsp_dq PickedRegion;
inline Tsp_hy PickedIndustry;
inline Tsp_bm PickedDepartment;
inline Twldw_fl PickedPartnerCategory;
inline Tsp_ry PickedPerson;
inline Twldw PickedPartner;
inline Tsp_ck PickedWarehouse;
inline Tsp_rklb PickedStockInType;
inline Tsp_cklb PickedStockOutType;
inline Tsp PickedGoods;

// The grid handed to the column chooser.
inline QTableView *ColumnChooserGrid = nullptr;

// The session connection every business form works on.
Database &SessionDb();

// The PickStatus protocol: reset on show, +1 on confirm, +1 on close.
template <typename R> void pickShown(R &r) { r.PickStatus = 0; }
template <typename R> void pickConfirmed(R &r) { r.PickStatus += 1; }
template <typename R> void pickClosing(R &r) { r.PickStatus += 1; }
template <typename R> bool pickAccepted(const R &r) { return r.PickStatus == 2; }

} // namespace kv
