#pragma once

#include <string>

#include "present/window_ops.h"

namespace vx {

inline constexpr const char* kReadmeFileName = "readme.txt";

// "readme.txt" in the program's folder (which ends in "/").
std::string ReadmePath(const std::string& programFolder);

// Hands the readme to the desktop's viewer. A missing file is the viewer's affair: the program
// reports nothing.
void ShowReadme(const std::string& programFolder, WindowOps& window);

}  // namespace vx
