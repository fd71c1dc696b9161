#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/channel_detector.h"

namespace vx {

// Pulses of one tube, oldest first, that may still take part in a pair.
struct PulseQueue {
    std::vector<int64_t> frames;
    size_t head = 0;

    bool Empty() const { return head == frames.size(); }
    int64_t Front() const { return frames[head]; }
    void Pop();
    void Push(int64_t frame) { frames.push_back(frame); }
    void DropBefore(int64_t frame);
    void Clear() {
        frames.clear();
        head = 0;
    }
};

// Pairs a left and a right pulse no more than `window` frames apart, each pulse in at most one
// pair. Fed in time order, a pulse pairs with the oldest unpaired pulse of the other tube still
// within reach: the one that would be lost first, so no pair is missed that could be had.
struct CoincidenceMatch {
    int32_t window = 1;
    std::array<PulseQueue, 2> waiting;
};

// One pulse of `tube` at stream frame `frame`, no earlier than the pulses before it; true when
// it makes a pair.
bool MatchPulse(CoincidenceMatch& match, Tube tube, int64_t frame);

// The pulses of a stretch, both tubes sorted, fed in time order (left first at the same frame).
// Returns the pairs made.
int32_t MatchPulses(CoincidenceMatch& match, const std::vector<int64_t>& left,
                    const std::vector<int64_t>& right);

void ClearMatch(CoincidenceMatch& match);

}  // namespace vx
