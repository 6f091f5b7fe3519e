// A cell's text in a buffer of fixed size.
//
// Every cell handler builds its display text here and number formatting edits it in place.
// Nothing may write past the buffer: an edit that does not fit stops at the end of the
// buffer, keeps what fits and marks the text as cut, so that the cell handler can say so.
#pragma once

#include <string_view>

namespace pvx::excel {

class CellText {
  public:
    static constexpr int kCapacity = 2079;  // bytes; a NUL follows them

    const char* c_str() const { return bytes_; }
    std::string_view view() const { return {bytes_, static_cast<size_t>(size_)}; }
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](int i) const { return i >= 0 && i < size_ ? bytes_[i] : '\0'; }
    // Whether an edit was refused or shortened since the last Clear.
    bool cut() const { return cut_; }

    void Clear();
    void Assign(std::string_view text);
    void Append(char c);
    void Append(std::string_view text);
    // Inserts before position (0-size); what does not fit falls off the end.
    void Insert(int position, std::string_view text);
    void Erase(int position, int count);
    void Truncate(int size);
    // The first position of c at or after from, or -1.
    int Find(char c, int from = 0) const;

  private:
    char bytes_[kCapacity + 1] = {};
    int size_ = 0;
    bool cut_ = false;
};

}  // namespace pvx::excel
