/*
 * Turns the text of the uploads file into checked ServiceConfig entries and stops at the first
 * error, naming file and line. LoadUploadConfig reads the bytes and ParseUploadConfig walks the
 * lines: a section header appends a service with its defaults from kTraits, and the keys below it
 * go through SetKey into the service appended last. SetKey tries SetCommon first, then the kKeys
 * table. After the last line a second pass checks each service with Missing and reads its secret
 * file, so the keys of a section may stand in any order.
 */
#include "uploads/upload_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fleet/credential_path.h"
#include "uploads/upload_secrets.h"

namespace vx {

namespace {

// clang-format off
constexpr ServiceTraits kTraits[] = {
    {"radmon",           "https://radmon.org",              60,  60,  true,  1,    31},
    {"gmcmap",           "https://www.gmcmap.com",          60,  60,  false, 1,    0},
    {"safecast",         "https://api.safecast.org",        60,  300, true,  1,    0},
    {"sensor.community", "https://api.sensor.community",    150, 150, false, 1,    0},
    {"opensensemap",     "https://api.opensensemap.org",    60,  60,  true,  2500, 0},
    {"influxdb",         "",                                60,  60,  true,  5000, 0},
    {"webhook",          "",                                0,   0,   true,  1,    0},
};
// clang-format on

constexpr size_t kMaxFileBytes = 1 << 20;

// A carriage return comes off the right end only, so a file with CRLF line ends parses like one
// with LF. Blanks alone give an empty string.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// strtod must consume the whole text, so "35.6 N" fails at the blank. errno is cleared first
// because strtod sets it on a range error but does not reset it on success.
bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

bool YesNo(const std::string& v, bool* out) {
    if (v == "yes" || v == "true" || v == "1") return *out = true, true;
    if (v == "no" || v == "false" || v == "0") return *out = false, true;
    return false;
}

// A key's setter: false with the complaint (never the value itself).
using Setter = bool (*)(ServiceConfig&, const std::string&, std::string&);

struct KeyRow {
    ServiceKind kind;
    const char* key;
    Setter set;
};

// InfluxDB takes a user's password (v1) or a token, never both.
bool SetInfluxSecret(ServiceConfig& c, const std::string& v, std::string& why) {
    // Both keys fill secretFile, so a path already there means one was given before, in whichever
    // order they came.
    if (!c.secretFile.empty())
        return why = "give password-file (v1) or token-file, not both", false;
    c.secretFile = v;
    return true;
}

// Stores the value unchecked; Missing later finds what is empty or no number. The lambda captures
// nothing, which lets it convert to the plain function pointer Setter.
#define VX_TEXT(field) \
    [](ServiceConfig& c, const std::string& v, std::string&) { return c.field = v, true; }

const KeyRow kKeys[] = {
    {ServiceKind::Radmon, "user", VX_TEXT(user)},
    {ServiceKind::Radmon, "password-file", VX_TEXT(secretFile)},
    {ServiceKind::Gmcmap, "account", VX_TEXT(account)},
    {ServiceKind::Gmcmap, "counter", VX_TEXT(counter)},
    {ServiceKind::Safecast, "api-key-file", VX_TEXT(secretFile)},
    {ServiceKind::Safecast, "latitude", VX_TEXT(latitude)},
    {ServiceKind::Safecast, "longitude", VX_TEXT(longitude)},
    {ServiceKind::Safecast, "device-id", VX_TEXT(deviceId)},
    {ServiceKind::Safecast, "height", VX_TEXT(height)},
    {ServiceKind::Safecast, "location-name", VX_TEXT(locationName)},
    {ServiceKind::SensorCommunity, "node", VX_TEXT(node)},
    {ServiceKind::OpenSenseMap, "box", VX_TEXT(box)},
    {ServiceKind::OpenSenseMap, "sensor", VX_TEXT(sensor)},
    {ServiceKind::OpenSenseMap, "token-file", VX_TEXT(secretFile)},
    {ServiceKind::Influx, "database", VX_TEXT(database)},
    {ServiceKind::Influx, "org", VX_TEXT(org)},
    {ServiceKind::Influx, "bucket", VX_TEXT(bucket)},
    {ServiceKind::Influx, "token-file",
     [](ServiceConfig& c, const std::string& v, std::string& why) {
         return SetInfluxSecret(c, v, why);
     }},
    {ServiceKind::Influx, "user", VX_TEXT(user)},
    {ServiceKind::Influx, "password-file",
     [](ServiceConfig& c, const std::string& v, std::string& why) {
         // secretFile does not tell which key filled it. Missing needs this flag to pair the
         // password with `user` and to refuse it for v2.
         c.passwordFile = true;
         return SetInfluxSecret(c, v, why);
     }},
    {ServiceKind::Influx, "counter", VX_TEXT(counter)},
};

#undef VX_TEXT

// Takes the keys whose values need a check of their own. `known` separates two kinds of false:
// when it is true, the value was refused and `why` is set; when it is false, the key was not
// handled here and SetKey goes on to kKeys.
bool SetCommon(ServiceConfig& c, const std::string& key, const std::string& v, std::string& why,
               bool* known) {
    *known = true;
    if (key == "url") {
        if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
            return why = "url must begin with http:// or https://", false;
        const std::size_t host = v.find("://") + 3;
        if (host == v.size() || v[host] == '/' || v[host] == '?' || v[host] == '#')
            return why = "url needs a host after " + v.substr(0, host), false;
        // As signed chars the bytes of UTF-8 text from 0x80 up would be negative and refused as
        // control characters.
        for (unsigned char ch : v)
            if (ch <= ' ' || ch == 0x7f)
                return why = "url holds a blank or a control character", false;
        c.url = v;
        while (!c.url.empty() && c.url.back() == '/') c.url.pop_back();
        return true;
    }
    if (key == "interval") {
        char* end = nullptr;
        const long s = std::strtol(v.c_str(), &end, 10);
        // A number too long for a long comes back from strtol as LONG_MAX or LONG_MIN, which the
        // range check refuses as well.
        if (v.empty() || *end || s < 0 || s > 86400)
            return why = "interval needs a number of seconds up to 86400", false;
        // 0 passes the check above, but only the webhook has a floor of 0; sensor.community needs
        // 150 and the others 60.
        if (s < c.traits().floorSeconds)
            return why = "interval is at least " + std::to_string(c.traits().floorSeconds) +
                         " s for " + c.name(),
                   false;
        c.intervalSeconds = static_cast<int>(s);
        return true;
    }
    // For another service the condition fails and the key falls through to the end, so SetKey
    // reports it as unknown.
    if (key == "unit" && (c.kind == ServiceKind::Safecast || c.kind == ServiceKind::OpenSenseMap)) {
        if (v != "cpm" && v != "usv") return why = "unit is cpm or usv", false;
        c.usv = v == "usv";
        return true;
    }
    if (key == "minutes" && c.kind == ServiceKind::Webhook) {
        if (!YesNo(v, &c.minutes)) return why = "minutes is yes or no", false;
        return true;
    }
    *known = false;
    return false;
}

bool SetKey(ServiceConfig& c, const std::string& key, const std::string& v, std::string& why) {
    bool known = false;
    const bool ok = SetCommon(c, key, v, why, &known);
    if (known) return ok;
    for (const KeyRow& row : kKeys)
        if (row.kind == c.kind && key == row.key) return row.set(c, v, why);
    if (key == "password" || key == "api-key" || key == "token")
        return why = "a secret is never written here: name a file with " + key + "-file", false;
    return why = "no key \"" + key + "\" in [" + c.name() + "]", false;
}

// What a section lacks, or empty.
std::string Missing(const ServiceConfig& c) {
    auto need = [](const std::string& v, const char* key) {
        return v.empty() ? std::string(key) + " is missing" : std::string();
    };
    std::string m;
    switch (c.kind) {
        case ServiceKind::Radmon:
            // The assignment runs first and the condition then looks at m: the second key is
            // examined only when the first is there, so one missing key is reported at a time.
            if (m = need(c.user, "user"); m.empty()) m = need(c.secretFile, "password-file");
            break;
        case ServiceKind::Gmcmap:
            if (m = need(c.account, "account"); m.empty()) m = need(c.counter, "counter");
            break;
        case ServiceKind::Safecast:
            if (m = need(c.secretFile, "api-key-file"); !m.empty()) break;
            if (!IsNumber(c.latitude) || !IsNumber(c.longitude))
                m = "latitude and longitude need numbers";
            else if (!c.height.empty() && !IsNumber(c.height))
                m = "height needs a number";
            break;
        case ServiceKind::SensorCommunity:
            m = need(c.node, "node");
            break;
        case ServiceKind::OpenSenseMap:
            if (m = need(c.box, "box"); !m.empty()) break;
            if (m = need(c.sensor, "sensor"); m.empty()) m = need(c.secretFile, "token-file");
            break;
        case ServiceKind::Influx:
            if (m = need(c.url, "url"); !m.empty()) break;
            // True when both forms are absent or both are present. Database with org compares
            // false with false and is refused; database alone compares false with true and goes
            // on.
            if (c.database.empty() == (c.org.empty() && c.bucket.empty()))
                m = "give either database (v1) or org, bucket and token-file (v2)";
            else if (c.database.empty() &&
                     (c.org.empty() || c.bucket.empty() || c.secretFile.empty()))
                m = "v2 needs org, bucket and token-file";
            else if (c.database.empty() && (!c.user.empty() || c.passwordFile))
                m = "user and password-file are v1's (with database); v2 takes token-file";
            else if (c.user.empty() != !c.passwordFile)
                m = "user and password-file go together";
            break;
        case ServiceKind::Webhook:
            m = need(c.url, "url");
            break;
    }
    return m;
}

// Keeps the slash, so a file name can follow directly. A path without one gives an empty folder,
// which leaves the name relative to the working directory.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// The enumerator is the index, so the rows of kTraits must stand in the order of ServiceKind.
// ParseUploadConfig relies on the same order when it turns a row number into a kind.
const ServiceTraits& TraitsOf(ServiceKind kind) {
    return kTraits[static_cast<size_t>(kind)];
}

// `config->services` must come in empty, because sectionLines starts empty and is indexed in step
// with it. After a failure the services parsed so far are still in `config`.
bool ParseUploadConfig(std::string_view text, const std::string& path, UploadConfig* config,
                       std::string* error) {
    // A UTF-8 byte order mark would otherwise stick to the first line and hide its "[" or "#".
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<int> sectionLines;
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNumber = 0;
    auto fail = [&](int line, const std::string& why) {
        *error = path + ":" + std::to_string(line) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail(lineNumber, "a section line ends in \"]\"");
            // A lone "[" has already failed the check for "]", so the line has at least two
            // characters and size() - 2 cannot wrap.
            const std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
            size_t kind = 0;
            while (kind < std::size(kTraits) && name != kTraits[kind].section) ++kind;
            if (kind == std::size(kTraits)) return fail(lineNumber, "no service [" + name + "]");
            for (const ServiceConfig& s : config->services)
                if (s.name() == name) return fail(lineNumber, "[" + name + "] is given twice");
            ServiceConfig c;
            c.kind = static_cast<ServiceKind>(kind);
            c.url = kTraits[kind].defaultUrl;
            c.intervalSeconds = kTraits[kind].defaultSeconds;
            config->services.push_back(std::move(c));
            sectionLines.push_back(lineNumber);
            continue;
        }
        // The first "=" splits the line, so a value may hold more of them, as a url with a query
        // does.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return fail(lineNumber, "a line is \"key = value\"");
        if (config->services.empty()) return fail(lineNumber, "a key before any [service]");
        const std::string key = Trim(std::string_view(line).substr(0, eq));
        const std::string value = Trim(std::string_view(line).substr(eq + 1));
        std::string why;
        if (!SetKey(config->services.back(), key, value, why)) return fail(lineNumber, why);
    }
    const std::string folder = FolderOf(path);
    for (size_t i = 0; i < config->services.size(); ++i) {
        ServiceConfig& c = config->services[i];
        const std::string where = "[" + std::string(c.name()) + "] ";
        if (const std::string m = Missing(c); !m.empty()) return fail(sectionLines[i], where + m);
        if (c.secretFile.empty()) continue;
        std::string why;
        const auto credential = CredentialPath(c.secretFile, &why);
        if (!credential) return fail(sectionLines[i], where + why);
        c.secretFile = *credential;
        // With the uploads file at "/etc/vx/uploads.ini", "key.txt" becomes "/etc/vx/key.txt".
        if (c.secretFile[0] != '/') c.secretFile = folder + c.secretFile;
        if (!ReadSecretFile(c.secretFile, &c.secret, &why))
            return fail(sectionLines[i], where + why);
    }
    return true;
}

bool LoadUploadConfig(const std::string& path, UploadConfig* config, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "uploads file \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // Asks for one byte more than is allowed: a file of exactly 1048576 bytes passes, while a
    // larger one fills the extra byte and is refused without being read whole.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        *error = "uploads file \"" + path + "\" is larger than 1 MiB";
        return false;
    }
    return ParseUploadConfig(text, path, config, error);
}

}  // namespace vx
