/*
 * Runs a short-lived MqttLink in its forget mode, waits for the broker to acknowledge the
 * clearing, and turns the outcome into a message and an exit code.
 */
#include "fleet/mqtt_forget.h"

#include <cstdio>

#include "fleet/fleet_outputs.h"
#include "fleet/mqtt_link.h"
#include "fleet/mqtt_url.h"

namespace vx {

namespace {

constexpr auto kForgetWait = std::chrono::seconds(10);

void Tell(const std::string& line) {
    std::fprintf(stderr, "vextrion: %s\n", line.c_str());
}

}  // namespace

int ForgetCounter(const FleetOptions& options) {
    MqttOptions m;
    std::string error;
    if (!BrokerOptions(options, &m, &error)) {
        Tell(error);
        return 1;
    }
    m.id = ReduceFleetId(options.id);
    // Set before the link copies the options: on connecting it then clears the retained topics and
    // announces nothing, and it leaves no will.
    m.forget = true;
    m.twoTubes = options.twoTubes;
    MqttLink link(m, [](const std::string& line) { Tell(line); });
    // Fails on a fatal outcome, but not when 2 s pass without an answer: the link goes on trying,
    // and the wait below covers that.
    if (!link.Start(std::chrono::seconds(2), &error)) {
        Tell(error);
        return 1;
    }
    const bool cleared = link.WaitCleared(kForgetWait);
    // Called whether or not the clearing worked, as it stops and joins the link's thread.
    link.Finish(std::chrono::seconds(2));
    if (!cleared) {
        Tell("MQTT: the broker did not take the clearing of vextrion_" + m.id + " within " +
             std::to_string(kForgetWait.count()) + " s");
        return 1;
    }
    Tell("MQTT: the retained messages of vextrion_" + m.id + " are cleared (" +
         std::to_string(RetainedTopics(m.id, m.twoTubes).size()) +
         " topics): Home Assistant drops the device");
    return 0;
}

}  // namespace vx
