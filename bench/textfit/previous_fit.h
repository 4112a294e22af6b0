#pragma once
// The previous renderer's cell fitting, the yardstick of the text-fitting benchmark's list.
#include "platform/report/report.h"

namespace kvbench::previous {
kv::report::CellFit fitCell(const QString &text, const QFont &font, QPaintDevice *device, double width, double height,
                            kv::report::CellKind kind = kv::report::CellKind::Text, double zoom = 1);
}
