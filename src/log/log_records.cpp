/*
 * Builds the text of each log record as a string of its own, with no shared state and no output.
 * Fixed text and names are appended as they are, while numbers go through AppendF's printf
 * formats. Callers hand over times already formatted and write the result, so spacing and line
 * ends are settled here alone.
 */
#include "log/log_records.h"

#include "log/format_text.h"
#include "log/one_line_text.h"

namespace vx {

namespace {

constexpr std::string_view kSeparator = "-------------------------------------------";  // 43

// Appends printf-formatted text; a long name still goes in whole.
[[gnu::format(printf, 2, 3)]] void AppendF(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out += FormatTextV(format, args);
    va_end(args);
}

// Makes an owned copy, since a string_view cannot be appended to.
std::string Begin(std::string_view text) {
    return std::string(text);
}

}  // namespace

std::string TitleRecord(const LocalTime& t) {
    std::string r;
    AppendF(r, "Vextrion ( Tessaquin ) by Pellandor\r\n\r\n< %d-%02d-%02d >\r\n", t.year, t.month,
            t.day);
    return r;
}

std::string FileNameRecord(std::string_view baseName) {
    std::string r = "File name : ";
    r.append(baseName);
    r += ".txt\r\n";
    return r;
}

std::string SettingsRecord(int32_t factor, int32_t target, std::string_view deviceName) {
    std::string r = Begin(kSeparator);
    r += "\r\n";
    AppendF(r, "  GM管換算係数 = %d\r\n", factor);
    AppendF(r, "  定確度ｶｳﾝﾄ値 = %d\r\n", target);
    r += "  入力デバイス：";
    // A line break in the device name would otherwise split the settings block.
    r += OneLineText(deviceName);
    r += "\r\n ";
    r.append(kSeparator);
    r += "\r\n\r\n";
    return r;
}

std::string MinuteBlockRecord(std::string_view blockStart, const std::array<int32_t, 5>& counts,
                              double dose) {
    std::string r = Begin(blockStart);
    // Two ideographic spaces and a plain one take five bytes in CP932, as do the five plain spaces
    // of PartialMinuteRecord, so both arrows start at the same byte.
    r += "　　 == ";
    // Pads to three places: 7 gives "  7 ", while 1234 widens its column.
    for (int32_t c : counts) AppendF(r, "%3d ", c);
    AppendF(r, "  %1.4fμSv/hr \r\n", dose);
    return r;
}

std::string RunBlockRecord(std::string_view blockStart, const std::array<double, 10>& seconds,
                           double dose) {
    std::string r = Begin(blockStart);
    r += "　　 -> ";
    for (double s : seconds) AppendF(r, "%2.2f ", s);
    AppendF(r, "  %1.4fμSv/hr \r\n", dose);
    return r;
}

std::string PartialMinuteRecord(std::string_view blockStart, std::span<const int32_t> counts,
                                double dose) {
    std::string r = Begin(blockStart);
    r += "     == ";
    // Keeps five columns whatever the span holds: counts 12 and 9 give "  12   9   --   --   -- ".
    // Entries past the fifth are left out, and an empty span gives five dashes.
    for (size_t i = 0; i < 5; ++i) {
        if (i < counts.size())
            AppendF(r, "  %d ", counts[i]);
        else
            r += "  -- ";
    }
    AppendF(r, "  %1.4fμSv/hr \r\n", dose);
    return r;
}

std::string PartialRunRecord(std::string_view blockStart, std::span<const double> seconds,
                             double dose) {
    std::string r = Begin(blockStart);
    r += "     -> ";
    // The filler is five characters, as wide as a duration below ten seconds such as "3.46 ".
    for (size_t i = 0; i < 10; ++i) {
        if (i < seconds.size())
            AppendF(r, "%1.2f ", seconds[i]);
        else
            r += " --  ";
    }
    AppendF(r, "  %1.4fμSv/hr \r\n", dose);
    return r;
}

std::string CpmAverageRecord(std::string_view timeNow, std::string_view word, double dose) {
    std::string r = Begin(timeNow);
    r += "    ";
    r.append(word);
    AppendF(r, " [CPM]    == average = %1.4fμSv/hr\r\n", dose);
    return r;
}

std::string FixedCountAverageRecord(std::string_view timeNow, std::string_view word, double dose) {
    std::string r = Begin(timeNow);
    r += "    ";
    r.append(word);
    AppendF(r, " [定確度] -> average = %1.4fμSv/hr\r\n", dose);
    return r;
}

std::string TotalsRecord(std::string_view timeNow, std::string_view word, int64_t totalCount,
                         int64_t totalSeconds) {
    std::string r = Begin(timeNow);
    r += "    Start ～ ";
    r.append(word);
    // %lld takes long long, which int64_t is not on every platform, hence the casts.
    AppendF(r, " までの　総カウント数 = %lld ,  総時間[sec] = %lld \r\n\r\n\r\n",
            static_cast<long long>(totalCount), static_cast<long long>(totalSeconds));
    return r;
}

}  // namespace vx
