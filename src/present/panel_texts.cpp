/*
 * Keeps translated printf formats compatible with the arguments the program passes. Each format is
 * reduced to a string of its conversion letters, and a field whose string differs from its
 * default's goes back to the default.
 */
#include "present/panel_texts.h"

#include <cstring>

namespace vx {

// "%s      %1.4f" gives "sf" and " Count = %lld / ( %d [sec] ) " gives "Ld"; widths, precision and
// "%%" leave no trace. A '*' width or a conversion cut off by the end returns "*" or "!" alone,
// which no default yields, so such a format is refused.
std::string FormatConversions(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        // Flags, width, precision; a '*' would read an argument of its own.
        while (i < format.size() && std::strchr("-+ #0123456789.", format[i])) ++i;
        if (i < format.size() && format[i] == '*') return "*";
        int longs = 0;
        while (i < format.size() && std::strchr("hlLqjzt", format[i])) {
            if (format[i] == 'l') ++longs;
            ++i;
        }
        if (i >= format.size()) return "!";
        char c = format[i];
        // %i and %d read the same argument, so a translation may use either. Two l's make 'L',
        // which keeps a plain %d from standing in for %lld.
        if (c == 'i') c = 'd';
        if (c == 'd' && longs >= 2) c = 'L';
        out.push_back(c);
    }
    return out;
}

PanelTexts CheckedPanelTexts(PanelTexts t) {
    static const PanelTexts kDefaults;
    // A new field of PanelTexts must be listed here too, or its translation goes unchecked.
    std::string PanelTexts::*const fields[] = {
        &PanelTexts::title,
        &PanelTexts::countAtStartup,
        &PanelTexts::intervalAtStartup,
        &PanelTexts::logLabelIdle,
        &PanelTexts::logName,
        &PanelTexts::historyHeader,
        &PanelTexts::nowMeasuring,
        &PanelTexts::intervalAtStart,
        &PanelTexts::logLabelSaving,
        &PanelTexts::logLabelSaved,
        &PanelTexts::logLabelNotSaved,
        &PanelTexts::fixedCountCaptionAtReStart,
        &PanelTexts::logCreateFailed,
        &PanelTexts::logCreateFailedMessage,
        &PanelTexts::logCreateFailedStatus,
        &PanelTexts::logCreateFailedStatusWhy,
        &PanelTexts::intervalIdle,
        &PanelTexts::intervalMeasuring,
        &PanelTexts::countIdle,
        &PanelTexts::countMeasuring,
        &PanelTexts::minuteLine,
        &PanelTexts::blockHistoryLine,
        &PanelTexts::minuteBlockResult,
        &PanelTexts::runLine,
        &PanelTexts::fixedCountCaption,
        &PanelTexts::runBlockRule,
        &PanelTexts::runBlockResult,
        &PanelTexts::scaleOver,
        &PanelTexts::summaryMinuteList,
        &PanelTexts::summaryMinuteListEmpty,
        &PanelTexts::summaryMinuteHistory,
        &PanelTexts::summaryRunList,
        &PanelTexts::summaryRunListEmpty,
        &PanelTexts::summaryRunHistory,
    };
    for (auto field : fields)
        if (FormatConversions(t.*field) != FormatConversions(kDefaults.*field))
            t.*field = kDefaults.*field;
    return t;
}

}  // namespace vx
