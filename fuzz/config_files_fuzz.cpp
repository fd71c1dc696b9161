// Bytes as the small hand-edited files beside the settings file: the alarms INI and the uploads
// file, and as an --mqtt address. The first byte picks which.
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fleet/alarm_file.h"
#include "fleet/mqtt_url.h"
#include "fuzz_folder.h"
#include "uploads/upload_config.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "config files fuzz: %s\n", what);
    std::abort();
}

void Alarms(const std::string& text, const vx::fuzz::FuzzFolder& folder) {
    const std::string path = folder.path() + "vextrion-alarms.ini";
    std::ofstream(path, std::ios::binary) << text;
    std::vector<std::string> problems;
    const vx::AlarmLevels levels = vx::LoadAlarmLevels(path, &problems);
    for (double level : {levels.warnUsvH, levels.alarmUsvH})
        Check(std::isfinite(level) && level >= 0, "a level that is no dose rate");
    for (const std::string& p : problems) Check(!p.empty(), "an empty problem");
}

void Uploads(const std::string& text, const vx::fuzz::FuzzFolder& folder) {
    // A secret file it may name, owner-only as it must be.
    const std::string token = folder.path() + "token";
    std::ofstream(token, std::ios::binary) << "s3cret-token\n";
    chmod(token.c_str(), 0600);
    vx::UploadConfig config;
    std::string error;
    if (!vx::ParseUploadConfig(text, folder.path() + "uploads.ini", &config, &error)) {
        Check(!error.empty(), "refused without saying why");
        // Unless the text itself says it, the message cannot have it but from the secret file.
        Check(text.find("s3cret-token") != std::string::npos ||
                  error.find("s3cret-token") == std::string::npos,
              "the secret in a message");
        return;
    }
    for (const vx::ServiceConfig& s : config.services) {
        // A webhook is sent what happens, not on a clock.
        if (s.kind == vx::ServiceKind::Webhook) continue;
        Check(s.intervalSeconds >= s.traits().floorSeconds && s.IntervalMinutes() >= 1,
              "an interval below the service's floor");
        Check(s.url.rfind("http://", 0) == 0 || s.url.rfind("https://", 0) == 0,
              "an address that is not HTTP");
    }
}

void Address(const std::string& text) {
    std::string error;
    const std::optional<vx::MqttUrl> url = vx::ParseMqttUrl(text, &error);
    Check(url.has_value() || !error.empty(), "an address refused without saying why");
    if (url)
        Check(!url->host.empty() && url->port > 0 && url->port < 65536, "an address of nowhere");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const vx::fuzz::FuzzFolder folder;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            Alarms(text, folder);
            break;
        case 1:
            Uploads(text, folder);
            break;
        default:
            Address(text);
            break;
    }
    folder.Empty();
    return 0;
}
