#pragma once
// Whether a grid shows that it has the focus, as the eye sees it in a picture of the grid.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPalette>

namespace kvtest {

// The grid's left edge, halfway down, is drawn in the desktop's focus colour (its own frame is
// grey, the row numbers' face lighter).
inline bool framed(QAbstractScrollArea *grid)
{
    const QImage shot = grid->grab().toImage();
    return shot.pixelColor(1, shot.height() / 2) == QApplication::palette().color(QPalette::Highlight);
}

} // namespace kvtest
