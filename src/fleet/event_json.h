#pragma once

#include <string>

#include "engine/clock.h"
#include "engine/measurement_events.h"

namespace vx {

// "2026-01-02T03:05:05+09:00": the local time with its offset.
std::string IsoLocalTime(const LocalTime& t);

// One JSON object per event, as MQTT sends them on vextrion/<id>/events.
std::string EventJson(const MeasurementStarted& e);
std::string EventJson(const MinuteClosed& e);
std::string EventJson(const MinuteBlockClosed& e);
std::string EventJson(const RunEnded& e);
std::string EventJson(const RunBlockClosed& e);
std::string EventJson(const SummaryWritten& e);
std::string EventJson(const MeasurementStopped& e);
std::string EventJson(const AlarmRaised& e);

}  // namespace vx
