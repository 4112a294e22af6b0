#pragma once
// Registers the staff list with the main menu and the main page (基础信息 > 人员信息, 301).

namespace kv::staff {
void registerStaffForms();
}
