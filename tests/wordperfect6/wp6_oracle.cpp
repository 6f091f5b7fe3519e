/*
 * Brings two descriptions of a document into one comparable form: a report of libwpd's calls as
 * text lines, and the parsed entries of a converted stream. OracleText reads the report and
 * StreamTextOf the stream, and both yield characters with attributes, with line ends marked apart
 * from real characters. The stream reader imitates what libwpd reports, for example by running
 * table cells together. Headers, footers, notes and frames can be left out of both and compared
 * separately, as sets of plain letters and digits from ReportPartTexts and StreamPartTexts. No
 * state is kept between calls.
 */
#include "wp6_oracle.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "pvx/catalogue.h"
#include "pvx/page_unicode.h"
#include "stream_render.h"

namespace wp6test {
namespace {

// One line of the report, split at its first opening bracket.
struct Call {
    std::string name;
    std::string args;
};

// Keeps lines of the form name(args), with any indent, and drops the rest. The name ends at the
// first bracket and the arguments at the line's last character, so brackets inside the text
// survive: "insertText(text: a(b))" gives "text: a(b)". An empty line is caught by the start test
// before line.back() is reached.
std::vector<Call> CallsOf(const std::string& report) {
    std::vector<Call> calls;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        size_t start = line.find_first_not_of(' ');
        size_t open = line.find('(');
        if (start == std::string::npos || open == std::string::npos || line.back() != ')') continue;
        calls.push_back(
            {line.substr(start, open - start), line.substr(open + 1, line.size() - open - 2)});
    }
    return calls;
}

// Starts from default attributes, so a property the span does not name is reset, not inherited
// from the span before. Items are split at ", " and a piece without ": " is passed over.
Attributes SpanAttributes(const std::string& args) {
    Attributes a;
    std::string rest = args;
    while (!rest.empty()) {
        size_t comma = rest.find(", ");
        std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 2);
        size_t colon = item.find(": ");
        if (colon == std::string::npos) continue;
        std::string key = item.substr(0, colon);
        std::string value = item.substr(colon + 2);
        if (key == "fo:font-weight") a.bold = value == "bold";
        if (key == "fo:font-style") a.italic = value == "italic";
        if (key == "style:text-underline-type") a.underline = value != "none";
        // A value starting with "super" is 1; whatever else is given counts as subscript, 2.
        if (key == "style:text-position") a.position = value.rfind("super", 0) == 0 ? 1 : 2;
        if (key == "fo:font-size")
            a.size = static_cast<int>(std::lround(std::strtod(value.c_str(), nullptr) * 20));
        if (key == "style:font-name") a.font = value;
    }
    return a;
}

// Tells whether a call belongs to a part kept out of the main text, and counts the open parts in
// depth. It has to see the calls in order, without gaps, or the count goes wrong. The opening and
// closing calls are themselves skipped, and a frame inside a footnote raises depth to 2, so text
// resumes only after both have closed.
bool Skipped(const std::string& name, int* depth) {
    static const char* const kParts[] = {"Header",  "Footer",  "Footnote",
                                         "Endnote", "Comment", "Frame"};
    for (const char* part : kParts) {
        if (name == std::string("open") + part) {
            ++*depth;
            return true;
        }
        if (name == std::string("close") + part) {
            --*depth;
            return true;
        }
    }
    return *depth > 0;
}

// The Unicode character of a byte of a code page the stream names.
char32_t PageChar(int page, int byte) {
    // Page 866 is worked out here by ranges instead of through the catalogue: byte 0xB0 gives
    // U+0410 and 0xEF gives U+044F. Bytes outside the ranges stand for themselves. For other pages
    // a byte without a character becomes a question mark.
    if (page == 866) {
        // The Cyrillic column holds ISO 8859-5's bytes.
        if (byte >= 0xB0 && byte <= 0xEF) return 0x0410 + (byte - 0xB0);
        if (byte >= 0xA1 && byte <= 0xAC) return 0x0401 + (byte - 0xA1);
        if (byte >= 0xAE && byte <= 0xAF) return 0x040E + (byte - 0xAE);
        if (byte >= 0xF1 && byte <= 0xFC) return 0x0451 + (byte - 0xF1);
        if (byte == 0xF0) return 0x2116;
        if (byte == 0xFD) return 0x00A7;
        if (byte >= 0xFE) return 0x045E + (byte - 0xFE);
        return byte;
    }
    int32_t u = pvx::UnicodeOfPageByte(page, byte);
    return u < 0 ? U'?' : static_cast<char32_t>(u);
}

// The symbols that code page 437 shows for some control bytes, such as the bullet for 0x07. Other
// bytes pass through unchanged.
char32_t ControlGlyph(int byte) {
    switch (byte) {
        case 0x07:
            return 0x2022;
        case 0x09:
            return 0x25CB;
        case 0x14:
            return 0x00B6;
        case 0x15:
            return 0x00A7;
        default:
            return static_cast<char32_t>(byte);
    }
}

// Record parameters are text. This one reads them as hexadecimal and DecParam as decimal, and both
// give -1 when the record has too few parameters.
int HexParam(const pvxdump::Entry& e, size_t i) {
    return i < e.params.size()
               ? static_cast<int>(std::strtol(e.params[i].bytes.c_str(), nullptr, 16))
               : -1;
}

int DecParam(const pvxdump::Entry& e, size_t i) {
    return i < e.params.size() ? std::atoi(e.params[i].bytes.c_str()) : -1;
}

// Looks backwards from the end to the last line end. Spaces and tabs do not count as text, but a
// hard space does. Empty output gives false.
bool LineHasText(const AttributedText& out) {
    for (auto it = out.rbegin(); it != out.rend() && it->c != U'\n'; ++it) {
        if (it->c != U' ' && it->c != U'\t') return true;
    }
    return false;
}

}  // namespace

// Searches the PATH directories in order and returns the first candidate that may be executed, or
// an empty string when there is none or PATH is not set.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir;
        candidate += "/";
        candidate += name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Skipped must run on every call before anything else, since it keeps the count of open parts.
// Characters take the attributes of the latest openSpan.
AttributedText OracleText(const std::string& report) {
    std::vector<Call> calls = CallsOf(report);
    AttributedText out;
    Attributes current;
    int skipped = 0;
    for (size_t k = 0; k < calls.size(); ++k) {
        const Call& call = calls[k];
        if (Skipped(call.name, &skipped)) continue;
        auto put = [&](char32_t c) { out.push_back({c, true, current}); };
        if (call.name == "openSpan") {
            current = SpanAttributes(call.args);
        } else if (call.name == "insertText") {
            // The first ": " ends the argument's label, so a later one in the text itself is kept.
            // Soft hyphens are dropped.
            for (char32_t c : FromUtf8(call.args.substr(call.args.find(": ") + 2))) {
                if (c != 0x00AD) put(c);
            }
        } else if (call.name == "insertSpace") {
            put(U' ');
        } else if (call.name == "insertTab") {
            put(U'\t');
        } else if (call.name == "closeParagraph" || call.name == "closeListElement") {
            // The last paragraph of a table cell ends no line, so the cells run on as they do in
            // StreamTextOf. The look-ahead uses the full list of calls, and a paragraph that
            // closes the report does end its line.
            if (k + 1 >= calls.size() || calls[k + 1].name != "closeTableCell")
                out.push_back({U'\n', false, {}});
        }
    }
    return out;
}

namespace {

// The kind of part a record opens or closes, 0 for any other record.
int PartOf(const std::string& name, bool* opens) {
    *opens = name == "HeaderBegin" || name == "FooterBegin" || name == "FootnoteBegin" ||
             name == "FrameBegin";
    // Headers and footers share one kind because they share one closing record. The kinds are
    // bits, so callers can test them against a mask of kept parts.
    if (name == "HeaderBegin" || name == "FooterBegin" || name == "HeaderFooterEnd")
        return kHeaderParts;
    if (name == "FootnoteBegin" || name == "FootnoteEnd") return kNoteParts;
    if (name == "FrameBegin" || name == "FrameEnd") return kFrameParts;
    return 0;
}

// Walks the top-level entries once. kept is a mask of the part kinds whose text stays in place,
// plus the flags for number labels and cell line ends. When notes is given, each outermost note
// gets a string of its own there, and its text goes to that string and not to the result, whether
// or not kNoteParts is kept.
AttributedText StreamTextOf(const pvxdump::Parsed& parsed, int kept,
                            std::vector<AttributedText>* notes) {
    AttributedText text;
    AttributedText* target = &text;
    Attributes current;
    int pair_set = -1;
    int pair_number = -1;
    bool skip_fallback = false;
    auto put = [&](char32_t c) {
        // A WpCharacter record names the character that the next one stands for. Only the pair 4,0
        // is replaced, by U+25CF. The pair is used up by one character.
        if (pair_set == 4 && pair_number == 0) c = 0x25CF;
        pair_set = pair_number = -1;
        target->push_back({c, true, current});
    };
    bool in_table = false;
    // The parts open where the entry stands; those of a kind not kept hide their text, whose
    // libwpd reports apart.
    std::vector<int> open_parts;
    int hidden = 0;
    size_t note_depth = 0;  // the depth of the note being collected, 0 none
    bool in_label = false;
    for (const pvxdump::Entry& e : parsed.entries) {
        if (e.depth != 0) continue;
        if (e.is_record) {
            const std::string name = streamtext::RecordName(e);
            bool opens = false;
            if (const int part = PartOf(name, &opens); part != 0) {
                if (opens) {
                    open_parts.push_back(part);
                    if ((kept & part) == 0) ++hidden;
                    // A note inside a note being collected starts no new string; its text joins
                    // the outer one.
                    if (part == kNoteParts && notes != nullptr && note_depth == 0) {
                        notes->emplace_back();
                        note_depth = open_parts.size();
                    }
                } else if (!open_parts.empty()) {
                    // Compared before the pop, while the stack still counts the part that is
                    // closing. A closing record with no part open changes nothing.
                    if (note_depth == open_parts.size()) note_depth = 0;
                    if ((kept & open_parts.back()) == 0) --hidden;
                    open_parts.pop_back();
                }
                // Set again after each part record, because adding a note can move the vector's
                // strings and leave an older pointer dangling.
                target = note_depth != 0 ? &notes->back() : &text;
                continue;
            }
        }
        // This stands before the attribute handling, so a bold or font change inside a hidden part
        // does not leak into the text behind it. A note being collected is read even if its kind
        // is hidden.
        if (hidden > 0 && note_depth == 0) continue;
        if (e.is_record && (kept & kNoNumberLabels) != 0) {
            const std::string name = streamtext::RecordName(e);
            if (name == "ParagraphNumberBegin" || name == "ParagraphNumberEnd") {
                in_label = name == "ParagraphNumberBegin";
                continue;
            }
        }
        if (in_label) continue;
        AttributedText& out = *target;
        if (e.is_record) {
            // libwpd ends no line at a cell's end: the cells of a table run on.
            const std::string name = streamtext::RecordName(e);
            if (name == "ColumnDefinition" && !e.params.empty() && e.params[0].bytes == "08")
                in_table = true;
            if (name == "ColumnsEnd") in_table = false;
            if (in_table && name == "ColumnBreak") {
                // Without kCellLines the break is swallowed here and does not reach the general
                // ColumnBreak case below, which would end the line.
                if ((kept & kCellLines) != 0) out.push_back({U'\n', false, {}});
                continue;
            }
        }
        if (!e.is_record) {
            for (size_t i = 0; i < e.text.size(); ++i) {
                if (skip_fallback) {
                    skip_fallback = false;
                    continue;
                }
                // The cast keeps bytes from 0x80 up from turning negative and becoming huge
                // char32_t values.
                put(static_cast<unsigned char>(e.text[i]));
            }
            continue;
        }
        const std::string name = streamtext::RecordName(e);
        if (name != "WpCharacter" && name != "ExtendedCharacter" && name != "ControlCharacter" &&
            name != "CodePageCharacter") {
            // A pending pair applies only to the character right behind it, so any record that is
            // not a character cancels it.
            pair_set = pair_number = -1;
        }
        if (skip_fallback && (name == "ExtendedCharacter" || name == "ControlCharacter")) {
            skip_fallback = false;
            continue;
        }
        skip_fallback = false;
        if (name == "WpCharacter") {
            pair_set = DecParam(e, 0);
            pair_number = DecParam(e, 1);
        } else if (name == "ExtendedCharacter") {
            put(PageChar(437, HexParam(e, 0)));
        } else if (name == "ControlCharacter") {
            put(ControlGlyph(HexParam(e, 0)));
        } else if (name == "CodePageCharacter") {
            put(PageChar(DecParam(e, 0), HexParam(e, 1)));
            // Only a HardReturn without parameters ends a line; one with parameters adds nothing.
            skip_fallback = true;
        } else if ((name == "HardReturn" && e.params.empty()) || name == "ColumnBreak") {
            out.push_back({U'\n', false, {}});
        } else if (name == "AdvanceToNextStop" && e.params.empty()) {
            put(U'\t');
        } else if (name == "Indent" || name == "FlushRightBegin" || name == "CenterBegin" ||
                   name == "DecimalTab") {
            // At the start of a line, or behind blanks alone, these records add no character;
            // behind text they count as a tab.
            if (LineHasText(out)) put(U'\t');
        } else if (name == "HardSpace") {
            put(0x00A0);
        } else if (name == "HardHyphen") {
            put(U'-');
        } else if (name == "BoldOn" || name == "BoldOff") {
            current.bold = name == "BoldOn";
        } else if (name == "ItalicOn" || name == "ItalicOff") {
            current.italic = name == "ItalicOn";
        } else if (name == "UnderlineOn" || name == "DoubleUnderlineOn") {
            current.underline = true;
        } else if (name == "UnderlineOff" || name == "DoubleUnderlineOff") {
            // Single and double underline share one flag, so the end of either clears it.
            current.underline = false;
        } else if (name == "SuperscriptOn" || name == "SubscriptOn") {
            current.position = name == "SuperscriptOn" ? 1 : 2;
        } else if (name == "SuperscriptOff" || name == "SubscriptOff") {
            current.position = 0;
        } else if (name == "FontChange") {
            // The size is overwritten by every font change, the font name only when the record
            // carries one.
            current.size = DecParam(e, 4);
            if (e.params.size() > 5) current.font = e.params[5].bytes;
        }
    }
    return text;
}

}  // namespace

// The main text alone: headers, notes and frames are hidden, number labels stay and cells run
// together.
AttributedText StreamText(const pvxdump::Parsed& parsed) {
    return StreamTextOf(parsed, 0, nullptr);
}

// Leaves the text of the parts where it stands in the stream.
AttributedText StreamTextWithParts(const pvxdump::Parsed& parsed) {
    return StreamTextOf(parsed, kHeaderParts | kNoteParts | kFrameParts, nullptr);
}

AttributedText StreamTextSelected(const pvxdump::Parsed& parsed, int parts,
                                  std::vector<AttributedText>* notes) {
    return StreamTextOf(parsed, parts, notes);
}

// Collects the letters and digits of each outermost part of the wanted kind. The result is a set,
// so a header repeated with the same text counts once. footer chooses between headers and footers
// and has no effect on other kinds.
std::set<std::string> StreamPartTexts(const pvxdump::Parsed& parsed, PartKind kind, bool footer) {
    std::set<std::string> texts;
    std::vector<int> open_parts;
    std::string current;
    size_t depth = 0;            // the depth of the part being collected, 0 none
    bool skip_fallback = false;  // the character behind a CodePageCharacter stands in for it
    for (size_t i = 0; i < parsed.entries.size(); ++i) {
        const pvxdump::Entry& e = parsed.entries[i];
        if (e.depth != 0) continue;
        if (e.is_record) {
            const std::string name = streamtext::RecordName(e);
            skip_fallback = name == "CodePageCharacter";
            bool opens = false;
            if (const int part = PartOf(name, &opens); part != 0) {
                if (opens) {
                    open_parts.push_back(part);
                    const bool wanted =
                        part == kind && (kind != kHeaderParts || (name == "FooterBegin") == footer);
                    // While a part is being collected, parts nested in it start nothing new and
                    // their text is added to it.
                    if (wanted && depth == 0) {
                        depth = open_parts.size();
                        current.clear();
                    }
                } else if (!open_parts.empty()) {
                    if (depth == open_parts.size()) {
                        if (!current.empty()) texts.insert(current);
                        depth = 0;
                    }
                    open_parts.pop_back();
                }
            }
            continue;
        }
        if (depth != 0) current += Letters(skip_fallback ? e.text.substr(1) : e.text);
        skip_fallback = false;
    }
    return texts;
}

// Counts the places where the name is directly followed by a bracket. A longer name that ends in
// the same letters is counted too.
size_t CallCount(const std::string& report, const std::string& call) {
    size_t n = 0;
    for (size_t at = report.find(call + "("); at != std::string::npos;
         at = report.find(call + "(", at + 1))
        ++n;
    return n;
}

// The report's counterpart to StreamPartTexts. Depth counts nested parts of the same name, so the
// text is stored when the outermost one closes, and parts without letters or digits are left out.
std::set<std::string> ReportPartTexts(const std::string& report, const std::string& open,
                                      const std::string& close) {
    std::set<std::string> parts;
    std::istringstream in(report);
    std::string line;
    std::string text;
    int depth = 0;
    while (std::getline(in, line)) {
        if (line.find(open + "(") != std::string::npos) {
            if (depth++ == 0) text.clear();
            continue;
        }
        if (line.find(close + "(") != std::string::npos && depth > 0) {
            if (--depth == 0 && !text.empty()) parts.insert(text);
            continue;
        }
        const size_t at = line.find("insertText(text: ");
        if (depth > 0 && at != std::string::npos) {
            // 17 is the length of the search string, so t starts at the text. Only the call's own
            // closing bracket is removed.
            std::string t = line.substr(at + 17);
            if (!t.empty() && t.back() == ')') t.pop_back();
            text += Letters(t);
        }
    }
    return parts;
}

// Keeps ASCII letters and digits only, which makes texts comparable whatever their spacing,
// punctuation and encoding of other characters: "Résumé 2" becomes "Rsum2". The test against 0x80
// holds under any locale.
std::string Letters(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c) != 0 && c < 0x80) out += static_cast<char>(c);
    return out;
}

std::u32string CharsOf(const AttributedText& text) {
    std::u32string s;
    for (const AttributedChar& c : text)
        s.push_back(c.c);
    return s;
}

std::u32string FromUtf8(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of bytes that follow. C3 A9 has one: 3 shifted by 6 bits,
        // joined with 0x29, is U+00E9. The input is not validated.
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        // A sequence cut off by the end of the text yields a character from the bytes that are
        // there.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += 1 + extra;
    }
    return out;
}

// The reverse of FromUtf8, with one to four bytes by range: U+2022 takes the three-byte branch and
// gives E2 80 A2.
std::string ToUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace wp6test
