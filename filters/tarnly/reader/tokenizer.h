// The tokens of body text.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::tarnly {

enum class Token {
    Character,  // a text character
    Tab,
    LineEnd,  // a single line end: the lines join
    ParagraphEnd,
    TextEnd,       // ">"
    AttributeOff,  // <-c>
    AttributeOn,   // <+c>
    StyleSwitch,   // @name@ at the start of a line; value the style
    Tag,           // "<" and one byte read; the tag letter follows
    EmptyStyled,   // @name@ directly followed by a line end: dropped
    UnknownStyle,  // @name@ of no defined style: dropped
};

// What the tokenizer keeps between tokens; each text has its own.
struct TokenizerState {
    int64_t consumed = 0;         // bytes read since the last line end
    bool after_line_end = false;  // the last token was a line end
    bool line_start = true;       // no character since the last line end: "@" may switch style
};

// The next token: false at the end of the input.
bool NextToken(TarnlyReader& r, TokenizerState& t, Token& kind, int& value);

}  // namespace pvx::tarnly
