/*
 * Keeps four program-wide openers as function-local statics, handed out by reference; each is
 * empty until assigned, and calling an empty one throws std::bad_function_call.
 */
#include "masterdata/goods/picker/goodsforms.h"

namespace kv {

GoodsFormOpener &GoodsForms::add()
{
    static GoodsFormOpener f;
    return f;
}

GoodsFormOpener &GoodsForms::modify()
{
    static GoodsFormOpener f;
    return f;
}

std::function<void(QWidget *)> &GoodsForms::categoryPicker()
{
    static std::function<void(QWidget *)> f;
    return f;
}

std::function<void(QWidget *)> &GoodsForms::partnerPicker()
{
    static std::function<void(QWidget *)> f;
    return f;
}

} // namespace kv
