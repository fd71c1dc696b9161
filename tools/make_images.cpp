// Writes the program's images (graph bitmaps 117, 121-129 and icon 104) as BMP files into the
// folder given on the command line. The output is the same on every run.
#include <cstdio>
#include <string>

#include "display/bmp_writer.h"
#include "display/graph_bitmaps.h"

namespace {

bool Write(const vx::Canvas& canvas, const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    if (vx::WriteBmpFile(canvas, path)) return true;
    std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Write(vx::MakeGridBitmap(), folder, "bitmap_117.bmp");
    for (int id = vx::kFirstStripBitmapId; id < vx::kFirstStripBitmapId + vx::kStripCount; ++id)
        ok = Write(vx::MakeStripBitmap(id), folder, "bitmap_" + std::to_string(id) + ".bmp") && ok;
    ok = Write(vx::MakeUnitLabelBitmap(), folder, "bitmap_129.bmp") && ok;
    ok = Write(vx::MakeMeterIcon(16), folder, "icon_104_16.bmp") && ok;
    ok = Write(vx::MakeMeterIcon(32), folder, "icon_104_32.bmp") && ok;
    return ok ? 0 : 1;
}
