// Tarnly Pro documents written from the format's description, for tests and fuzz seeds.
//
// Tarnly Pro has no program here that writes its documents, so the tests build their own: a
// document is a header, sections and a body, each written as the format lays it out (section
// headers at the start of a line, items behind one TAB, values behind two, CR LF line ends).
#pragma once

#include <string>
#include <vector>

namespace tny {

// The five headers a reader accepts.
enum class Header { CrLf, CrCrLf, Prefixed, LfOnly, Version3 };
std::string HeaderBytes(Header header);

struct TabStop {
    int word = 1;  // alignment in the low three bits, leader in 0xFFF8
    int position = 0;
};

struct Style {
    std::string name = "Body Text";
    std::string face = "Tms Rmn";
    int size = 240;
    int color = 0;
    int attributes = 0;
    int alignment = 1;  // bit 0 left, 1 right, 2 centre, 3 justified
    int base = 0;
    int first = 0;
    int following = 0;
    int line_spacing = 0;
    int space_before = 0;
    int space_after = 0;
    int breaks = 4;
    int rules = 0;
    int numbering_level = 0;
    std::string numbering_text;
    bool numbering_format = true;  // the "[nfmt]" part
    bool tab_part = true;          // false: the next "[tag]" follows the style directly
    std::vector<TabStop> tabs;
    int right_indent = 0;
};

struct Column {
    int left = 1440;
    int right = 10800;
    std::vector<TabStop> tabs;
};

// Header and footer frames: one header and one footer for every page, or the four of left
// and right pages. Texts are in body syntax, without their closing ">".
enum class Frames { Every, LeftRight };

struct Layout {
    std::string name = "Standard";
    int flags = 0x201;
    int length = 15840;
    int width = 12240;
    int left = 1440;
    int bottom = 1440;
    int top = 1440;
    int right = 1440;
    int column_flags = 0;
    std::vector<Column> columns{Column{}};
    Frames frames = Frames::Every;
    std::string header;  // every page, or right pages
    std::string footer;
    std::string left_header;
    std::string left_footer;
};

class Document {
  public:
    explicit Document(Header header = Header::CrLf);
    Document& StyleSheet(const std::string& name);
    Document& Summary(const std::vector<std::string>& lines);
    Document& LineNumbering(int value);
    Document& Contents(const std::string& level1, const std::string& level2,
                       const std::string& level3);
    Document& NoteKind(int value);
    Document& StartLayout(int number);
    Document& AddLayout(const Layout& layout);
    Document& AddStyle(const Style& style);
    // Any section as it stands: its header name and its lines (each behind one TAB).
    Document& Section(const std::string& name, const std::vector<std::string>& lines);
    Document& Raw(const std::string& bytes);
    // "[edoc]", the body and its ">".
    std::string WithBody(const std::string& body) const;

  private:
    std::string bytes_;
};

// A "[tag]" section alone, as a style sheet holds it.
std::string StyleSection(const Style& style);
// A style sheet of styles.
std::string StyleSheetFile(const std::vector<Style>& styles);
// The 20 summary lines and the closing "1" the writer gives.
std::vector<std::string> FullSummary(const std::vector<std::string>& fields);

// A set of documents that covers the format: every header, every section the reader reads,
// both header and footer forms, every tag letter, escapes, styles and a style sheet in a
// STYLES folder, summaries of 3, 5 and 20 lines.
struct Fixture {
    std::string name;  // the document's file name
    std::string bytes;
    // Further files: {path relative to the document's folder, contents}.
    std::vector<std::pair<std::string, std::string>> files;
};
std::vector<Fixture> StandardFixtures();

}  // namespace tny
