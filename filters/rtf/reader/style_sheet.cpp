/*
 * Reads the style sheet into the style table and has the new styles written as definitions.
 * ReadStyleSheet takes one entry after another, braced or bare, and an EntryReader fills the table
 * slot for each. Control words become flags and values of the style, while plain text gathers in
 * its name, which starts again behind most control words so that the last text remains. The
 * sheet's own closing brace is given back to the input. The definitions are written once, after
 * the loop.
 */
#include "reader/style_sheet.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "pvx/codepage.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/double_byte.h"
#include "reader/paragraph_layout.h"
#include "reader/styles.h"
#include "reader/tokenizer.h"
#include "reader/unconverted.h"
#include "reader/unicode.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

struct FlagWord {
    int id;
    int32_t bit;
};

// Words that set a character flag unless their number is 0.
constexpr FlagWord kCharacterWords[] = {
    {kw::kB, attr::kBold},         {kw::kI, attr::kItalic},        {kw::kStrike, attr::kStrikeout},
    {kw::kShad, attr::kShadow},    {kw::kScaps, attr::kSmallCaps}, {kw::kV, attr::kHidden},
    {kw::kUp, attr::kSuperscript}, {kw::kDn, attr::kSubscript},    {kw::kRevised, attr::kRevised},
    {kw::kOutl, attr::kOutline},   {kw::kUl, attr::kUnderline},    {kw::kUlw, attr::kUnderline},
    {kw::kUld, attr::kUnderline},  {kw::kUldb, attr::kUnderline},
};

// Words that set a paragraph flag.
constexpr FlagWord kParagraphWords[] = {
    {kw::kQc, style_flag::kCentred},   {kw::kQr, style_flag::kRight},
    {kw::kQj, style_flag::kJustified}, {kw::kPosx, kStyleHasFrame},
    {kw::kPosxc, kStyleHasFrame},      {kw::kPosxi, kStyleHasFrame},
    {kw::kPosxl, kStyleHasFrame},      {kw::kPosxo, kStyleHasFrame},
    {kw::kPosxr, kStyleHasFrame},      {kw::kPosy, kStyleHasFrame},
    {kw::kPosyil, kStyleHasFrame},     {kw::kPosyt, kStyleHasFrame},
    {kw::kPosyc, kStyleHasFrame},      {kw::kPosyb, kStyleHasFrame},
    {kw::kPvmrg, kStyleHasFrame},      {kw::kPvpg, kStyleHasFrame},
    {kw::kPhmrg, kStyleHasFrame},      {kw::kPhpg, kStyleHasFrame},
    {kw::kPhcol, kStyleHasFrame},
};

// Returns 0 for a word not in the table, and Apply takes that as "not found", so an entry's bit
// must not be 0.
int32_t FlagOf(const FlagWord* begin, const FlagWord* end, int id) {
    for (const FlagWord* w = begin; w != end; ++w) {
        if (w->id == id) return w->bit;
    }
    return 0;
}

// One entry of the style sheet. The name is the text at the entry's own level behind its
// last control word (its number and delimiter left out), up to the ";": "\s1\b\snext0 heading
// 1;" and "\s2\i Emphasis;" both name the style by what stands last.
class EntryReader {
  public:
    EntryReader(RtfReader& r, RtfStyle& style, bool braced)
        : r_(r), style_(style), braced_(braced) {}

    // Reads the entry; false when the input ended inside it.
    bool Read() {
        for (;;) {
            int c = NextRtfByte();
            if (c == -1) return false;
            switch (c) {
                case '\\':
                    if (!ControlWord()) return false;
                    break;
                case '{':
                    ++nesting_;
                    break;
                case '}':
                    // Level 1 is the entry's own level, braced or bare. A braced entry consumes
                    // its brace here; a bare one has met the brace of the sheet, which
                    // ReadStyleSheet must see again to stop.
                    if (nesting_ == 1) {
                        if (!braced_) UnreadByte(c);  // the style sheet's own brace
                        return true;
                    }
                    --nesting_;
                    // Text behind an inner group starts the name afresh: "old{x}new;" is named
                    // "new".
                    RestartName();
                    break;
                case ';':
                    // A semicolon inside an inner group does not end the entry.
                    if (nesting_ > 1) break;
                    if (braced_) SkipToEntryEnd();
                    return true;
                default:
                    if (c >= 128) {
                        HighByte(c);
                    } else {
                        NameByte(c);
                    }
                    break;
            }
        }
    }

    void StoreName() {
        // RestartName sets back only the counters, so bytes of a dropped name may still be in the
        // buffer; the terminator written here cuts them off, along with trailing blanks.
        int n = name_length_;
        while (n > 0 && style_.name[n - 1] == ' ')
            --n;
        style_.name[n] = '\0';
    }

    bool SawAnything() const { return seen_; }

  private:
    void RestartName() {
        // A control word inside an inner group must not wipe the name gathered outside it.
        if (nesting_ != 1) return;
        name_length_ = 0;
        name_characters_ = 0;
    }

    void NameByte(int c) {
        seen_ = true;
        // Text of inner groups and control characters stay out of the name, as do leading blanks.
        if (nesting_ != 1 || c < 32) return;
        if (c == ' ' && name_length_ == 0) return;
        // Characters and bytes are limited separately, because one character may take several
        // bytes; the last byte is kept for the terminator.
        if (name_characters_ < kStyleNameMax && name_length_ < kStyleNameBytes - 1) {
            style_.name[name_length_++] = static_cast<char>(c);
            ++name_characters_;
        }
        style_.name[name_length_] = '\0';
    }

    // A byte of the name from 128 on, in the document's code page: dropped when it begins a
    // two-byte character, else decoded.
    void HighByte(int byte) {
        seen_ = true;
        // \'hh can also give a plain character, such as \'41 for "A".
        if (byte < 128) {
            NameByte(byte);
            return;
        }
        // The two-byte test comes before the nesting test, so that the character's second byte is
        // passed over in inner groups too.
        if (DropDoubleByteCharacter(r_, r_.ansi_code_page, byte) || nesting_ != 1) return;
        if (name_characters_ < kStyleNameMax &&
            AppendTextByte(r_, r_.ansi_code_page, byte, style_.name, name_length_,
                           kStyleNameBytes)) {
            ++name_characters_;
        }
    }

    // \uN in the name: its character, however the document's character set holds it, in
    // place of the stand-ins that follow.
    void NameUnicode() {
        seen_ = true;
        int page = 0;
        int byte = 0;
        if (ReadUnicodeKeyword(r_, page, byte) != UnicodeResult::kCarried || nesting_ != 1) return;
        // Plain characters go through NameByte and so follow its rule on leading blanks.
        if (page == kCodePageWindows && byte >= 32 && byte < 127) {
            NameByte(byte);
        } else if (name_characters_ < kStyleNameMax &&
                   AppendCarried(style_.name, name_length_, kStyleNameBytes, page, byte)) {
            ++name_characters_;
        }
    }

    // After the ';' of a braced entry: the rest up to the entry's closing brace.
    void SkipToEntryEnd() {
        int depth = 1;
        for (;;) {
            int c = NextRtfByte();
            if (c == -1) return;
            if (c == '\\') {
                // The byte behind a backslash is passed over, so an escaped brace does not change
                // the depth.
                if (NextRtfByte() == -1) return;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                return;
            }
        }
    }

    // A control symbol or control word; false at the end of the input.
    bool ControlWord() {
        seen_ = true;
        int c = NextRtfByte();
        if (c == -1) return false;
        if (!IsLetter(c)) {
            Symbol(c);
            return true;
        }
        UnreadByte(c);
        ReadWordLetters(word_, NextRtfByte);
        int id = LookUpWord(word_);
        std::string_view letters(word_.letters, static_cast<size_t>(word_.length));
        if (id < 0 && letters == "u") {
            NameUnicode();
            return true;
        }
        if (id < 0 && letters == "uc") {
            SetUnicodeSkip(r_);
            return true;
        }
        int next = NextRtfByte();
        if (next == -1) return false;
        UnreadByte(next);
        // The next byte is only looked at and given back. The flag tells a missing number from a
        // real -1, as number is -1 in both cases.
        bool numbered = IsDigit(next) || next == '-';
        int32_t number = -1;
        if (numbered) {
            number = ReadTwips();
        } else {
            SkipRtfDelimiter();
        }
        // Words in inner groups apply to the style as well; only the name depends on the level.
        Apply(id, numbered, number);
        RestartName();
        return true;
    }

    // \'hh stands in the name as its byte, unless it begins a two-byte character; an
    // escaped brace or backslash as its character.
    void Symbol(int c) {
        if (c == '\'') {
            // Both digits are consumed before either is judged. \'e9 gives 14 * 16 + 9 = 233.
            int high = HexDigitValue(NextRtfByte());
            int low = HexDigitValue(NextRtfByte());
            if (high < 0 || low < 0) return;
            HighByte(high * 16 + low);
        } else if (c == '{' || c == '}' || c == '\\') {
            NameByte(c);
        } else if (c == '~') {
            NameByte(' ');
        }
    }

    void Apply(int id, bool numbered, int32_t number) {
        RtfStyle& s = style_;
        if (int32_t bit = FlagOf(std::begin(kCharacterWords), std::end(kCharacterWords), id)) {
            // \b and \b1 set the bit; \b0 leaves the flags as they are.
            if (!numbered || number != 0) s.character_flags |= bit;
            return;
        }
        if (int32_t bit = FlagOf(std::begin(kParagraphWords), std::end(kParagraphWords), id)) {
            s.paragraph_flags |= bit;
            return;
        }
        switch (id) {
            case kw::kF:
                s.character_flags |= attr::kStyleFont;
                if (numbered) s.font = number;
                break;
            case kw::kFs:
                s.character_flags |= attr::kStyleSize;
                // The cap keeps the 10 * size that WriteDefinition works with at 32760 or below. A
                // size of 0 or less is passed over, though the flag is set.
                if (numbered && number > 0) s.size = std::min(number, 3276);
                break;
            case kw::kLang:
                if (numbered) s.language = number;
                break;
            case kw::kS:
                if (numbered) s.number = number;
                break;
            case kw::kSbasedon:
                if (numbered) s.based_on = number;
                break;
            case kw::kLi:
                s.paragraph_flags |= style_flag::kLayout;
                if (numbered) s.left_indent = number;
                break;
            case kw::kFi:
                s.paragraph_flags |= style_flag::kLayout;
                if (numbered) s.first_indent = number;
                break;
            case kw::kSl:
                s.paragraph_flags |= style_flag::kLineSpacing;
                if (numbered) s.line_spacing = number;
                break;
            case kw::kTqr:
            case kw::kTqc:
            case kw::kTqdec:
                // Kind and leader go into the slot of the stop still to come, because these words
                // stand before their \tx. \tqr\tldot\tx1440 as the first stop puts 'R', '.' and
                // 1440 in slot 0, and only \tx moves the count on.
                if (s.tab_count < kStyleTabsMax) {
                    s.tab_kinds[s.tab_count] = id == kw::kTqr ? 'R' : id == kw::kTqc ? 'C' : 'D';
                }
                break;
            case kw::kTldot:
            case kw::kTlhyph:
            case kw::kTlth:
            case kw::kTlul:
                if (s.tab_count < kStyleTabsMax) {
                    s.tab_leaders[s.tab_count] = id == kw::kTldot    ? '.'
                                                 : id == kw::kTlhyph ? '-'
                                                 : id == kw::kTlth   ? '='
                                                                     : '_';
                }
                break;
            case kw::kTx:
                s.paragraph_flags |= style_flag::kTabs;
                // \tx without a number sets the flag but adds no stop.
                if (numbered && s.tab_count < kStyleTabsMax)
                    s.tab_positions[s.tab_count++] = number;
                break;
            case kw::kKeycode:
                // The shortcut key's group: its words are no style's.
                for (int c = NextRtfByte(); c != -1; c = NextRtfByte()) {
                    // The brace is given back so that Read closes the group and lowers its
                    // nesting.
                    if (c == '}') {
                        UnreadByte(c);
                        break;
                    }
                }
                break;
            default:
                break;
        }
    }

    RtfReader& r_;
    RtfStyle& style_;
    bool braced_;
    int nesting_ = 1;
    int name_length_ = 0;  // bytes
    int name_characters_ = 0;
    bool seen_ = false;
    ControlWordArea word_;
};

RtfStyle FreshStyle() {
    RtfStyle s;
    // A \tx with no kind word before it keeps this 'L'.
    for (char& kind : s.tab_kinds)
        kind = 'L';
    return s;
}

// The byte that begins the next entry, blanks passed over; -1 at the end of the input.
int NextEntryByte() {
    int c = NextRtfByte();
    while (c == ' ')
        c = NextRtfByte();
    return c;
}

}  // namespace

int ReadStyleSheet(RtfReader& r, int id, int) {
    StyleState& styles = r.styles;
    if (!styles.table) {
        SkipDestination(r, id);
        return 0;
    }
    // Only the styles from here on belong to this sheet, so styles already in the table are not
    // defined a second time.
    int first = styles.count;
    // The sheet reads its braces itself: a \ucN inside it ends with it.
    int32_t unicode_skip = r.chars.unicode_skip;
    for (;;) {
        int c = NextEntryByte();
        if (c == -1) break;
        if (c == '}') {
            UnreadByte(c);
            break;
        }
        bool braced = c == '{';
        if (!braced) UnreadByte(c);
        RtfStyle& style = (*styles.table)[static_cast<size_t>(styles.count)];
        // The slot is reset first, as an entry that was not counted may have left values in it.
        style = FreshStyle();
        EntryReader entry(r, style, braced);
        bool complete = entry.Read();
        entry.StoreName();
        // An empty "{}" still takes a place in the table, while a lone ";" does not. Once
        // kMaxStyles is reached the count stands still.
        if ((braced || entry.SawAnything()) && styles.count < kMaxStyles) ++styles.count;
        // An entry cut off by the end of the input is kept as far as it was read, and the
        // definitions are still written.
        if (!complete) break;
        r.chars.unicode_skip = unicode_skip;
    }
    // This also covers leaving the loop from inside an unfinished entry, where the restore above
    // is not reached.
    r.chars.unicode_skip = unicode_skip;
    WriteStyleDefinitions(r, first);
    return 0;
}

}  // namespace pvx::rtf
