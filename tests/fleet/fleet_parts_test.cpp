// The smaller parts of the fleet outputs: the count interval, the event JSON, the alarm file, the
// option checks.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "fleet/alarm_file.h"
#include "fleet/event_json.h"
#include "fleet/fleet_outputs.h"
#include "fleet/poisson_interval.h"
#include "headless/temp_folder.h"

namespace vx {
namespace {

using nlohmann::json;

// ½χ² quantiles from published tables of the exact Poisson interval.
TEST(PoissonInterval95, MatchesTheTables) {
    struct Row {
        int64_t n;
        double low, high;
    };
    const Row kRows[] = {{0, 0.0, 3.6889},          {1, 0.0253, 5.5716},
                         {10, 4.7954, 18.3904},     {100, 81.3640, 121.6268},
                         {121, 100.4026, 144.5796}, {1000, 938.9730, 1063.9521}};
    for (const Row& r : kRows) {
        const CountInterval ci = PoissonInterval95(r.n);
        EXPECT_NEAR(ci.low, r.low, 5e-5) << r.n;
        EXPECT_NEAR(ci.high, r.high, 5e-5) << r.n;
    }
}

TEST(EventJson, TimesCarryTheirOffset) {
    EXPECT_EQ(IsoLocalTime({2026, 1, 2, 3, 5, 5, 0}), "2026-01-02T03:05:05+00:00");
    EXPECT_EQ(IsoLocalTime({2026, 1, 2, 3, 5, 5, 9 * 3600}), "2026-01-02T03:05:05+09:00");
    EXPECT_EQ(IsoLocalTime({2026, 7, 2, 3, 5, 5, -(3 * 3600 + 1800)}), "2026-07-02T03:05:05-03:30");
}

TEST(EventJson, AnAlarmSaysLevelStateAndValue) {
    AlarmRaised a;
    a.level = AlarmLevel::Fault;
    a.active = false;
    a.value = 81.234567;
    a.threshold = 80;
    a.text = "fault cleared \"quoted\"\n";
    a.time = {2026, 1, 2, 3, 5, 5, 0};
    const json j = json::parse(EventJson(a));
    EXPECT_EQ(j["event"], "alarm");
    EXPECT_EQ(j["level"], "fault");
    EXPECT_EQ(j["state"], "off");
    EXPECT_EQ(j["value"], 81.2346);
    EXPECT_EQ(j["text"], "fault cleared \"quoted\"\n");
    EXPECT_EQ(j["time"], "2026-01-02T03:05:05+00:00");
}

TEST(EventJson, AMinuteWithItsInterval) {
    MinuteClosed m;
    m.number = 1;
    m.count = 121;
    m.cpm = 121;
    m.dose = 121.0 / 150.0;
    m.conversionFactor = 150;
    m.time = {2026, 1, 2, 3, 5, 5, 0};
    EXPECT_EQ(EventJson(m),
              "{\"event\":\"minute\",\"time\":\"2026-01-02T03:05:05+00:00\",\"minute\":1,"
              "\"counts\":121,\"cpm\":121.0,\"cpm_low\":100.4026,\"cpm_high\":144.5796,"
              "\"usv_h\":0.8067,\"usv_h_low\":0.6694,\"usv_h_high\":0.9639}");
}

TEST(AlarmFile, BesideTheSettingsFileAndRoundTrips) {
    EXPECT_EQ(AlarmFilePath("/x/LineIn(U.ini"), "/x/LineIn(U-alarms.ini");
    test::TempFolder folder;
    const std::string path = folder / "dev-alarms.ini";
    EXPECT_EQ(LoadAlarmLevels(path), AlarmLevels{});  // none yet: both off
    std::string error;
    ASSERT_TRUE(SaveAlarmLevels(path, {0.5, 1.25}, &error)) << error;
    EXPECT_EQ(LoadAlarmLevels(path), (AlarmLevels{0.5, 1.25}));
    ASSERT_TRUE(SaveAlarmLevels(path, {}, &error)) << error;
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "both off: no file";
}

TEST(AlarmFile, NeverWritesThroughAPlantedLink) {
    test::TempFolder folder;
    const std::string victim = folder / "victim";
    std::ofstream(victim) << "keep me\n";
    const std::string path = folder / "dev-alarms.ini";
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    std::string error;
    ASSERT_TRUE(SaveAlarmLevels(path, {0.3, 0.0}, &error)) << error;
    std::ifstream in(victim);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(LoadAlarmLevels(path), (AlarmLevels{0.3, 0.0}));
}

TEST(AlarmFile, UnreadableValuesAreSkipped) {
    test::TempFolder folder;
    const std::string path = folder / "a.ini";
    std::ofstream(path) << "[ALARM]\r\nwarn_usv_h=abc\r\nalarm_usv_h=2.5\r\nwarn_usv_h=-1\n";
    EXPECT_EQ(LoadAlarmLevels(path), (AlarmLevels{0.0, 2.5}));
}

TEST(ParseUsvH, NumbersFromZeroToAMillion) {
    double v = -1;
    EXPECT_TRUE(ParseUsvH("0", &v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(ParseUsvH("0.25", &v));
    EXPECT_EQ(v, 0.25);
    for (const char* bad : {"", "-0.1", "1e3", "0,5", "nan", "inf", "2000000", "1 ", " 1"})
        EXPECT_FALSE(ParseUsvH(bad, &v)) << bad;
}

// url, ca, user, password file, id
FleetOptions Fleet(const char* url, const char* ca, const char* user, const char* password,
                   const char* id) {
    FleetOptions o;
    o.mqttUrl = url;
    o.mqttCa = ca;
    o.mqttUser = user;
    o.mqttPasswordFile = password;
    o.id = id;
    return o;
}

TEST(FleetUsageError, BrokerOptionsNeedABroker) {
    const std::pair<FleetOptions, const char*> kCases[] = {
        {Fleet("", "", "u", "", ""), "--mqtt-user needs --mqtt"},
        {Fleet("", "ca.pem", "", "", ""), "--mqtt-ca needs --mqtt"},
        {Fleet("", "", "", "", "x"), "needs --mqtt"},
        {Fleet("mqtt://b", "ca.pem", "", "", ""), "needs an mqtts://"},
        {Fleet("mqtt://b", "", "", "p", ""), "needs --mqtt-user"},
        {Fleet("mqtt://b", "", "", "", "###"), "no letter"},
        {Fleet("tcp://b", "", "", "", ""), "--mqtt: \"tcp://b\" is not an mqtt://"},
    };
    for (const auto& [options, part] : kCases) {
        const std::string error = FleetUsageError(options);
        EXPECT_NE(error.find(part), std::string::npos) << part << " / " << error;
    }
    EXPECT_EQ(FleetUsageError({}), "");
    EXPECT_EQ(FleetUsageError(Fleet("mqtts://b", "c", "u", "p", "lab")), "");
}

}  // namespace
}  // namespace vx
