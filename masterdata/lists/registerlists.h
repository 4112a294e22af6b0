#pragma once
// Registers the basic-list forms with the main menu and the main page (基础信息 300-313).

namespace kv {
void registerListForms();
}
