/*
 * Turns the answer of an upload service into a verdict (delivered, retry, drop or permanent) with
 * a short reason. ClassifyReply settles transport failures first, because they bring no HTTP
 * status to judge, and then applies the rules of the service. Those rules pick out the codes or
 * words that mean something particular there and leave other statuses to Status, which judges by
 * the HTTP code alone. For Radmon and Gmcmap a status of 200 settles nothing yet: the text of the
 * body decides.
 */
#include "uploads/reply_class.h"

#include <algorithm>
#include <cctype>

namespace vx {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Compares exactly, so the caller must pass a body already put through Lower and a word in lower
// case.
bool Has(const std::string& lowerBody, const char* word) {
    return lowerBody.find(word) != std::string::npos;
}

// A short, printable piece of a body for a status line.
std::string Excerpt(const std::string& body) {
    std::string out;
    // Takes at most 80 bytes and turns each unprintable one, line breaks included, into a space,
    // so the status stays on one line.
    for (char c : body.substr(0, 80)) out += std::isprint(static_cast<unsigned char>(c)) ? c : ' ';
    return out;
}

// A timeout (408), too many requests (429) and server errors may pass, so they are retried. What
// is left after the 2xx codes is permanent: a 404, for instance, but also a 301, since HttpClient
// follows no redirects.
Verdict Status(long status) {
    const std::string http = "HTTP " + std::to_string(status);
    if (status == 408 || status == 429 || status >= 500) return {Outcome::Retry, http};
    if (status >= 200 && status < 300) return {Outcome::Delivered, http};
    if (status == 401 || status == 403) return {Outcome::Permanent, http + ": refused the key"};
    return {Outcome::Permanent, http};
}

Verdict Radmon(const HttpAnswer& a) {
    if (a.status != 200) return Status(a.status);
    const std::string body = Lower(a.body);
    // The refusals are tested before "ok", because those two letters also turn up inside other
    // words, such as "token", and would pass a refusal off as a delivery.
    if (Has(body, "incorrect")) return {Outcome::Permanent, "wrong user or password"};
    if (Has(body, "register")) return {Outcome::Permanent, "unknown user: register first"};
    if (Has(body, "too soon")) return {Outcome::Drop, "too soon after the last reading"};
    if (Has(body, "ok")) return {Outcome::Delivered, "OK"};
    // A 200 with none of the known words is not taken as delivered; the entry is tried again and
    // the excerpt shows what came.
    return {Outcome::Retry, "unexpected reply \"" + Excerpt(a.body) + "\""};
}

Verdict Gmcmap(const HttpAnswer& a) {
    if (a.status != 200) return Status(a.status);
    // Works on a copy without trailing white space, since the success mark must stand at the very
    // end and a final line break would hide it. Unlike in Radmon, case is kept, so the codes must
    // match exactly.
    std::string body = a.body;
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back()))) body.pop_back();
    auto endsWith = [&](const std::string& tail) {
        return body.size() >= tail.size() &&
               body.compare(body.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Success needs the whole mark at the end of the body, while the error codes below are
    // accepted anywhere in it.
    if (endsWith("OK.ERR0")) return {Outcome::Delivered, "OK.ERR0"};
    if (body.find("ERR1") != std::string::npos)
        return {Outcome::Permanent, "unknown account (ERR1)"};
    if (body.find("ERR2") != std::string::npos)
        return {Outcome::Permanent, "unknown counter (ERR2)"};
    if (body.find("ERR4") != std::string::npos) return {Outcome::Drop, "bad data (ERR4)"};
    return {Outcome::Retry, "unexpected reply \"" + Excerpt(a.body) + "\""};
}

Verdict Safecast(const HttpAnswer& a) {
    if (a.status == 201) return {Outcome::Delivered, "HTTP 201"};
    // A retry after a lost reply: Safecast has this very measurement already.
    // Rails words it "md5sum has already been taken", or as JSON {"md5sum":["has already ..."]}.
    if (a.status == 422 && Has(Lower(a.body), "md5sum") && Has(Lower(a.body), "already been taken"))
        return {Outcome::Delivered, "already delivered"};
    // Must come after the test for a duplicate, which also arrives as 422: in the other order a
    // reading that had been delivered would be reported as dropped.
    if (a.status == 422 || a.status == 400)
        return {Outcome::Drop, "refused the reading (HTTP " + std::to_string(a.status) + ")"};
    return Status(a.status);
}

// Shared by SensorCommunity and OpenSenseMap. A 400 or 422 concerns the one reading, so that is
// dropped, where Status would call it permanent.
Verdict Created(const HttpAnswer& a) {
    if (a.status == 200 || a.status == 201)
        return {Outcome::Delivered, "HTTP " + std::to_string(a.status)};
    if (a.status == 400 || a.status == 422)
        return {Outcome::Drop, "refused the reading (HTTP " + std::to_string(a.status) + ")"};
    return Status(a.status);
}

Verdict Influx(const HttpAnswer& a) {
    if (a.status == 204 || a.status == 200)
        return {Outcome::Delivered, "HTTP " + std::to_string(a.status)};
    // A point the server cannot parse or place never will be taken.
    if (a.status == 400 || a.status == 413 || a.status == 422)
        return {Outcome::Drop,
                "refused the points (HTTP " + std::to_string(a.status) + "): " + Excerpt(a.body)};
    // Status would also make a 404 permanent; the separate case only gives a clearer reason.
    if (a.status == 404) return {Outcome::Permanent, "no such database or bucket (HTTP 404)"};
    return Status(a.status);
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Delivered:
            return "delivered";
        case Outcome::Retry:
            return "retry";
        case Outcome::Drop:
            return "drop";
        // Permanent leaves the switch for the final return, so the function returns a name for any
        // value.
        case Outcome::Permanent:
            break;
    }
    return "permanent";
}

Verdict ClassifyReply(ServiceKind service, const HttpAnswer& a) {
    // Both transport cases pass on the error text from the client and must come before the service
    // rules, which would read a status that was never received.
    if (a.transport == Transport::Transient) return {Outcome::Retry, a.error};
    if (a.transport == Transport::Fatal) return {Outcome::Permanent, a.error};
    switch (service) {
        case ServiceKind::Radmon:
            return Radmon(a);
        case ServiceKind::Gmcmap:
            return Gmcmap(a);
        case ServiceKind::Safecast:
            return Safecast(a);
        case ServiceKind::SensorCommunity:
        case ServiceKind::OpenSenseMap:
            return Created(a);
        case ServiceKind::Influx:
            return Influx(a);
        // A webhook has no rules of its own, so any 2xx counts as delivered and the body is not
        // looked at.
        case ServiceKind::Webhook:
            break;
    }
    return Status(a.status);
}

}  // namespace vx
