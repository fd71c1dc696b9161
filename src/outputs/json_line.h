#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "engine/clock.h"

namespace vx {

// At most 4 decimals; a whole number stays an integer ("cpm":121).
nlohmann::ordered_json JsonNumber(double value);

// An event's object with its name and time, the fields every line begins with.
nlohmann::ordered_json JsonEvent(const char* name, const LocalTime& time);

// The object as one line, with its "\n". Names and paths may hold bytes that are not UTF-8:
// replaced, never an exception.
std::string JsonLine(const nlohmann::ordered_json& object);

}  // namespace vx
