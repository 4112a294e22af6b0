#pragma once

namespace kv {
// Registers the administration forms (系统设置 and 修改密码) with the form registry.
void registerAdminForms();
}
