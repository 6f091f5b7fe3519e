#include "writer/format_state.h"

#include <cstdint>

namespace pvx::tarnly::writer {

void ResetFormat(TarnlyWriter& w) {
    // The text's edges are the page's: a note or header on the page keeps them, as a reader
    // measures their indents from the same margin.
    const int32_t left = w.state.text_left;
    const int32_t right = w.state.text_right;
    w.state = FormatState{};
    w.state.text_left = left;
    w.state.text_right = right;
}

void PushFormat(TarnlyWriter& w) {
    if (w.saves_overflowed > 0 || static_cast<int>(w.saved.size()) >= kSaveDepth) {
        ++w.saves_overflowed;
        return;
    }
    w.saved.push_back(w.state);
}

void PopFormat(TarnlyWriter& w) {
    if (w.saves_overflowed > 0) {
        --w.saves_overflowed;
        return;
    }
    if (w.saved.empty()) return;
    w.state = std::move(w.saved.back());
    w.saved.pop_back();
}

bool FormatSaved(const TarnlyWriter& w) {
    return !w.saved.empty();
}

const FormatState* PeekSaved(const TarnlyWriter& w, int n) {
    if (n < 0 || n >= static_cast<int>(w.saved.size())) return nullptr;
    return &w.saved[w.saved.size() - 1 - static_cast<size_t>(n)];
}

}  // namespace pvx::tarnly::writer
