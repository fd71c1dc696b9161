#pragma once

#include <string>

#include "uploads/upload_config.h"

namespace vx {

// How the request went, before the service's own reading of it.
enum class Transport {
    Answered,   // an HTTP reply came
    Transient,  // timeout, DNS failure, refused or reset connection: try again
    Fatal,      // nothing that waiting mends: a certificate that does not verify, a bad URL
};

struct HttpAnswer {
    Transport transport = Transport::Answered;
    std::string error;  // the transport's reason, when not answered
    long status = 0;
    std::string body;
};

enum class Outcome {
    Delivered,  // remove it: the service has it (or had it already)
    Retry,      // keep it and try again after a pause
    Drop,       // the service will never take it: remove it and count it
    Permanent,  // stop this service until the user mends its settings; keep its data
};

struct Verdict {
    Outcome outcome = Outcome::Retry;
    std::string reason;  // for the status line: "radmon: wrong password", "HTTP 503", ...
};

const char* OutcomeName(Outcome outcome);

// The service's reply read as it documents it: several answer 200 to an error, so the body
// decides.
Verdict ClassifyReply(ServiceKind service, const HttpAnswer& answer);

}  // namespace vx
