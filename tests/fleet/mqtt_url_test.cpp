// Broker addresses, metrics addresses and the client id, with their refusals.
#include "fleet/mqtt_url.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct UrlCase {
    const char* text;
    bool ok;
    bool tls;
    const char* host;
    int port;
    const char* errorPart;  // a piece of the message, for a refusal
};

TEST(ParseMqttUrl, TakesHostAndPortAndRefusesTheRest) {
    const UrlCase kCases[] = {
        {"mqtt://broker", true, false, "broker", 1883, ""},
        {"mqtt://broker:1884", true, false, "broker", 1884, ""},
        {"mqtts://broker.lan", true, true, "broker.lan", 8883, ""},
        {"mqtts://10.0.0.2:9999", true, true, "10.0.0.2", 9999, ""},
        {"mqtt://[::1]:1885", true, false, "::1", 1885, ""},
        {"mqtt://[::1]", true, false, "::1", 1883, ""},
        {"http://broker", false, false, "", 0, "not an mqtt://"},
        {"broker:1883", false, false, "", 0, "not an mqtt://"},
        {"mqtt://", false, false, "", 0, "host is missing"},
        {"mqtt://:1883", false, false, "", 0, "host is missing"},
        {"mqtt://broker:", false, false, "", 0, "port number must follow"},
        {"mqtt://broker:http", false, false, "", 0, "not a number"},
        {"mqtt://broker:65536", false, false, "", 0, "not a number"},
        {"mqtt://broker:0", false, false, "", 0, "port 0"},
        {"mqtt://user:secret@broker", false, false, "", 0, "--mqtt-password-file"},
        {"MQTT://broker", true, false, "broker", 1883, ""},
        {"Mqtts://broker", true, true, "broker", 8883, ""},
        {"MQTT://u:secret@h", false, false, "", 0, "--mqtt-password-file"},
        {"tcp://u:secret@h", false, false, "", 0, "--mqtt-password-file"},
        {"u:secret@h", false, false, "", 0, "--mqtt-password-file"},
        {"mqtt://h/x?u=secret@", false, false, "", 0, "--mqtt-password-file"},
        {"mqtt://broker/topic", false, false, "", 0, "path"},
        {"mqtt://::1:1883", false, false, "", 0, "in brackets"},
        {"mqtt://[::1:1883", false, false, "", 0, "closing"},
        {"mqtt://bro ker", false, false, "", 0, "character"},
    };
    for (const UrlCase& c : kCases) {
        std::string error;
        const auto url = ParseMqttUrl(c.text, &error);
        ASSERT_EQ(url.has_value(), c.ok) << c.text << ": " << error;
        if (c.ok) {
            EXPECT_EQ(url->tls, c.tls) << c.text;
            EXPECT_EQ(url->host, c.host) << c.text;
            EXPECT_EQ(url->port, c.port) << c.text;
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << ": " << error;
            EXPECT_EQ(error.find("secret"), std::string::npos) << "a password is never repeated";
        }
    }
}

TEST(ParseHostPort, NeedsAPort) {
    std::string error;
    auto hp = ParseHostPort("127.0.0.1:9100", &error);
    ASSERT_TRUE(hp);
    EXPECT_EQ(hp->host, "127.0.0.1");
    EXPECT_EQ(hp->port, 9100);
    hp = ParseHostPort("[::]:0", &error);
    ASSERT_TRUE(hp);
    EXPECT_EQ(hp->host, "::");
    EXPECT_EQ(hp->port, 0);
    for (const char* bad : {"127.0.0.1", ":9100", "localhost:99999", "localhost:-1", ""})
        EXPECT_FALSE(ParseHostPort(bad, &error)) << bad;
}

TEST(FleetId, ReducedToLowerLettersDigitsAndUnderscores) {
    const std::pair<const char*, const char*> kCases[] = {
        {"lab-pc", "lab_pc"},
        {"LineIn(U", "linein_u"},
        {"rec.wav", "rec_wav"},
        {"  a//b##c  ", "a_b_c"},
        {"__x__", "x"},
        {"keep_this", "keep_this"},
        {"+/#", ""},
        {"\xE3\x83\x9E\xE3\x82\xA4\xE3\x82\xAF"
         "1",
         "1"},  // "マイク1"
        {"a\"b\nc", "a_b_c"},
    };
    for (const auto& [in, out] : kCases) EXPECT_EQ(ReduceFleetId(in), out) << in;
    EXPECT_EQ(DefaultFleetId("Lab-PC", "USBAudio"), "lab_pc_usbaudio");
    EXPECT_EQ(DefaultFleetId("", "USBAudio"), "usbaudio");
    EXPECT_EQ(DefaultFleetId("pc", ""), "pc");
}

}  // namespace
}  // namespace vx
