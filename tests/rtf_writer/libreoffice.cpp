/*
 * Runs LibreOffice on files and picks apart the HTML it writes, using plain string searches
 * instead of an HTML parser. WordsOfHtml walks the body with a stack of open elements and cuts the
 * text into runs of equal attributes, while PlainText makes a similar walk for the text alone.
 * Elements and RuleHas look up single pieces, an element's inside or a style rule. ConvertAll
 * looks up the program through Soffice and does not check for an empty path, so callers need to
 * test Soffice first. The reading functions work only on the string they are given and keep
 * nothing between calls.
 */
#include "libreoffice.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "host_process.h"

namespace lotest {

namespace {

// The length never changes, so a position found in the lowered copy is valid in the original too;
// Attribute and WordsOfHtml rely on that. The cast is needed because tolower is undefined for
// negative char values.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The name must be given in lower case and the value must stand in double quotes. The search runs
// on the lowered tag but the value is cut from the original, so a font name keeps its capitals. A
// missing attribute and an empty one both give "".
std::string Attribute(const std::string& tag, const std::string& name) {
    std::string lower = Lower(tag);
    size_t at = lower.find(name + "=\"");
    if (at == std::string::npos) return "";
    size_t start = at + name.size() + 2;
    size_t end = tag.find('"', start);
    return end == std::string::npos ? "" : tag.substr(start, end - start);
}

// Takes the name without its "&" and ";". A name it does not know becomes "?", so the place stays
// visible in the text.
std::string Entity(const std::string& name) {
    if (name == "amp") return "&";
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "quot") return "\"";
    // A plain blank, so that both callers part words here.
    if (name == "nbsp") return " ";
    if (!name.empty() && name[0] == '#') {
        long code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                        ? std::strtol(name.c_str() + 2, nullptr, 16)
                        : std::strtol(name.c_str() + 1, nullptr, 10);
        std::string out;
        // Encodes the number as UTF-8. For example &#160; is 0xA0 and becomes C2 A0, the pair that
        // the callers' blank tests look for.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        return out;
    }
    return "?";
}

// One open element and what it switches on.
struct Open {
    std::string name;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Empty when the element names no font, so that the face of an element around it stays in
    // force.
    std::string face;
};

}  // namespace

// The first directory on PATH with an executable soffice wins. An unset PATH is read as an empty
// one and gives "".
std::string Soffice() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/soffice";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

void ConvertAll(const std::vector<std::string>& files, const std::string& format,
                const std::string& out_dir, const std::string& profile_dir) {
    std::vector<std::string> args = {"-env:UserInstallation=file://" + profile_dir,
                                     "--headless",
                                     "--convert-to",
                                     format,
                                     "--outdir",
                                     out_dir};
    args.insert(args.end(), files.begin(), files.end());
    hosttest::RunProgram(Soffice(), args);
}

// The font of the default paragraphs ("p.western" in LibreOffice's style sheet), which text
// without a font of its own is set in.
std::string DefaultFace(const std::string& html) {
    size_t rule = html.find("p.western {");
    if (rule == std::string::npos) return "";
    size_t end = html.find('}', rule);
    // The search may run on into a later rule, so a hit beyond this rule's closing brace is
    // refused below.
    size_t family = html.find("font-family:", rule);
    if (family == std::string::npos || family > end) return "";
    // 12 is the length of "font-family:". Blanks and an opening quote are skipped, and the name
    // ends at the next quote or comma, so "Times New Roman", serif gives Times New Roman.
    size_t start = html.find_first_not_of(" \"'", family + 12);
    if (start == std::string::npos) return "";
    size_t stop = html.find_first_of("\"',;}", start);
    return html.substr(start, stop - start);
}

std::vector<Word> WordsOfHtml(const std::string& html) {
    std::vector<Word> words;
    std::vector<Open> open;
    const std::string default_face = DefaultFace(html);
    // Starting at the body keeps the style sheet and the title out of the words. HTML without a
    // body tag is read from its beginning.
    size_t body = Lower(html).find("<body");
    size_t i = body == std::string::npos ? 0 : body;
    bool in_word = false;
    // The stack runs from the outermost element to the innermost. Bold, italic and underline hold
    // if any open element sets them, while the last face found, the innermost, replaces those
    // before it.
    auto current = [&] {
        Word w;
        w.face = default_face;
        for (const Open& o : open) {
            w.bold |= o.bold;
            w.italic |= o.italic;
            w.underline |= o.underline;
            if (!o.face.empty()) w.face = o.face;
        }
        return w;
    };
    // Takes one whole character, which may be several bytes. It extends the last word only if no
    // blank or block tag came between and the attributes are equal, so "a<b>b</b>" gives two
    // words, "a" and a bold "b".
    auto add_char = [&](const std::string& c) {
        bool blank = c == " " || c == "\n" || c == "\r" || c == "\t" || c == "\xC2\xA0";
        if (blank) {
            in_word = false;
            return;
        }
        Word attrs = current();
        if (in_word && !words.empty()) {
            Word& last = words.back();
            if (last.bold == attrs.bold && last.italic == attrs.italic &&
                last.underline == attrs.underline && last.face == attrs.face) {
                last.text += c;
                return;
            }
        }
        attrs.text = c;
        words.push_back(attrs);
        in_word = true;
    };
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            size_t end = html.find('>', i);
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            bool closing = !tag.empty() && tag[0] == '/';
            std::string name = Lower(tag.substr(closing ? 1 : 0));
            name = name.substr(0, name.find_first_of(" /\t\n"));
            // These tags part words even with no blank around them, at the start tag and at the
            // end tag alike.
            if (name == "p" || name == "br" || name == "li" || name == "td" || name == "div" ||
                (name.size() == 2 && name[0] == 'h')) {
                in_word = false;
            }
            if (closing) {
                // Closes the innermost element of that name and leaves those opened inside it, so
                // badly nested tags such as <b><i></b> keep the italic. An end tag without a
                // partner is ignored.
                for (size_t k = open.size(); k > 0; --k) {
                    if (open[k - 1].name == name) {
                        open.erase(open.begin() + static_cast<long>(k - 1));
                        break;
                    }
                }
                continue;
            }
            if (!tag.empty() && tag.back() == '/') continue;
            Open o;
            o.name = name;
            std::string style = Lower(Attribute(tag, "style"));
            o.bold = name == "b" || name == "strong" ||
                     style.find("font-weight: bold") != std::string::npos;
            o.italic = name == "i" || name == "em" ||
                       style.find("font-style: italic") != std::string::npos;
            o.underline =
                name == "u" || style.find("text-decoration: underline") != std::string::npos;
            if (name == "font") {
                std::string face = Attribute(tag, "face");
                o.face = face.substr(0, face.find(','));
                if (!o.face.empty() && o.face.front() == '\'') o.face = o.face.substr(1);
                if (!o.face.empty() && o.face.back() == '\'') o.face.pop_back();
            }
            // These elements have no end tag, so on the stack they would stay open to the end of
            // the text.
            if (name == "br" || name == "meta" || name == "img" || name == "link") continue;
            open.push_back(o);
            continue;
        }
        if (c == '&') {
            size_t end = html.find(';', i);
            // A ";" ten or more characters away does not belong to this "&", which is then taken
            // as a plain character.
            if (end != std::string::npos && end - i < 10) {
                add_char(Entity(html.substr(i + 1, end - i - 1)));
                i = end + 1;
                continue;
            }
        }
        // A UTF-8 sequence stays one character.
        size_t length = 1;
        auto byte = static_cast<unsigned char>(c);
        // The first byte tells the length of the sequence. The no-break blank C2 A0 must reach
        // add_char in one piece or it would not be seen as a blank.
        if (byte >= 0xF0)
            length = 4;
        else if (byte >= 0xE0)
            length = 3;
        else if (byte >= 0xC0)
            length = 2;
        add_char(html.substr(i, length));
        i += length;
    }
    return words;
}

std::string Describe(const Word& w) {
    std::string d = "\"" + w.text + "\"";
    if (w.bold) d += " bold";
    if (w.italic) d += " italic";
    if (w.underline) d += " underline";
    if (!w.face.empty()) d += " in " + w.face;
    return d;
}

// A blank is only remembered, and written when the next visible character arrives. That folds runs
// into one, and a blank at the end is never written; one at the start is not even remembered, as
// text is still empty.
std::string PlainText(const std::string& html) {
    std::string text;
    bool blank = false;
    auto add = [&](const std::string& c) {
        const bool is_blank = c == " " || c == "\n" || c == "\r" || c == "\t" || c == "\xC2\xA0";
        if (is_blank) {
            blank = !text.empty();
            return;
        }
        if (blank) text += ' ';
        blank = false;
        text += c;
    };
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            size_t end = html.find('>', i);
            if (end == std::string::npos) break;
            // Paragraphs, cells and line breaks part words.
            std::string tag = Lower(html.substr(i + 1, end - i - 1));
            if (tag.rfind('p', 0) == 0 || tag.rfind("/p", 0) == 0 || tag.rfind("br", 0) == 0 ||
                tag.rfind("td", 0) == 0 || tag.rfind("/td", 0) == 0) {
                add(" ");
            }
            i = end + 1;
            continue;
        }
        if (html[i] == '&') {
            size_t end = html.find(';', i);
            if (end != std::string::npos && end - i < 10) {
                add(Entity(html.substr(i + 1, end - i - 1)));
                i = end + 1;
                continue;
            }
        }
        add(std::string(1, html[i]));
        ++i;
    }
    return text;
}

std::vector<std::string> Elements(const std::string& html, const std::string& open,
                                  const std::string& close) {
    std::vector<std::string> found;
    // Each element ends at the first close tag after its start tag. The search goes on just behind
    // the start of the last hit, so a matching element nested inside is found as an entry of its
    // own.
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        size_t start = html.find('>', at);
        if (start == std::string::npos) break;
        size_t end = html.find(close, start);
        if (end == std::string::npos) break;
        found.push_back(html.substr(start + 1, end - start - 1));
    }
    return found;
}

bool RuleHas(const std::string& html, const std::string& selector, const std::string& declaration) {
    size_t rule = html.find(selector + " {");
    if (rule == std::string::npos) return false;
    size_t end = html.find('}', rule);
    // The declaration may first turn up in a later rule, so its position has to lie before this
    // rule's closing brace.
    size_t at = html.find(declaration, rule);
    return at != std::string::npos && at < end;
}

}  // namespace lotest
