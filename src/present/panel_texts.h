#pragma once

#include <string>

namespace vx {

// Every text and printf format the main window's panels show. The defaults are the program's
// own (Japanese) texts, byte for byte; a translation fills its own record (the window takes
// them from Qt's tr()). A format must keep the conversions of its default, in order:
// CheckedPanelTexts puts the default back where it does not.
struct PanelTexts {
    // Startup
    std::string title = " %s ( Inp.Device : %s )";  // date, device name
    std::string countAtStartup = " Count = 0";
    std::string intervalAtStartup = " Σ0.000 [sec]";
    std::string logLabelIdle = "Log File :";
    std::string logName = " %s.txt";  // base name

    // Start, ReStart, Stop
    std::string historyHeader = "time       　 μSv/hr\r\n";
    std::string nowMeasuring = "Now measuring -->\n";
    std::string intervalAtStart = " Σ0.000 [sec] / ( 0 [count] )";
    std::string logLabelSaving = "Saving to :";
    std::string logLabelSaved = "Saved :";
    std::string logLabelNotSaved = "Not saved :";
    std::string fixedCountCaptionAtReStart = " 定確度計測 ave.=    -   μSv/h ";
    std::string logCreateFailed = "データ保管用ファイルを準備できません";
    std::string logCreateFailedMessage = "%s (%d)";                 // the text above, 400
    std::string logCreateFailedStatus = "Cannot create %s";         // path
    std::string logCreateFailedStatusWhy = "Cannot create %s: %s";  // path, reason

    // The two live lines
    std::string intervalIdle = " Σ%3.3f [sec]";                        // seconds
    std::string intervalMeasuring = " Σ%3.3f [sec] / ( %d [count] )";  // seconds, place in run
    std::string countIdle = " Count = %lld";                           // count
    std::string countMeasuring = " Count = %lld / ( %d [sec] ) ";      // count, seconds

    // Per-minute measurement
    std::string minuteLine = "%d      %d      %1.4f\n";  // place in block, count, dose
    std::string blockHistoryLine = "%s      %1.4f\r\n";  // block start, dose
    std::string minuteBlockResult =
        "------------------\n%dmin.av.= %1.1f [cpm]\n  %1.4f [μSv/hr]\n";  // 5, cpm, dose

    // Fixed-count measurement
    std::string runLine = " %2.2f     ( %3.1f )    %3.4f\r\n";        // seconds, cpm, dose
    std::string fixedCountCaption = " 定確度計測 ave.= %1.4fμSv/h ";  // running average dose
    std::string runBlockRule = "----------------------\r\n";
    std::string runBlockResult =
        " n = %d * 10 [times] \n  av.time = %1.3f [sec]\n  %1.4f [μSv/hr]\n";  // target, s, dose
    std::string scaleOver =
        "Scale over !! \r\nこのデータは記録されません。\r\n\r\n"
        "設定カウント値(=%d)を大きくしてください。";  // target

    // Summary (the word is "Stop" or "Break")
    std::string summaryMinuteList =
        "%s-------------\n  %d[min] av.= %1.1f [cpm]\n  %1.4f [μSv/hr]\n";
    std::string summaryMinuteListEmpty = "%s-------------\n";
    std::string summaryMinuteHistory =
        "-----------------<%s>\r\ntotal ave.= %1.4fμSv/hr\r\n---------------------\r\n\r\n";
    std::string summaryRunList =
        "%s------------------\n  %d[-] av.= %1.1f [cpm]\n  %1.4f [μSv/hr]\n";
    std::string summaryRunListEmpty = "%s------------------\n";
    std::string summaryRunHistory =
        "--------------<%s>\r\ntotal ave.= %1.4fμSv/hr\r\n---------------\r\n\r\n";
};

// `texts` with every field whose printf conversions differ from the default's replaced by the
// default: a translated format can never read an argument of another type.
PanelTexts CheckedPanelTexts(PanelTexts texts);

// The conversions of a printf format ("%3.3f" gives 'f', "%lld" gives 'L'), in order.
std::string FormatConversions(const std::string& format);

}  // namespace vx
