// The record dispatcher: every record of the input reaches the handler of its row.
#pragma once

#include <span>

namespace pvx {

// Called with the row's parameter (an RTF keyword id the handler writes or uses, a
// character, or 127 for none) and the code value. Handlers consume their record through its
// RS; their result is not read.
using RtfRecordHandler = int (*)(int parameter, int code);

struct RtfDispatchRow {
    int parameter;
    int code;
    RtfRecordHandler handler;
};

inline constexpr int kNoParameter = 127;

std::span<const RtfDispatchRow> RtfRecordDispatch();
// The row of a code value, or null.
const RtfDispatchRow* FindDispatchRow(int code);

// Called after an ESC was read: reads the code and runs its row's handler, or hands the
// record to the exception list. 0, or 5 when the byte after ESC is not GS (or the code is
// cut short by the end of the input).
int RtfDispatchCode();

}  // namespace pvx
