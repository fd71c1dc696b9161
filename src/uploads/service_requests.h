#pragma once

#include <string>
#include <vector>

#include "uploads/upload_config.h"
#include "uploads/upload_item.h"

namespace vx {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
};

// The readings (at most the service's batch, oldest first) as the service's request.
// `software` is "Vextrion <version>"; `counterId` tags the InfluxDB points.
HttpRequest ReadingsRequest(const ServiceConfig& service, const std::vector<Reading>& readings,
                            const std::string& software, const std::string& counterId);

// An event's JSON line for the webhook.
HttpRequest EventRequest(const ServiceConfig& service, const std::string& eventJson);

// The InfluxDB line of one reading: "radiation,counter=ID counts=121i,cpm=121,... 1704067260".
std::string InfluxLine(const Reading& reading, const std::string& counterId);

}  // namespace vx
