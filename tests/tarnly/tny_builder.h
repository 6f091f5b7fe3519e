// Tarnly Pro documents written from the format's description, for tests and fuzz seeds.
//
// Tarnly Pro has no program here that writes its documents, so the tests build their own: a
// document is a header, sections and a body, each written as the format lays it out (section
// headers at the start of a line, items behind one TAB, values behind two, CR LF line ends).
#pragma once

#include <string>
#include <utility>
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

// Frames. anchor -1 puts the frame on page `number` (from 1); any other value anchors it in
// the text, where the tag <:A{anchor}> (or <:t{anchor}>) names it.
struct TextFrame {
    int number = 1;
    int anchor = -1;
    int flags = 0x200;  // the anchor bit is added for an anchored frame
    int x = 1440;
    int y = 1440;
    int borders = 0;
    int kind = 0;
    int line_width = 0;  // the field line gives it six times over
    int bottom = 2880;
    int width = 4320;
    std::vector<Column> columns{Column{0, 4320, {}}};
    std::string text;  // body syntax, without its closing ">"
};

struct Cell {
    int row = 0;
    int column = 0;
    int flags = 0;
    int rows = 1;
    int columns = 1;
    int borders = 0;
    bool has_text = true;
    int shading = 0;
    bool object = false;
    int object_sequence = 0;
    std::string text;         // body syntax, without its closing ">"
    std::string second_item;  // written after the text when flags has 0x40
};

struct ColumnWidth {
    int column = 0;
    int width = 0;
    int gap = 0;
};

struct Table {
    int number = 1;
    int anchor = -1;
    int flags = 0x4;
    int x = 1440;
    int y = 1440;
    int bottom = 2880;
    int width = 4320;
    int rows = 1;
    int columns = 1;
    int column_width = 1440;
    int gap = 144;
    int header_rows = 0;  // lines of an "[h]" part
    std::vector<ColumnWidth> widths;
    bool data = true;
    std::vector<Cell> cells;
    // Written instead of the table line when not empty.
    std::string table_line;
};

struct Picture {
    int number = 1;
    int anchor = -1;
    int flags = 0x20000000;
    int x = 1440;
    int y = 1440;
    int borders = 0;
    int kind = 1;
    int object = 1;  // the "[Embedded]" entry's object number
    int left = 0;
    int top = 0;
    int right = 2880;
    int bottom = 1440;
    int scale = 100;
};

// An entry of the "[Embedded]" list: its data in the document, or a file of its own.
struct Embedded {
    Embedded(int object_number, std::string extension_text, std::string bytes,
             std::string file = "", std::string entry_line = "")
        : object(object_number),
          extension(std::move(extension_text)),
          data(std::move(bytes)),
          file_name(std::move(file)),
          line(std::move(entry_line)) {}
    int object = 1;
    std::string extension = ".wmf";
    std::string data;
    std::string file_name;  // offset and size 0, the name at the end of the line
    // When set, the entry line as it stands (%o stands for the data's offset).
    std::string line;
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
    Document& AddTextFrame(const TextFrame& frame);
    Document& AddTable(const Table& table);
    Document& AddPicture(const Picture& picture);
    // "[edoc]", the body and its ">".
    std::string WithBody(const std::string& body) const;

  private:
    std::string bytes_;
};

// A document (its body ended by ">") followed by the objects' data, the "[Embedded]" list
// and the trailer with the list's offset.
std::string WithEmbedded(const std::string& document, const std::vector<Embedded>& objects);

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
