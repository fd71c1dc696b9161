#include "present/panel_text.h"

namespace vx {

void PanelText::Assign(std::string_view text) {
    text_.assign(text);
    Fit();
}

void PanelText::Append(std::string_view text) {
    text_.append(text);
    Fit();
}

void PanelText::Fit() {
    const size_t limit = capacity_ > 0 ? capacity_ - 1 : 0;
    while (text_.size() > limit) {
        const size_t nl = text_.find('\n');
        if (nl == std::string::npos || nl + 1 >= text_.size()) {
            // A single line longer than the panel: keep its tail, on a UTF-8 character boundary.
            size_t cut = text_.size() - limit;
            while (cut < text_.size() && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80)
                ++cut;
            text_.erase(0, cut);
            return;
        }
        text_.erase(0, nl + 1);
    }
}

}  // namespace vx
