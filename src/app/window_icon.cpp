#include "app/window_icon.h"

#include <QPixmap>

#include "app/client_area.h"
#include "display/graph_bitmaps.h"

namespace vx {

QIcon WindowIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        const Canvas canvas = MakeMeterIcon(size);
        // The copy detaches the pixmap from the canvas, which goes away here.
        icon.addPixmap(QPixmap::fromImage(CanvasImage(canvas).copy()));
    }
    return icon;
}

}  // namespace vx
