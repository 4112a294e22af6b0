/*
 * Runs one import of goods from a worksheet. The opened sheet goes through GoodsImporter under a
 * progress display, and the outcome decides which callback the owner gets. A committed run passes
 * its rows to appended, while a refused one shows its message and calls reopen.
 */
#include "goodsdr_frm.h"

#include "platform/dialogs.h"
#include "shell/session.h"

#include <QCheckBox>

namespace kv::goods {

Tsp_spdr_frm::Tsp_spdr_frm(Database &db, QWidget *parent)
    : ImportDialog({QStringLiteral("sp_spdr_frm"), QStringLiteral("导入商品信息"), QStringLiteral("名称重复提示"),
                    QStringLiteral("1.标准的Excel格式在本系统目录的excel文件夹里面,请\n按里面格式填写相关信息。\n"
                                      "2.选择自动生成编号,商品编号将由系统自动产生。\n3.选择名称重复提示,已经存在相同名称时系统将提示\n"
                                      "是否导入。\n4.部分没有导入进来的资料可以用系统的修改功能来修\n改。"),
                    130, QSize(400, 340)},
                   parent),
      m_db(db)
{
}

bool Tsp_spdr_frm::runImport()
{
    // Holds suspend by reference, so its destructor releases the redraws on each return path,
    // after appended or reopen has run.
    struct Hold {
        std::function<void(bool)> &f;
        explicit Hold(std::function<void(bool)> &s) : f(s) { if (f) f(true); }
        ~Hold() { if (f) f(false); }
    } hold(suspend);  // the list is redrawn once, whatever the outcome
    XlsSheet sheet;
    if (!openSheet(sheet))
        return false;
    ImportOptions o;
    o.autoNumber = autoNumberCheck->isChecked();
    o.askDuplicateName = duplicateNameCheck->isChecked();
    o.snMask = SystemSettings.sn;
    o.djMask = SystemSettings.dj;
    GoodsImporter importer(m_db, o);
    const ImportOutcome out = runWithProgress(importer, sheet);
    // An empty message ends the run silently, with neither callback called.
    if (out.message.isEmpty())
        return false;  // nothing to import
    if (out.committed) {
        if (appended)
            appended(out.rows);
        showInfo(out.message, this);
        return true;
    }
    showInfo(out.message, this);
    if (reopen)
        reopen();
    return false;
}

} // namespace kv::goods
