/*
 * Parses broker addresses and HOST:PORT pairs, and reduces names to ids of a-z, 0-9 and "_". Both
 * parsers lean on SplitHostPort, which gives only the reason for a failure; the caller puts the
 * input in front of it. The text alone is checked, and no name is looked up.
 */
#include "fleet/mqtt_url.h"

#include <charconv>

namespace vx {

namespace {

// HOST[:PORT] with an optional bracketed IPv6 host; `port` keeps its value when none is given.
bool SplitHostPort(std::string_view text, std::string& host, int& port, bool portRequired,
                   std::string* error) {
    // What follows the host, colon included: "[::1]:1883" splits into "::1" and ":1883".
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            *error = "an IPv6 address needs its closing \"]\"";
            return false;
        }
        host = std::string(text.substr(1, close - 1));
        rest = text.substr(close + 1);
    } else {
        // The last colon splits, so an IPv6 address without brackets leaves a colon in the host
        // and is caught below: "fe80::1" gives the host "fe80:". With no colon the whole text is
        // the host.
        const size_t colon = text.rfind(':');
        host = std::string(text.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
        if (host.find(':') != std::string::npos) {
            *error = "an IPv6 address goes in brackets, as in [::1]:1883";
            return false;
        }
    }
    if (host.empty()) {
        *error = "the host is missing";
        return false;
    }
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F || c == '/' || c == '@' || c == '?' || c == '#') {
            *error = "the host \"" + host + "\" holds a character no host name has";
            return false;
        }
    }
    if (rest.empty()) {
        if (portRequired) {
            *error = "the port is missing";
            return false;
        }
        return true;
    }
    // Refuses "broker:" as well as text straight after the bracket, as in "[::1]1883".
    if (rest.front() != ':' || rest.size() == 1) {
        *error = "a port number must follow \":\"";
        return false;
    }
    const std::string_view digits = rest.substr(1);
    // from_chars stops at the first character that is no digit, so `end` must be the end of the
    // text: "1883x" fails. It does accept a minus sign, hence the test for negatives, and the
    // length limit refuses padded forms such as "001883".
    int value = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > 65535 ||
        digits.size() > 5) {
        *error = "the port \"" + std::string(digits) + "\" is not a number from 0 to 65535";
        return false;
    }
    // Written only once every check has passed, so a failure leaves the caller's port as it was.
    port = value;
    return true;
}

// `scheme` must be given in lower case, since only the letters of `text` are lowered.
bool HasScheme(std::string_view text, std::string_view scheme) {
    if (text.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<MqttUrl> ParseMqttUrl(std::string_view text, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    MqttUrl url;
    // Looked for first and never repeated, whatever the scheme: what stands before "@" may be
    // a password, and the message goes to the journal.
    if (text.find('@') != std::string_view::npos) {
        *error =
            "the broker address holds a user or password; give only mqtt://HOST[:PORT], "
            "the user with --mqtt-user and the password in --mqtt-password-file";
        return std::nullopt;
    }
    std::string_view rest;
    // A scheme is case-insensitive: MQTT:// is mqtt://.
    if (HasScheme(text, "mqtt://")) {
        rest = text.substr(7);
        url.port = kMqttPort;
    } else if (HasScheme(text, "mqtts://")) {
        rest = text.substr(8);
        url.tls = true;
        url.port = kMqttsPort;
    } else {
        *error = "\"" + std::string(text) + "\" is not an mqtt:// or mqtts:// address";
        return std::nullopt;
    }
    if (rest.find_first_of("/?#") != std::string_view::npos) {
        *error =
            "\"" + std::string(text) + "\" holds a path or query; give only mqtt://HOST[:PORT]";
        return std::nullopt;
    }
    std::string why;
    if (!SplitHostPort(rest, url.host, url.port, false, &why)) {
        *error = "\"" + std::string(text) + "\": " + why;
        return std::nullopt;
    }
    // The split lets 0 through because ParseHostPort accepts it; a broker address has to refuse it
    // here.
    if (url.port == 0) {
        *error = "\"" + std::string(text) + "\": port 0 is no broker's port";
        return std::nullopt;
    }
    return url;
}

std::optional<HostPort> ParseHostPort(std::string_view text, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    HostPort hp;
    std::string why;
    if (!SplitHostPort(text, hp.host, hp.port, true, &why)) {
        *error = "\"" + std::string(text) + "\" is not HOST:PORT: " + why;
        return std::nullopt;
    }
    return hp;
}

// Example: "Lab-PC #2" becomes "lab_pc_2".
std::string ReduceFleetId(std::string_view text) {
    std::string id;
    bool gap = false;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep) {
            gap = true;
            continue;
        }
        // The "_" for a gap is written only when the next kept character arrives, and not beside a
        // "_" already there: "a-_b" gives "a_b". Underscores in the input are kept one by one, so
        // "a__b" stays as it is.
        if (gap && !id.empty() && id.back() != '_' && c != '_') id += '_';
        gap = false;
        id += c;
    }
    while (!id.empty() && id.back() == '_') id.pop_back();
    // A gap at the start writes nothing, but underscores from the input can still lead.
    size_t lead = 0;
    while (lead < id.size() && id[lead] == '_') ++lead;
    return id.substr(lead);
}

std::string DefaultFleetId(std::string_view hostName, std::string_view deviceTag) {
    const std::string host = ReduceFleetId(hostName);
    const std::string tag = ReduceFleetId(deviceTag);
    // With one part empty the other stands alone, without a stray "_"; with both empty the result
    // is empty.
    if (host.empty()) return tag;
    if (tag.empty()) return host;
    return host + "_" + tag;
}

}  // namespace vx
