/*
 * Checks where a program finds its partner program and its readme, both in a build folder and in
 * an installed tree. NormalFolder resolves the dots in joined paths, and FindProgramPlaces is
 * driven with made-up folders and a fake file check, so no installed tree is needed. The last test
 * asks the running test binary for its real places.
 */
#include "cli/program_places.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vx {
namespace {

// A ".." removes the folder before it. At the root there is nothing to remove, so "/../x/" becomes
// "/x/", but a relative path must keep the surplus: "a/../../b/" becomes "../b/".
TEST(NormalFolder, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/../libexec/vextrion/", "/usr/libexec/vextrion/"},
        {"/usr/libexec/vextrion/../../bin/", "/usr/bin/"},
        {"/a/./b//c/", "/a/b/c/"},
        {"/../x/", "/x/"},
        {"a/../../b/", "../b/"},
        {"/", "/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalFolder(in), out) << in;
}

// In order: from the launcher's folder to the window's, from the window's folder to the
// launcher's, and from the launcher's folder to the readme's. From "/opt/vx/libexec/vextrion/" the
// second gives "/opt/vx/bin/", and the third then gives "/opt/vx/share/doc/vextrion/".
const InstallPaths kPaths{"../libexec/vextrion/", "../../bin/", "../share/doc/vextrion/"};

struct PlacesCase {
    const char* name;
    const char* ownFolder;
    bool isWindow;
    // Holds the partner program: the window for a launcher, the launcher for a window. Where it
    // lies tells a build folder from an installed tree.
    std::set<std::string> files;
    bool installed;
    const char* programFolder;
    const char* windowProgram;
    const char* readmeFolder;
};

TEST(ProgramPlaces, BuildFolderAndInstalledTree) {
    const PlacesCase cases[] = {
        {"launcher in a build folder",
         "/b/bin/",
         false,
         {"/b/bin/vextrion-window"},
         false,
         "/b/bin/",
         "/b/bin/vextrion-window",
         "/b/bin/"},
        {"window in a build folder",
         "/b/bin/",
         true,
         {"/b/bin/vextrion"},
         false,
         "/b/bin/",
         "/b/bin/vextrion-window",
         "/b/bin/"},
        {"installed launcher",
         "/usr/bin/",
         false,
         {"/usr/libexec/vextrion/vextrion-window"},
         true,
         "/usr/bin/",
         "/usr/libexec/vextrion/vextrion-window",
         "/usr/share/doc/vextrion/"},
        {"installed window",
         "/opt/vx/libexec/vextrion/",
         true,
         {"/opt/vx/bin/vextrion"},
         true,
         "/opt/vx/bin/",
         "/opt/vx/libexec/vextrion/vextrion-window",
         "/opt/vx/share/doc/vextrion/"},
        {"no own folder", "", false, {}, false, "", "", ""},
    };
    for (const PlacesCase& c : cases) {
        // The lambda replaces the disk: a path exists only if the case lists it in files.
        const ProgramPlaces p =
            FindProgramPlaces(c.ownFolder, c.isWindow, kPaths,
                              [&](const std::string& path) { return c.files.count(path) > 0; });
        EXPECT_EQ(p.installed, c.installed) << c.name;
        EXPECT_EQ(p.programFolder, c.programFolder) << c.name;
        EXPECT_EQ(p.windowProgram, c.windowProgram) << c.name;
        EXPECT_EQ(p.readmeFolder, c.readmeFolder) << c.name;
    }
}

TEST(ProgramPlaces, ThisBuildFindsItsWindowBesideTheLauncher) {
    // The test binaries land in the programs' folder, where vextrion-window also is.
    const ProgramPlaces p = FindOwnProgramPlaces(false);
    EXPECT_FALSE(p.installed);
    EXPECT_EQ(p.windowProgram, p.programFolder + "vextrion-window");
}

}  // namespace
}  // namespace vx
