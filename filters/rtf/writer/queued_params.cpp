/*
 * Copies each byte of a record parameter into the caller's queue while reading it. Both number
 * readers share one parser and differ only in base; the other two functions look only for frame
 * bytes. When a parameter runs into the closing RS, that byte goes back to the input, so the next
 * reader still meets the record's end.
 */
#include "writer/queued_params.h"

#include <climits>

#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx {

namespace {

int DigitValue(int byte, int base) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (base == 16) {
        if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
        if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    }
    return -1;
}

int32_t QueuedParam(int queue, int base) {
    int64_t value = 0;
    for (;;) {
        int byte = InByte();
        if (byte == -1) return value > 0 ? static_cast<int32_t>(value) : -1;
        QueuePut(byte, queue);
        if (byte == kUs) return static_cast<int32_t>(value);
        if (byte == kRs) {
            QueuePop(queue);
            UnreadByte(kRs);
            return value > 0 ? static_cast<int32_t>(value) : -1;
        }
        int digit = DigitValue(byte, base);
        // The 64-bit product cannot overflow, since value never passes INT32_MAX, and once there
        // it stays. Hex "1F" gives 1, then 1 * 16 + 15 = 31.
        if (digit >= 0) value = value * base + digit > INT32_MAX ? INT32_MAX : value * base + digit;
    }
}

}  // namespace

int32_t QueuedDecParam(int queue) {
    return QueuedParam(queue, 10);
}

int32_t QueuedHexParam(int queue) {
    return QueuedParam(queue, 16);
}

int QueueToRecordEnd(int queue) {
    for (;;) {
        int byte = InByte();
        if (byte == -1) return 0;
        QueuePut(byte, queue);
        if (byte == kRs) return 0;
    }
}

int QueueTextParam(int queue) {
    int64_t level = 0;
    for (;;) {
        int byte = InByte();
        if (byte == -1) return 0;
        QueuePut(byte, queue);
        // While level is above 0, a US belongs to a nested record and is only copied.
        if (byte == kEsc) ++level;
        if (byte == kUs && level == 0) return 0;
        if (byte == kRs) {
            if (level == 0) {
                QueuePop(queue);
                UnreadByte(kRs);
                return 0;
            }
            --level;
        }
    }
}

}  // namespace pvx
