#pragma once

#include <QIcon>

namespace vx {

// Icon 104, the small meter, at the sizes a desktop asks for.
QIcon WindowIcon();

}  // namespace vx
