/*
 * Turns numbers and text into bytes at the end of a queue. The number and line functions format a
 * string and hand it to QueueText, which ignores a missing queue, so callers need no check.
 * QueueMove joins one queue onto another.
 */
#include "writer/queue_text.h"

#include <cstdint>

#include "pvx/queue.h"

namespace pvx::tarnly::writer {

namespace {

constexpr size_t kShortDigits = 8;
constexpr int32_t kMoveBlock = 4096;

}  // namespace

std::string FormatDecimal(int32_t value, int width) {
    // The cast makes a negative value a large unsigned one: -1 becomes 4294967295.
    std::string digits = std::to_string(static_cast<uint32_t>(value));
    if (width > 0 && digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

std::string ShortDecimal(int32_t value) {
    std::string digits = FormatDecimal(value, 0);
    // The leading digits are the ones cut: 4294967295 becomes 94967295.
    return digits.size() > kShortDigits ? digits.substr(digits.size() - kShortDigits) : digits;
}

std::string FullDecimal(int32_t value) {
    return FormatDecimal(value, 0);
}

void QueueText(std::string_view text, int queue) {
    if (queue == kNoQueue || text.empty()) return;
    QueuePutBytes(queue, reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<int32_t>(text.size()));
}

void QueueNumber(int32_t value, int queue) {
    QueueText(ShortDecimal(value), queue);
}

void QueueNumberBlank(int32_t value, int queue) {
    QueueText(ShortDecimal(value) + " ", queue);
}

void QueueFullNumber(int32_t value, int queue) {
    QueueText(FullDecimal(value), queue);
}

void QueueFullNumberBlank(int32_t value, int queue) {
    QueueText(FullDecimal(value) + " ", queue);
}

void QueueCrLf(int queue) {
    QueueText("\r\n", queue);
}

void QueueLine(const TarnlyWriter& w, std::string_view text, int queue) {
    // A negative level counts as 0; converted to size_t it would ask for a huge string.
    std::string line(static_cast<size_t>(w.line_indent_level > 0 ? w.line_indent_level : 0), '\t');
    line += text;
    line += "\r\n";
    QueueText(line, queue);
}

void QueueNumberLine(const TarnlyWriter& w, int32_t value, int queue) {
    QueueLine(w, ShortDecimal(value), queue);
}

void QueueFullNumberLine(const TarnlyWriter& w, int32_t value, int queue) {
    QueueLine(w, FullDecimal(value), queue);
}

void QueueMove(int from, int to) {
    // Moving a queue onto itself would not end, since each block read would be appended again.
    if (from == kNoQueue || to == kNoQueue || from == to) return;
    uint8_t block[kMoveBlock];
    for (;;) {
        int32_t n = QueueGetBytes(from, block, kMoveBlock);
        if (n <= 0) return;
        QueuePutBytes(to, block, n);
    }
}

}  // namespace pvx::tarnly::writer
