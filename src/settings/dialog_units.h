#pragma once

#include <cstdint>

namespace vx {

// A rectangle in dialog units (x, y, width, height) or in pixels.
struct UnitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const UnitRect&) const = default;
};

// The dialog font's base units: its average character width and its height in pixels.
struct DialogBaseUnits {
    int width = 0;
    int height = 0;
};

// The base width from the width of "A".."Z" "a".."z" in the font, rounded as dialogs do.
inline int BaseWidthFromAlphabet(int alphabetWidth) {
    return (alphabetWidth / 26 + 1) / 2;
}

// Horizontal dialog units are a quarter of the base width, vertical ones an eighth of the base
// height; each value is rounded to the nearest pixel.
inline int DialogUnitsToPixels(int units, int base, int per) {
    const int64_t product = int64_t{units} * base;
    const int64_t half = per / 2;
    return static_cast<int>(product >= 0 ? (product + half) / per : (product - half) / per);
}

inline UnitRect DialogRectToPixels(const UnitRect& r, const DialogBaseUnits& base) {
    return {DialogUnitsToPixels(r.x, base.width, 4), DialogUnitsToPixels(r.y, base.height, 8),
            DialogUnitsToPixels(r.width, base.width, 4),
            DialogUnitsToPixels(r.height, base.height, 8)};
}

}  // namespace vx
