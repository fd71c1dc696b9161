#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "history/data_file_reader.h"

namespace vx {

// One past measurement as the History window lists it.
struct PastMeasurement {
    std::string dataPath;   // the .csv
    std::string startText;  // "YYYY-MM-DD HH:MM:SS", from the folder and file name or the rows
    int64_t startUtc = 0;   // for the order; from the first row when there is one
    std::string device;     // the name in the log beside it, else the tag in the file name
    int minutes = 0;        // whole minutes read
    double meanCpm = 0;     // over the minutes read
    double meanUsvH = 0;
    std::vector<DataProblem> problems;  // what could not be read
    DataFile data;
};

// Sums up a data file that has been read; `logBytes` is the log beside it (CP932), may be empty.
PastMeasurement SummariseMeasurement(DataFile data, const std::string& logBytes);

// Reads one data file and the head of the log beside it (same name, .txt).
PastMeasurement ReadPastMeasurement(const std::string& dataPath);

// Every gc*/gc-*.csv under `dataFolder`, read and summed up, newest first. Nothing once `stop`
// turns true (it is looked at between files).
std::vector<PastMeasurement> ListPastMeasurements(const std::string& dataFolder,
                                                  const std::atomic<bool>* stop = nullptr);

// "1 h 05 min", "12 min", "0 min".
std::string DurationText(int minutes);

}  // namespace vx
