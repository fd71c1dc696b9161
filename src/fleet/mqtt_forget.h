#pragma once

#include "fleet/fleet_options.h"

namespace vx {

// `--mqtt-forget --id NAME`: removes every retained message a counter of that id left on the
// broker (its Home Assistant configs, so the device goes, its state and availability), and
// says so on stderr. The exit code: 0 when the broker took it all, 1 when it could not.
int ForgetCounter(const FleetOptions& options);

}  // namespace vx
