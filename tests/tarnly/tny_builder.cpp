/*
 * Builds test documents as byte strings. Document's adding methods append to one growing string,
 * so the order of the calls is the order of the sections. Small line helpers put zero, one or two
 * TABs before a value and CR LF behind it, and the section writers are made from them. WithBody
 * closes the document without changing the builder; WithEmbedded then works on that finished
 * string, because the offsets it writes count from the document's first byte. Nothing is checked
 * for consistency, so a caller can also describe a document that contradicts itself.
 */
#include "tny_builder.h"

namespace tny {

namespace {

constexpr char kEnd[] = "\r\n";

std::string L0(const std::string& text) {
    return text + kEnd;
}
std::string L1(const std::string& text) {
    return "\t" + text + kEnd;
}
std::string L2(const std::string& text) {
    return "\t\t" + text + kEnd;
}
// A literal 0 matches this overload exactly; with the string version alone it would turn into a
// null pointer handed to std::string.
std::string L2(int value) {
    return L2(std::to_string(value));
}

// The count comes first, then each column's bounds, its tab count and that many pairs. One default
// Column gives 1, 1440, 10800, 0; an empty list gives just 0.
std::string Columns(const std::vector<Column>& columns) {
    std::string out = L2(static_cast<int>(columns.size()));
    for (const Column& c : columns) {
        out += L2(c.left) + L2(c.right) + L2(static_cast<int>(c.tabs.size()));
        for (const TabStop& t : c.tabs)
            out += L2(t.word) + L2(t.position);
    }
    return out;
}

// One header or footer frame of a layout, its text behind "[txt]".
std::string Frame(const Layout& l, const char* name, const std::string& text) {
    std::string out = L1(name) + L1("[lyfrm]");
    for (const char* v :
         {"1", "11200", "0", "0", "12240", "1440", "0", "1", "3", "1 0 0 0 0 0 0", "0", "0", "1"}) {
        out += L2(v);
    }
    out += L1("[frmlay]");
    // 1 not used, 2 the right bound, 4 the text's left edge, 8 the right margin inside.
    for (int v : {l.top, l.width, 1, l.left, 72, 1, 792, l.right, 0})
        out += L2(v);
    for (int v : {1, 0, 1, 1, 0})
        out += L2(v);
    // The single column comes from the layout's margins, not its column list: 1440 to 12240 - 1440
    // = 10800 by default, even when the layout has several columns.
    out += Columns({Column{l.left, l.width - l.right, {}}});
    out += L1("[txt]");
    out += text + ">" + kEnd;
    return out;
}

}  // namespace

std::string HeaderBytes(Header header) {
    switch (header) {
        case Header::CrLf:
            return "[ver]\r\n\t4\r\n";
        case Header::CrCrLf:
            return "[ver]\r\r\n\t4\r\r\n";
        case Header::Prefixed:
            return "TNY![ver]\r\n\t4\r\n";
        case Header::LfOnly:
            return "[ver]\n\t4\n";
        case Header::Version3:
            return "[ver]\r\n\t3\r\n";
    }
    return "";
}

// The header choice affects these first bytes only; sections added later end their lines with CR
// LF whatever was chosen.
Document::Document(Header header) : bytes_(HeaderBytes(header)) {}

Document& Document::StyleSheet(const std::string& name) {
    bytes_ += L0("[sty]") + L1(name);
    return *this;
}

Document& Document::Summary(const std::vector<std::string>& lines) {
    bytes_ += L0("[desc]");
    for (const std::string& line : lines)
        bytes_ += L1(line);
    return *this;
}

Document& Document::LineNumbering(int value) {
    bytes_ += L0("[lnopts]") + L1(std::to_string(value));
    return *this;
}

Document& Document::Contents(const std::string& level1, const std::string& level2,
                             const std::string& level3) {
    bytes_ += L0("[toc]") + L1(level1) + L1(level2) + L1(level3);
    return *this;
}

Document& Document::NoteKind(int value) {
    bytes_ += L0("[fopts]") + L1(std::to_string(value));
    return *this;
}

Document& Document::StartLayout(int number) {
    bytes_ += L0("[l1]") + L1(std::to_string(number));
    return *this;
}

Document& Document::AddLayout(const Layout& l) {
    bytes_ += L0("[lay]") + L1(l.name) + L1(std::to_string(l.flags)) + L1("[rght]");
    for (int v : {l.length, l.width, 1, l.left, l.bottom, 1, l.top, l.right, l.column_flags})
        bytes_ += L2(v);
    for (int v : {1, 0, 1, 1, 2})
        bytes_ += L2(v);
    bytes_ += Columns(l.columns);
    // With Frames::Every the left_header and left_footer texts are silently left out, and header
    // and footer go into the right-hand parts.
    if (l.frames == Frames::Every) {
        bytes_ += Frame(l, "[hrght]", l.header) + Frame(l, "[frght]", l.footer);
    } else {
        bytes_ += Frame(l, "[hlft]", l.left_header) + Frame(l, "[hrght]", l.header) +
                  Frame(l, "[flft]", l.left_footer) + Frame(l, "[frght]", l.footer);
    }
    bytes_ += L0("[elay]");
    return *this;
}

std::string StyleSection(const Style& s) {
    std::string out = L0("[tag]") + L1(s.name) + L1("0") + L1("[fnt]");
    out += L2(s.face) + L2(s.size) + L2(s.color) + L2(s.attributes);
    out += L1("[algn]") + L2(s.alignment) + L2(1) + L2(s.base) + L2(s.first) + L2(s.following);
    out += L1("[spc]") + L2(33) + L2(s.line_spacing) + L2(1) + L2(s.space_before) +
           L2(s.space_after) + L2(1) + L2(100);
    out += L1("[brk]") + L2(s.breaks);
    out += L1("[line]") + L2(s.rules);
    for (int v : {0, 1, 0, 1, 1, 1, 10, 10, 1})
        out += L2(v);
    out += L1("[spec]") + L2(0) + L2(s.numbering_level) + L2(s.numbering_text);
    for (int v : {0, 1, 0, 0, 0, 0, 0})
        out += L2(v);
    if (s.numbering_format) {
        out += L1("[nfmt]") + L2(280) + L2(1) + L2(2) + L2(".") + L2(",") + L2("$");
    } else {
        out += L1("-");
    }
    // Returning here drops the repeated name, the tab count and the right indent as well, so tabs
    // and right_indent have no effect when tab_part is false.
    if (!s.tab_part) return out;
    out += L1(s.name) + L1(std::to_string(s.tabs.size()));
    for (const TabStop& t : s.tabs)
        out += L1(std::to_string(t.word)) + L1(std::to_string(t.position));
    out += L1(std::to_string(s.right_indent));
    return out;
}

std::string StyleSheetFile(const std::vector<Style>& styles) {
    std::string out = HeaderBytes(Header::CrLf);
    for (const Style& s : styles)
        out += StyleSection(s);
    return out;
}

Document& Document::AddStyle(const Style& style) {
    bytes_ += StyleSection(style);
    return *this;
}

Document& Document::Section(const std::string& name, const std::vector<std::string>& lines) {
    bytes_ += L0("[" + name + "]");
    for (const std::string& line : lines)
        bytes_ += L1(line);
    return *this;
}

Document& Document::Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}

std::string Document::WithBody(const std::string& body) const {
    // No line end follows the ">", so WithEmbedded puts the first object's data directly behind
    // it.
    return bytes_ + "[edoc]" + kEnd + body + ">";
}

namespace {

// The frame lines every kind begins with; line 10 and line 13 by kind.
std::string FrameHead(int number, int flags, int anchor, int x, int y, int borders,
                      const std::string& line10, int line13) {
    // The bit and the extra line go together: anchor 0 or above turns flags 0x200 into 0x80200 and
    // adds a 14th line, while -1 leaves 13 lines.
    if (anchor >= 0) flags |= 0x80000;
    std::string out = L0("[frm]") + L2(number) + L2(flags) + L2(x) + L2(y) + L2(0) + L2(0) +
                      L2(borders) + L2(0) + L2(0) + L2(line10) + L2(0) + L2(0) + L2(line13);
    if (anchor >= 0) out += L2(anchor);
    return out;
}

}  // namespace

Document& Document::AddTextFrame(const TextFrame& f) {
    const std::string field = std::to_string(f.kind) + " 0 0 " + std::to_string(f.line_width * 3) +
                              " " + std::to_string(f.line_width * 3) + " 0 0";
    bytes_ += FrameHead(f.number, f.flags, f.anchor, f.x, f.y, f.borders, field, 0);
    bytes_ += L1("[frmlay]");
    for (int v : {f.bottom, f.width, 0, 72, 72, 0, f.y + 72, 72, 0})
        bytes_ += L2(v);
    for (int v : {1, 0, 1, 1, 0})
        bytes_ += L2(v);
    bytes_ += Columns(f.columns);
    bytes_ += L1("[txt]") + f.text + ">" + kEnd;
    return *this;
}

Document& Document::AddTable(const Table& t) {
    bytes_ += FrameHead(t.number, t.flags, t.anchor, t.x, t.y, 0, "0", 0);
    bytes_ += L1("[frmlay]") + L2(t.bottom) + L2(t.width) + L1("[tbl]");
    // A table_line from the caller replaces the whole line, so rows, columns, column_width and gap
    // are then ignored. Otherwise the defaults give "1 1 0 1440 1440 144".
    if (!t.table_line.empty()) {
        bytes_ += L2(t.table_line);
    } else {
        bytes_ += L2(std::to_string(t.rows) + " " + std::to_string(t.columns) + " 0 " +
                     std::to_string(t.column_width) + " " + std::to_string(t.column_width) + " " +
                     std::to_string(t.gap));
    }
    if (t.header_rows > 0) {
        bytes_ += L1("[h]");
        for (int i = 0; i < t.header_rows; ++i)
            bytes_ += L2(std::to_string(i) + " 0 1");
        bytes_ += L1("[e]");
    }
    if (!t.widths.empty()) {
        bytes_ += L1("[w]");
        for (const ColumnWidth& w : t.widths) {
            bytes_ += L2(std::to_string(w.column) + " " + std::to_string(w.width) + " " +
                         std::to_string(w.gap));
        }
        bytes_ += L1("[e]");
    }
    if (t.data) {
        bytes_ += L1("[data]");
        // Cells go out in the order given, neither sorted nor checked against rows and columns. An
        // empty list still writes "[data]" and "[e]", unlike data set to false.
        for (const Cell& c : t.cells) {
            std::string line;
            for (int v : {c.row, c.column, c.flags, c.rows, c.columns, 0, c.borders,
                          c.has_text ? 1 : 0, 0, c.shading, c.object ? 1 : 0, c.object_sequence})
                line += (line.empty() ? "" : " ") + std::to_string(v);
            bytes_ += L2(line);
            if (c.has_text) bytes_ += c.text + ">" + kEnd;
            // Tested apart from has_text, so a cell without text can still carry a second item.
            if ((c.flags & 0x40) != 0) bytes_ += c.second_item + ">" + kEnd;
        }
        bytes_ += L1("[e]");
    }
    bytes_ += L1("[tble]");
    return *this;
}

Document& Document::AddPicture(const Picture& p) {
    bytes_ += FrameHead(p.number, p.flags, p.anchor, p.x, p.y, p.borders, std::to_string(p.kind),
                        p.object);
    bytes_ += L1("[frmlay]") + L2(0) + L2(0) + L1("[isd]");
    bytes_ += L2(".X0") + L2(0) + L2(0) + L2(0) + L2(0);
    for (int v : {p.left, p.top, p.right, p.bottom, p.scale})
        bytes_ += L2(v);
    return *this;
}

std::string WithEmbedded(const std::string& document, const std::vector<Embedded>& objects) {
    std::string out = document;
    std::vector<size_t> offsets;
    for (const Embedded& o : objects) {
        // The offset is the string's length before the data goes in. A 1000-byte document with
        // objects of 30 and 9 bytes gives 1000 and 1030.
        offsets.push_back(o.data.empty() ? 0 : out.size());
        out += o.data;
    }
    out += kEnd;
    // Taken behind the line end, so it points at the "[" of "[Embedded]": 1039 + 2 = 1041 in that
    // example.
    const size_t list = out.size();
    out += L0("[Embedded]");
    for (size_t i = 0; i < objects.size(); ++i) {
        const Embedded& o = objects[i];
        std::string line = o.line;
        if (line.empty()) {
            line = std::to_string(o.object) + " " + o.extension + " " + std::to_string(offsets[i]) +
                   " " + std::to_string(o.data.size()) + " 0 0";
            if (!o.file_name.empty()) line += " " + o.file_name;
        } else if (size_t at = line.find("%o"); at != std::string::npos) {
            line.replace(at, 2, std::to_string(offsets[i]));
        }
        out += L0(line);
    }
    std::string number = std::to_string(list);
    // Pads to at least eight digits, so 1041 becomes 00001041; a longer number is kept whole.
    if (number.size() < 8) number.insert(0, 8 - number.size(), '0');
    out += number + kEnd;
    return out;
}

std::vector<std::string> FullSummary(const std::vector<std::string>& fields) {
    // Short input is filled up with blank lines and fields past the 20th are dropped, so the
    // result has 21 lines with the closing "1".
    std::vector<std::string> lines(20);
    for (size_t i = 0; i < fields.size() && i < lines.size(); ++i)
        lines[i] = fields[i];
    lines.push_back("1");
    return lines;
}

}  // namespace tny
