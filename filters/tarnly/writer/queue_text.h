// Text, numbers and indented lines written into byte queues: what the section writers and the
// paragraph assembly build the document from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// The value as unsigned 32-bit decimal, left-padded with '0' to width (0: no padding).
std::string FormatDecimal(int32_t value, int width);
// The short form: at most the last 8 digits of the unsigned value ("0" for zero).
std::string ShortDecimal(int32_t value);
// The full form: every digit of the unsigned value.
std::string FullDecimal(int32_t value);

void QueueText(std::string_view text, int queue);
void QueueNumber(int32_t value, int queue);
void QueueNumberBlank(int32_t value, int queue);
void QueueFullNumber(int32_t value, int queue);
void QueueFullNumberBlank(int32_t value, int queue);
void QueueCrLf(int queue);

// A line: w.line_indent_level TABs, the text, CR LF.
void QueueLine(const TarnlyWriter& w, std::string_view text, int queue);
void QueueNumberLine(const TarnlyWriter& w, int32_t value, int queue);
void QueueFullNumberLine(const TarnlyWriter& w, int32_t value, int queue);

// Moves every byte of from to the end of to; from is left empty.
void QueueMove(int from, int to);

}  // namespace pvx::tarnly::writer
