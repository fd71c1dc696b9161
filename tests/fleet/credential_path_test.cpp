// Files a systemd service is handed: "$CREDENTIALS_DIRECTORY/NAME" read from the variable.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fleet/credential_path.h"

namespace vx {
namespace {

// One row of the table: the environment to set up, the name to resolve and the outcome. An empty
// folder is not the same as nullptr: the variable then exists but holds nothing, and the name must
// still be refused.
struct CredentialCase {
    const char* name;
    const char* folder;  // CREDENTIALS_DIRECTORY, or nullptr for unset
    const char* path;    // nullptr: refused
};

TEST(CredentialPath, TheVariableNamesTheFolderAndOtherNamesStayAsTheyAre) {
    // The folder of an escaped instance keeps its backslash, which %d through
    // $VEXTRION_OPTIONS lost.
    const char* kFolder = "/run/credentials/vextrion@USB\\x20Audio.service";
    // Only a reference at the very start of the name is replaced, with or without braces. A longer
    // variable name and a reference after "/x/" come back unchanged, and an empty name stays empty
    // even with the variable unset.
    const CredentialCase kCases[] = {
        {"$CREDENTIALS_DIRECTORY/mqtt-password", kFolder,
         "/run/credentials/vextrion@USB\\x20Audio.service/mqtt-password"},
        {"${CREDENTIALS_DIRECTORY}/ca.pem", kFolder,
         "/run/credentials/vextrion@USB\\x20Audio.service/ca.pem"},
        {"/etc/vextrion/mqtt-password", kFolder, "/etc/vextrion/mqtt-password"},
        {"secret.txt", nullptr, "secret.txt"},
        {"$CREDENTIALS_DIRECTORYX/pw", kFolder, "$CREDENTIALS_DIRECTORYX/pw"},
        {"/x/$CREDENTIALS_DIRECTORY/pw", kFolder, "/x/$CREDENTIALS_DIRECTORY/pw"},
        {"", nullptr, ""},
        {"$CREDENTIALS_DIRECTORY/mqtt-password", nullptr, nullptr},
        {"${CREDENTIALS_DIRECTORY}/mqtt-password", "", nullptr},
    };
    for (const CredentialCase& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " with " + (c.folder ? c.folder : "(unset)"));
        // The environment belongs to the whole process, so each row sets or removes the variable
        // itself and inherits nothing from the row before.
        if (c.folder)
            ::setenv("CREDENTIALS_DIRECTORY", c.folder, 1);
        else
            ::unsetenv("CREDENTIALS_DIRECTORY");
        std::string error;
        const auto path = CredentialPath(c.name, &error);
        if (c.path) {
            ASSERT_TRUE(path.has_value()) << error;
            EXPECT_EQ(*path, c.path);
        } else {
            EXPECT_FALSE(path.has_value());
            EXPECT_NE(error.find("CREDENTIALS_DIRECTORY is not set"), std::string::npos) << error;
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
        }
    }
    ::unsetenv("CREDENTIALS_DIRECTORY");
}

}  // namespace
}  // namespace vx
