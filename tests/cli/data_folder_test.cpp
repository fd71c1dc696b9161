/*
 * Checks how the data folder is picked, created and described to the user. The choice runs as a
 * table: a filled DataFolderInputs goes in, a source and a folder come out, and the folders named
 * there need not exist. Creation runs on the real file system, below a temporary root that the
 * fixture makes before a test and removes after it. DefaultDataFolder joins both halves, going
 * from program places and the environment to a folder that exists on disk.
 */
#include "cli/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/program_places.h"

namespace vx {
namespace {

struct ChoiceCase {
    const char* name;
    // Filled by position: option value, program folder, installed, program folder writable,
    // XDG_DATA_HOME, home.
    DataFolderInputs in;
    DataFolderSource source;
    const char* folder;
};

// The order is option, then the program folder if it is writable and not installed, then an
// absolute XDG_DATA_HOME, then an absolute home, else None with an empty folder. The option comes
// back as written, even when relative. With "data" and "/home/a/" the relative value is skipped
// and the home gives "/home/a/.local/share/vextrion/", without a doubled slash.
TEST(DataFolder, ChoiceTable) {
    const ChoiceCase cases[] = {
        {"option wins over everything",
         {"/srv/gm", "/usr/bin/", true, false, "/x", "/home/a"},
         DataFolderSource::Option,
         "/srv/gm"},
        {"option wins in a build folder",
         {"rel/dir", "/b/bin/", false, true, "", "/home/a"},
         DataFolderSource::Option,
         "rel/dir"},
        {"build folder that can be written",
         {"", "/b/bin/", false, true, "/x", "/home/a"},
         DataFolderSource::ProgramFolder,
         "/b/bin/"},
        {"build folder that cannot be written",
         {"", "/b/bin/", false, false, "/x/", "/home/a"},
         DataFolderSource::UserData,
         "/x/vextrion/"},
        {"installed, root may write /usr/bin",
         {"", "/usr/bin/", true, true, "/x", "/home/a"},
         DataFolderSource::UserData,
         "/x/vextrion/"},
        {"XDG_DATA_HOME unset",
         {"", "/usr/bin/", true, false, "", "/home/a"},
         DataFolderSource::UserData,
         "/home/a/.local/share/vextrion/"},
        {"relative XDG_DATA_HOME is ignored",
         {"", "/usr/bin/", true, false, "data", "/home/a/"},
         DataFolderSource::UserData,
         "/home/a/.local/share/vextrion/"},
        {"no home at all", {"", "/usr/bin/", true, false, "", ""}, DataFolderSource::None, ""},
        {"relative home", {"", "/usr/bin/", true, false, "", "home"}, DataFolderSource::None, ""},
    };
    for (const ChoiceCase& c : cases) {
        const DataFolderChoice got = ChooseDataFolder(c.in);
        EXPECT_EQ(got.source, c.source) << c.name;
        EXPECT_EQ(got.folder, c.folder) << c.name;
    }
}

class UserDataFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a string
        // literal.
        char pattern[] = "/tmp/vx-data-folder.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
    std::string root_;
};

TEST_F(UserDataFolder, MakesEveryMissingFolderPrivate) {
    const std::string folder = root_ + "/share/deep/vextrion/";
    EXPECT_EQ(MakeUserDataFolder(folder), "");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits and leaves the permissions: the owner has full access,
    // group and others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second run finds it there.
    EXPECT_EQ(MakeUserDataFolder(folder), "");
}

TEST_F(UserDataFolder, AFileInTheWayIsToldNotUsed) {
    const std::string folder = root_ + "/vextrion";
    // The file takes the name without the slash, so the folder asked for below collides with it.
    std::ofstream(folder) << "not a folder";
    const std::string why = MakeUserDataFolder(folder + "/");
    EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

TEST_F(UserDataFolder, DefaultForAnInstalledTreeIsMadeUnderXdgDataHome) {
    ProgramPlaces places;
    places.installed = true;
    places.programFolder = root_ + "/usr/bin/";
    ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    std::string error;
    EXPECT_EQ(DefaultDataFolder(places, &error), root_ + "/data/vextrion/");
    EXPECT_EQ(error, "");
    struct stat st {};
    EXPECT_EQ(::stat((root_ + "/data/vextrion").c_str(), &st), 0);
    ::unsetenv("XDG_DATA_HOME");
}

TEST(DataFolder, HelpSaysWhereFilesGo) {
    const std::string help = DataFolderHelpText();
    for (const char* word :
         {"$XDG_DATA_HOME/vextrion", "~/.local/share/vextrion", "--data-dir", "build folder"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace vx
