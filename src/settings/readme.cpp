/*
 * Builds the readme's path by plain joining and passes it to the window.
 */
#include "settings/readme.h"

namespace vx {

std::string ReadmePath(const std::string& programFolder) {
    return programFolder + kReadmeFileName;
}

void ShowReadme(const std::string& programFolder, WindowOps& window) {
    window.OpenWithShell(ReadmePath(programFolder));
}

}  // namespace vx
