#pragma once

#include <array>
#include <span>
#include <string_view>

#include "display/canvas.h"

namespace vx {

// A glyph as rows of '#' (ink) and '.' (none); all rows of a glyph have one width.
struct Glyph {
    char ch = ' ';
    std::array<std::string_view, 9> rows{};
};

// A tiny bitmap font for the graph images: fixed height, one column between glyphs.
struct PixelFont {
    int height = 0;
    std::span<const Glyph> glyphs;
};

// Digits 8 pixels high (the hour numbers under the grid).
const PixelFont& HourDigitFont();
// Digits and '.' 9 pixels high (the scale strips' labels).
const PixelFont& ScaleDigitFont();
// The letters of the unit-change label, 9 rows with the baseline on row 6.
const PixelFont& LabelFont();

// Width in pixels of `text`; characters the font lacks count as nothing.
int TextWidth(const PixelFont& font, std::string_view text);

// Draws `text` with its top left at (left, top).
void DrawText(Canvas& canvas, const PixelFont& font, int left, int top, std::string_view text,
              Rgb color);

// Draws `text` turned a quarter left, reading from bottom to top: it starts at `bottomRow` and
// the glyphs' tops face column `leftColumn`.
void DrawTextUpward(Canvas& canvas, const PixelFont& font, int leftColumn, int bottomRow,
                    std::string_view text, Rgb color);

}  // namespace vx
