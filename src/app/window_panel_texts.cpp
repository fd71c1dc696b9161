/*
 * Turns the panels' default texts into the window's language. The defaults serve as lookup keys
 * for UiText, each result replaces its key in the same struct, and CheckedPanelTexts vets the
 * whole set before it is returned. The English texts must be installed before the call, as main
 * does, or the caller gets the defaults.
 */
#include "app/window_panel_texts.h"

#include "settings/dialog/ui_text.h"

namespace vx {

PanelTexts WindowPanelTexts() {
    PanelTexts t;
    // Without the English texts the defaults go back as they are, skipping both lookup and check.
    if (!EnglishTextsInstalled()) return t;
    // The pointers lead into the local t, so the loop rewrites its fields in place. A text field
    // missing from this list keeps its default wording, so a new one has to be added here too.
    for (std::string* field : {&t.title,
                               &t.countAtStartup,
                               &t.intervalAtStartup,
                               &t.logLabelIdle,
                               &t.logName,
                               &t.historyHeader,
                               &t.nowMeasuring,
                               &t.intervalAtStart,
                               &t.logLabelSaving,
                               &t.logLabelSaved,
                               &t.logLabelNotSaved,
                               &t.fixedCountCaptionAtReStart,
                               &t.logCreateFailed,
                               &t.logCreateFailedMessage,
                               &t.logCreateFailedStatus,
                               &t.logCreateFailedStatusWhy,
                               &t.intervalIdle,
                               &t.intervalMeasuring,
                               &t.countIdle,
                               &t.countMeasuring,
                               &t.minuteLine,
                               &t.blockHistoryLine,
                               &t.minuteBlockResult,
                               &t.runLine,
                               &t.fixedCountCaption,
                               &t.runBlockRule,
                               &t.runBlockResult,
                               &t.scaleOver,
                               &t.summaryMinuteList,
                               &t.summaryMinuteListEmpty,
                               &t.summaryMinuteHistory,
                               &t.summaryRunList,
                               &t.summaryRunListEmpty,
                               &t.summaryRunHistory})
        *field = UiText(*field).toStdString();
    // A translated format that would read other arguments falls back to the program's own.
    return CheckedPanelTexts(std::move(t));
}

}  // namespace vx
