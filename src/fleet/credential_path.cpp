/*
 * Replaces a leading reference to CREDENTIALS_DIRECTORY, in either spelling, with the variable's
 * value.
 */
#include "fleet/credential_path.h"

#include <cstdlib>
#include <string_view>

namespace vx {

std::optional<std::string> CredentialPath(const std::string& name, std::string* error) {
    std::string_view rest;
    for (std::string_view prefix : {"$CREDENTIALS_DIRECTORY/", "${CREDENTIALS_DIRECTORY}/"})
        if (name.compare(0, prefix.size(), prefix) == 0)
            rest = std::string_view(name).substr(prefix.size() - 1);
    // The cut keeps the slash, so rest is empty only when neither prefix matched. With the
    // variable at "/run/x", "$CREDENTIALS_DIRECTORY/pw" leaves "/pw" and gives "/run/x/pw".
    if (rest.empty()) return name;
    const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
    if (folder == nullptr || *folder == '\0') {
        *error = "\"" + name +
                 "\": CREDENTIALS_DIRECTORY is not set (systemd sets it for a service with "
                 "LoadCredential=)";
        return std::nullopt;
    }
    return std::string(folder) + std::string(rest);
}

}  // namespace vx
