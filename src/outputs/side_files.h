#pragma once

#include <functional>
#include <string>

#include "engine/measurement_events.h"
#include "outputs/output_file.h"

namespace vx {

// The first lines of the two tables beside the data file, without their line feeds.
inline constexpr std::string_view kBlocksFileHeader = "time,block,start,counts,cpm,usv_h";
inline constexpr std::string_view kRunsFileHeader =
    "time,block,run,recorded,seconds,target,cpm,usv_h";

// One closed 5-minute block, one ended fixed-count run (of the block of ten `block`), as rows.
std::string BlocksFileRow(const MinuteBlockClosed& e);
std::string RunsFileRow(const RunEnded& e, int32_t block);

// The files beside the data file "gc-<tag>-HHMMSS.csv": "-blocks.csv" (a row per 5-minute block,
// the log's 5-minute records), "-runs.csv" (a row per fixed-count run) and ".json" (the device
// and the settings at Start, so the data file's first line stays its header). Made by Start like
// the data file, under the same rules; `logCreated` as for the data file.
class SideFilesWriter final : public MeasurementListener {
  public:
    explicit SideFilesWriter(OutputNoticeSink notices, std::function<bool()> logCreated = {})
        : blocks_("Blocks file", notices),
          runs_("Runs file", notices),
          sidecar_("Settings file", std::move(notices)),
          logCreated_(std::move(logCreated)) {}

    void OnMeasurementStarted(const MeasurementStarted& e) override;
    void OnMinuteBlockClosed(const MinuteBlockClosed& e) override;
    void OnRunEnded(const RunEnded& e) override;
    void OnRunBlockClosed(const RunBlockClosed& e) override;
    void OnMeasurementStopped(const MeasurementStopped& e) override;

    OutputFile& blocks() { return blocks_; }
    OutputFile& runs() { return runs_; }
    OutputFile& sidecar() { return sidecar_; }
    const OutputFile& blocks() const { return blocks_; }
    const OutputFile& runs() const { return runs_; }
    const OutputFile& sidecar() const { return sidecar_; }

  private:
    OutputFile blocks_;
    OutputFile runs_;
    OutputFile sidecar_;
    std::function<bool()> logCreated_;
    int32_t runBlocks_ = 0;  // blocks of ten closed since Start
};

}  // namespace vx
