// The standard set of generated documents.
#include "tny_builder.h"

namespace tny {

namespace {

constexpr char kParagraphEnd[] = "\r\n\r\n";

// Ends each text with a blank line, the last one too, so the result can go straight to WithBody.
std::string Paragraphs(std::initializer_list<const char*> texts) {
    std::string out;
    for (const char* t : texts)
        out += std::string(t) + kParagraphEnd;
    return out;
}

// Sets the numbering fields and leaves the rest at Style's defaults; the caller can adjust the
// returned copy further, as the footnote style does with its size.
Style Numbered(const char* name, int level, const char* text) {
    Style s;
    s.name = name;
    s.numbering_level = level;
    s.numbering_text = text;
    return s;
}

// The summary fixtures share one body, so they differ only in their "[desc]" lines.
Fixture Summary(const char* name, const std::vector<std::string>& lines) {
    return {name, Document().Summary(lines).WithBody(Paragraphs({"Summarised."})), {}};
}

// A text frame in the text and one on the first page, a table with cells in and out of order
// and spans, and one without cells.
std::string FramesDocument() {
    TextFrame anchored;
    // Anchors tie the sections to the body: <:A0> names this frame, <:t1> and <:t2> the two
    // tables. A number changed here must be changed in its tag too.
    anchored.anchor = 0;
    anchored.borders = 1;
    anchored.kind = 1;
    anchored.text = "Framed <+!>text<-!>.\r\n\r\n";
    TextFrame on_page;
    // The anchor stays -1, so no tag names this frame and the number puts it on page 1.
    on_page.number = 1;
    on_page.text = "On the page.\r\n\r\n";
    Table table;
    table.anchor = 1;
    table.rows = 2;
    table.columns = 3;
    // Column 1 alone gets a width entry; columns 0 and 2 have just the 1440 of the table line.
    table.widths = {{1, 2160, 144}};
    Cell wide;
    wide.row = 0;
    wide.column = 0;
    // The cell spans columns 0 and 1 of row 0. Its line reads "0 0 256 1 2 0 4369 1 0 12632256 0
    // 0".
    wide.flags = 0x100;
    wide.columns = 2;
    wide.borders = 0x1111;
    wide.shading = 0xC0C0C0;
    wide.text = "Wide cell";
    Cell covered;
    covered.row = 0;
    covered.column = 1;
    // The position under the wide cell still has an entry, with 0x80 set. As has_text is false,
    // neither text nor ">" follows its line.
    covered.flags = 0x80;
    covered.has_text = false;
    Cell last;
    last.row = 0;
    last.column = 2;
    last.text = "Last";
    Cell late;
    late.row = 1;
    late.column = 1;
    late.text = "Second row";
    // The row 1 cell goes first, so cells can be placed correctly only by their row and column
    // numbers, not by their order. Positions (1,0) and (1,2) have no entry.
    table.cells = {late, wide, covered, last};
    Table empty;
    empty.anchor = 2;
    empty.rows = 1;
    empty.columns = 2;
    empty.data = false;
    return Document()
        .AddTextFrame(anchored)
        .AddTextFrame(on_page)
        .AddTable(table)
        .AddTable(empty)
        .WithBody(
            Paragraphs({"Before<:A0> the frame.", "A table<:t1>", "An empty one<:t2>", "After."}));
}

// Tables inside others: one in a cell of a table, one in a frame's text between two of its
// paragraphs. Each inner table comes before the text that names it.
std::string NestedDocument() {
    // The anchors form two chains: the body names table 1, whose first cell names table 0, and the
    // body names frame 3, whose text names table 2. Each number is used once, so no tag is
    // ambiguous.
    Table inner;
    inner.anchor = 0;
    inner.columns = 2;
    Cell a;
    a.text = "Inner A";
    Cell b;
    b.column = 1;
    b.text = "Inner B";
    inner.cells = {a, b};
    Table outer;
    outer.anchor = 1;
    outer.columns = 2;
    Cell holder;
    holder.text = "Holds<:t0> a table";
    Cell beside;
    beside.column = 1;
    beside.text = "Beside";
    outer.cells = {holder, beside};
    // Copied after the cells are set, so the two indexes below exist. The copy is separate, and
    // the inner table keeps its own texts.
    Table framed = inner;
    framed.anchor = 2;
    framed.cells[0].text = "Framed A";
    framed.cells[1].text = "Framed B";
    TextFrame frame;
    frame.anchor = 3;
    frame.text = "Above the table.\r\n\r\n<:t2>Below it.\r\n\r\n";
    return Document()
        .AddTable(inner)
        .AddTable(outer)
        .AddTable(framed)
        .AddTextFrame(frame)
        .WithBody(Paragraphs({"A table<:t1>", "A frame<:A3>.", "After."}));
}

// Pictures in the "[Embedded]" part: a metafile in the text, a bitmap on the first page and a
// picture kept in a file of its own.
std::string PicturesDocument() {
    Picture metafile;
    metafile.anchor = 0;
    metafile.object = 1;
    Picture bitmap;
    bitmap.number = 1;
    bitmap.object = 2;
    bitmap.borders = 1;
    Picture named;
    named.anchor = 1;
    named.object = 3;
    std::string placeable = "\xD7\xCD\xC6\x9A";
    // The zeros come from the count constructor because a NUL inside a literal would end the
    // string there. The data is 4 + 18 + 8 = 30 bytes long.
    placeable += std::string(18, '\0') + "METAFILE";
    // For a document of N bytes the metafile lies at N, the bitmap at N + 30 and the list at N +
    // 30 + 9 + 2 = N + 41. The third entry has no data and reads "3 .wmf 0 0 0 0 logo.wmf".
    return WithEmbedded(
        Document().AddPicture(metafile).AddPicture(bitmap).AddPicture(named).WithBody(
            Paragraphs({"A picture<:A0> here", "and a file<:A1>."})),
        {{1, ".wmf", placeable}, {2, ".bmp", "BM bitmap"}, {3, ".wmf", "", "logo.wmf"}});
}

}  // namespace

std::vector<Fixture> StandardFixtures() {
    std::vector<Fixture> f;
    const std::string hello = Paragraphs({"Hello"});
    f.push_back({"minimal.tny", Document().WithBody(hello), {}});
    f.push_back({"header-crcrlf.tny", Document(Header::CrCrLf).WithBody(hello), {}});
    f.push_back({"header-prefixed.tny", Document(Header::Prefixed).WithBody(hello), {}});
    // Written by hand because WithBody puts CR LF behind "[edoc]" whatever the header; this way
    // the whole document has bare LF line ends.
    f.push_back({"header-lf.tny", "[ver]\n\t4\n[edoc]\nHello\n\n>", {}});
    f.push_back({"header-v3.tny", Document(Header::Version3).WithBody(hello), {}});

    f.push_back({"escapes.tny",
                 Document().WithBody("@@ at the start, a <<, a <;>, a <[> and a@@b.\r\n"
                                     "Control <*)>tab, line<**>break, </`>hard space, "
                                     "<\\i>accent.\r\n\r\n"
                                     "Tab\tstop and <+!>bold<-!>, <+\">italic<-\">, "
                                     "<+#>under<-#>, <+$>words<-$>.\r\n\r\n"),
                 {}});

    Style title;
    title.name = "Title";
    title.attributes = 1;  // bold
    title.alignment = 4;   // centred
    title.size = 360;
    title.face = "Helvetica";
    Style body;
    body.space_after = 240;
    Style spaced;
    spaced.name = "Spaced";
    spaced.space_before = 480;
    spaced.attributes = 2048;  // capital initials
    Style footnote = Numbered("Footnote", 0, "<*:>");
    footnote.size = 200;
    Style tabbed;
    tabbed.name = "Tabbed";
    tabbed.breaks = 0x24;
    // The third word combines both parts: 0x4004 has alignment 4 in its low three bits and leader
    // 0x4000.
    tabbed.tabs = {{1, 720}, {3, 4320}, {0x4004, 6000}};
    tabbed.base = 360;
    tabbed.first = -360;
    tabbed.following = 360;
    // Level 1 and Roman are used twice so that their numbering has to advance, and the paragraph
    // texts (One, Two, Two point one, i, ii) tell which number belongs there.
    f.push_back(
        {"styles.tny",
         Document()
             .Contents("Title", "Heading", "")
             .AddStyle(title)
             .AddStyle(body)
             .AddStyle(spaced)
             .AddStyle(Numbered("Level 1", 1, "<*:>."))
             .AddStyle(Numbered("Level 2", 2, "<*:>)"))
             .AddStyle(Numbered("Roman", 0, "<*<>"))
             .AddStyle(Numbered("Letters", 0, "<*=>"))
             .AddStyle(Numbered("Bullet", 0, "<*!>"))
             .AddStyle(Numbered("Literal", 0, "Note: "))
             .AddStyle(footnote)
             .AddStyle(tabbed)
             .WithBody("@Title@The title\r\n\r\n"
                       "First body paragraph.\r\n\r\n"
                       "@Spaced@spaced out words\r\n\r\n"
                       "@Level 1@One\r\n\r\n@Level 1@Two\r\n\r\n@Level 2@Two point one\r\n\r\n"
                       "@Roman@i\r\n\r\n@Roman@ii\r\n\r\n@Letters@a\r\n\r\n@Bullet@dot\r\n\r\n"
                       "@Literal@literal\r\n\r\n@Tabbed@a\tb\tc\r\n\r\n"),
         {}});

    Style sheet_style;
    sheet_style.name = "Quote";
    sheet_style.attributes = 2;  // italic
    sheet_style.face = "Palatino";
    // The document defines no Quote style itself; it exists just in the sheet. tnyfixtures joins
    // both paths to the same directory, so STYLES ends up beside docs, not inside it.
    f.push_back({"docs/sheet.tny",
                 Document()
                     .StyleSheet("C:\\TNY\\STYLES\\HOUSE.STY")
                     .WithBody("@Quote@From the sheet.\r\n\r\n"),
                 {{"STYLES/HOUSE.STY", StyleSheetFile({sheet_style})}}});

    Layout every;
    every.header = "Running head";
    every.footer = "Page <:P>";
    f.push_back({"headers-every.tny", Document().AddLayout(every).WithBody(hello), {}});
    Layout sides;
    sides.frames = Frames::LeftRight;
    sides.left_header = "Left head";
    sides.header = "Right head";
    sides.left_footer = "Left foot";
    sides.footer = "Right foot";
    f.push_back({"headers-sides.tny", Document().AddLayout(sides).WithBody(hello), {}});

    Layout wide;
    wide.name = "Wide";
    wide.flags = 0x301;  // landscape
    // Length and width are the portrait defaults swapped. The columns leave a gap of 7920 - 7200 =
    // 720, and the second ends at the right margin, 15840 - 1440 = 14400.
    wide.length = 12240;
    wide.width = 15840;
    wide.columns = {Column{1440, 7200, {}}, Column{7920, 14400, {}}};
    // Layouts are numbered from 0 in the order added: 0 is the default portrait one, 1 is Wide.
    // The body switches to 1 and back to 0, so swapping the AddLayout calls would make its text
    // untrue.
    f.push_back({"layouts.tny",
                 Document().AddLayout(Layout{}).AddLayout(wide).StartLayout(0).WithBody(
                     "Portrait.<:p</@>1>\r\n\r\nLandscape in two columns.<:c>\r\n\r\n"
                     "<:p</@>0>\r\n\r\nPortrait again.\r\n\r\n"),
                 {}});

    // The tags for anchors 1 and 2 name frames that this document does not add. Tags that open
    // something, such as <:VS+> and <:R1,...>, are followed by their closing or bare form, so the
    // order of the pieces matters.
    f.push_back({"tags.tny",
                 Document().NoteKind(0).WithBody(
                     "Anchor <:A1> and <:t2>; bullet <:B>; dates <:Da> <:Dd> <:DZ>; time <:b>.\r\n"
                     "Note<:F\r\nThe <+!>note<-!> text.\r\n\r\n> and on.\r\n\r\n"
                     "<:H<*->\r\nHeader tag text\r\n\r\n>"
                     "<:h<*.>\r\nFooter tag text\r\n\r\n>"
                     "<:I360,0,720,360>Indented<:N author\r\nhidden remark\r\n> text.\r\n\r\n"
                     "<:O+x>struck<:O-x> <:P> <:R1,2,1,720,3,4320,>tabs\tset <:R> back.\r\n\r\n"
                     "<:S+-2>double <:S+300>exact <:S> single.\r\n\r\n"
                     "<:VS+>inserted<:VE+> <:VS->deleted<:VE-> text.\r\n\r\n"
                     "<:X8,-32768;Index \"Main\" \"Sub\">indexed "
                     "<:X11,-32768;TOC 2 \"Contents\">entry <:X3,0;Mark>result<:X~3>.\r\n\r\n"
                     "<:ZMark>marked<:Z~Mark> <:c>column <:f240, Courier,255,0,0>red "
                     "<:f>back <:Q ignored> <:p >\r\n\r\nNew page.\r\n\r\n"),
                 {}});

    f.push_back(Summary("summary3.tny", {"Subject", "Author", "Editor"}));
    f.push_back(Summary("summary5.tny", {"Subject", "Author", "Editor", "Keywords", "Remarks"}));
    // Position decides what a field is, so the empty strings must stay: "3" is the 7th line, "120"
    // the 9th and "Title" the 15th.
    f.push_back(
        Summary("summary20.tny",
                FullSummary({"Subject", "Author", "Editor",  "Keywords", "Remarks",  "",        "3",
                             "",        "120",    "4",       "500",      "2000",     "",        "",
                             "Title",   "",       "Field 9", "Field 10", "Field 11", "Field 12"})));
    // Uses the same note tag as tags.tny but with NoteKind 1 instead of 0, so the set has a
    // document for either value.
    f.push_back({"options.tny",
                 Document().LineNumbering(144).NoteKind(1).WithBody(
                     "Endnote<:F\r\nat the end\r\n>.\r\n\r\n"),
                 {}});
    f.push_back({"frames.tny", FramesDocument(), {}});
    f.push_back({"pictures.tny", PicturesDocument(), {}});
    f.push_back({"nested.tny", NestedDocument(), {}});
    return f;
}

}  // namespace tny
