/*
 * Renders short texts from three built-in proportional fonts. ForEachInk does the layout: it walks
 * the text, finds each glyph and reports its ink relative to the start, and the two draw functions
 * differ only in how they turn those offsets into canvas pixels. TextWidth repeats the same
 * advance rule without drawing, so a change to the spacing or to the treatment of unknown
 * characters has to be made in both.
 */
#include "display/pixel_font.h"

namespace vx {

namespace {

// These glyphs fill eight of the nine rows; the ninth stays an empty view and is not read, because
// kHourFont has height 8.
constexpr Glyph kHourDigits[] = {
    {'0', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'3', {".###.", "#...#", "....#", "..##.", "....#", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", "...#."}},
    {'5', {"#####", "#....", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "...#.", "..#..", "..#..", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
};

constexpr Glyph kScaleDigits[] = {
    {'0', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'2', {".###.", "#...#", "....#", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'3', {".###.", "#...#", "....#", "....#", "..##.", "....#", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#..#.", "#####", "...#.", "...#.", "...#."}},
    {'5', {"#####", "#....", "#....", "####.", "....#", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "#....", "####.", "#...#", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "....#", "...#.", "...#.", "..#..", "..#..", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", "#...#", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", "#...#", ".####", "....#", "....#", "...#.", ".##.."}},
    {'.', {"..", "..", "..", "..", "..", "..", "..", "##", "##"}},
};

// Holds just the characters of the unit-change text. Another letter needs a glyph here first, or
// it is silently left out. The blank is two columns wide, so with the gap on both sides words
// stand four columns apart.
constexpr Glyph kLabelLetters[] = {
    {' ', {"..", "..", "..", "..", "..", "..", "..", "..", ".."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###.", ".....", "....."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", ".....", "....."}},
    {'a', {"....", "....", ".##.", "...#", ".###", "#..#", ".###", "....", "...."}},
    {'d', {"...#", "...#", ".#.#", "#.##", "#..#", "#..#", ".###", "....", "...."}},
    {'e', {"....", "....", ".##.", "#..#", "####", "#...", ".###", "....", "...."}},
    {'g', {"....", "....", ".###", "#..#", "#..#", ".###", "...#", "#..#", ".##."}},
    {'h', {"#...", "#...", "#.#.", "##.#", "#..#", "#..#", "#..#", "....", "...."}},
    {'i', {"#", ".", "#", "#", "#", "#", "#", ".", "."}},
    {'n', {"....", "....", "#.#.", "##.#", "#..#", "#..#", "#..#", "....", "...."}},
    {'r', {"...", "...", "#.#", "##.", "#..", "#..", "#..", "...", "..."}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###.", "....", "...."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#", "...", "..."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."}},
};

// The fonts hold spans over the tables above, which have static storage, so the references handed
// out below stay valid for the whole run.
constexpr PixelFont kHourFont{8, kHourDigits};
constexpr PixelFont kScaleFont{9, kScaleDigits};
constexpr PixelFont kLabelFont{9, kLabelLetters};

const Glyph* Find(const PixelFont& font, char ch) {
    for (const Glyph& g : font.glyphs)
        if (g.ch == ch) return &g;
    return nullptr;
}

// Row 0 stands for the whole glyph, so it has to be written at full width, blanks included.
int GlyphWidth(const Glyph& g) {
    return static_cast<int>(g.rows[0].size());
}

// Calls ink(dx, dy) for every ink pixel of `text`, dx along the text, dy down from its top.
template <typename Ink>
void ForEachInk(const PixelFont& font, std::string_view text, Ink ink) {
    int advance = 0;
    for (char ch : text) {
        const Glyph* g = Find(font, ch);
        // An unknown character takes no room, not even the gap column, just as in TextWidth.
        if (!g) continue;
        for (int row = 0; row < font.height; ++row) {
            const std::string_view bits = g->rows[static_cast<size_t>(row)];
            for (int col = 0; col < static_cast<int>(bits.size()); ++col)
                if (bits[static_cast<size_t>(col)] == '#') ink(advance + col, row);
        }
        advance += GlyphWidth(*g) + 1;
    }
}

}  // namespace

const PixelFont& HourDigitFont() {
    return kHourFont;
}
const PixelFont& ScaleDigitFont() {
    return kScaleFont;
}
const PixelFont& LabelFont() {
    return kLabelFont;
}

int TextWidth(const PixelFont& font, std::string_view text) {
    int width = 0;
    int glyphs = 0;
    for (char ch : text) {
        if (const Glyph* g = Find(font, ch)) {
            width += GlyphWidth(*g);
            ++glyphs;
        }
    }
    // Gaps lie only between glyphs: "10.0" is 5 + 5 + 2 + 5 columns plus 3 gaps, 20 in all. The
    // test for zero keeps a text without known characters from measuring -1.
    return glyphs == 0 ? 0 : width + glyphs - 1;
}

void DrawText(Canvas& canvas, const PixelFont& font, int left, int top, std::string_view text,
              Rgb color) {
    ForEachInk(font, text, [&](int dx, int dy) { canvas.SetPixel(left + dx, top + dy, color); });
}

void DrawTextUpward(Canvas& canvas, const PixelFont& font, int leftColumn, int bottomRow,
                    std::string_view text, Rgb color) {
    // Advance along the text becomes movement up, and glyph row becomes movement to the right: the
    // first letter's top left cell lands at (leftColumn, bottomRow), and a 9-row font covers
    // leftColumn to leftColumn + 8.
    ForEachInk(font, text,
               [&](int dx, int dy) { canvas.SetPixel(leftColumn + dy, bottomRow - dx, color); });
}

}  // namespace vx
