/*
 * Describes the staff import to the shared master-list importer: the table, the number series, the
 * labels, and a build callback that turns one sheet row into a row of sp_ryb.
 */
#include "staffimport.h"
#include "staffrules.h"

namespace kv::staff {

const masterlist::ImportSpec &staffImport()
{
    // Filled once, on first use; later calls return the same object.
    static const masterlist::ImportSpec s = [] {
        masterlist::ImportSpec s;
        s.table = &staffTable();
        s.numbering = MasterCode::Staff;
        s.codeLabel = QStringLiteral("人员编号");
        s.nameLabel = QStringLiteral("人员姓名");
        s.noun = QStringLiteral("人员");
        s.refuseAdministrator = true;
        s.build = [](masterlist::ImportContext &run, const masterlist::ImportCells &cell, const QString &number,
                     const QString &name) {
            // Column 3 names the department: bmbh takes its code, rybm the name as written.
            const QString department = cell(3);
            QString code;
            // An empty department passes and leaves bmbh empty. A name that sp_bmb does not hold
            // throws, with the person and the department in the message.
            if (!department.isEmpty()
                && !run.lookUp(QStringLiteral("sp_bmb"), QStringLiteral("bmbh"), QStringLiteral("bmmc"), department, &code))
                throw masterlist::ImportRefused{QStringLiteral("人员姓名为:") + name + QStringLiteral("的所在部门:") + department
                                                + QStringLiteral("不存在,请先将此部门加到部门信息中去!")};
            // ryty is not read from the sheet, so imported staff start in use.
            return QVariantMap{{QStringLiteral("rybh"), number},     {QStringLiteral("ryxm"), name},
                               {QStringLiteral("bmbh"), code},       {QStringLiteral("rybm"), department},
                               {QStringLiteral("ryzw"), cell(4)},    {QStringLiteral("ryty"), masterlist::kInUse},
                               {QStringLiteral("rybz"), cell(5)}};
        };
        return s;
    }();
    return s;
}

} // namespace kv::staff
