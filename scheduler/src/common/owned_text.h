// A text owned by its object, in a plain block of the core.
#pragma once

#include "vlcore/memory.h"

namespace skdr {

class OwnedText {
  public:
    OwnedText() = default;
    ~OwnedText() { CoreFree(text_); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;

    // False when memory ran out (the text is then empty).
    bool Set(const char* text) {
        CoreFree(text_);
        text_ = nullptr;
        if (text == nullptr) return true;
        const uint16_t n = CoreStrLength(text);
        text_ = static_cast<char*>(CoreAlloc(n + 1u));
        if (text_ == nullptr) return false;
        CoreMemCopy(text, text_, n);
        text_[n] = '\0';
        return true;
    }
    const char* get() const { return text_ != nullptr ? text_ : ""; }

  private:
    char* text_ = nullptr;
};

}  // namespace skdr
