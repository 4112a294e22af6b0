/*
 * Registers eight document types in two passes over the same codes, first as trade members and
 * then with their five form classes each, and wires the shared pickers last.
 */
#include "loans/loanforms.h"

#include "stock/trade/tradedocs.h"

namespace kv::loans {

QStringList typeCodes()
{
    return {QStringLiteral("lyd"), QStringLiteral("lyghd"), QStringLiteral("jrd"), QStringLiteral("jrghd"),
            QStringLiteral("jcd"), QStringLiteral("jcghd"), QStringLiteral("hzd"), QStringLiteral("zsd")};
}

void registerLoanForms()
{
    for (const QString &code : typeCodes())
        registerTradeMember(code);
// The one token gives both class names and code: KV_REGISTER(lyd) registers Tsp_lydgl_frm and its
// four siblings under "lyd". A type added to typeCodes() needs its own line below, since the loop
// above doesn't register these forms.
#define KV_REGISTER(doc)                                                                                              \
    registerDocumentForms<Tsp_##doc##gl_frm, Tsp_##doc##gladd_frm, Tsp_##doc##glupdate_frm, Tsp_##doc##glfind_frm, \
                          Tsp_##doc##glsz_frm>(QStringLiteral(#doc));
    KV_REGISTER(lyd)
    KV_REGISTER(lyghd)
    KV_REGISTER(jrd)
    KV_REGISTER(jrghd)
    KV_REGISTER(jcd)
    KV_REGISTER(jcghd)
    KV_REGISTER(hzd)
    KV_REGISTER(zsd)
#undef KV_REGISTER
    wireSharedPickers();
}

} // namespace kv::loans
