#pragma once

#include <functional>
#include <string>

namespace vx {

// Where the programs and the readme are, for a build folder (everything side by side) and for an
// installed tree (bin/, the window in the private folder of executables, the readme under share/).
struct ProgramPlaces {
    bool installed = false;
    std::string programFolder;  // the folder of `vextrion`, ending in "/"
    std::string windowProgram;  // the full path of `vextrion-window`
    std::string readmeFolder;   // where readme.txt and its translations lie, ending in "/"
};

// The relative ways between the installed folders, as the install rules lay them out.
struct InstallPaths {
    std::string binToWindow;  // e.g. "../libexec/vextrion/"
    std::string windowToBin;  // e.g. "../../bin/"
    std::string binToDoc;     // e.g. "../share/doc/vextrion/"
};

// The paths this build was configured to install to.
InstallPaths ConfiguredInstallPaths();

// `ownFolder` is the running program's folder (ending in "/"), `isWindow` whether it is
// `vextrion-window`. A build folder holds both programs side by side; anything else is taken for
// an installed tree. `exists` tells whether a file is there.
ProgramPlaces FindProgramPlaces(const std::string& ownFolder, bool isWindow,
                                const InstallPaths& paths,
                                const std::function<bool(const std::string&)>& exists);

// The same for the running program, from /proc/self/exe; programFolder is empty when the
// program's own path cannot be had.
ProgramPlaces FindOwnProgramPlaces(bool isWindow);

// "a/b/../c/" becomes "a/c/"; "." parts go; a leading "/" stays.
std::string NormalFolder(const std::string& folder);

}  // namespace vx
