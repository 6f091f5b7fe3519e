/*
 * Turns a bookmark's start or end destination into a CrossReference record that carries its name.
 * ReadBookmark lets ReadBookmarkName take the name straight from the tokenizer, so the words
 * inside it never reach the dispatch table. The two share r.fields.public_bookmark: cleared before
 * the name, set while it is read and tested after it, when a set flag means that no record is
 * written.
 */
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/fields.h"
#include "reader/pending.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

constexpr size_t kBookmarkName = 255;

// The name up to the group's closing brace, which is given back. Control words in it have
// no effect but \bkmkpub's: a public bookmark is an object's, not the text's.
std::string ReadBookmarkName(RtfReader& r) {
    std::string name;
    auto add = [&](int c) {
        if (name.size() < kBookmarkName) name.push_back(static_cast<char>(c));
    };
    // Inner groups are balanced and their text kept: in a{b}c} the depth goes 1, 0, -1, so the
    // name is abc and only the last brace is given back.
    int depth = 0;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return name;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0) {
                UnreadByte(c);
                return name;
            }
        } else if (c == '\\') {
            int next = NextRtfByte();
            if (next == -1) return name;
            if (next == '\'') {
                int high = HexDigitValue(NextRtfByte());
                int low = HexDigitValue(NextRtfByte());
                if (high >= 0 && low >= 0) add(high * 16 + low);
            } else if (IsLetter(next)) {
                UnreadByte(next);
                int id = ReadKeywordId(r);
                // True means the word's number is already consumed, so DropKeywordParameter must
                // not run as well.
                if (ReadUnicodeIntoName(r, r.word, name, kBookmarkName)) continue;
                if (id == kw::kBkmkpub) r.fields.public_bookmark = true;
                DropKeywordParameter();
            } else if (next == '\\' || next == '{' || next == '}') {
                add(next);
            }
        } else if (c >= 32) {
            add(c);
        }
    }
}

}  // namespace

int ReadBookmark(RtfReader& r, int id, int) {
    bool start = id == kw::kBkmkstart;
    SkipRtfDelimiter();
    // Pending changes go out ahead of a start mark; an end mark leaves them waiting.
    if (start) FlushIfPending(r);
    r.fields.public_bookmark = false;
    std::string name = ReadBookmarkName(r);
    if (r.fields.public_bookmark) return 0;
    CodeBegin(codes::CrossReference);
    ParamHexByteUs(start ? 1 : 2);
    ParamDecWord(0);
    WriteTextBytes(r, name);
    OutByte(kUs);
    OutByte('1');
    OutByte(kUs);
    CodeEnd();
    return 0;
}

int SetPublicBookmark(RtfReader& r, int, int) {
    SkipRtfDelimiter();
    r.fields.public_bookmark = true;
    return 0;
}

}  // namespace pvx::rtf
