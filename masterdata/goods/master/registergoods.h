#pragma once
// Registers the goods list with the main menu (基础信息 → 商品信息, 314) and the goods add and
// modify forms with the goods picker.

namespace kv::goods {
void registerGoodsForms();
}
