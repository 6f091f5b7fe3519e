/*
 * Cuts body text into tokens, reading the input one byte at a time and putting back what belongs
 * to the next token. NextToken classifies the first byte and hands "@" to StyleToken and "<" to
 * EscapeToken, then updates the flags in TokenizerState. Those flags link the calls: they decide
 * whether a line end joins lines or ends a paragraph, and whether "@" may open a style name. One
 * state must therefore be kept for the whole of a text.
 */
#include "reader/tokenizer.h"

#include <string>

#include "reader/input.h"
#include "reader/styles.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

constexpr int kStyleNameMax = 32;

bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}

int Take(TarnlyReader& r, TokenizerState& t) {
    int c = Get(r);
    if (c >= 0) ++t.consumed;
    return c;
}

void GiveBack(TarnlyReader& r, TokenizerState& t, int c) {
    // End of input was not counted by Take, so it is neither pushed back nor uncounted.
    if (c < 0) return;
    Unget(r, c);
    --t.consumed;
}

// "@" at the start of a line: "@@", a style switch, or a plain "@".
bool StyleToken(TarnlyReader& r, TokenizerState& t, Token& kind, int& value) {
    int c = Take(r, t);
    if (c == '@') {
        kind = Token::Character;
        value = '@';
        return true;
    }
    std::string read;  // the bytes read after the first "@"
    bool closed = false;
    while (c >= 0) {
        read.push_back(static_cast<char>(c));
        if (c == '@') {
            closed = true;
            break;
        }
        // The closing "@" is tested first and counts in the size, so a name of 32 bytes still
        // passes; the 33rd byte without a closing "@" ends the attempt.
        if (static_cast<int>(read.size()) > kStyleNameMax) break;
        c = Take(r, t);
    }
    if (!closed) {
        // Pushed back last byte first, so that they are read again in their original order after
        // the plain "@".
        for (size_t i = read.size(); i > 0; --i)
            GiveBack(r, t, static_cast<unsigned char>(read[i - 1]));
        kind = Token::Character;
        value = '@';
        return true;
    }
    read.pop_back();
    int index = StyleFind(r, read);
    if (index < 0) {
        kind = Token::UnknownStyle;
        return true;
    }
    // Peek leaves the line end in the input. The next call reads it with after_line_end unchanged,
    // so an empty styled line after a line end still gives a paragraph end.
    if (IsLineEnd(Peek(r))) {
        kind = Token::EmptyStyled;
        return true;
    }
    kind = Token::StyleSwitch;
    value = index;
    r.state.toc_level = TocLevel(r, read);
    return true;
}

// "<" and what follows it.
bool EscapeToken(TarnlyReader& r, TokenizerState& t, Token& kind, int& value) {
    int c = Take(r, t);
    if (c < 0) return false;
    kind = Token::Character;
    switch (c) {
        case '*':
        case '/':
        case '\\': {
            int x = Take(r, t);
            if (x < 0 || Take(r, t) < 0) return false;
            // For "*" and "-" this is 45 - 32 = 13; for "\" and "+" it is 43 + 128 = 171. The
            // closing byte has been read by then, whatever it was.
            value = (c == '*' ? x - 32 : c == '/' ? x + 64 : x + 128) & 0xFF;
            return true;
        }
        case ';':
        case '[':
            if (Take(r, t) < 0) return false;
            value = c == ';' ? kGreaterThan : kOpenBracket;
            return true;
        case '<':
            value = '<';
            return true;
        case '+':
        case '-': {
            int x = Take(r, t);
            if (x < 0 || Take(r, t) < 0) return false;
            kind = c == '+' ? Token::AttributeOn : Token::AttributeOff;
            value = x;
            return true;
        }
        default:
            // In "<:D" the ":" is taken here and "D" is left for the caller to read; value still
            // holds the "<" set by NextToken.
            kind = Token::Tag;  // the byte after "<" is dropped; the letter follows
            return true;
    }
}

}  // namespace

bool NextToken(TarnlyReader& r, TokenizerState& t, Token& kind, int& value) {
    // Saved before Take counts the current byte, so 0 means that nothing has been read since the
    // last line end.
    const int64_t consumed_before = t.consumed;
    int c = Take(r, t);
    if (c < 0) return false;
    value = c;
    bool ok = true;
    if (IsLineEnd(c)) {
        // A line end is CR and the byte after it, or LF. Directly followed by ">" it ends the
        // text; a second line end directly behind it is taken with it and ends the paragraph,
        // as does every further one until other text comes.
        if (c == '\r') Take(r, t);
        int next = Take(r, t);
        if (next == '>') {
            kind = Token::TextEnd;
        } else if (t.after_line_end) {
            // Four LFs in a row after text give three paragraph ends: the first two are taken
            // together, then the third and the fourth give one each.
            kind = Token::ParagraphEnd;
            GiveBack(r, t, next);
        } else if (IsLineEnd(next)) {
            if (next == '\r') Take(r, t);
            kind = Token::ParagraphEnd;
        } else {
            kind = Token::LineEnd;
            GiveBack(r, t, next);
        }
        // The reset follows the GiveBack calls; done before them, it would leave the count at -1.
        t.consumed = 0;
    } else if (c == '\t') {
        kind = Token::Tab;
    } else if (c == '<') {
        ok = EscapeToken(r, t, kind, value);
    } else if (c == '@') {
        // Tabs, toggles and tags leave line_start set, so "@" can still open a style name after
        // them; a character token clears it.
        if (consumed_before > 0 && !t.line_start) {
            kind = Token::Character;
        } else {
            ok = StyleToken(r, t, kind, value);
        }
    } else if (c == '>') {
        kind = Token::TextEnd;
    } else {
        kind = Token::Character;
    }
    if (!ok) return false;
    if (kind == Token::LineEnd || kind == Token::ParagraphEnd) {
        t.after_line_end = true;
        // EmptyStyled skips both branches, so a dropped style line does not hide the line end
        // before it.
        t.line_start = true;
    } else if (kind != Token::EmptyStyled) {
        t.after_line_end = false;
    }
    if (kind == Token::Character) t.line_start = false;
    return true;
}

}  // namespace pvx::tarnly
