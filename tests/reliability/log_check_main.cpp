// vx_log_check FILE...: tells whether each measurement log is a sequence of whole records.
// Exit 0 when every file is whole, 1 otherwise.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "log_check.h"

int main(int argc, char** argv) {
    int status = argc > 1 ? 0 : 2;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vx_log_check: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const vx::reliability::LogCheck check = vx::reliability::CheckLogBytes(bytes);
        std::printf("%s: %s\n", argv[i], vx::reliability::Describe(check).c_str());
        if (!check.whole) status = 1;
    }
    return status;
}
