/*
 * Turns the text that names an input device into an index into a list of names, or into an error
 * message that carries the list. The text is tried as a whole number first and then, with case
 * folded, as a name; a name has to settle on exactly one device. StartDeviceIndex ranks the
 * sources of the first device, a negative index meaning that a source offers none.
 */
#include "cli/device_choice.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "cli/setting_options.h"

namespace vx {

namespace {

std::string Lowered(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string DeviceListText(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += "  " + std::to_string(i) + ": " + names[i] + "\n";
    return text;
}

DeviceChoice ChooseDevice(const std::string& text, const std::vector<std::string>& names) {
    DeviceChoice choice;
    // Both forms end in a line break, so the pop_back calls below have one to remove.
    const std::string list = names.empty() ? "there are no input devices\n"
                                           : "the input devices are:\n" + DeviceListText(names);
    // Text that parses never reaches the name search: with two devices "7" is an error even if a
    // name contains a 7. "-1" is out of range here and so is looked for as a name.
    if (const auto number = ParseWholeNumber(text, 0, INT32_MAX)) {
        if (*number < static_cast<int64_t>(names.size())) {
            choice.index = static_cast<int32_t>(*number);
            return choice;
        }
        choice.error = "there is no input device " + text + "; " + list;
        choice.error.pop_back();
        return choice;
    }
    const std::string wanted = Lowered(text);
    // An empty text is part of every name, so with a single device it picks that one.
    std::vector<int32_t> found, exact;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = Lowered(names[i]);
        if (name == wanted) exact.push_back(static_cast<int32_t>(i));
        if (name.find(wanted) != std::string::npos) found.push_back(static_cast<int32_t>(i));
    }
    // "pulse" must not clash with "pulse monitor": the whole name wins over a part of one.
    if (exact.size() == 1) {
        choice.index = exact[0];
        return choice;
    }
    // Two devices with the same full name are both in `found` too, so they end in the "more than
    // one" error.
    if (found.size() == 1) {
        choice.index = found[0];
        return choice;
    }
    choice.error = (found.empty() ? "no input device's name contains \""
                                  : "more than one input device's name contains \"") +
                   text + "\"; " + list;
    choice.error.pop_back();  // the list's last line break
    return choice;
}

int32_t StartDeviceIndex(int32_t recordingIndex, int32_t chosenIndex, int32_t instanceNumber) {
    if (recordingIndex >= 0) return recordingIndex;
    return chosenIndex >= 0 ? chosenIndex : instanceNumber;
}

}  // namespace vx
