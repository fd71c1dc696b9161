/*
 * Writes one CSV row per closed minute: Start opens the file emptied, each minute appends a row
 * built from FiguresOf, and Stop closes it.
 */
#include "outputs/data_file_writer.h"

#include "outputs/minute_figures.h"
#include "outputs/number_text.h"

namespace vx {

std::string DataFileRow(const MinuteClosed& e) {
    const MinuteFigures f = FiguresOf(e);
    // The field order must match kDataFileHeader. An absent corrected rate leaves an empty field,
    // so the columns after it keep their places.
    return CsvRow(e.time,
                  {std::to_string(e.number), std::to_string(e.count), DecimalText(f.cpm),
                   DecimalText(f.cpmLow), DecimalText(f.cpmHigh),
                   f.cpmDeadTimeCorrected ? DecimalText(*f.cpmDeadTimeCorrected) : std::string(),
                   DecimalText(f.usvH), DecimalText(f.usvHLow), DecimalText(f.usvHHigh),
                   DecimalText(e.gapSeconds)});
}

void DataFileWriter::OnMeasurementStarted(const MeasurementStarted& e) {
    // Closed before the early return, so that without a new log the previous measurement's file
    // cannot take this one's rows. An empty logCreated_ counts as yes.
    file_.Close();
    if (logCreated_ && !logCreated_()) return;
    file_.OpenAnew(e.logFolder + "/" + e.logBaseName + ".csv", kDataFileHeader);
}

void DataFileWriter::OnMinuteClosed(const MinuteClosed& e) {
    file_.WriteLine(DataFileRow(e));
}

void DataFileWriter::OnMeasurementStopped(const MeasurementStopped&) {
    file_.Close();
}

}  // namespace vx
