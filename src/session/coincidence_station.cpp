/*
 * Ties the two-tube counter to the station's event bus for this object's lifetime and gives it the
 * requested listeners.
 */
#include "session/coincidence_station.h"

namespace vx {

CoincidenceStation::CoincidenceStation(MeterStation& station, const CoincidenceSettings& settings,
                                       bool dataFile, bool events, OutputNoticeSink notices,
                                       WindowOps* statusLine)
    : counter(station.meter, settings),
      file(std::move(notices), [&station] { return station.log.created(); }),
      json(station.events.file()),
      bus_(station.meter.events) {
    // The listeners are attached before the counter joins the bus, so they are in place for its
    // first event.
    if (dataFile) counter.listeners.Attach(&file);
    if (events) counter.listeners.Attach(&json);
    if (statusLine) counter.listeners.Attach(&status.emplace(*statusLine));
    bus_.AttachAddition(&counter);
}

CoincidenceStation::~CoincidenceStation() {
    // Done before the members are destroyed, so the bus keeps no pointer to a dead counter.
    bus_.Detach(&counter);
}

}  // namespace vx
