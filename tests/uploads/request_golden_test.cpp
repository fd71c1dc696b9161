// Each service's request, byte for byte: the URL, the headers and the body a reading makes.
#include <gtest/gtest.h>

#include "uploads/service_requests.h"

namespace vx {
namespace {

// 2024-01-15 10:00:00 to 10:01:00 UTC, 121 counts at the factor 150.
Reading OneMinute() {
    Reading r;
    r.startUtc = 1705312800;
    r.endUtc = 1705312860;
    r.counts = 121;
    r.liveSeconds = 60;
    r.cpm = 121;
    r.cpmLow = 100.40256;
    r.cpmHigh = 144.57961;
    r.usvH = 121.0 / 150;
    r.usvHLow = 100.40256 / 150;
    r.usvHHigh = 144.57961 / 150;
    r.lastMinuteCpm = 118;
    return r;
}

ServiceConfig Service(ServiceKind kind, const std::string& url) {
    ServiceConfig c;
    c.kind = kind;
    c.url = url;
    return c;
}

struct GoldenCase {
    const char* name;
    ServiceConfig config;
    std::string method;
    std::string url;
    std::vector<std::string> headers;
    std::string body;
};

std::vector<GoldenCase> Cases() {
    std::vector<GoldenCase> cases;
    ServiceConfig radmon = Service(ServiceKind::Radmon, "https://radmon.org");
    radmon.user = "ann smith";
    radmon.secret = "p&ss word";
    cases.push_back({"radmon",
                     radmon,
                     "GET",
                     "https://radmon.org/radmon.php?function=submit&user=ann%20smith&password=p%"
                     "26ss%20word&value=121&unit=CPM&datetime=2024-01-15%2010:01:00",
                     {},
                     ""});
    ServiceConfig gmc = Service(ServiceKind::Gmcmap, "https://www.gmcmap.com");
    gmc.account = "12345";
    gmc.counter = "67890";
    cases.push_back(
        {"gmcmap",
         gmc,
         "GET",
         "https://www.gmcmap.com/log2.asp?AID=12345&GID=67890&CPM=118&ACPM=121&uSV=0.8067",
         {},
         ""});
    ServiceConfig safecast = Service(ServiceKind::Safecast, "https://api.safecast.org");
    safecast.secret = "k3y";
    safecast.latitude = "35.6895";
    safecast.longitude = "139.6917";
    safecast.deviceId = "47";
    safecast.height = "1.5";
    safecast.locationName = "Tokyo, balcony";
    cases.push_back({"safecast",
                     safecast,
                     "POST",
                     "https://api.safecast.org/measurements.json?api_key=k3y",
                     {"Content-Type: application/json"},
                     R"({"captured_at":"2024-01-15T10:01:00Z","device_id":"47","height":1.5,)"
                     R"("latitude":35.6895,"location_name":"Tokyo, balcony","longitude":139.6917,)"
                     R"("unit":"cpm","value":121.0})"});
    ServiceConfig safecastUsv = safecast;
    safecastUsv.usv = true;
    safecastUsv.deviceId = safecastUsv.height = safecastUsv.locationName = "";
    cases.push_back({"safecast in usv",
                     safecastUsv,
                     "POST",
                     "https://api.safecast.org/measurements.json?api_key=k3y",
                     {"Content-Type: application/json"},
                     R"({"captured_at":"2024-01-15T10:01:00Z","latitude":35.6895,)"
                     R"("longitude":139.6917,"unit":"usv","value":0.8067})"});
    ServiceConfig sc = Service(ServiceKind::SensorCommunity, "https://api.sensor.community");
    sc.node = "b827eb1a2b3c";
    cases.push_back(
        {"sensor.community",
         sc,
         "POST",
         "https://api.sensor.community/v1/push-sensor-data/",
         {"Content-Type: application/json", "X-Sensor: raspi-b827eb1a2b3c", "X-Pin: 19"},
         R"({"sensordatavalues":[{"value":"121","value_type":"counts_per_minute"},)"
         R"({"value":"0","value_type":"hv_pulses"},{"value":"121","value_type":"counts"},)"
         R"({"value":"60000","value_type":"sample_time_ms"}],"software_version":"Vextrion 1.05"})"});
    ServiceConfig osm = Service(ServiceKind::OpenSenseMap, "https://api.opensensemap.org");
    osm.box = "5f0b1c";
    osm.sensor = "5f0b1d";
    osm.secret = "tok";
    cases.push_back({"opensensemap",
                     osm,
                     "POST",
                     "https://api.opensensemap.org/boxes/5f0b1c/data",
                     {"Content-Type: application/json", "Authorization: tok"},
                     R"([{"createdAt":"2024-01-15T10:01:00Z","sensor":"5f0b1d","value":"121"}])"});
    ServiceConfig v1 = Service(ServiceKind::Influx, "http://db:8086");
    v1.database = "radiation";
    const std::string line =
        "radiation,counter=lab_a counts=121i,cpm=121,usv_h=0.8067,cpm_low=100.4026,"
        "cpm_high=144.5796 1705312860\n";
    cases.push_back({"influxdb v1",
                     v1,
                     "POST",
                     "http://db:8086/write?db=radiation&precision=s",
                     {"Content-Type: text/plain; charset=utf-8"},
                     line});
    // InfluxDB 1.x with authentication: Basic credentials (RFC 7617's own example).
    ServiceConfig v1auth = v1;
    v1auth.user = "Aladdin";
    v1auth.secret = "open sesame";
    v1auth.passwordFile = true;
    cases.push_back({"influxdb v1 with a user",
                     v1auth,
                     "POST",
                     "http://db:8086/write?db=radiation&precision=s",
                     {"Content-Type: text/plain; charset=utf-8",
                      "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
                     line});
    ServiceConfig v2 = Service(ServiceKind::Influx, "https://cloud.example");
    v2.org = "my org";
    v2.bucket = "geiger";
    v2.secret = "T0K";
    cases.push_back({"influxdb v2",
                     v2,
                     "POST",
                     "https://cloud.example/api/v2/write?org=my%20org&bucket=geiger&precision=s",
                     {"Content-Type: text/plain; charset=utf-8", "Authorization: Token T0K"},
                     line});
    return cases;
}

TEST(RequestGolden, EachServiceBuildsItsDocumentedRequest) {
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const HttpRequest q = ReadingsRequest(c.config, {OneMinute()}, "Vextrion 1.05", "lab_a");
        EXPECT_EQ(q.method, c.method);
        EXPECT_EQ(q.url, c.url);
        EXPECT_EQ(q.headers, c.headers);
        EXPECT_EQ(q.body, c.body);
    }
}

TEST(RequestGolden, BatchesGoInOrderInOneRequest) {
    Reading second = OneMinute();
    second.startUtc += 60;
    second.endUtc += 60;
    second.counts = 99;
    second.cpm = 99;
    ServiceConfig v1 = Service(ServiceKind::Influx, "http://db:8086");
    v1.database = "r";
    const HttpRequest influx = ReadingsRequest(v1, {OneMinute(), second}, "", "c");
    EXPECT_EQ(influx.body,
              "radiation,counter=c counts=121i,cpm=121,usv_h=0.8067,cpm_low=100.4026,"
              "cpm_high=144.5796 1705312860\n"
              "radiation,counter=c counts=99i,cpm=99,usv_h=0.8067,cpm_low=100.4026,"
              "cpm_high=144.5796 1705312920\n");
    ServiceConfig osm = Service(ServiceKind::OpenSenseMap, "http://osm");
    osm.box = "b";
    osm.sensor = "s";
    osm.secret = "t";
    EXPECT_EQ(ReadingsRequest(osm, {OneMinute(), second}, "", "").body,
              R"([{"createdAt":"2024-01-15T10:01:00Z","sensor":"s","value":"121"},)"
              R"({"createdAt":"2024-01-15T10:02:00Z","sensor":"s","value":"99"}])");
}

TEST(RequestGolden, TagValuesAreEscapedAndTheWebhookPostsTheEventLine) {
    EXPECT_EQ(InfluxLine(OneMinute(), "a b,c=d").substr(0, 31),
              "radiation,counter=a\\ b\\,c\\=d co");
    ServiceConfig hook = Service(ServiceKind::Webhook, "https://ntfy.sh/geiger");
    const std::string event = R"({"event":"alarm","time":"2024-01-15T10:01:00+00:00"})";
    const HttpRequest q = EventRequest(hook, event);
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.url, "https://ntfy.sh/geiger");
    EXPECT_EQ(q.headers, std::vector<std::string>{"Content-Type: application/json"});
    EXPECT_EQ(q.body, event);
}

}  // namespace
}  // namespace vx
