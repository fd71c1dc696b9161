/*
 * Replaces a file's content with exactly the given bytes, including zero bytes and line ends.
 */
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace vx::test {

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vx::test
