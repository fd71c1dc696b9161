/*
 * Builds the HTTP request an upload service expects from readings or an event's JSON, without
 * sending it. ReadingsRequest picks the builder by service kind: Radmon, Gmcmap, Safecast and
 * SensorCommunity take one reading, while OpenSenseMap and Influx put the whole vector into one
 * body. Events for the webhook go through EventRequest instead. The functions share no state that
 * changes, so threads can call them side by side on their own data.
 */
#include "uploads/service_requests.h"

#include <nlohmann/json.hpp>

#include "outputs/number_text.h"
#include "uploads/upload_secrets.h"

namespace vx {

namespace {

using nlohmann::json;

const char* kJson = "Content-Type: application/json";

std::string Number(double v) {
    return DecimalText(v, 4);
}

// Tag values of the line protocol escape ",", "=" and " ".
std::string TagText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ',' || c == '=' || c == ' ') out += '\\';
        out += c;
    }
    return out;
}

// The usv setting picks the dose rate or the count rate; Safecast's unit field tests the same
// flag, so number and unit must change together.
double ValueOf(const ServiceConfig& c, const Reading& r) {
    return c.usv ? RoundedTo(r.usvH) : RoundedTo(r.cpm);
}

HttpRequest Radmon(const ServiceConfig& c, const Reading& r) {
    HttpRequest q;
    // The reading's end in UTC: radmon files it at that time, so a late one lands in its place.
    std::string when = UtcSpaceText(r.endUtc);
    // Index 10 is the blank after the ten-character date; a raw space is not allowed in a URL.
    when.replace(10, 1, "%20");
    q.url = c.url + "/radmon.php?function=submit&user=" + PercentEncode(c.user) +
            "&password=" + PercentEncode(c.secret) + "&value=" + DecimalText(r.cpm, 2) +
            "&unit=CPM&datetime=" + when;
    return q;
}

HttpRequest Gmcmap(const ServiceConfig& c, const Reading& r) {
    HttpRequest q;
    // CPM carries the last minute alone, ACPM the rate of the whole reading.
    q.url = c.url + "/log2.asp?AID=" + PercentEncode(c.account) +
            "&GID=" + PercentEncode(c.counter) + "&CPM=" + DecimalText(r.lastMinuteCpm, 2) +
            "&ACPM=" + DecimalText(r.cpm, 2) + "&uSV=" + Number(r.usvH);
    return q;
}

HttpRequest Safecast(const ServiceConfig& c, const Reading& r) {
    HttpRequest q;
    q.method = "POST";
    q.url = c.url + "/measurements.json?api_key=" + PercentEncode(c.secret);
    q.headers = {kJson};
    json body = json::object();
    // std::stod throws on text that does not start with a number and nothing here catches it, so
    // the coordinates must be numeric by now; an empty height would throw too, hence the test
    // below.
    body["latitude"] = std::stod(c.latitude);
    body["longitude"] = std::stod(c.longitude);
    body["value"] = ValueOf(c, r);
    body["unit"] = c.usv ? "usv" : "cpm";
    body["captured_at"] = UtcIsoText(r.endUtc);
    if (!c.deviceId.empty()) body["device_id"] = c.deviceId;
    if (!c.height.empty()) body["height"] = std::stod(c.height);
    if (!c.locationName.empty()) body["location_name"] = c.locationName;
    q.body = body.dump();
    return q;
}

HttpRequest SensorCommunity(const ServiceConfig& c, const Reading& r, const std::string& software) {
    HttpRequest q;
    q.method = "POST";
    q.url = c.url + "/v1/push-sensor-data/";
    // Accepts the node with or without its prefix: "123" and "raspi-123" both give "raspi-123".
    const std::string node = c.node.rfind("raspi-", 0) == 0 ? c.node : "raspi-" + c.node;
    // Pin 19 is the radiation sensor's; a sound-card counter has no high-voltage pulse count.
    q.headers = {kJson, "X-Sensor: " + node, "X-Pin: 19"};
    json values = json::array();
    auto add = [&](const char* type, const std::string& v) {
        values.push_back({{"value_type", type}, {"value", v}});
    };
    add("counts_per_minute", DecimalText(r.cpm, 2));
    add("hv_pulses", "0");
    add("counts", std::to_string(r.counts));
    // Adding 0.5 makes the cast round to the nearest millisecond: 59.9996 s is 59999.6 ms and goes
    // out as 60000.
    add("sample_time_ms", std::to_string(static_cast<int64_t>(r.liveSeconds * 1000.0 + 0.5)));
    q.body = json{{"software_version", software}, {"sensordatavalues", values}}.dump();
    return q;
}

HttpRequest OpenSenseMap(const ServiceConfig& c, const std::vector<Reading>& readings) {
    HttpRequest q;
    q.method = "POST";
    q.url = c.url + "/boxes/" + PercentEncode(c.box) + "/data";
    // The box's token as it is: openSenseMap takes no "Bearer" before it.
    q.headers = {kJson, "Authorization: " + c.secret};
    json body = json::array();
    for (const Reading& r : readings)
        body.push_back({{"sensor", c.sensor},
                        {"value", Number(ValueOf(c, r))},
                        {"createdAt", UtcIsoText(r.endUtc)}});
    q.body = body.dump();
    return q;
}

HttpRequest Influx(const ServiceConfig& c, const std::vector<Reading>& readings,
                   const std::string& counterId) {
    HttpRequest q;
    q.method = "POST";
    // A database name selects the 1.x write path, otherwise org and bucket address the v2 API.
    // Both ask for precision=s because InfluxLine stamps its points in whole seconds; without it
    // the server would read nanoseconds.
    if (!c.database.empty()) {
        q.url = c.url + "/write?db=" + PercentEncode(c.database) + "&precision=s";
    } else {
        q.url = c.url + "/api/v2/write?org=" + PercentEncode(c.org) +
                "&bucket=" + PercentEncode(c.bucket) + "&precision=s";
    }
    q.headers = {"Content-Type: text/plain; charset=utf-8"};
    // InfluxDB 1.x takes a user's password as Basic credentials, rather than in the URL.
    if (c.passwordFile)
        q.headers.push_back("Authorization: Basic " + BasicCredentials(c.user, c.secret));
    else if (!c.secret.empty())
        q.headers.push_back("Authorization: Token " + c.secret);
    for (const Reading& r : readings) q.body += InfluxLine(r, counterId) + "\n";
    return q;
}

}  // namespace

// The i after counts stores it as an integer field, while the numbers without it are floats.
// Spaces part tags, fields and time, so one inside a tag has to be escaped.
std::string InfluxLine(const Reading& r, const std::string& counterId) {
    return "radiation,counter=" + TagText(counterId) + " counts=" + std::to_string(r.counts) +
           "i,cpm=" + Number(r.cpm) + ",usv_h=" + Number(r.usvH) + ",cpm_low=" + Number(r.cpmLow) +
           ",cpm_high=" + Number(r.cpmHigh) + " " + std::to_string(r.endUtc);
}

// The single-reading services take readings.front(), so the vector must not be empty and further
// readings would go unsent; Webhook yields a request with an empty URL.
HttpRequest ReadingsRequest(const ServiceConfig& c, const std::vector<Reading>& readings,
                            const std::string& software, const std::string& counterId) {
    switch (c.kind) {
        case ServiceKind::Radmon:
            return Radmon(c, readings.front());
        case ServiceKind::Gmcmap:
            return Gmcmap(c, readings.front());
        case ServiceKind::Safecast:
            return Safecast(c, readings.front());
        case ServiceKind::SensorCommunity:
            return SensorCommunity(c, readings.front(), software);
        case ServiceKind::OpenSenseMap:
            return OpenSenseMap(c, readings);
        case ServiceKind::Influx:
            return Influx(c, readings, counterId);
        case ServiceKind::Webhook:
            break;
    }
    return {};
}

HttpRequest EventRequest(const ServiceConfig& c, const std::string& eventJson) {
    HttpRequest q;
    q.method = "POST";
    q.url = c.url;
    q.headers = {kJson};
    q.body = eventJson;
    return q;
}

}  // namespace vx
