// Readers of the input that keep every byte they read in a byte queue, so that it can be
// given back later.
#pragma once

#include <cstdint>

namespace pvx {

// A decimal or hexadecimal parameter (other bytes ignored). At US the value; at RS the RS is
// taken back out of the queue and given back to the input, and the value is returned when
// it is above 0, else -1 (a 0 written just before RS reads as missing); likewise at the end
// of the input. The value stops growing at INT32_MAX.
int32_t QueuedDecParam(int queue);
int32_t QueuedHexParam(int queue);
// Bytes up to and including the next RS (or the end of the input).
int QueueToRecordEnd(int queue);
// A text parameter, nested records counted: up to the US on its own level, or to the RS that
// closes the record, which is taken back out of the queue and given back to the input.
int QueueTextParam(int queue);

}  // namespace pvx
