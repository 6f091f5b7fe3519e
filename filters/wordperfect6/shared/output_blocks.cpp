/*
 * Diverts output bytes into the caller's queues through a stack of diversions, and formats numbers
 * as decimal text. The first push points the stream at a callback, each byte then lands in the
 * innermost queue and raises that entry's count, and the last pop points the stream at the file
 * again. Pops must come in the reverse order of the pushes.
 */
#include "shared/output_blocks.h"

#include <new>
#include <vector>

#include "pvx/queue.h"
#include "pvx/stream.h"

namespace pvx::wp6 {
namespace {

struct Diversion {
    int queue;
    int32_t count;  // bytes written into it so far
};

// The stack of one run, innermost last.
std::vector<Diversion>& Stack() {
    static std::vector<Diversion> stack;
    return stack;
}

void PutCallback(int byte) {
    OutputBlockPut(byte);
}

}  // namespace

int PushOutputBlock(int queue) {
    auto& stack = Stack();
    try {
        stack.push_back(Diversion{queue, 0});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Only the outermost diversion switches the stream; nested ones just change the entry the
    // callback finds on top.
    if (stack.size() == 1) OutputToCallback(PutCallback, OutputBlockGet);
    return 0;
}

int PopOutputBlock(int queue, int32_t* count) {
    auto& stack = Stack();
    if (stack.empty() || stack.back().queue != queue) return -1;
    if (count != nullptr) *count = stack.back().count;
    stack.pop_back();
    if (stack.empty()) OutputToFile();
    return 0;
}

int OutputBlockPut(int byte) {
    auto& stack = Stack();
    if (stack.empty()) return 0;
    QueuePut(byte, stack.back().queue);
    ++stack.back().count;
    return 0;
}

int OutputBlockGet() {
    auto& stack = Stack();
    if (stack.empty()) return -1;
    Diversion& top = stack.back();
    int byte = QueuePop(top.queue);
    if (top.count > 0) --top.count;
    return byte;
}

int OutputBlockDepth() {
    return static_cast<int>(Stack().size());
}

void ResetOutputBlocks() {
    Stack().clear();
}

char* FormatUnsigned(char* buffer, uint32_t value) {
    constexpr uint32_t kEightDigits = 100000000;
    // 123456789 becomes 23456789, and 100000005 becomes 5, without leading zeros.
    value %= kEightDigits;
    char digits[8];
    int n = 0;
    // The test comes last so that 0 still yields one digit.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        buffer[i] = digits[n - 1 - i];
    buffer[n] = '\0';
    return buffer;
}

}  // namespace pvx::wp6
