#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// A settings file larger than this is not a settings file: it is neither read nor kept.
inline constexpr size_t kMaxSettingsFileBytes = 16u << 20;

// The bytes of a regular file of at most `limit` bytes; nothing when it is missing, not a regular
// file (a FIFO would block), unreadable or larger.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit);

// Gives the owner write permission on an existing regular file, keeping its other mode bits, so
// that the save at close can replace it. Failure is not an error: the save will tell.
void MakeUserWritable(const std::string& path);

// Replaces the file with `bytes` so that a crash or a full disk at any moment leaves either the
// old or the new file whole: written to "<path>.tmp" beside it, synced, renamed over it, and the
// folder synced. An existing file's mode is kept. On failure the old file is untouched, the
// temporary one removed, and `error` (when given) says why.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace vx
