#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class ServiceKind { Radmon, Gmcmap, Safecast, SensorCommunity, OpenSenseMap, Influx, Webhook };

// What a service allows and wants: its interval floor, whether it takes readings of the past,
// how many go in one request and how far apart requests must be.
struct ServiceTraits {
    const char* section;     // its section in the uploads file, and its name in every message
    const char* defaultUrl;  // empty: the file must give `url`
    int floorSeconds;        // the shortest interval it takes
    int defaultSeconds;
    bool backfills;  // false: live only, a reading older than two intervals is dropped
    size_t batch;    // readings in one request
    int gapSeconds;  // between two requests at least
};

const ServiceTraits& TraitsOf(ServiceKind kind);

// One section of the uploads file, checked.
struct ServiceConfig {
    ServiceKind kind = ServiceKind::Webhook;
    std::string url;           // the service's address, without a trailing "/"
    int intervalSeconds = 60;  // at least the floor
    std::string user;          // radmon; influxdb v1 with password-file
    std::string account;       // gmcmap
    std::string counter;       // gmcmap: the counter's id; influxdb: the "counter" tag
    std::string latitude;      // safecast, as written (checked to be a number)
    std::string longitude;
    std::string deviceId;
    std::string height;
    std::string locationName;
    bool usv = false;           // safecast, opensensemap: send µSv/h instead of CPM
    std::string node;           // sensor.community: the hex id
    std::string box;            // opensensemap
    std::string sensor;         // opensensemap
    std::string database;       // influxdb v1
    std::string org;            // influxdb v2
    std::string bucket;         // influxdb v2
    bool minutes = false;       // webhook: every minute too
    std::string secretFile;     // password-file, api-key-file or token-file, as resolved
    bool passwordFile = false;  // influxdb: the secret is `user`'s password, not a token
    std::string secret;         // its first line; never shown

    const ServiceTraits& traits() const { return TraitsOf(kind); }
    const char* name() const { return traits().section; }
    // The minutes one reading averages: the interval in whole minutes.
    int IntervalMinutes() const { return (intervalSeconds + 59) / 60; }
};

struct UploadConfig {
    std::vector<ServiceConfig> services;
};

// The uploads file's text (UTF-8, "[section]" and "key = value" lines, "#" or ";" comments):
// false with `error` ("FILE:LINE: what") on an unknown section or key, a missing or unusable
// value, or a secret file that cannot be read or that other users can read. Relative secret
// files are read from the uploads file's folder. A value is never repeated in a message.
bool ParseUploadConfig(std::string_view text, const std::string& path, UploadConfig* config,
                       std::string* error);

// Reads the file at `path` and parses it.
bool LoadUploadConfig(const std::string& path, UploadConfig* config, std::string* error);

}  // namespace vx
