#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// A settings file larger than this is not a settings file: it is neither read nor kept.
inline constexpr size_t kMaxSettingsFileBytes = 16u << 20;

// What reading a small file found: its bytes, no file at all, or a file that is there but
// could not be read (no permission, not a regular file, larger than the limit), with why.
struct SmallFile {
    std::optional<std::string> bytes;
    bool missing = false;
    std::string reason;  // when it is there but unreadable
    unsigned mode = 0;   // its st_mode, once it was opened: who else may read it
};

// Reads a regular file of at most `limit` bytes. A FIFO or device is not opened for reading
// (it would block) and counts as unreadable.
SmallFile ReadSmallFile(const std::string& path, size_t limit);

// Gives the owner write permission on an existing regular file, keeping its other mode bits, so
// that the save at close can replace it. Failure is not an error: the save will tell.
void MakeUserWritable(const std::string& path);

// Replaces the file with `bytes` so that a crash or a full disk at any moment leaves either the
// old or the new file whole: written to a temporary file of its own beside it (another copy of
// the program may be saving the same file), synced, renamed over it, and the folder synced.
// A symbolic link is saved through: its target is replaced and the link stays. An existing
// file's mode is kept; temporary files that a killed save left behind are removed. On failure
// the old file is untouched, the temporary one removed, and `error` (when given) says why.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace vx
