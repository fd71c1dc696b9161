/*
 * Holds the state of controls that no window shows and turns messages and status changes into
 * lines of text. Setters and readers meet in one array indexed by control, so a reader returns
 * what was last stored. ShowMessage and ShowStatus put a severity or topic word before the text
 * and pass the line to Write, which alone touches the stream and calls the two hooks.
 */
#include "headless/headless_window.h"

namespace vx {

namespace {

const char* IconWord(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return "error";
        case MessageIcon::Warning:
            return "warning";
        case MessageIcon::Information:
            break;
    }
    return "note";
}

const char* StatusWord(StatusField field) {
    switch (field) {
        case StatusField::Input:
            return "input";
        case StatusField::LostSamples:
            return "capture";
        case StatusField::LogWrite:
            return "log";
        case StatusField::Viewer:
            return "open";
        case StatusField::DataFiles:
            return "data";
        case StatusField::Alarm:
            return "alarm";
        case StatusField::Broker:
            return "mqtt";
        case StatusField::Counting:
            return "counting";
        case StatusField::Tubes:
            return "tubes";
        case StatusField::Metrics:
            return "metrics";
        case StatusField::Settings:
        case StatusField::Count:
            break;
    }
    return "settings";
}

}  // namespace

void HeadlessWindow::SetText(Control control, std::string_view text) {
    at(control).text.assign(text);
}

// Each round takes one lead byte and then its continuation bytes, so the cut never splits a
// character: "µSv" with maxChars 1 gives the two bytes of "µ". Zero or less gives an empty string.
std::string HeadlessWindow::Text(Control control, int maxChars) const {
    const std::string& t = at(control).text;
    // Counts UTF-8 characters, as a control counts characters.
    size_t i = 0;
    for (int chars = 0; i < t.size() && chars < maxChars; ++chars) {
        ++i;
        while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    }
    return t.substr(0, i);
}

void HeadlessWindow::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                 bool) {
    ++messageCount_;
    std::string line = "vextrion: ";
    line += IconWord(icon);
    line += ": ";
    if (!caption.empty()) {
        line += caption;
        line += ": ";
    }
    line += text;
    Write(line);
}

void HeadlessWindow::ShowStatus(StatusField field, std::string_view text) {
    std::string& shown = status_[static_cast<size_t>(field)];
    // A status line that did not change, or was cleared, is not worth a line on stderr.
    if (text == shown) return;
    // Stored before the test for empty, so a text that returns after being cleared counts as a
    // change and is written again.
    shown.assign(text);
    if (text.empty()) return;
    std::string line = "vextrion: ";
    line += StatusWord(field);
    line += ": ";
    line += text;
    Write(line);
}

void HeadlessWindow::Write(std::string_view line) {
    // With no stream the hooks stay silent too, though ShowMessage has already counted the
    // message.
    if (!messages_) return;
    if (beforeMessage) beforeMessage();
    std::fwrite(line.data(), 1, line.size(), messages_);
    std::fputc('\n', messages_);
    std::fflush(messages_);
    if (afterMessage) afterMessage();
}

}  // namespace vx
