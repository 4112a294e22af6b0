/*
 * Sets up the shared import dialog for staff: form name, texts and sizes go to the base with
 * staffImport(), and the constructor body adds nothing of its own.
 */
#include "rydr_frm.h"

namespace kv::staff {

Tsp_rydr_frm::Tsp_rydr_frm(GridDataset &target, QWidget *parent)
    : MasterImportDialog({QStringLiteral("sp_rydr_frm"), QStringLiteral("导入人员信息"), QStringLiteral("姓名重复提示"),
                          QStringLiteral("1.标准的Excel格式在本系统目录的excel文件夹里面,请\n按里面格式填写相关信息。\n"
                                         "2.选择自动生成编号,人员编号将由系统自动产生。\n3.选择姓名重复提示,已经存在相同姓名时系统将提示\n"
                                         "是否导入。"),
                          100, QSize(380, 290)},
                         staffImport(), target, parent)
{
}

} // namespace kv::staff
