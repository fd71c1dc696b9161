// Writes the program's icon as PNG files in the hicolor theme's layout
// (OUTPUT/NxN/apps/vextrion.png), for the install rules. The output is the same on every run.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "display/graph_bitmaps.h"
#include "display/png_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_FOLDER\n");
        return 2;
    }
    bool ok = true;
    // Up to 48 the icon is drawn at its size; above, the 32-pixel drawing is scaled up whole.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const vx::Canvas icon =
            size <= 48 ? vx::MakeMeterIcon(size) : vx::ScaleUp(vx::MakeMeterIcon(32), size / 32);
        std::string path =
            std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size);
        ::mkdir(path.c_str(), 0755);
        path += "/apps";
        ::mkdir(path.c_str(), 0755);
        path += "/vextrion.png";
        if (!vx::WritePngFile(icon, path)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
