#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct MqttUrl {
    bool tls = false;
    std::string host;  // a name, an IPv4 address or an IPv6 address without its brackets
    int port = 1883;
};

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;

// "mqtt://HOST[:PORT]" or "mqtts://HOST[:PORT]" (an IPv6 host in brackets); nothing after the
// port, no user or path in it. On failure `error` says what is wrong.
std::optional<MqttUrl> ParseMqttUrl(std::string_view text, std::string* error);

// "HOST:PORT" (also "[::1]:PORT") for the metrics endpoint; port 0 lets the system choose.
struct HostPort {
    std::string host;
    int port = 0;
};
std::optional<HostPort> ParseHostPort(std::string_view text, std::string* error);

// The name an MQTT client and its topics go by: ASCII letters lowered, digits and "_" kept, every
// run of other bytes one "_", none at either end. Empty when nothing is left.
std::string ReduceFleetId(std::string_view text);

// The host name and the device tag, reduced.
std::string DefaultFleetId(std::string_view hostName, std::string_view deviceTag);

}  // namespace vx
