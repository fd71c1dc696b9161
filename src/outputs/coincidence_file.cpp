/*
 * Writes one CSV row per coincidence minute to a file named after the log. Start closes the
 * earlier file and opens a new one, and Stop closes it.
 */
#include "outputs/coincidence_file.h"

#include "outputs/coincidence_figures.h"
#include "outputs/number_text.h"

namespace vx {

std::string CoincidenceFileRow(const CoincidenceMinute& e) {
    const ChannelCounts& c = e.counts;
    const CoincidenceFigures f = FiguresOf(c, e.windowFrames);
    // The values must keep the column order of kCoincidenceFileHeader.
    return CsvRow(e.time, {std::to_string(e.number), std::to_string(c.left),
                           std::to_string(c.right), std::to_string(c.coincidences),
                           std::to_string(c.delayed), DecimalText(f.expectedAccidentals),
                           std::to_string(f.net), DecimalText(f.netLow), DecimalText(f.netHigh)});
}

void CoincidenceFileWriter::OnCoincidenceStarted(const CoincidenceStarted& e) {
    file_.Close();
    // Asked at Start, so the log must have handled its own Start by then; without a callback the
    // file is opened regardless.
    if (logCreated_ && !logCreated_()) return;
    file_.OpenAnew(e.logFolder + "/" + e.logBaseName + "-coincidence.csv", kCoincidenceFileHeader);
}

void CoincidenceFileWriter::OnCoincidenceMinute(const CoincidenceMinute& e) {
    file_.WriteLine(CoincidenceFileRow(e));
}

void CoincidenceFileWriter::OnCoincidenceStopped(const MeasurementStopped&) {
    file_.Close();
}

}  // namespace vx
