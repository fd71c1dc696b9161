/*
 * Implements the parts of a fake window that copy text into control state, read it back cut to a
 * length, and log message boxes.
 */
#include "support/recording_window.h"

namespace vx::test {

void RecordingWindow::SetText(Control c, std::string_view text) {
    at(c).text = std::string(text);
    at(c).textSets += 1;
}

std::string RecordingWindow::Text(Control c, int maxChars) const {
    const std::string& t = at(c).text;
    // Counts UTF-8 characters, as a control counts characters.
    size_t i = 0;
    int chars = 0;
    while (i < t.size() && chars < maxChars) {
        // Steps over a lead byte and then its continuation bytes (10xxxxxx), so the cut falls
        // between characters: with maxChars 1, "µS" gives both bytes of "µ".
        ++i;
        while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return t.substr(0, i);
}

void RecordingWindow::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                  bool owned) {
    messages.push_back({std::string(text), std::string(caption), icon, owned});
}

}  // namespace vx::test
