#pragma once

#include <optional>
#include <string>

namespace vx {

// A file a service is handed by systemd (LoadCredential=) is named "$CREDENTIALS_DIRECTORY/NAME"
// (or "${CREDENTIALS_DIRECTORY}/NAME"): systemd splits $VEXTRION_OPTIONS with backslashes taken
// as escapes, so %d of an escaped instance ("vextrion@USB\x20Audio") would lose them. The name is
// read from that variable here; any other name comes back as it is. Nothing when the name asks
// for the variable and it is unset or empty, with `error` saying so.
std::optional<std::string> CredentialPath(const std::string& name, std::string* error);

}  // namespace vx
