/*
 * Turns a flat ODF file into the lists of an OdfReading, which the comparison then holds against
 * each other. XmlParser builds a tree of Nodes; the styles are gathered from the whole tree first,
 * because Walker needs them to tell which words are bold, italic or hidden and how a paragraph is
 * set. Walker then goes through the body in document order and appends to the reading as it meets
 * paragraphs, cells, notes and pictures, and reads the headers and footers of the page styles
 * afterwards. PageStarts makes its own pass for the page sizes. Elements and attributes are
 * matched by their names as written, prefix included.
 */
#include "odf_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace interop {
namespace {

// One element of the document, or (with an empty name) a piece of character data.
struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Node> children;
    std::string text;

    // Null when the attribute is absent, which callers keep apart from an empty value. The pointer
    // leads into this node, so it holds only while the node stays where it is.
    const std::string* Attribute(const std::string& key) const {
        for (const auto& [k, v] : attributes) {
            if (k == key) return &v;
        }
        return nullptr;
    }
};

// Deeper nesting than LibreOffice ever writes means the file is not what it seems.
constexpr int kDeepestElement = 200;

// Appends one code point as one to four bytes: 0xE9 becomes C3 A9 (0xE9 >> 6 is 3, the low six
// bits are 0x29). A code of 0x110000 or more appends nothing.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// One pass from left to right, and what was decoded is not looked at again: "&amp;lt;" gives
// "&lt;", not "<".
std::string DecodeEntities(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        size_t end = raw.find(';', i);
        // An ampersand without a semicolon within the next twelve characters is plain text; only
        // the "&" is copied here and the loop goes on behind it.
        if (end == std::string::npos || end - i > 12) {
            out += raw[i];
            continue;
        }
        const std::string name = raw.substr(i + 1, end - i - 1);
        if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            // The digits begin after "#x" or after "#": "#x41" is read in base 16 from index 2,
            // "#65" in base 10 from index 1, and both give "A".
            const bool hex = name[1] == 'x' || name[1] == 'X';
            AppendUtf8(out, static_cast<uint32_t>(std::strtoul(name.c_str() + (hex ? 2 : 1),
                                                               nullptr, hex ? 16 : 10)));
        } else {
            // A name not known here stays in the text as it was written, with its "&" and ";".
            out += raw.substr(i, end - i + 1);
        }
        i = end;
    }
    return out;
}

// Just enough XML for what LibreOffice writes: elements, attributes, character data,
// entities; declarations, comments and processing instructions are passed over.
class XmlParser {
  public:
    explicit XmlParser(const std::string& xml) : s_(xml) {}

    // The root is a nameless node that stands for the whole file; the document element becomes one
    // of its children.
    bool Parse(Node& root) { return Children(root, 0) && at_ == s_.size(); }

  private:
    // Moves behind the next occurrence of close. When there is none the position stays, and the
    // callers give up the parse.
    bool Skip(const char* close) {
        size_t end = s_.find(close, at_);
        if (end == std::string::npos) return false;
        at_ = end + std::char_traits<char>::length(close);
        return true;
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Reads up to a blank, ">", "/" or "=". The result may be empty, which Children takes as
    // malformed input.
    std::string Name() {
        size_t start = at_;
        while (at_ < s_.size() && !IsBlank(s_[at_]) && s_[at_] != '>' && s_[at_] != '/' &&
               s_[at_] != '=')
            ++at_;
        return s_.substr(start, at_ - start);
    }

    // Joins character data to a piece directly before it, so "ab<!-- x -->cd" is one child "abcd"
    // rather than two. An empty name marks such a piece; elements cannot be mistaken for one,
    // since Children refuses an element without a name.
    void AddText(Node& parent, std::string text) {
        if (!parent.children.empty() && parent.children.back().name.empty()) {
            parent.children.back().text += text;
            return;
        }
        Node piece;
        piece.text = std::move(text);
        parent.children.push_back(std::move(piece));
    }

    // The children of parent up to its end tag (or the end of the input at the top).
    bool Children(Node& parent, int depth) {
        while (at_ < s_.size()) {
            if (s_[at_] != '<') {
                size_t end = s_.find('<', at_);
                if (end == std::string::npos) end = s_.size();
                AddText(parent, DecodeEntities(s_.substr(at_, end - at_)));
                at_ = end;
                continue;
            }
            if (s_.compare(at_, 2, "</") == 0) {
                // An end tag closes the innermost open element. At depth 0 none is open, so an end
                // tag there fails the parse.
                if (depth == 0 || !Skip(">")) return false;
                return true;
            }
            if (s_.compare(at_, 9, "<![CDATA[") == 0) {
                size_t start = at_ + 9;
                if (!Skip("]]>")) return false;
                // Skip has moved behind "]]>", hence the 3 taken off: for "<![CDATA[a&b]]>" at
                // position 0, start is 9 and at_ is 15, which leaves 3 characters. They go in
                // without DecodeEntities, because an "&" in CDATA is only an ampersand.
                AddText(parent, s_.substr(start, at_ - 3 - start));
                continue;
            }
            if (s_.compare(at_, 4, "<!--") == 0) {
                if (!Skip("-->")) return false;
                continue;
            }
            if (s_.compare(at_, 2, "<?") == 0) {
                if (!Skip("?>")) return false;
                continue;
            }
            // Must come after the tests for CDATA and comments, which also begin with "<!" but may
            // hold a ">" before their end.
            if (s_.compare(at_, 2, "<!") == 0) {
                if (!Skip(">")) return false;
                continue;
            }
            // Each level of elements is a level of recursion, so this bounds the stack: 200 nested
            // elements are read, a further one inside them fails the parse.
            if (depth >= kDeepestElement) return false;
            ++at_;
            Node element;
            element.name = Name();
            if (element.name.empty()) return false;
            bool empty = false;
            for (;;) {
                while (at_ < s_.size() && IsBlank(s_[at_]))
                    ++at_;
                if (at_ >= s_.size()) return false;
                if (s_[at_] == '>') {
                    ++at_;
                    break;
                }
                if (s_.compare(at_, 2, "/>") == 0) {
                    at_ += 2;
                    empty = true;
                    break;
                }
                std::string key = Name();
                // A "/" that no ">" follows gives an empty name and ends the parse here; otherwise
                // this loop would stand still on it.
                if (key.empty() || at_ >= s_.size() || s_[at_] != '=') return false;
                ++at_;
                if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return false;
                // The value runs to the same kind of quote that opened it, so the other kind may
                // stand inside.
                const char quote = s_[at_++];
                size_t end = s_.find(quote, at_);
                if (end == std::string::npos) return false;
                element.attributes.emplace_back(std::move(key),
                                                DecodeEntities(s_.substr(at_, end - at_)));
                at_ = end + 1;
            }
            if (!empty && !Children(element, depth + 1)) return false;
            parent.children.push_back(std::move(element));
        }
        // The input has run out: that is the regular end at the top, but a missing end tag inside
        // an element.
        return depth == 0;
    }

    // Only a reference: the text given to the constructor has to outlive the parser. The tree
    // holds copies and does not depend on it.
    const std::string& s_;
    size_t at_ = 0;
};

// What a style says of bold and italic, where it says anything, and the style it inherits;
// for a paragraph style also its alignment and widow control.
struct StyleFacts {
    // Unset means that the style says nothing and the search goes on to its parent; false means
    // that it states the normal form, which ends the search.
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> hidden;
    // A style of the same family; empty where the chain ends.
    std::string parent;
    std::optional<std::string> align;  // as the paragraph format shows it
    std::optional<bool> widow_control;
};

using StyleKey = std::pair<std::string, std::string>;  // family, name

// Numeric weights count as bold from 600: "700" is bold, "500" is not. A word other than the two
// above converts to 0 and is not bold.
std::optional<bool> Weight(const std::string* value) {
    if (value == nullptr) return std::nullopt;
    if (*value == "bold") return true;
    if (*value == "normal") return false;
    return std::atoi(value->c_str()) >= 600;
}

// Any other value, such as "normal", is a stated false and so overrides an italic parent.
std::optional<bool> Slant(const std::string* value) {
    if (value == nullptr) return std::nullopt;
    return *value == "italic" || *value == "oblique";
}

// fo:text-align as a paragraph format shows it; start and end are left and right, since
// the suite's documents run left to right.
std::optional<std::string> Alignment(const std::string* value) {
    if (value == nullptr) return std::nullopt;
    if (*value == "center") return "centre";
    if (*value == "justify") return "justified";
    if (*value == "end" || *value == "right") return "right";
    return "left";  // start, left
}

// The value is a number of lines: "2" means widow control, "0" states that there is none.
std::optional<bool> WidowControl(const std::string* value) {
    if (value == nullptr) return std::nullopt;
    return std::atoi(value->c_str()) > 0;
}

void ParagraphProperties(const Node& style, StyleFacts& facts) {
    for (const Node& child : style.children) {
        if (child.name != "style:paragraph-properties") continue;
        facts.align = Alignment(child.Attribute("fo:text-align"));
        facts.widow_control = WidowControl(child.Attribute("fo:widows"));
    }
}

// The default style of paragraphs, which ends every paragraph style's chain.
void CollectDefaultStyle(const Node& node, StyleFacts& facts) {
    // The default styles of other families are passed over. Without one for paragraphs the facts
    // stay unset, and Walker::Format falls back to its own values.
    for (const Node& child : node.children) {
        const std::string* family = child.Attribute("style:family");
        if (child.name == "style:default-style" && family != nullptr && *family == "paragraph") {
            ParagraphProperties(child, facts);
            return;
        }
        CollectDefaultStyle(child, facts);
    }
}

// Walks the whole tree, so named and automatic styles land in one map. The family is part of the
// key because a paragraph style and a text style may have the same name; of two entries with the
// same key the later one stays.
void CollectStyles(const Node& node, std::map<StyleKey, StyleFacts>& styles) {
    if (node.name == "style:style") {
        const std::string* name = node.Attribute("style:name");
        const std::string* family = node.Attribute("style:family");
        if (name != nullptr && family != nullptr) {
            StyleFacts facts;
            if (const std::string* parent = node.Attribute("style:parent-style-name"))
                facts.parent = *parent;
            for (const Node& child : node.children) {
                // Read for paragraph styles as well: their text properties are what the words of
                // the paragraph start from.
                if (child.name != "style:text-properties") continue;
                facts.bold = Weight(child.Attribute("fo:font-weight"));
                facts.italic = Slant(child.Attribute("fo:font-style"));
                // A missing attribute leaves hidden unset, so that a parent can still decide; a
                // value other than "none" states that the text is shown.
                if (const std::string* display = child.Attribute("text:display"))
                    facts.hidden = *display == "none";
            }
            ParagraphProperties(node, facts);
            styles[{*family, *name}] = facts;
        }
        return;
    }
    for (const Node& child : node.children)
        CollectStyles(child, styles);
}

struct Emphasis {
    bool bold = false;
    bool italic = false;
    bool hidden = false;  // hidden text is not shown, and not read
};

// A run of characters with one emphasis.
struct Piece {
    std::string text;
    Emphasis emphasis;
};

// Sets length to the bytes the caller has to step over: 2 for a no-break space in UTF-8, else 1.
// Other characters of several bytes therefore pass byte by byte, and none is split wrongly, since
// C2 only ever begins a character. The index must lie inside the string.
bool IsBlankAt(const std::string& s, size_t i, size_t& length) {
    length = 1;
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') return true;
    if (s.compare(i, 2, "\xC2\xA0") == 0) {
        length = 2;
        return true;
    }
    return false;
}

// Each run of blanks becomes one space, and those at the ends go: " a \t b " gives "a b". A blank
// is only remembered and written before the next visible character, so a trailing run never
// reaches the result.
std::string Collapsed(const std::string& s) {
    std::string out;
    bool blank = false;
    for (size_t i = 0, length = 1; i < s.size(); i += length) {
        if (IsBlankAt(s, i, length)) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out.append(s, i, length);
    }
    return out;
}

// Goes through the tree and appends to the reading it was given. The styles, the default style and
// the reading are held by reference and must outlive it.
class Walker {
  public:
    Walker(const std::map<StyleKey, StyleFacts>& styles, const StyleFacts& default_style,
           OdfReading& reading)
        : styles_(styles), default_style_(default_style), reading_(reading) {}

    // Lists, sections, tables and rows have no case of their own and are simply descended into. A
    // cell ends the descent: its text goes to the cells and not to the paragraphs.
    void Body(const Node& node) {
        for (const Node& child : node.children) {
            if (child.name == "text:p" || child.name == "text:h") {
                // Reading the paragraph already records its notes, pictures and text boxes, so the
                // text of a box comes before the paragraph that anchors it.
                std::vector<Piece> pieces = Paragraph(child);
                const std::string text = TextOf(pieces);
                // Paragraphs without text are left out, so a different number of blank lines is no
                // difference.
                if (!text.empty()) {
                    reading_.paragraphs.push_back(text);
                    AddFormat(text, child);
                }
                AddEmphasis(pieces);
            } else if (child.name == "table:table-cell") {
                // An empty cell is kept as an empty string; Cover::kEmptyAdded can only find an
                // added one because of this.
                reading_.cells.push_back(Cell(child));
            } else if (child.name == "text:sequence-decls" || child.name == "office:forms" ||
                       child.name == "text:tracked-changes" || child.name == "office:annotation") {
                continue;
            } else {
                Body(child);
            }
        }
    }

    // The text of all paragraphs below the node, joined by spaces, for note bodies, headers and
    // footers. Their emphasis and paragraph formats are not recorded.
    std::string Texts(const Node& node) {
        std::string joined;
        ParagraphTexts(node, joined);
        return joined;
    }

  private:
    // Searches the style chain for each property by itself, and the nearest style that states it
    // wins: a style that says only bold, with a parent that says italic and not bold, gives bold
    // italic. What no style states comes from base.
    Emphasis Resolve(const std::string& family, const std::string* name, Emphasis base) const {
        if (name == nullptr) return base;
        std::optional<bool> bold, italic, hidden;
        std::string current = *name;
        // The limit ends the walk when styles name each other as parents in a circle.
        for (int hops = 0; hops < 16 && !current.empty(); ++hops) {
            auto found = styles_.find({family, current});
            if (found == styles_.end()) break;
            if (!bold) bold = found->second.bold;
            if (!italic) italic = found->second.italic;
            if (!hidden) hidden = found->second.hidden;
            current = found->second.parent;
        }
        return {bold.value_or(base.bold), italic.value_or(base.italic),
                hidden.value_or(base.hidden)};
    }

    // A paragraph style's alignment and widow control: the nearest style of its chain that
    // sets each, else the default style's, else left and none.
    std::string Format(const std::string* name) const {
        std::optional<std::string> align;
        std::optional<bool> widow_control;
        std::string current = name != nullptr ? *name : "";
        for (int hops = 0; hops < 16 && !current.empty(); ++hops) {
            auto found = styles_.find({"paragraph", current});
            if (found == styles_.end()) break;
            if (!align) align = found->second.align;
            if (!widow_control) widow_control = found->second.widow_control;
            current = found->second.parent;
        }
        if (!align) align = default_style_.align;
        if (!widow_control) widow_control = default_style_.widow_control;
        return align.value_or("left") +
               (widow_control.value_or(false) ? " | widow control" : " | no widow control");
    }

    // An entry reads "first words | centre | widow control". ParagraphFormatText takes it apart
    // again from the end, so the two must change together.
    void AddFormat(const std::string& text, const Node& p) {
        reading_.paragraph_formats.push_back(FirstWords(text) + " | " +
                                             Format(p.Attribute("text:style-name")));
    }

    // The first words of a paragraph's text, enough to tell most paragraphs apart.
    static std::string FirstWords(const std::string& text) {
        // A text of up to six words is returned whole; a longer one is cut before its sixth blank.
        // Counting blanks gives words only because the text has been collapsed before. The "cell:"
        // in front of a cell's text counts as one of the six.
        constexpr int kWords = 6;
        size_t from = 0;
        for (int words = 1;; ++words) {
            const size_t blank = text.find(' ', from);
            if (blank == std::string::npos) return text;
            if (words == kWords) return text.substr(0, blank);
            from = blank + 1;
        }
    }

    // Collects the text below the node as pieces. The emphasis is passed by value, so what a span
    // changes ends with that span.
    void Inline(const Node& node, Emphasis emphasis, std::vector<Piece>& pieces) {
        for (const Node& child : node.children) {
            const std::string& name = child.name;
            if (name.empty()) {
                // Hidden text is dropped here, before either the paragraph text or the emphasis is
                // made from the pieces.
                if (!emphasis.hidden) pieces.push_back({child.text, emphasis});
            } else if (name == "text:span") {
                // The surrounding emphasis is the base: a span whose style states only italic,
                // inside a bold paragraph, is bold italic.
                Inline(child, Resolve("text", child.Attribute("text:style-name"), emphasis),
                       pieces);
            } else if (name == "text:s") {
                const std::string* count = child.Attribute("text:c");
                // A count that is no number converts to 0 and is raised to 1; the upper limit
                // keeps a huge count from filling memory. The exact number hardly matters, as runs
                // of blanks are collapsed later.
                int n = count == nullptr ? 1 : std::clamp(std::atoi(count->c_str()), 1, 1000);
                pieces.push_back({std::string(static_cast<size_t>(n), ' '), emphasis});
            } else if (name == "text:tab" || name == "text:line-break") {
                // A blank keeps the words on both sides apart: "a", tab, "b" is read as "a b".
                pieces.push_back({" ", emphasis});
            } else if (name == "text:note") {
                const std::string* note_class = child.Attribute("text:note-class");
                // Gives "footnote: " or "endnote: " from the note's class; expectations such as
                // the one with "endnote: " match this text. The note adds no piece, so the
                // paragraph reads as if it were not there.
                const std::string label = note_class != nullptr ? *note_class + ": " : "note: ";
                for (const Node& part : child.children) {
                    if (part.name == "text:note-body")
                        reading_.notes.push_back(label + Texts(part));
                }
            } else if (name == "draw:frame") {
                Frame(child);
            } else if (name == "text:page-number" || name == "text:page-count") {
                // The number depends on where LibreOffice lays the page style out; that a
                // field stands here is what the conversion keeps.
                pieces.push_back({"#", emphasis});
            } else if (name == "office:annotation" || name == "text:note-citation") {
                continue;
            } else {
                // Links, fields and other wrappers are looked through, with the emphasis
                // unchanged.
                Inline(child, emphasis, pieces);
            }
        }
    }

    // A frame's pictures are counted; the paragraphs of its text box are the body's.
    void Frame(const Node& frame) {
        for (const Node& child : frame.children) {
            if (child.name == "draw:image") {
                reading_.images.push_back("image");
                return;  // a second image is the first one's replacement picture
            }
            if (child.name == "draw:text-box") Body(child);
        }
    }

    // Starts from upright, light, visible text where the paragraph's style states nothing else. It
    // also appends the notes, pictures and text boxes found on the way, so a second call for the
    // same paragraph would count them twice.
    std::vector<Piece> Paragraph(const Node& p) {
        std::vector<Piece> pieces;
        Inline(p, Resolve("paragraph", p.Attribute("text:style-name"), {}), pieces);
        return pieces;
    }

    // The pieces are joined before blanks are collapsed, so a run of blanks that crosses a span
    // boundary still becomes one space.
    static std::string TextOf(const std::vector<Piece>& pieces) {
        std::string raw;
        for (const Piece& piece : pieces)
            raw += piece.text;
        return Collapsed(raw);
    }

    // Writes the paragraph as one line with a mark before each bold or italic word. A word is also
    // split where its emphasis changes: upright "very ", bold "bold" and upright "ly" give "very
    // [b]bold ly".
    void AddEmphasis(const std::vector<Piece>& pieces) {
        struct Word {
            std::string text;
            Emphasis emphasis;
        };
        std::vector<Word> words;
        // Kept from piece to piece, so a word spread over several spans of equal emphasis stays
        // one word, however a writer divides its text.
        bool in_word = false;
        for (const Piece& piece : pieces) {
            const std::string& s = piece.text;
            for (size_t i = 0, length = 1; i < s.size(); i += length) {
                if (IsBlankAt(s, i, length)) {
                    // The emphasis of a blank itself is ignored; whether the space beside a bold
                    // word is bold makes no difference.
                    in_word = false;
                    continue;
                }
                const Emphasis e = piece.emphasis;
                // in_word is tested first because words may still be empty; once it is true there
                // is a last word to compare with.
                if (!in_word || words.back().emphasis.bold != e.bold ||
                    words.back().emphasis.italic != e.italic) {
                    words.push_back({"", e});
                }
                words.back().text.append(s, i, length);
                in_word = true;
            }
        }
        std::string line;
        bool any = false;
        for (const Word& w : words) {
            if (!line.empty()) line += ' ';
            if (w.emphasis.bold || w.emphasis.italic) {
                any = true;
                line += w.emphasis.bold && w.emphasis.italic ? "[bi]"
                        : w.emphasis.bold                    ? "[b]"
                                                             : "[i]";
            }
            line += w.text;
        }
        // The upright words stay in the line as context, but a paragraph without any bold or
        // italic word adds no line.
        if (any) reading_.emphasis.push_back(line);
    }

    // A cell's paragraphs count for emphasis and paragraph formats like the body's; each is
    // read once, so that a note in it is counted once.
    std::string Cell(const Node& cell) {
        std::string joined;
        ParagraphTexts(cell, joined, true);
        return joined;
    }

    // Appends to joined, with a space between texts and none for empty paragraphs: "a", "" and "b"
    // give "a b". It descends through tables too, so a table inside a cell adds its text to the
    // outer cell and no cells of its own.
    void ParagraphTexts(const Node& node, std::string& joined, bool in_cell = false) {
        for (const Node& child : node.children) {
            if (child.name == "text:p" || child.name == "text:h") {
                const std::vector<Piece> pieces = Paragraph(child);
                if (in_cell) AddEmphasis(pieces);
                const std::string text = TextOf(pieces);
                if (text.empty()) continue;
                // The prefix keeps the format of a cell's paragraph from being matched with a body
                // paragraph that begins with the same words.
                if (in_cell) AddFormat("cell: " + text, child);
                if (!joined.empty()) joined += ' ';
                joined += text;
            } else if (!child.name.empty()) {
                ParagraphTexts(child, joined, in_cell);
            }
        }
    }

    const std::map<StyleKey, StyleFacts>& styles_;
    const StyleFacts& default_style_;
    OdfReading& reading_;
};

// Depth first, so the first match in document order; the node itself is not tested. The pointer
// leads into the tree.
const Node* Find(const Node& node, const std::string& name) {
    for (const Node& child : node.children) {
        if (child.name == name) return &child;
        if (const Node* found = Find(child, name)) return found;
    }
    return nullptr;
}

// A length of the file ("8.5in", "21.001cm", "612pt") in whole millimetres, or -1.
long Millimetres(const std::string* value) {
    if (value == nullptr) return -1;
    char* unit = nullptr;
    const double number = std::strtod(value->c_str(), &unit);
    // strtod stops at the unit: "8.5in" leaves "in" and gives 215.9, rounded to 216. "612pt" gives
    // 216 as well, so the same width agrees whatever unit the file uses. An unknown unit leaves
    // -1.
    const std::string u = unit != nullptr ? unit : "";
    double mm = -1;
    if (u == "in") mm = number * 25.4;
    if (u == "cm") mm = number * 10;
    if (u == "mm") mm = number;
    if (u == "pt") mm = number * 25.4 / 72;
    return mm < 0 ? -1 : std::lround(mm);
}

// The page sizes of the page styles the body begins, in order.
class PageStarts {
  public:
    // The order matters: the layouts must be known before the page styles can be given their
    // sizes.
    explicit PageStarts(const Node& root) {
        std::map<std::string, std::string> layouts;  // page layout -> its size
        Layouts(root, layouts);
        if (const Node* master = Find(root, "office:master-styles")) {
            for (const Node& page : master->children) {
                const std::string* name = page.Attribute("style:name");
                const std::string* layout = page.Attribute("style:page-layout-name");
                if (page.name == "style:master-page" && name != nullptr && layout != nullptr)
                    sizes_[*name] = layouts[*layout];
            }
        }
        MasterPages(root);
    }

    // Each paragraph or table of the body (outside tables, frames and notes) that begins a
    // page style, the first one always.
    void Walk(const Node& node, std::vector<std::string>& pages) {
        for (const Node& child : node.children) {
            // A block is not descended into, which is what leaves out paragraphs in tables, frames
            // and notes.
            const bool block =
                child.name == "text:p" || child.name == "text:h" || child.name == "table:table";
            if (block) {
                const std::string* style = child.Attribute(
                    child.name == "table:table" ? "table:style-name" : "text:style-name");
                std::string master;
                if (style != nullptr) {
                    auto found = masters_.find(*style);
                    if (found != masters_.end()) master = found->second;
                }
                // The first block begins a page even if its style names no page style;
                // LibreOffice's default one, "Standard", then applies. Later blocks without a page
                // style just continue the current page.
                if (master.empty() && pages.empty()) master = "Standard";
                if (!master.empty()) pages.push_back(sizes_[master]);
            } else if (child.name == "text:section" || child.name == "text:list" ||
                       child.name == "text:list-item" || child.name == "office:text") {
                Walk(child, pages);
            }
        }
    }

  private:
    static void Layouts(const Node& node, std::map<std::string, std::string>& layouts) {
        for (const Node& child : node.children) {
            if (child.name != "style:page-layout") {
                Layouts(child, layouts);
                continue;
            }
            const std::string* name = child.Attribute("style:name");
            for (const Node& part : child.children) {
                if (part.name != "style:page-layout-properties" || name == nullptr) continue;
                std::string size =
                    std::to_string(Millimetres(part.Attribute("fo:page-width"))) + " x " +
                    std::to_string(Millimetres(part.Attribute("fo:page-height"))) + " mm";
                // Columns are shown only from two on, as in "216 x 279 mm, 2 columns", so a stated
                // single column equals none stated.
                for (const Node& columns : part.children) {
                    const std::string* count = columns.Attribute("fo:column-count");
                    if (columns.name == "style:columns" && count != nullptr &&
                        std::atoi(count->c_str()) > 1)
                        size += ", " + *count + " columns";
                }
                layouts[*name] = size;
            }
        }
    }

    // The paragraph and table styles that begin a page style.
    void MasterPages(const Node& node) {
        for (const Node& child : node.children) {
            if (child.name == "style:style") {
                const std::string* name = child.Attribute("style:name");
                const std::string* master = child.Attribute("style:master-page-name");
                // An empty name begins no page style, so it is left out and Walk treats the style
                // like one without the attribute.
                if (name != nullptr && master != nullptr && !master->empty())
                    masters_[*name] = *master;
                continue;
            }
            MasterPages(child);
        }
    }

    std::map<std::string, std::string> sizes_;    // master page -> its size
    std::map<std::string, std::string> masters_;  // style -> the master page it begins
};

}  // namespace

bool ReadFlatOdf(const std::string& xml, OdfReading& reading) {
    Node root;
    if (!XmlParser(xml).Parse(root)) return false;
    const Node* body = Find(root, "office:body");
    // Empty input ends here: it parses as a root without children, which has no body. The reading
    // has not been touched on either failure.
    if (body == nullptr) return false;
    std::map<StyleKey, StyleFacts> styles;
    CollectStyles(root, styles);
    StyleFacts default_style;
    CollectDefaultStyle(root, default_style);
    Walker walker(styles, default_style, reading);
    walker.Body(*body);
    // A set, because several page styles often repeat one header: equal texts count once, and the
    // sorted order does not depend on the order of the page styles.
    std::set<std::string> page_texts;
    if (const Node* master = Find(root, "office:master-styles")) {
        for (const Node& page : master->children) {
            if (page.name != "style:master-page") continue;
            for (const Node& part : page.children) {
                // Compares only the beginning of the name, so the variants for left and first
                // pages count as headers and footers too.
                const bool header = part.name.rfind("style:header", 0) == 0;
                const bool footer = part.name.rfind("style:footer", 0) == 0;
                if (!header && !footer) continue;
                const std::string text = walker.Texts(part);
                if (!text.empty()) page_texts.insert((header ? "header: " : "footer: ") + text);
            }
        }
    }
    reading.headers_footers.assign(page_texts.begin(), page_texts.end());
    PageStarts(root).Walk(*body, reading.page_sizes);
    return true;
}

// Takes the first words back out of an entry made by AddFormat. It searches from the end because
// the text may hold " | " itself: "a | b | left | no widow control" gives "a | b". An entry with
// fewer than two separators is returned whole.
std::string ParagraphFormatText(const std::string& entry) {
    const size_t widows = entry.rfind(" | ");
    // The test for 0 also keeps widows - 1 below from wrapping round to the largest size.
    if (widows == std::string::npos || widows == 0) return entry;
    const size_t align = entry.rfind(" | ", widows - 1);
    return align == std::string::npos ? entry : entry.substr(0, align);
}

}  // namespace interop
