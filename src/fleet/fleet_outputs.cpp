/*
 * Checks the fleet options, turns them into broker settings and runs the alarms, the counting
 * check, the broker link and the metrics endpoint as listeners of the measurement bus.
 * FleetUsageError finds options that do not fit together, while Start does the work that can fail
 * and attaches the listeners only once all of it succeeded. AfterBlocks then sends what the
 * watchers queued, Finish drains the broker link, and the destructor takes the listeners off
 * again.
 */
#include "fleet/fleet_outputs.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "fleet/alarm_file.h"
#include "fleet/credential_path.h"
#include "fleet/mqtt_url.h"
#include "log/device_tag.h"
#include "settings/settings_file_io.h"

namespace vx {

namespace {

constexpr size_t kMaxPasswordBytes = 4096;
// A password file holds one line; anything this large is no password file.
constexpr size_t kMaxPasswordFileBytes = 64u << 10;
// Home Assistant's entity ids end at 255 characters: "binary_sensor.vextrion_<id>_..." must fit.
constexpr size_t kMaxIdBytes = 128;

// The first line of the file, without its line end; as ssh does with a key, a file that other
// users may read or write is refused.
bool ReadPassword(const std::string& path, std::string* password, std::string* error) {
    const std::string name = "MQTT password file \"" + path + "\"";
    const SmallFile file = ReadSmallFile(path, kMaxPasswordFileBytes);
    if (!file.bytes) {
        *error = name + ": " + (file.missing ? std::strerror(ENOENT) : file.reason);
        return false;
    }
    // The mask covers the rights of group and others: 0640 leaves 040 and is refused, 0600 leaves
    // 0 and passes.
    if ((file.mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", file.mode & 07777);
        *error = name + " can be read or written by other users (mode " + mode +
                 "): make it the owner's alone, chmod 600";
        return false;
    }
    // Without a newline find gives npos, and substr then takes the whole file as the line.
    std::string line = file.bytes->substr(0, file.bytes->find('\n'));
    // A file written with CRLF line ends would otherwise add an invisible character to the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.size() > kMaxPasswordBytes) {
        *error = name + " holds no password on its first line";
        return false;
    }
    *password = std::move(line);
    return true;
}

// Well-formed UTF-8 without a zero byte: what the MQTT protocol takes as a user name.
bool IsUtf8Text(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        uint32_t code = c;
        if (c == 0) return false;
        if (c >= 0x80) {
            // Lead bytes 0x80 to 0xC1 are continuation bytes or could only start overlong forms of
            // ASCII, and those above 0xF4 lie past U+10FFFF. For the bytes C2 B5 the lead leaves
            // 2, and the next byte makes it (2 << 6) | 0x35 = 0xB5, the micro sign.
            if (c >= 0xC2 && c <= 0xDF)
                more = 1, code = c & 0x1F;
            else if (c >= 0xE0 && c <= 0xEF)
                more = 2, code = c & 0x0F;
            else if (c >= 0xF0 && c <= 0xF4)
                more = 3, code = c & 0x07;
            else
                return false;
        }
        // The last continuation byte sits at i + more, which must still be inside the text; the
        // loop below relies on it.
        if (i + more >= text.size()) return false;  // cut short
        for (size_t k = 1; k <= more; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            code = (code << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

std::string HostName() {
    // The array starts zeroed and gethostname gets one byte less, so even a name cut to fit ends
    // in a zero.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

// Returns the first mistake found, so the order decides which message the user sees.
std::string FleetUsageError(const FleetOptions& o) {
    if (!o.metrics.empty()) {
        std::string error;
        if (!ParseHostPort(o.metrics, &error)) return "--metrics: " + error;
    }
    if (o.id.size() > kMaxIdBytes)
        return "--id is " + std::to_string(o.id.size()) +
               " bytes long; a counter's name has at most " + std::to_string(kMaxIdBytes);
    // Without a broker each option that depends on one is refused, not silently ignored.
    if (o.mqttUrl.empty()) {
        if (o.mqttForget) return "--mqtt-forget needs --mqtt: the broker to clear";
        if (o.mqttAnnounce) return "--mqtt-announce needs --mqtt";
        if (!o.mqttCa.empty()) return "--mqtt-ca needs --mqtt mqtts://HOST[:PORT]";
        if (!o.mqttUser.empty()) return "--mqtt-user needs --mqtt";
        if (!o.mqttPasswordFile.empty()) return "--mqtt-password-file needs --mqtt";
        if (!o.id.empty()) return "--id names the counter on the broker: it needs --mqtt";
        return {};
    }
    std::string error;
    const auto url = ParseMqttUrl(o.mqttUrl, &error);
    if (!url) return "--mqtt: " + error;
    if (!o.mqttCa.empty() && !url->tls) return "--mqtt-ca needs an mqtts:// broker";
    if (!o.mqttPasswordFile.empty() && o.mqttUser.empty())
        return "--mqtt-password-file needs --mqtt-user";
    // The broker would refuse it, and the client would then connect without user or password.
    if (!IsUtf8Text(o.mqttUser)) return "--mqtt-user needs a name in UTF-8 (as MQTT has them)";
    // An id made only of characters that ReduceFleetId drops would leave no name at all.
    if (!o.id.empty() && ReduceFleetId(o.id).empty())
        return "--id \"" + o.id + "\" has no letter, digit or \"_\" to name the counter by";
    if (o.mqttForget && o.id.empty())
        return "--mqtt-forget needs --id NAME: the counter whose retained messages go";
    return {};
}

bool BrokerOptions(const FleetOptions& o, MqttOptions* m, std::string* error) {
    const auto url = ParseMqttUrl(o.mqttUrl, error);
    if (!url) return false;
    m->url = *url;
    const auto ca = CredentialPath(o.mqttCa, error);
    // The comma puts the option's name before the message and still returns false. An empty mqttCa
    // names no variable, so it comes back empty and is no error.
    if (!ca) return *error = "--mqtt-ca " + *error, false;
    m->caFile = *ca;
    m->user = o.mqttUser;
    // With no password file the password field is left untouched.
    if (o.mqttPasswordFile.empty()) return true;
    const auto password = CredentialPath(o.mqttPasswordFile, error);
    if (!password) return *error = "--mqtt-password-file " + *error, false;
    return ReadPassword(*password, &m->password, error);
}

FleetOutputs::FleetOutputs(MeasurementBus& bus, const CounterSettings& settings, Clock& clock,
                           std::function<void(const std::string&)> note)
    : bus_(bus),
      settings_(settings),
      note_(std::move(note)),
      alarms_(settings, clock),
      counting_(clock) {}

// The buses hold plain pointers to the listeners, so these are taken off before the members are
// destroyed. The two-tube bus is handled first and apart from attached_, as AttachTwoTubes sets it
// on its own.
FleetOutputs::~FleetOutputs() {
    if (twoTubes_) {
        if (publisher_) twoTubes_->Detach(publisher_.get());
        if (feeder_) twoTubes_->Detach(feeder_.get());
    }
    if (!attached_) return;
    bus_.Detach(&alarms_);
    bus_.Detach(&counting_);
    if (publisher_) bus_.Detach(publisher_.get());
    if (feeder_) bus_.Detach(feeder_.get());
}

// Everything that can fail comes before the first AttachAddition, so a false return leaves the bus
// without any of these listeners. The stored levels go to kept_ unchanged, for KeepLevels to
// compare with.
bool FleetOutputs::Start(const FleetOptions& o, const AlarmLevels& stored,
                         const std::string& deviceName, const std::string& version,
                         std::chrono::milliseconds brokerWait, std::string* error) {
    kept_ = stored;
    AlarmLevels levels = stored;
    // Being optional, an option that was not given differs from an explicit 0, which turns the
    // level off. Stored levels of 0.5 and 1.0 with --warn-usv-h 0.3 become 0.3 and 1.0.
    if (o.warnUsvH) levels.warnUsvH = *o.warnUsvH;
    if (o.alarmUsvH) levels.alarmUsvH = *o.alarmUsvH;
    alarms_.SetLevels(levels);
    alarms_.SetRiseMinutes(o.riseMinutes);

    if (!o.metrics.empty()) {
        const auto where = ParseHostPort(o.metrics, error);
        if (!where) {
            *error = "--metrics: " + *error;
            return false;
        }
        metricsServer_ = std::make_unique<MetricsServer>(deviceName, version);
        if (!metricsServer_->Start(*where, error)) return false;
    }

    if (!o.mqttUrl.empty()) {
        MqttOptions m;
        if (!BrokerOptions(o, &m, error)) return false;
        m.announce = !o.replay || o.mqttAnnounce;
        id_ =
            o.id.empty() ? DefaultFleetId(HostName(), DeviceTag(deviceName)) : ReduceFleetId(o.id);
        // The reduced name may be empty, and the broker link still needs an id.
        if (id_.empty()) id_ = "counter";
        m.id = id_;
        m.deviceName = deviceName;
        m.version = version;
        m.twoTubes = o.twoTubes;
        link_ = std::make_unique<MqttLink>(std::move(m), note_);
        if (!link_->Start(brokerWait, error)) return false;
        publisher_ = std::make_unique<MqttPublisher>(*link_, alarms_);
    }
    // Made only when the metrics server exists, so later code takes a null feeder_ to mean no
    // metrics.
    if (metricsServer_) feeder_ = std::make_unique<MetricsFeeder>(*metricsServer_, settings_);

    // The watcher first: the publisher reads the alarms a minute changed.
    bus_.AttachAddition(&alarms_);
    bus_.AttachAddition(&counting_);
    if (publisher_) bus_.AttachAddition(publisher_.get());
    if (feeder_) bus_.AttachAddition(feeder_.get());
    attached_ = true;
    return true;
}

// Before Start both pointers are null, so a call made too early would attach nothing and not tell.
void FleetOutputs::AttachTwoTubes(CoincidenceBus& bus) {
    twoTubes_ = &bus;
    if (publisher_) bus.Attach(publisher_.get());
    if (feeder_) bus.Attach(feeder_.get());
}

bool FleetOutputs::KeepLevels(const std::string& path, std::string* error) {
    const AlarmLevels& levels = alarms_.levels();
    // After a failed or missing Start the file is not touched. The levels are compared exactly,
    // and an override from the command line counts as a change and is saved.
    if (!attached_ || levels == kept_) return true;
    if (!SaveAlarmLevels(path, levels, error)) return false;
    // Updated only after a successful save, so a failed one is tried again on the next call.
    kept_ = levels;
    return true;
}

// Without --metrics, or before Start, there is no feeder and the reader is dropped.
void FleetOutputs::SetCaptureOverruns(std::function<uint64_t()> read) {
    if (feeder_) feeder_->captureOverruns = std::move(read);
}

void FleetOutputs::SetLogWriteFailures(std::function<uint64_t()> read) {
    if (feeder_) feeder_->logWriteFailures = std::move(read);
}

// The broker and the metrics are independent here: either, both or neither may take the source.
void FleetOutputs::SetUploads(const UploadBacklogSource& source) {
    if (publisher_) publisher_->SetUploads(source);
    if (metricsServer_) metricsServer_->SetUploads(source);
}

uint64_t FleetOutputs::Finish(std::chrono::milliseconds timeout) {
    if (!link_) return 0;
    const uint64_t left = link_->Finish(timeout);
    // The drop count is read after the link has finished, so messages dropped meanwhile are
    // included. Three left undelivered and two dropped give 5; without a broker the result is 0.
    return left + link_->Stats().dropped;
}

}  // namespace vx
