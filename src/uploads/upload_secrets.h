#pragma once

#include <string>
#include <vector>

namespace vx {

// The first line of a secret file, without its line end. Refused (false, with `why` naming the
// file, never its content) when it cannot be read, is not a regular file, holds no secret on its
// first line, or is readable by the group or by others.
bool ReadSecretFile(const std::string& path, std::string* secret, std::string* why);

// Every secret a message might carry, as written and as a URL carries it; what leaves the
// uploads (a status line, an event, stderr) goes through Redact first.
class Redactor {
  public:
    void Add(const std::string& secret);
    std::string Redact(std::string text) const;

  private:
    std::vector<std::string> forms_;
};

// RFC 3986 percent-encoding: everything but letters, digits and "-._~".
std::string PercentEncode(const std::string& text);

// HTTP Basic credentials (RFC 7617): base64 of "user:password", as "Authorization: Basic" takes
// them. A form of the password: redacted as the password is.
std::string BasicCredentials(const std::string& user, const std::string& password);

}  // namespace vx
