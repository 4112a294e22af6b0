/*
 * Sets up the shared import dialog for partners: form name, title, duplicate-name caption,
 * instructions and sizes go to the base together with partnerImport(), and the constructor body
 * adds nothing.
 */
#include "wldwdr_frm.h"

namespace kv::partners {

Tsp_wldwdr_frm::Tsp_wldwdr_frm(PartnerDataset &target, QWidget *parent)
    : MasterImportDialog({QStringLiteral("sp_wldwdr_frm"), QStringLiteral("导入往来单位信息"), QStringLiteral("名称重复提示"),
                         QStringLiteral("1.标准的Excel格式在本系统目录的excel文件夹里面,请按\n里面格式填写相关信息。\n"
                                        "2.选择自动生成编号,往来单位编号将由系统自动产生。\n3.选择名称重复提示,已经存在相同名称时系统将提示是\n"
                                        "否导入。\n4.部分没有导入进来的资料可以用系统的修改功能来修\n改。"),
                         130, QSize(420, 320)},
                         partnerImport(), target, parent)
{
}

} // namespace kv::partners
