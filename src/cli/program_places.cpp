/*
 * Works out where the two programs and the readme lie, starting from the folder of whichever
 * program is running. The other program's presence in that folder decides between one shared
 * folder and an installed tree. In a tree the launcher's folder is found first, and the window and
 * the readme are reached from it by relative paths, which NormalFolder folds as text without
 * looking at the disk.
 */
#include "cli/program_places.h"

#include <sys/stat.h>

#include <vector>

#include "cli/command_line.h"

#ifndef VX_BIN_TO_WINDOW
// These defaults apply only where the build defines no value. They are appended to a folder ending
// in "/", so they start without one.
#define VX_BIN_TO_WINDOW "../libexec/vextrion/"
#endif
#ifndef VX_WINDOW_TO_BIN
#define VX_WINDOW_TO_BIN "../../bin/"
#endif
#ifndef VX_BIN_TO_DOC
#define VX_BIN_TO_DOC "../share/doc/vextrion/"
#endif

namespace vx {

namespace {

constexpr const char* kLauncherName = "vextrion";
constexpr const char* kWindowName = "vextrion-window";

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

InstallPaths ConfiguredInstallPaths() {
    return {VX_BIN_TO_WINDOW, VX_WINDOW_TO_BIN, VX_BIN_TO_DOC};
}

// Splits at the slashes and keeps a stack of parts: in "/usr/bin/../libexec/" the ".." removes
// "bin", leaving "/usr/libexec/". An empty folder stays empty.
std::string NormalFolder(const std::string& folder) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= folder.size()) {
        size_t slash = folder.find('/', at);
        if (slash == std::string::npos) slash = folder.size();
        const std::string part = folder.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        // A relative path keeps its leading ".." parts, as there is nothing before them to remove:
        // "../../a" becomes "../../a/".
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        // Above the root there is only the root.
        if (part == ".." && !folder.empty() && folder[0] == '/') continue;
        parts.push_back(part);
    }
    std::string out = !folder.empty() && folder[0] == '/' ? "/" : "";
    for (const std::string& part : parts) out += part + "/";
    return out;
}

ProgramPlaces FindProgramPlaces(const std::string& ownFolder, bool isWindow,
                                const InstallPaths& paths,
                                const std::function<bool(const std::string&)>& exists) {
    ProgramPlaces p;
    if (ownFolder.empty()) return p;
    // The running program looks for its counterpart, since finding itself would prove nothing.
    const std::string beside = ownFolder + (isWindow ? kLauncherName : kWindowName);
    if (exists(beside)) {
        p.programFolder = ownFolder;
        p.windowProgram = ownFolder + kWindowName;
        p.readmeFolder = ownFolder;
        return p;
    }
    p.installed = true;
    // Both programs get the same places because the rest is derived from this folder: from
    // "/usr/libexec/vextrion/" the way "../../bin/" leads to "/usr/bin/".
    p.programFolder = isWindow ? NormalFolder(ownFolder + paths.windowToBin) : ownFolder;
    p.windowProgram = NormalFolder(p.programFolder + paths.binToWindow) + kWindowName;
    p.readmeFolder = NormalFolder(p.programFolder + paths.binToDoc);
    return p;
}

ProgramPlaces FindOwnProgramPlaces(bool isWindow) {
    return FindProgramPlaces(ProgramFolder(), isWindow, ConfiguredInstallPaths(), FileExists);
}

}  // namespace vx
