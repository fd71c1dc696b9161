// The systemd template unit: systemd itself accepts it, and its command line is a headless run
// of device %i into the service's state folder.
#include <glob.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/command_line.h"
#include "headless/temp_folder.h"

namespace vx {
namespace {

const std::string kUnit = std::string(VX_SOURCE_DIR) + "/packaging/vextrion@.service";

std::string ExecStart() {
    std::ifstream in(kUnit);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ExecStart=", 0) == 0) return line.substr(10);
    return {};
}

TEST(SystemdUnit, RunsTheNamedDeviceHeadlessIntoItsStateFolder) {
    std::istringstream words(ExecStart());
    std::vector<std::string> args;
    for (std::string w; words >> w;) {
        if (w == "$VEXTRION_OPTIONS") continue;  // empty unless the options file sets it
        size_t at;
        while ((at = w.find("%S")) != std::string::npos) w.replace(at, 2, "/var/lib");
        // The instance "USB\x20Audio" (systemd-escape "USB Audio"), unescaped in %I.
        while ((at = w.find("%i")) != std::string::npos) w.replace(at, 2, "USB\\x20Audio");
        while ((at = w.find("%I")) != std::string::npos) w.replace(at, 2, "USB Audio");
        args.push_back(w);
    }
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], "/usr/bin/vextrion");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const CommandLine cl = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cl.mode, RunMode::Headless) << cl.error;
    EXPECT_EQ(cl.dataDir, "/var/lib/vextrion/USB\\x20Audio");
    EXPECT_EQ(cl.deviceText, "USB Audio");
    EXPECT_FALSE(cl.hasInstanceArgument);
}

// systemd reads each EnvironmentFile= as a glob pattern, where a backslash escapes: the options
// file of "USB\x20Audio" must be found under the name the docs give it, "USB Audio.conf".
TEST(SystemdUnit, TheInstancesOptionsFileIsFoundByItsNameAsWritten) {
    test::TempFolder folder;
    ASSERT_EQ(std::system(("mkdir -p " + folder / "etc/vextrion").c_str()), 0);
    const std::string options = folder / "etc/vextrion/USB Audio.conf";
    std::ofstream(options) << "VEXTRION_OPTIONS=\"--warn-usv-h 0.5\"\n";
    std::ifstream in(kUnit);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("EnvironmentFile=-/etc/", 0) != 0) continue;
        std::string pattern = folder.path() + line.substr(std::string("EnvironmentFile=-").size());
        size_t at;
        while ((at = pattern.find("%i")) != std::string::npos)
            pattern.replace(at, 2, "USB\\x20Audio");
        while ((at = pattern.find("%I")) != std::string::npos) pattern.replace(at, 2, "USB Audio");
        glob_t matches{};
        if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0)
            for (size_t i = 0; i < matches.gl_pathc; ++i) found.push_back(matches.gl_pathv[i]);
        ::globfree(&matches);
    }
    EXPECT_EQ(found, std::vector<std::string>{options});
}

TEST(SystemdUnit, SystemdAcceptsIt) {
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    test::TempFolder folder;
    std::ifstream in(kUnit);
    std::stringstream text;
    text << in.rdbuf();
    std::string unit = text.str();
    // systemd checks that the program exists: the one just built stands in for the installed one.
    unit.replace(unit.find("/usr/bin/vextrion"), 17, VX_VEXTRION);
    const std::string path = folder / "vextrion@0.service";
    std::ofstream(path) << unit;
    const std::string command = "systemd-analyze verify --man=no " + path + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string said;
    char buffer[512];
    while (p && std::fgets(buffer, sizeof buffer, p)) said += buffer;
    EXPECT_EQ(p ? ::pclose(p) : -1, 0) << said;
    EXPECT_EQ(said, "") << said;
}

}  // namespace
}  // namespace vx
