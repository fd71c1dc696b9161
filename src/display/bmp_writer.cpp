/*
 * Encodes a canvas as an uncompressed Windows bitmap in memory, then writes the bytes out in one
 * call. The canvas is scanned for its colours before anything is emitted, because that result
 * fixes the pixel depth, the row length and the data offset that the headers state ahead of the
 * pixels.
 */
#include "display/bmp_writer.h"

#include <array>
#include <cstdio>
#include <optional>

namespace vx {

namespace {

// The standard 16-colour palette in its usual order.
constexpr std::array<Rgb, 16> kPalette16 = {
    MakeRgb(0, 0, 0),       MakeRgb(128, 0, 0),   MakeRgb(0, 128, 0),   MakeRgb(128, 128, 0),
    MakeRgb(0, 0, 128),     MakeRgb(128, 0, 128), MakeRgb(0, 128, 128), MakeRgb(192, 192, 192),
    MakeRgb(128, 128, 128), MakeRgb(255, 0, 0),   MakeRgb(0, 255, 0),   MakeRgb(255, 255, 0),
    MakeRgb(0, 0, 255),     MakeRgb(255, 0, 255), MakeRgb(0, 255, 255), MakeRgb(255, 255, 255),
};

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;

// The position in kPalette16 doubles as the pixel's 4-bit code, so the table written to the file
// must keep the same order.
std::optional<uint8_t> PaletteIndex(Rgb color) {
    for (size_t i = 0; i < kPalette16.size(); ++i)
        if (kPalette16[i] == color) return static_cast<uint8_t>(i);
    return std::nullopt;
}

// Low byte first, as the bitmap format stores its numbers; Put32 builds on this by putting the low
// half first.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Stops at the first colour outside the palette. A canvas without pixels fits.
bool FitsPalette(const Canvas& c) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (!PaletteIndex(c.Pixel(x, y))) return false;
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Canvas& c) {
    const bool paletted = FitsPalette(c);
    const uint32_t bits = paletted ? 4 : 24;
    const auto width = static_cast<uint32_t>(c.width());
    const auto height = static_cast<uint32_t>(c.height());
    // Rows are padded to whole groups of 4 bytes: a width of 5 takes 4 bytes at 4 bits per pixel,
    // and 16 at 24 bits, where the pixels fill 15.
    const uint32_t rowBytes = (width * bits + 31) / 32 * 4;
    const uint32_t paletteBytes = paletted ? 16 * 4 : 0;
    // The pixels start at byte 118 with the palette and at byte 54 without it.
    const uint32_t dataOffset = kFileHeaderBytes + kInfoHeaderBytes + paletteBytes;
    const uint32_t imageBytes = rowBytes * height;

    std::vector<uint8_t> out;
    out.reserve(dataOffset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, dataOffset + imageBytes);
    // The two reserved 16-bit fields, written as one zero.
    Put32(out, 0);
    Put32(out, dataOffset);
    Put32(out, kInfoHeaderBytes);
    Put32(out, width);
    Put32(out, height);  // positive: rows run bottom-up
    // The number of colour planes, which the format fixes at 1.
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, paletted ? 16 : 0);
    Put32(out, 0);
    if (paletted) {
        // Palette entries are blue, green, red and a zero byte, which is the order an Rgb gives
        // when read from its low byte up.
        for (Rgb color : kPalette16) {
            out.push_back(static_cast<uint8_t>(color & 0xFF));
            out.push_back(static_cast<uint8_t>((color >> 8) & 0xFF));
            out.push_back(static_cast<uint8_t>((color >> 16) & 0xFF));
            out.push_back(0);
        }
    }
    for (int y = c.height() - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < c.width(); ++x) {
            const Rgb color = c.Pixel(x, y);
            if (paletted) {
                // There is an index for each pixel here, as FitsPalette has already looked them
                // all up.
                const uint8_t index = *PaletteIndex(color);
                // Two pixels share a byte, the left one in the high half: indexes 9 and 12 give
                // 0x90, then 0x9C. With an odd width the last low half stays 0.
                if (x % 2 == 0)
                    out.push_back(static_cast<uint8_t>(index << 4));
                else
                    out.back() = static_cast<uint8_t>(out.back() | index);
            } else {
                out.push_back(static_cast<uint8_t>(color & 0xFF));
                out.push_back(static_cast<uint8_t>((color >> 8) & 0xFF));
                out.push_back(static_cast<uint8_t>((color >> 16) & 0xFF));
            }
        }
        while (out.size() - rowStart < rowBytes) out.push_back(0);
    }
    return out;
}

bool WriteBmpFile(const Canvas& canvas, const std::string& path) {
    const std::vector<uint8_t> bytes = EncodeBmp(canvas);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may only reach the file then. A failure can leave a partial file
    // behind.
    return std::fclose(f) == 0 && written;
}

}  // namespace vx
