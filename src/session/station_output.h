#pragma once

namespace vx {

// An output a front end attaches to its station besides the station's own files: the fleet's
// alarms, broker, metrics and counting check, the uploads. Each works off what a batch of blocks
// left it, on the counting thread, in the order attached.
class StationOutput {
  public:
    virtual ~StationOutput() = default;
    virtual void AfterBlocks() = 0;
};

}  // namespace vx
