// The Word 6 writer's run state: one record, reset at the start of every run to the values
// the filter has when it is loaded, so that two runs of one loaded filter write the same
// document from the same intermediate file.
//
// Positions are offsets in the stream "WordDocument"; the text starts at 768, so a character
// position written into a Word table is the offset less 768.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "writer/properties.h"
#include "writer/style_closing.h"

namespace word6::writer {

inline constexpr int32_t kTextStart = 768;

// A table kept on a temporary while the document is read and copied into the stream at the
// end (a paged cache on a file beside the intermediate file). handle -1: not open.
struct TableCache {
    int handle = -1;
    std::string name;
};

// The fields of the file information block that the table writers fill in.
struct FibRecord {
    int32_t fc_min = kTextStart;
    int32_t fc_mac = 0;
    int32_t cb_mac = 0;
    int32_t ccp_text = 0, ccp_ftn = 0, ccp_hdd = 0, ccp_mcr = 0, ccp_atn = 0, ccp_edn = 0;
    int32_t fc_stshf = 0, lcb_stshf = 0;
    int32_t fc_plcffnd_ref = 0, lcb_plcffnd_ref = 0, fc_plcffnd_txt = 0, lcb_plcffnd_txt = 0;
    int32_t fc_plcfand_ref = 0, lcb_plcfand_ref = 0, fc_plcfand_txt = 0, lcb_plcfand_txt = 0;
    int32_t fc_plcfsed = 0, lcb_plcfsed = 0;
    int32_t fc_plcfhdd = 0, lcb_plcfhdd = 0;
    int32_t fc_bte_chpx = 0, lcb_bte_chpx = 0;
    int32_t fc_bte_papx = 0, lcb_bte_papx = 0;
    int32_t fc_sttbfffn = 0, lcb_sttbfffn = 0;
    int32_t fc_plcffld_mom = 0, lcb_plcffld_mom = 0, fc_plcffld_hdr = 0, lcb_plcffld_hdr = 0;
    int32_t fc_plcffld_ftn = 0, lcb_plcffld_ftn = 0, fc_plcffld_atn = 0, lcb_plcffld_atn = 0;
    int32_t fc_sttbfbkmk = 0, lcb_sttbfbkmk = 0, fc_plcfbkf = 0, lcb_plcfbkf = 0;
    int32_t fc_plcfbkl = 0, lcb_plcfbkl = 0;
    int32_t fc_dop = 0, lcb_dop = 0;
    int32_t fc_sttbf_assoc = 0, lcb_sttbf_assoc = 0;
    int32_t pn_chp_first = 0, pn_pap_first = 0, cpn_bte_chp = 0, cpn_bte_pap = 0;
    int32_t fc_plcfend_ref = 0, lcb_plcfend_ref = 0, fc_plcfend_txt = 0, lcb_plcfend_txt = 0;
    uint8_t has_pictures = 0;
};

// A Word 6 date and time.
struct DateTimeRecord {
    uint8_t minute = 0;
    uint8_t hour = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    int32_t year = 0;  // since 1900
    uint8_t weekday = 0;
};

struct DocumentProperties {
    uint8_t facing_pages = 0;
    uint8_t header_footer_set = 0;
    // Always 720: the intermediate stream names no default tab interval. Readers give a
    // document's default stops as stops of each paragraph, so those of another interval
    // arrive as stops of the paragraphs' own and are written so.
    int32_t default_tab_width = 720;
    DateTimeRecord created;
    DateTimeRecord revised;
    int32_t revision = 0;
    int32_t editing_minutes = 0;
    int32_t words = 0;
    int32_t characters = 0;
    int32_t pages = 0;
};

// A style of the document's style sheet: its name, its kind, the character record its
// definition built (the text's font and size give way to it) and its two encoded lists.
struct StyleEntry {
    std::string name;
    bool character = false;
    CharacterProperties chp;
    std::string char_list;  // sprms
    std::string para_list;  // the 16-bit style index, then sprms
    HeldValues held;        // what its closing codes can switch off (see style_closing.h)
};

// A field of one of the document's texts: the stream positions of its marks (-1 while not
// written), its Word field type and its flags.
struct FieldRecord {
    int32_t begin = 0;
    int32_t separator = -1;
    int32_t end = -1;
    int32_t type = 0;
    int32_t flags = 0;
};

// A bookmark: its name as first met (at most 40 characters), its first position and its limit
// (stream positions; -1 while not known).
struct BookmarkRecord {
    std::string name;
    int32_t first = -1;
    int32_t limit = -1;
};

// The texts kept apart from the main text, captured while it is read and written after it.
enum SubdocumentQueue : int {
    kEvenHeader = 0,
    kOddHeader,
    kEvenFooter,
    kOddFooter,
    kFirstHeader,
    kFirstFooter,
    kFootnoteTexts,
    kEndnoteTexts,
    kAnnotationTexts,
    kCaptureQueues
};

// A font of the document's font table: its face name (at most 65 bytes) and family code 0-3.
struct FontRecord {
    std::string name;
    uint8_t family = 0;
};

struct WriterState {
    // Files.
    int input = -1;   // the intermediate file
    int stream = -1;  // the paged cache over the stream "WordDocument"
    bool docfile_open = false;
    std::string document_path;

    // The text: every character of the main text in order, and the last one put there (-1:
    // none yet).
    int text_queue = -1;
    int last_text = -1;
    int32_t position = kTextStart;  // the stream offset of the next character
    int held = -1;  // a character that comes next, after the section break it waited for
    // A page break right behind a paragraph mark, not written yet: when a section's codes
    // follow it, the mark becomes the section mark and the section begins a new page.
    bool page_break_held = false;

    // Change flags the handlers set and the driver acts on before the next character.
    int char_changed = 0;
    int para_changed = 0;
    int section_changed = 0;
    bool first_section = true;
    int code = 0;  // the code just dispatched

    // Tables: table mode, the cell the state machine is in, the cells opened in the row.
    int table_mode = 0;
    int current_cell = -1;
    int cells_opened = -1;

    // A font switched for one character, to be given back after it.
    bool font_saved = false;
    Prop<int32_t> saved_font;

    // Paragraph state that outlives one paragraph.
    int inside_paragraph = 0;
    int indents_computed = 0;
    int back_to_normal = 0;
    int restore_justification = 0;
    int cell_shading_used = 0;
    int saved_cell_justification = -1;
    int current_cell_index = 0;
    int numbering_defined = 1;
    NumberingRecord numbering;

    // Margins of the last LeftRightMargins, restored when text columns end.
    int32_t saved_left_margin = 1800;
    int32_t saved_right_margin = 1800;

    // Property records: what the last run was written with, and what the codes ask for next.
    CharacterProperties char_written, char_pending;
    ParagraphProperties para_written, para_pending;
    SectionProperties section_written, section_pending;

    // The file information block and the document properties.
    FibRecord fib;
    DocumentProperties dop;

    // Formatted disk pages: runs and their properties until the pages are written.
    TableCache para_runs, para_props, para_bin_positions, para_bin_pages;
    TableCache char_runs, char_props, char_bin_positions, char_bin_pages;
    // Sections: their end positions, property lists and the lists' stream offsets.
    TableCache section_positions, section_props, section_offsets;

    // The style sheet: "Normal" and "Default Paragraph Font" when the input defines them, and
    // the document's own styles in definition order, with their numbers by name.
    bool normal_defined = false;
    bool default_font_defined = false;
    StyleEntry normal_style, default_font_style;
    std::vector<StyleEntry> styles;
    std::unordered_map<std::string, int> style_numbers;
    int style_index = 0;  // the index the last NamedFormatBegin resolved to
    // Between a paragraph style's NamedFormatBegin and its NamedFormatEnd: an attribute the
    // text switches off there is kept off against the style.
    bool paragraph_style_open = false;
    // A paragraph style began after the last paragraph mark: its end before the next mark
    // belongs to the paragraph it began, even one without text.
    bool style_begun_since_mark = false;
    // A style's end met after the last character, before the paragraph's mark: the mark is
    // formatted by its paragraph's style (see AddCharacter), with the hidden and revision
    // marking in force there.
    bool mark_chp_held = false;
    CharacterProperties mark_chp;
    // A style's closing codes in front of a mark (see style_closing.h): between its end and
    // the end of its codes, the paragraph as the end found it; after, the closing values of
    // the properties in closing_mask, held for the paragraph after the mark.
    bool style_closing = false;
    ParagraphProperties closing_from;
    ParagraphProperties closing_to;
    unsigned closing_mask = 0;
    // Paragraph codes met behind the paragraph's last character: the paragraph as that
    // character had it (a story's supplied last mark takes it).
    bool codes_after_text = false;
    ParagraphProperties pap_at_last_character;

    // The font table, in font-number order, and the numbers by face name.
    std::vector<FontRecord> fonts;
    std::unordered_map<std::string, int> font_numbers;
    bool fonts_full = false;
    // The associated strings (the document summary), as written into the document.
    std::string summary_strings;

    // Sub-documents: the capture queues (-1 until first used), the reference positions in
    // the main text (character positions), and which kinds the document has.
    int capture[kCaptureQueues] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<int32_t> footnote_refs, endnote_refs, annotation_refs;
    bool headers_used = false, footnotes_used = false, endnotes_used = false,
         annotations_used = false;
    // The text being read: 0 the main text, 1 headers and footers, 2 notes, 3 annotations.
    int subdoc_kind = 0;
    // The stories once converted: their text, and the end of each (relative to the start of
    // its kind's text, from 0).
    int story_text[4] = {-1, -1, -1, -1};  // footnotes, headers, annotations, endnotes
    std::vector<int32_t> footnote_ends, header_ends, annotation_ends, endnote_ends;

    // Fields of the four texts, by sub-document kind.
    std::vector<FieldRecord> fields[4];

    // Pictures: the one a PictureHeader announced (format -1: none), the bytes of all placed
    // pictures in a byte queue, each one's descriptor and number, and where its block went.
    int32_t picture_format = -1;
    int32_t picture_width = 0, picture_height = 0;
    int32_t picture_goal_width = 0, picture_goal_height = 0;
    int32_t picture_count = 0;  // bytes of the current picture
    int32_t picture_number = 0x70000000;
    bool picture_line_spacing = false;
    // From the end of a picture's paragraph, whose spacing went back to none, to the next
    // character.
    bool picture_spacing_ended = false;
    int picture_queue = -1;
    std::vector<std::string> picture_headers;  // 58-byte descriptors
    std::vector<int32_t> picture_offsets;      // by picture number less the first

    // Bookmarks in the order first met, and their numbers by name in ASCII lower case.
    std::vector<BookmarkRecord> bookmarks;
    std::unordered_map<std::string, int> bookmark_numbers;

    // The end of the last character run recorded: a run ending there again is empty.
    int32_t last_run_end = 0;

    // Records of the intermediate file: ESC bytes less RS bytes read; above 0 at the end when
    // the file ends inside a record.
    int64_t record_balance = 0;
};

WriterState& W();
// Back to the initial values, for a new run.
void ResetWriterState();

}  // namespace word6::writer
