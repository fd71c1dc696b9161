// vx_log_check [--prefix-of REFERENCE] FILE...: tells whether each measurement log is a
// sequence of whole records; with a reference (an unbroken run of the same replay), also whether
// every record before the file's first summary record is the reference's record at that place.
// Exit 0 when every file passes, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "log_check.h"

namespace {

std::optional<std::string> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::optional<std::string> reference;
    if (argc > 2 && std::strcmp(argv[1], "--prefix-of") == 0) {
        reference = ReadFile(argv[2]);
        if (!reference) {
            std::fprintf(stderr, "vx_log_check: cannot read %s\n", argv[2]);
            return 2;
        }
        first = 3;
    }
    int status = argc > first ? 0 : 2;
    for (int i = first; i < argc; ++i) {
        const std::optional<std::string> bytes = ReadFile(argv[i]);
        if (!bytes) {
            std::fprintf(stderr, "vx_log_check: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        const vx::reliability::LogCheck check = vx::reliability::CheckLogBytes(*bytes);
        std::string text = vx::reliability::Describe(check);
        bool ok = check.whole;
        if (ok && reference) {
            const int same = vx::reliability::CommonLeadingRecords(*bytes, *reference);
            ok = same >= check.recordsBeforeSummary;
            text += ok ? "; the same records as the unbroken run"
                       : "; record " + std::to_string(same + 1) + " differs from the unbroken run";
        }
        std::printf("%s: %s\n", argv[i], text.c_str());
        if (!ok) status = 1;
    }
    return status;
}
