/*
 * Turns measurement events into log records and passes them to the shared LogWriter in the order
 * they arrive. Start has to come first, as it opens the file and writes the three header records.
 * If that fails, later events still build their records, but the writer drops them because no file
 * is open.
 */
#include "log/measurement_log.h"

#include <span>

#include "log/log_folder.h"
#include "log/log_records.h"
#include "log/time_text.h"

namespace vx {

namespace {

std::string TimeOfDay(const LocalTime& t) {
    return TimeText(t, TimeForm::Time);
}

}  // namespace

void MeasurementLog::OnMeasurementStarted(const MeasurementStarted& e) {
    path_ = LogFilePath(e.logFolder, e.logBaseName);
    // Clears the reason left by an earlier failed Start.
    createError_.clear();
    created_ = writer_.Create(path_, &createError_);
    if (!created_) return;
    writer_.WriteLogRecord(TitleRecord(e.time));
    writer_.WriteLogRecord(FileNameRecord(e.logBaseName));
    writer_.WriteLogRecord(
        SettingsRecord(e.settings.conversionFactor, e.settings.fixedCountTarget, e.deviceName));
}

void MeasurementLog::OnMinuteBlockClosed(const MinuteBlockClosed& e) {
    writer_.WriteLogRecord(MinuteBlockRecord(TimeOfDay(e.start), e.counts, e.dose));
}

void MeasurementLog::OnRunBlockClosed(const RunBlockClosed& e) {
    // A block not marked as recorded leaves no line in the log.
    if (e.recorded) writer_.WriteLogRecord(RunBlockRecord(TimeOfDay(e.start), e.seconds, e.dose));
}

void MeasurementLog::OnSummaryWritten(const SummaryWritten& e) {
    // The three closing records share this word and time, so they read as one group.
    const std::string word = SummaryWord(e.kind);
    const std::string now = TimeOfDay(e.time);
    // The span covers closed minutes only: partialMinutes of 2 passes two counts, and the record
    // fills three columns with dashes.
    if (e.partialMinutes > 0)
        writer_.WriteLogRecord(PartialMinuteRecord(
            TimeOfDay(e.minuteBlockStart),
            std::span<const int32_t>(e.minuteCounts.data(), static_cast<size_t>(e.partialMinutes)),
            e.partialMinuteDose));
    // The event's flag decides here, not the number of runs; a set flag with partialRuns at 0
    // gives ten dashes.
    if (e.partialRunsReported)
        writer_.WriteLogRecord(PartialRunRecord(
            TimeOfDay(e.runBlockStart),
            std::span<const double>(e.runSeconds.data(), static_cast<size_t>(e.partialRuns)),
            e.partialRunDose));
    writer_.WriteLogRecord(CpmAverageRecord(now, word, e.totalMinuteDose));
    writer_.WriteLogRecord(FixedCountAverageRecord(now, word, e.totalRunDose));
    writer_.WriteLogRecord(TotalsRecord(now, word, e.totalCount, e.totalSeconds));
}

void MeasurementLog::OnMeasurementStopped(const MeasurementStopped&) {
    const bool open = writer_.IsOpen();
    savedWhole_ = open && !writer_.LostRecords();
    if (open) writer_.Close();
}

}  // namespace vx
