#include "reader/number_text.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "pvx/stream.h"
#include "reader/group_state.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// Number texts are a few characters and their formatting; a longer group is read in place.
constexpr size_t kMostHeld = 1024;

// Words that may stand between a number text and its paragraph's content: they set the
// paragraph, its characters or the table row up, and write nothing themselves.
constexpr int kPropertyWords[] = {
    kw::kPard,    kw::kPlain,   kw::kS,      kw::kQl,       kw::kQc,      kw::kQr,
    kw::kQj,      kw::kLi,      kw::kFi,     kw::kRi,       kw::kSa,      kw::kSb,
    kw::kSl,      kw::kTx,      kw::kTqr,    kw::kTqc,      kw::kTqdec,   kw::kTldot,
    kw::kTlhyph,  kw::kTlul,    kw::kTlth,   kw::kKeep,     kw::kKeepn,   kw::kShading,
    kw::kIntbl,   kw::kBrdrt,   kw::kBrdrb,  kw::kBrdrl,    kw::kBrdrr,   kw::kBox,
    kw::kBrdrs,   kw::kBrdrth,  kw::kBrdrsh, kw::kBrdrdb,   kw::kBrdrdot, kw::kBrdrhair,
    kw::kB,       kw::kI,       kw::kUl,     kw::kUld,      kw::kUlw,     kw::kUldb,
    kw::kUlnone,  kw::kStrike,  kw::kShad,   kw::kScaps,    kw::kCaps,    kw::kV,
    kw::kOutl,    kw::kUp,      kw::kDn,     kw::kSuper,    kw::kSub,     kw::kF,
    kw::kFs,      kw::kCf,      kw::kCb,     kw::kLang,     kw::kExpnd,   kw::kWidowctrl,
    kw::kTrowd,   kw::kCellx,   kw::kTrgaph, kw::kTrleft,   kw::kTrql,    kw::kTrqr,
    kw::kTrqc,    kw::kTrrh,    kw::kClmgf,  kw::kClmrg,    kw::kClbrdrb, kw::kClbrdrt,
    kw::kClbrdrl, kw::kClbrdrr, kw::kPn,     kw::kPnindent, kw::kPnhang,  kw::kPnseclvl,
    kw::kPntxtb,  kw::kPntxta,
};

// Words that end a paragraph: a number text that holds one is the item itself (AbiWord puts
// the item's text there) and is read where it stands.
constexpr int kParagraphEnds[] = {kw::kPar,  kw::kLine, kw::kCell,  kw::kRow,
                                  kw::kSect, kw::kPage, kw::kColumn};

template <size_t N>
bool Among(const int (&ids)[N], int id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Whether a control word may stand before the held number text.
bool IsPropertyWord(const ControlWordArea& word) {
    const int id = LookUpWord(word);
    if (id > 0) return Among(kPropertyWords, id);
    // Words the reader does not know do nothing, except the later ones that write a
    // character or begin another number text.
    std::string_view letters(word.letters, static_cast<size_t>(word.length));
    return letters != "u" && letters != "listtext";
}

// The rest of the group after its word, up to and with its closing brace, read raw; false
// (and every byte given back) when it is too long, ends with the input, holds \bin data or a
// paragraph end.
bool TakeGroup(std::string& taken) {
    int depth = 1;
    ControlWordArea word;
    auto give_back = [&] {
        for (size_t i = taken.size(); i > 0; --i)
            UnreadByte(static_cast<unsigned char>(taken[i - 1]));
        taken.clear();
        return false;
    };
    while (depth > 0) {
        if (taken.size() >= kMostHeld) return give_back();
        int c = InByte();
        if (c == -1) return give_back();
        taken.push_back(static_cast<char>(c));
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '\\') {
            int next = InByte();
            if (next == -1) return give_back();
            if (!IsLetter(next)) {
                taken.push_back(static_cast<char>(next));
                continue;
            }
            UnreadByte(next);
            ReadWordLetters(word, InByte);
            taken.append(word.letters, static_cast<size_t>(word.length));
            const int id = LookUpWord(word);
            if (id == kw::kBin || Among(kParagraphEnds, id)) return give_back();
        }
    }
    return true;
}

void GiveBack(const std::string& bytes) {
    for (size_t i = bytes.size(); i > 0; --i)
        UnreadByte(static_cast<unsigned char>(bytes[i - 1]));
}

// Whether a "{" read just now opens a destination ("{\*\..."); the bytes looked at are given
// back.
bool OpensDestination() {
    int first = NextRtfByte();
    if (first != '\\') {
        if (first != -1) UnreadByte(first);
        return false;
    }
    int second = NextRtfByte();
    if (second != -1) UnreadByte(second);
    UnreadByte(first);
    return second == '*';
}

}  // namespace

bool HoldNumberText(RtfReader& r) {
    ParagraphState& p = r.para;
    // Given back, and read now for good.
    if (p.number_text_released) {
        p.number_text_released = false;
        return false;
    }
    if (!p.held_number_text.empty() || r.doc.line_width != 0 || p.in_number_text) return false;
    std::string rest;
    if (!TakeGroup(rest)) return false;
    p.held_number_text = "{\\";
    p.held_number_text.append(r.word.letters, static_cast<size_t>(r.word.length));
    p.held_number_text += rest;
    // The group's brace has been taken with it: its state goes back as at any closing brace.
    --r.doc.group_depth;
    PopGroupState(r, false);
    p.number_text_level = r.doc.group_depth;
    return true;
}

bool ReleaseNumberTextBefore(RtfReader& r, int c) {
    ParagraphState& p = r.para;
    if (p.held_number_text.empty()) return false;
    // A destination met meanwhile is read whole first: what it holds ({\pntxtb\bullet}, a
    // bookmark's name) is none of the paragraph's content.
    if (p.destination_level >= 0) {
        if (r.doc.group_depth > p.destination_level) return false;
        p.destination_level = -1;
    }
    if (c == '{') {
        if (OpensDestination()) p.destination_level = r.doc.group_depth;
        return false;
    }
    // A group of the text's formatting may close meanwhile; the group the number text stood
    // in (a note, a cell's group) may not close without it.
    if (c == '}' && r.doc.group_depth > p.number_text_level) return false;
    if (c == '\\') {
        int next = InByte();
        if (IsLetter(next)) {
            UnreadByte(next);
            ControlWordArea word;
            ReadWordLetters(word, NextRtfByteBlank);
            const bool property = IsPropertyWord(word);
            UnreadWordLetters(word);
            if (property) return false;
        } else if (next != -1) {
            UnreadByte(next);
            // \* begins a destination; any other symbol writes something.
            if (next == '*') return false;
        }
    }
    UnreadByte(c);
    GiveBack(p.held_number_text);
    p.held_number_text.clear();
    p.number_text_released = true;
    return true;
}

bool ReleaseNumberTextAtEnd(RtfReader& r) {
    ParagraphState& p = r.para;
    if (p.held_number_text.empty()) return false;
    GiveBack(p.held_number_text);
    p.held_number_text.clear();
    p.number_text_released = true;
    return true;
}

}  // namespace pvx::rtf
