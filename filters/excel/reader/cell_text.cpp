/*
 * Edits a cell's text in a fixed buffer, keeping size_ within 0 to kCapacity and a NUL at
 * bytes_[size_] after every edit. Appending or assigning a string goes through Insert, which does
 * the shortening. The cut mark only ever gets set by edits and is reset by Clear alone, so Assign
 * carries an earlier mark over.
 */
#include "reader/cell_text.h"

#include <algorithm>
#include <cstring>

namespace pvx::excel {

void CellText::Clear() {
    size_ = 0;
    bytes_[0] = '\0';
    cut_ = false;
}

void CellText::Assign(std::string_view text) {
    size_ = 0;
    Append(text);
}

void CellText::Append(char c) {
    if (size_ >= kCapacity) {
        cut_ = true;
        return;
    }
    bytes_[size_++] = c;
    bytes_[size_] = '\0';
}

void CellText::Append(std::string_view text) {
    Insert(size_, text);
}

void CellText::Insert(int position, std::string_view text) {
    // Example: inserting 3 bytes at 0 into a full text of 2079 gives n = 3 and tail = 2076; the
    // last 3 bytes fall off and the text is marked as cut.
    position = std::clamp(position, 0, size_);
    int room = kCapacity - position;
    int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(room)));
    if (n < static_cast<int>(text.size())) cut_ = true;
    // The tail moves right by n; what passes the capacity falls off.
    int tail = std::min(size_ - position, kCapacity - position - n);
    if (tail < size_ - position) cut_ = true;
    // The tail must move before the new bytes are copied over its old place; memmove because the
    // two ranges can overlap.
    std::memmove(bytes_ + position + n, bytes_ + position, static_cast<size_t>(std::max(tail, 0)));
    std::memcpy(bytes_ + position, text.data(), static_cast<size_t>(n));
    size_ = position + n + std::max(tail, 0);
    bytes_[size_] = '\0';
}

void CellText::Erase(int position, int count) {
    if (position < 0 || position >= size_ || count <= 0) return;
    count = std::min(count, size_ - position);
    std::memmove(bytes_ + position, bytes_ + position + count,
                 static_cast<size_t>(size_ - position - count));
    size_ -= count;
    bytes_[size_] = '\0';
}

void CellText::Truncate(int size) {
    if (size < 0) size = 0;
    if (size >= size_) return;
    size_ = size;
    bytes_[size_] = '\0';
}

int CellText::Find(char c, int from) const {
    for (int i = std::max(from, 0); i < size_; ++i) {
        if (bytes_[i] == c) return i;
    }
    return -1;
}

}  // namespace pvx::excel
