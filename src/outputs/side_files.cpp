/*
 * Turns measurement events into rows of two CSV tables and a JSON file beside the log. A start
 * opens the tables and writes the JSON at once; closed blocks and ended runs add rows until a stop
 * closes the tables.
 */
#include "outputs/side_files.h"

#include "outputs/json_events.h"
#include "outputs/number_text.h"

namespace vx {

std::string BlocksFileRow(const MinuteBlockClosed& e) {
    return CsvRow(e.time, {std::to_string(e.number), IsoTime(e.start), std::to_string(e.sum),
                           DecimalText(e.cpm), DecimalText(e.dose)});
}

std::string RunsFileRow(const RunEnded& e, int32_t block) {
    return CsvRow(e.time, {std::to_string(block), std::to_string(e.indexInBlock),
                           e.recorded ? "1" : "0", DecimalText(e.seconds), std::to_string(e.target),
                           DecimalText(e.cpm), DecimalText(e.dose)});
}

void SideFilesWriter::OnMeasurementStarted(const MeasurementStarted& e) {
    // Ends the previous tables first, so a start that follows no stop cannot add to them.
    OnMeasurementStopped({});
    runBlocks_ = 0;
    // An empty `logCreated_` counts as yes; on false the tables just closed stay closed.
    if (logCreated_ && !logCreated_()) return;
    const std::string base = e.logFolder + "/" + e.logBaseName;
    blocks_.OpenAnew(base + "-blocks.csv", kBlocksFileHeader);
    runs_.OpenAnew(base + "-runs.csv", kRunsFileHeader);
    // Written whole at Start: what the measurement was made with.
    if (sidecar_.Open(base + ".json", true)) sidecar_.WriteLine(MeasurementSidecarJson(e));
    sidecar_.Close();
}

void SideFilesWriter::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    blocks_.WriteLine(BlocksFileRow(e));
}

void SideFilesWriter::OnRunEnded(const RunEnded& e) {
    // The open block is one past the closed ones: after 2 closed blocks a run gets block 3. The
    // tenth run must therefore arrive before its OnRunBlockClosed.
    runs_.WriteLine(RunsFileRow(e, runBlocks_ + 1));
}

void SideFilesWriter::OnRunBlockClosed(const RunBlockClosed&) {
    ++runBlocks_;
}

void SideFilesWriter::OnMeasurementStopped(const MeasurementStopped&) {
    blocks_.Close();
    runs_.Close();
}

}  // namespace vx
