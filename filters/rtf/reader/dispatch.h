// RtfKeywordDispatch: which handler a known control word goes to.
//
// Each row names a keyword id, the intermediate code most closely tied to it (read only by
// the paragraph end, the tab and the keep handlers) and the handler. The first row of an id
// wins. Keywords without a row are read by the destination readers that own them or have no
// effect.
#pragma once

#include <span>

#include "reader/reader_state.h"

namespace pvx::rtf {

using RtfHandler = int (*)(RtfReader& r, int id, int code);

struct RtfDispatchRow {
    int id;
    int code;  // 0 where no record belongs to the keyword
    RtfHandler handler;
};

std::span<const RtfDispatchRow> RtfKeywordDispatch();
// The row of a keyword id, or null.
const RtfDispatchRow* FindDispatchRow(int id);

}  // namespace pvx::rtf
