// The parameters of the record being handled. A missing number reads as 0 and sets the
// handler status to -1, from which each handler takes its fallback.
#pragma once

#include <cstdint>
#include <string>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

int32_t ParamDec(TarnlyWriter& w);
int32_t ParamDecOpt(TarnlyWriter& w);
int32_t ParamHex(TarnlyWriter& w);

// Whether the record has ended: an RS (given back) or the end of the input comes next.
bool RecordEnded();

// A text parameter up to US, RS (given back) or the end of the input: nested records are
// rendered through the dispatch, their characters as plain bytes. At most size - 1 bytes are
// kept. Returns the byte that ended it (-1 at the end of the input, which sets the status).
int ReadTextParam(TarnlyWriter& w, std::string& text, size_t size);
// The same with every byte as it stands; a nested record is passed over whole.
int ReadRawTextParam(TarnlyWriter& w, std::string& text, size_t size);

// How deep texts inside records may render records of their own; deeper ones are skipped.
inline constexpr int kTextParameterDepth = 4;

}  // namespace pvx::tarnly::writer
