#pragma once

#include <cstdint>
#include <string>

#include "spectrum/spectrum.h"

namespace vx {

enum class SpectrumFormat { N42, Npes, Spe, Csv, Unknown };

// By the file name's extension: .n42 (ANSI N42.42-2011), .json (NPESv2), .spe (IAEA), .csv.
SpectrumFormat FormatOfPath(const std::string& path);

// The text of each format. CSV and SPE hold no background; the others hold it as its own
// measurement.
std::string N42Text(const SpectrumRecord& record);
std::string NpesText(const SpectrumRecord& record);
std::string SpeText(const Spectrum& spectrum, const std::string& deviceName);
std::string CsvText(const Spectrum& spectrum);

// Reading back: false with `error` saying what is wrong with the text.
bool ReadN42(const std::string& text, SpectrumRecord* record, std::string* error);
bool ReadNpes(const std::string& text, SpectrumRecord* record, std::string* error);
bool ReadSpe(const std::string& text, SpectrumRecord* record, std::string* error);
bool ReadCsv(const std::string& text, SpectrumRecord* record, std::string* error);

// Writes the record in the format its extension names: into a new file beside it, renamed over
// it when complete, so a reader never sees half a file and a link planted at the path is
// replaced, not followed. False with `error` naming the file.
bool WriteSpectrumFile(const std::string& path, const SpectrumRecord& record, std::string* error);
bool ReadSpectrumFile(const std::string& path, SpectrumRecord* record, std::string* error);

// The two ways every file of this layer goes: `text` into a new file beside `path`, renamed over
// it when complete; and a regular file of at most `largest` bytes read whole (a FIFO or a
// device at the path is refused, never waited on). False with `error` naming the file.
bool ReplaceFile(const std::string& path, const std::string& text, std::string* error);
bool ReadWholeFile(const std::string& path, int64_t largest, std::string* text, std::string* error);

// "PT12.345S", as N42 gives a duration, and back (-1 when it is not one).
std::string DurationText(double seconds);
double ParseDuration(const std::string& text);

}  // namespace vx
