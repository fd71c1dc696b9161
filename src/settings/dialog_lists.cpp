/*
 * Supplies the texts of the dialog's drop-down lists and converts between a list index and the
 * value it stands for. The index is the only link between text and value, so each list must keep
 * the order of its value table or of the arithmetic its callers apply. Lists are built on first
 * use and returned by reference, valid until the program ends.
 */
#include "settings/dialog_lists.h"

#include <array>
#include <cstdio>

namespace vx {

namespace {

// Parallel to ZoomEntries: index 0 is 0.5 and "0.5", index 6 is 10 and "10". Change both together.
constexpr std::array<double, 7> kZooms{0.5, 1, 2, 3, 4, 5, 10};

std::vector<std::string> Whole(int count, int step) {
    std::vector<std::string> entries;
    char text[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%d", i * step);
        entries.emplace_back(text);
    }
    return entries;
}

std::vector<std::string> Tenths(int count) {
    std::vector<std::string> entries;
    char text[16];
    for (int i = 0; i < count; ++i) {
        // One decimal hides the binary error: 3 * 0.1 is slightly above 0.3 but prints "0.3".
        std::snprintf(text, sizeof text, "%1.1f", i * 0.1);
        entries.emplace_back(text);
    }
    return entries;
}

}  // namespace

const std::vector<std::string>& ZoomEntries() {
    static const std::vector<std::string> entries{"0.5", "1", "2", "3", "4", "5", "10"};
    return entries;
}

const std::vector<std::string>& DeadTimeEntries(PulseShape shape) {
    // ApplyDialogOk turns an index back with the same steps, 10 for Tone and 0.1 for Pulse: Tone
    // index 3 is "30" and 30 ms.
    static const std::vector<std::string> tone = Whole(9, 10);
    static const std::vector<std::string> pulse = Tenths(11);
    return shape == PulseShape::Tone ? tone : pulse;
}

const std::vector<std::string>& TriggerDelayEntries() {
    static const std::vector<std::string> entries = Whole(11, 1);
    return entries;
}

const std::vector<std::string>& TargetEntries() {
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> texts;
        for (const int32_t target : kFixedCountTargets) texts.push_back(std::to_string(target));
        return texts;
    }();
    return entries;
}

const std::vector<std::string>& CpmScaleEntries() {
    static const std::vector<std::string> entries{"20", "100", "200", "1000"};
    return entries;
}

const std::vector<std::string>& DoseScaleEntries() {
    static const std::vector<std::string> entries{"0.20", "1.00", "2.00", "10.0"};
    return entries;
}

double ZoomOfIndex(int index) {
    // 0.0 is no entry's zoom; ApplyDialogOk checks for a selection before it asks.
    if (index < 0 || index >= static_cast<int>(kZooms.size())) return 0.0;
    return kZooms[static_cast<size_t>(index)];
}

int ZoomIndex(double zoom) {
    for (size_t i = 0; i < kZooms.size(); ++i)
        if (kZooms[i] == zoom) return static_cast<int>(i);
    return -1;
}

int32_t TargetOfIndex(int index) {
    // Unlike the zoom, a missing selection yields a usable value, so callers can store the result
    // unchecked.
    if (index < 0 || index >= static_cast<int>(kFixedCountTargets.size()))
        return kDefaultSettings.fixedCountTarget;
    return kFixedCountTargets[static_cast<size_t>(index)];
}

int TargetIndexExact(int32_t target) {
    for (size_t i = 0; i < kFixedCountTargets.size(); ++i)
        if (kFixedCountTargets[i] == target) return static_cast<int>(i);
    return -1;
}

}  // namespace vx
