#pragma once
// Registers the partner list with the main menu and the main page (基础信息 > 往来单位信息, 311),
// and hands the partner picker to the goods forms.

namespace kv::partners {
void registerPartnerForms();
}
