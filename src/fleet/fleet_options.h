#pragma once

#include <optional>
#include <string>

namespace vx {

// What the command line asks of the fleet outputs; both programs take the same options.
struct FleetOptions {
    std::optional<double> warnUsvH;   // --warn-usv-h: over the stored level for this run
    std::optional<double> alarmUsvH;  // --alarm-usv-h
    int riseMinutes = 0;              // --warn-rise: the relative alarm's recent minutes; 0 off
    std::string mqttUrl;              // --mqtt mqtt://HOST[:PORT] or mqtts://...
    std::string mqttCa;               // --mqtt-ca FILE
    std::string mqttUser;             // --mqtt-user NAME
    std::string mqttPasswordFile;     // --mqtt-password-file FILE
    std::string id;                   // --id NAME; empty: host name and device tag
    std::string metrics;              // --metrics HOST:PORT
    bool mqttAnnounce = false;        // --mqtt-announce: a replay announces its device as well
    bool mqttForget = false;          // --mqtt-forget: clear the retained messages of --id, exit
    // Set by the command line, not an option: the input is a recording, whose id comes from its
    // file name, so nothing of it stays on the broker unless --mqtt-announce asks.
    bool replay = false;
    bool twoTubes = false;  // --coincidence: the tubes' figures go out too
};

}  // namespace vx
