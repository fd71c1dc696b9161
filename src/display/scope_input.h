#pragma once

#include "display/scope_figures.h"
#include "present/meter.h"

namespace vx {

// A pointer event on the main window, in client pixels, as the window's mouse handler sees it.
struct ScopePointer {
    int x = 0;
    int y = 0;
    bool leftButton = false;  // held during a move
};

// A pointer move: with the left button held, sets the trigger threshold (upper half of the
// scope), the DC offset (marker column) or the current shape's dead time (lower half) from the
// pointer's position, then brings the condition controls in step whether or not a region
// matched. The dead time is read against the scale the last block left in `figures` (its
// pixels per ms follow the shape at once). Draws nothing: the next block shows the change.
void OnScopeMouseMove(Meter& meter, ScopeFigures& figures, const ScopePointer& pointer);

// A right-button press in the marker column flips the input polarity.
void OnScopeRightButton(Meter& meter, const ScopePointer& pointer);

// The zoom buttons: step `amplitudeZoom` through 0.5, 1, 2, 3, 4, 5, 10 and set which of the two
// buttons is enabled.
void OnZoomIn(Meter& meter);
void OnZoomOut(Meter& meter);

}  // namespace vx
