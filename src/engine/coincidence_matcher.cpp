/*
 * Pairs the pulses of two tubes through two queues of unpaired frames. MatchPulses merges both
 * sorted lists into time order, and MatchPulse trims both queues, then pairs or stores one pulse.
 * Unpaired pulses stay queued between calls, so a pair may span two stretches.
 */
#include "engine/coincidence_matcher.h"

namespace vx {

void PulseQueue::Pop() {
    ++head;
    // Pulses leave in the order they came: once all have, the storage starts over in place.
    if (head == frames.size()) Clear();
}

void PulseQueue::DropBefore(int64_t frame) {
    while (!Empty() && Front() < frame) Pop();
}

bool MatchPulse(CoincidenceMatch& m, Tube tube, int64_t frame) {
    const auto self = static_cast<size_t>(tube);
    PulseQueue& other = m.waiting[1 - self];
    // With window 1, a pulse at 101 still reaches one at 100, but a pulse at 102 drops it, since
    // later pulses cannot reach it either.
    const int64_t reach = frame - m.window;
    other.DropBefore(reach);
    m.waiting[self].DropBefore(reach);
    if (!other.Empty()) {
        other.Pop();
        return true;
    }
    m.waiting[self].Push(frame);
    return false;
}

int32_t MatchPulses(CoincidenceMatch& m, const std::vector<int64_t>& left,
                    const std::vector<int64_t>& right) {
    int32_t pairs = 0;
    size_t l = 0;
    size_t r = 0;
    while (l < left.size() || r < right.size()) {
        const bool takeLeft = r == right.size() || (l < left.size() && left[l] <= right[r]);
        if (takeLeft)
            pairs += MatchPulse(m, Tube::Left, left[l++]) ? 1 : 0;
        else
            pairs += MatchPulse(m, Tube::Right, right[r++]) ? 1 : 0;
    }
    return pairs;
}

void ClearMatch(CoincidenceMatch& m) {
    for (PulseQueue& q : m.waiting) q.Clear();
}

}  // namespace vx
