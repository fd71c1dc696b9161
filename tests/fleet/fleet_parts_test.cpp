// The smaller parts of the fleet outputs: the alarm file and the option checks.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "fleet/alarm_file.h"
#include "fleet/fleet_libraries.h"
#include "fleet/fleet_outputs.h"
#include "fleet/line_budget.h"
#include "headless/temp_folder.h"

namespace vx {
namespace {

TEST(AlarmFile, BesideTheSettingsFileAndRoundTrips) {
    // The suffix goes in front of the extension, so the name still ends in ".ini".
    EXPECT_EQ(AlarmFilePath("/x/LineIn(U.ini"), "/x/LineIn(U-alarms.ini");
    test::TempFolder folder;
    const std::string path = folder / "dev-alarms.ini";
    EXPECT_EQ(LoadAlarmLevels(path), AlarmLevels{});  // none yet: both off
    std::string error;
    ASSERT_TRUE(SaveAlarmLevels(path, {0.5, 1.25}, &error)) << error;
    EXPECT_EQ(LoadAlarmLevels(path), (AlarmLevels{0.5, 1.25}));
    // Two zero levels leave nothing to store, so saving them removes the file. Loading a missing
    // file gives both levels off, which makes the round trip hold for this value too.
    ASSERT_TRUE(SaveAlarmLevels(path, {}, &error)) << error;
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "both off: no file";
}

TEST(AlarmFile, NeverWritesThroughAPlantedLink) {
    test::TempFolder folder;
    const std::string victim = folder / "victim";
    std::ofstream(victim) << "keep me\n";
    const std::string path = folder / "dev-alarms.ini";
    // Both names lead to the victim: the alarm file itself and the ".tmp" name beside it. A writer
    // that opened either one and followed the link would overwrite "keep me".
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    std::string error;
    ASSERT_TRUE(SaveAlarmLevels(path, {0.3, 0.0}, &error)) << error;
    std::ifstream in(victim);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");
    // lstat looks at the entry itself. stat would follow a link that was still there and report
    // the victim, which is a regular file as well, so the check below would prove nothing.
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(LoadAlarmLevels(path), (AlarmLevels{0.3, 0.0}));
}

TEST(AlarmFile, UnreadableValuesAreSkipped) {
    test::TempFolder folder;
    const std::string path = folder / "a.ini";
    // Both warning lines are unusable, one for its text and one for its sign, so the warning stays
    // at 0.0. The alarm line between them still counts, and its carriage return must not spoil the
    // 2.5.
    std::ofstream(path) << "[ALARM]\r\nwarn_usv_h=abc\r\nalarm_usv_h=2.5\r\nwarn_usv_h=-1\n";
    EXPECT_EQ(LoadAlarmLevels(path), (AlarmLevels{0.0, 2.5}));
}

TEST(ParseUsvH, NumbersFromZeroToAMillion) {
    // Starts outside the accepted range, so that a parsed 0 can be told from a variable that was
    // never written.
    double v = -1;
    EXPECT_TRUE(ParseUsvH("0", &v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(ParseUsvH("0.25", &v));
    EXPECT_EQ(v, 0.25);
    // Only plain decimals with a point pass: no sign, exponent, comma, word or space on either
    // side. 2000000 is well formed but above the limit.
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
    // Each row pairs a set of options with a fragment of the message it must cause. Matching a
    // fragment leaves the rest of the wording free to change.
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

TEST(FleetUsageError, ForgetAnnounceIdAndMetrics) {
    // Forgetting needs both a broker and an id, so one set of options here has the broker without
    // the id and the next has the id without the broker.
    FleetOptions forget = Fleet("mqtt://b", "", "", "", "");
    forget.mqttForget = true;
    FleetOptions forgetNoBroker = Fleet("", "", "", "", "lab");
    forgetNoBroker.mqttForget = true;
    FleetOptions announce;
    announce.mqttAnnounce = true;
    FleetOptions metrics;
    metrics.metrics = "localhost";
    // The last two rows lie above the id limit of 128. 129 is the first length refused; 65536
    // would become 0 if it were cut to 16 bits, so it shows that the full length is compared.
    const std::pair<FleetOptions, const char*> kCases[] = {
        {forget, "--mqtt-forget needs --id"},
        {forgetNoBroker, "--mqtt-forget needs --mqtt"},
        {announce, "--mqtt-announce needs --mqtt"},
        {metrics, "--metrics: "},
        {Fleet("mqtt://b", "", "", "", std::string(129, 'a').c_str()), "at most 128"},
        {Fleet("mqtt://b", "", "", "", std::string(65536, 'a').c_str()), "at most 128"},
    };
    for (const auto& [options, part] : kCases) {
        const std::string error = FleetUsageError(options);
        EXPECT_NE(error.find(part), std::string::npos) << part << " / " << error;
    }
    EXPECT_EQ(FleetUsageError(Fleet("mqtt://b", "", "", "", std::string(128, 'a').c_str())), "");
}

// Lines at the given seconds: which go out, and what the next window's first look tells.
TEST(LineBudget, FourLinesAMinuteTheRestCounted) {
    using std::chrono::seconds;
    // Times start an hour after the clock's epoch, so the first line does not fall on the value
    // that a default time_point holds.
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    LineBudget budget;
    const struct {
        int second;
        bool goes;
    } kLines[] = {{0, true},   {1, true},  {2, true},  {3, true},  {4, false}, {5, false},
                  {59, false}, {61, true}, {62, true}, {63, true}, {64, true}, {65, false}};
    // The first window opens at 0 s and its four lines are spent by 3 s, so 4, 5 and 59 are held.
    // At 61 s the minute is over and a new window lets four more through, which leaves 65 held.
    for (const auto& l : kLines)
        EXPECT_EQ(SpendLine(budget, t0 + seconds(l.second)), l.goes) << l.second;
    // Opening the second window did not reset the count of held lines. They add up until
    // TakeHeldLines hands them over.
    EXPECT_EQ(budget.held, 4u);  // three in the first minute, one in the second
    // The second window began at 61 s and ends at 121 s. A look at 100 s is therefore too early
    // and leaves the count alone, while the one at 122 s returns it and sets it back to zero.
    EXPECT_EQ(TakeHeldLines(budget, t0 + seconds(100)), 0u) << "the window is not over yet";
    EXPECT_EQ(TakeHeldLines(budget, t0 + seconds(122)), 4u);
    EXPECT_EQ(TakeHeldLines(budget, t0 + seconds(300)), 0u) << "told once";
}

// The libraries are loaded by name when first asked for; one that is missing says which package
// brings it.
TEST(FleetLibraries, LoadByNameOrSayWhichPackageIsMissing) {
    std::string error;
    EXPECT_EQ(OpenSystemLibrary("libvx-no-such-library.so.3", "vx-no-such-package", &error),
              nullptr);
    EXPECT_NE(error.find("cannot load libvx-no-such-library.so.3"), std::string::npos) << error;
    EXPECT_NE(error.find("install the package vx-no-such-package"), std::string::npos) << error;

    error.clear();
    const MosquittoLibrary* mqtt = LoadMosquitto(&error);
    ASSERT_NE(mqtt, nullptr) << error;
    // The same pointer comes back the second time, and a caller that does not want the reason may
    // pass nullptr.
    EXPECT_EQ(mqtt, LoadMosquitto(nullptr)) << "loaded once";
    // Calling through the table shows that the entry really is the function of that name, not
    // merely a non-null address.
    EXPECT_STREQ(mqtt->mosquitto_strerror(0), "No error.");
    const MicrohttpdLibrary* http = LoadMicrohttpd(&error);
    ASSERT_NE(http, nullptr) << error;
    EXPECT_NE(http->MHD_start_daemon, nullptr);
}

// The one loader of the fleet's and the uploads' libraries: a library without a function of its
// table, or one that will not initialise, is refused with the reason, and init runs once.
TEST(FleetLibraries, ALibraryLackingAFunctionOrItsInitIsRefusedWithTheReason) {
    struct Table {
        void* present = nullptr;
        void* absent = nullptr;
    };
    // The C library serves as the test library because it is already there. The rows give a
    // complete table, a table with one function lacking, and a complete table whose init fails.
    const struct {
        const char* absentName;
        bool initWorks;
        const char* says;  // empty: loaded
    } cases[] = {
        {"dlsym", true, ""},
        {"vx_no_such_function", true,
         "libc.so.6 lacks vx_no_such_function: is the package libc6 too old?"},
        {"dlsym", false, "libc.so.6 would not initialise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.absentName);
        int inits = 0;
        // The first callback fills the table and returns the name of a function it did not find,
        // or an empty string when all are there. The second runs the library's own init and
        // reports whether it worked.
        const auto loaded = LoadLibrary<Table>(
            "libc.so.6", "libc6",
            [&](void* handle, Table& table) {
                std::string missing;
                table.present = FindLibraryFunction(handle, "dlopen", &missing);
                table.absent = FindLibraryFunction(handle, c.absentName, &missing);
                return missing;
            },
            [&](const Table&) { return ++inits, c.initWorks; });
        std::string error;
        const Table* table = LoadedTable(loaded, &error);
        EXPECT_EQ(error, c.says);
        EXPECT_EQ(table != nullptr, *c.says == '\0');
        // Init runs once when the table is complete, even if it then fails. With a function
        // lacking it must not run at all, so the expected count is 0 for that row.
        EXPECT_EQ(inits, std::string(c.says).find("lacks") == std::string::npos ? 1 : 0);
        if (table) {
            EXPECT_NE(table->present, nullptr);
        }
    }
}

}  // namespace
}  // namespace vx
