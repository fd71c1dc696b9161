#pragma once

#include <string>
#include <string_view>

namespace vx {

// Opens `path` for writing at its end, making it (mode 0644) when missing, only when the path
// names a regular file of its own: a symbolic link (a dangling one too), a FIFO, a device, a
// socket, a folder or a file with a second hard link is refused, and nothing is opened or made
// anywhere else. Never blocks. The descriptor (close-on-exec, blocking), or -1 with the reason
// in `reason`.
int OpenRegularFileForAppend(const std::string& path, std::string* reason);

// Replaces the contents of `path` with `bytes` under the same rule (a picture, an export):
// nothing is written through a link, into a device or a FIFO, or into a file of two names.
// False, with the reason, when it cannot be written whole.
bool WriteRegularFile(const std::string& path, std::string_view bytes, std::string* reason);

// Whether both paths name one existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

// Why a file of this `st_mode` is not one to write a record into; empty for a regular file.
std::string NotRegularReason(unsigned mode);

}  // namespace vx
