#include "shell/mainwin/main_frm.h"

namespace kv {

Tsp_main_frm *sp_main_frm = nullptr;

Tsp_main_frm::Tsp_main_frm(QWidget *parent) : QMainWindow(parent) { sp_main_frm = this; }
Tsp_main_frm::~Tsp_main_frm()
{
    if (sp_main_frm == this)
        sp_main_frm = nullptr;
}
void Tsp_main_frm::applyMenuRights() {}
void Tsp_main_frm::setStatusText(int, const QString &) {}
void Tsp_main_frm::startSession() { showMaximized(); }

} // namespace kv
