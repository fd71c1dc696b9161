#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

// An accumulated panel text with a fixed capacity (bytes, including the terminating zero the
// panel once had). When an append would not fit, the oldest whole lines go first, so the newest
// lines stay visible.
class PanelText {
  public:
    explicit PanelText(size_t capacity) : capacity_(capacity) {}

    void Clear() { text_.clear(); }
    void Assign(std::string_view text);
    void Append(std::string_view text);

    const std::string& str() const { return text_; }
    size_t capacity() const { return capacity_; }

  private:
    void Fit();

    size_t capacity_;
    std::string text_;
};

}  // namespace vx
