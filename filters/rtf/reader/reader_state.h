// The run state of the RTF reader.
//
// One RtfReader lives for one conversion run, on the stack of the document routine, and
// every handler receives it. It starts from the values below in every run: nothing that one
// document sets can reach the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/layout_state.h"
#include "reader/picture_state.h"
#include "reader/subdoc_state.h"
#include "reader/tab_list.h"
#include "shared/rtf_charset.h"
#include "shared/rtf_document_state.h"

namespace pvx::rtf {

// The control-word areas hold 79 letters and a terminator. A longer run of letters is read
// on but not stored; such a word is never in the keyword table.
inline constexpr int kControlWordArea = 80;

struct ControlWordArea {
    char letters[kControlWordArea] = {};
    int length = 0;         // letters stored
    bool overlong = false;  // more letters came than the area holds
};

// Paragraph state beside the fields of RtfDocumentState.
struct ParagraphState {
    int32_t left_indent = 0;
    int32_t first_indent = 0;  // relative to the left indent
    int32_t right_indent = 0;
    int32_t space_before = 0;
    bool centre_open = false;
    bool flush_right_open = false;
    bool right_tab_open = false;
    bool full_justification = false;
    bool continuation_line = false;
    bool indent_written = false;
    bool margins_written = false;
    bool indent_run_written = false;
    bool tabs_defined = false;
    int32_t shading = 0;
    int32_t last_shading_written = 0;
    int32_t border = 0;
    int32_t last_border_written = 0;
    int32_t default_tab_width = 720;
    int32_t saved_line_width = 0;
    // Inside a {\listtext ...} or {\pntext ...} group: the number of a list item, which
    // writers begin with \pard\plain so that it carries none of its paragraph's formatting.
    // Its group ends before the paragraph's text, so the \pard there resets nothing.
    bool in_number_text = false;
    // The style in force is the one the paragraph before carried over its end: neither \pard
    // nor \s has come since. A number text that writers put ahead of the paragraph's own
    // \pard\plain\s belongs to the paragraph after, not to that style.
    bool style_carried_over = false;
    // The last paragraph end wrote its style's end behind its HardReturn.
    bool style_ended_behind = false;
    // A number text waiting for its paragraph's content, as its RTF from the opening brace;
    // and one given back to be read now.
    std::string held_number_text;
    bool number_text_released = false;
    // The group depth around a destination opened while a number text waits; -1 none.
    int32_t destination_level = -1;
    // The group depth the waiting number text stood at.
    int32_t number_text_level = 0;
};

struct TabState {
    TabList current;
    TabList written;  // the stops as last written, compared before writing again
};

// Character attribute bits (RtfCharAttributes).
namespace attr {
inline constexpr int32_t kBold = 0x1;
inline constexpr int32_t kItalic = 0x2;
inline constexpr int32_t kUnderline = 0x4;
inline constexpr int32_t kStrikeout = 0x8;
inline constexpr int32_t kDoubleUnderline = 0x10;
inline constexpr int32_t kAllCaps = 0x20;
inline constexpr int32_t kSmallCaps = 0x40;
inline constexpr int32_t kSuperscript = 0x80;
inline constexpr int32_t kSubscript = 0x100;
inline constexpr int32_t kStyleFont = 0x200;  // marker: a style's font was applied
inline constexpr int32_t kHidden = 0x400;
inline constexpr int32_t kRevised = 0x1000;
inline constexpr int32_t kShadow = 0x2000;
inline constexpr int32_t kStyleSize = 0x4000;  // marker: a style's size was applied
inline constexpr int32_t kOutline = 0x8000;
inline constexpr int32_t kDeleted = 0x10000;
inline constexpr int32_t kMarkers = kStyleFont | kStyleSize;
}  // namespace attr

struct CharacterState {
    int32_t requested = 0;
    int32_t written = 0;
    int32_t size = 24;  // half points
    int32_t written_size = 0;
    int32_t rtf_font = 0;
    int32_t mapped_font = 0;
    int32_t default_font = 0;
    bool line_draw = false;
    int32_t language = -1;
    int32_t underline_mode = 2;
    bool hidden_open = false;
    bool deleted_open = false;
    bool annotation_mode = false;
    bool annotation_ended = false;
    bool table_aside = false;
    // \ucN: the stand-in characters that follow each \uN.
    int32_t unicode_skip = 1;
    // The text being read has no font of its own (the information group's fields): its
    // bytes are in the document's code page whatever font the text around it is in.
    bool fontless_text = false;
};

inline constexpr int kColorEntries = 32;

struct RtfColor {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

struct RtfColorTable {
    RtfColor entries[kColorEntries];
    int count = 0;  // closed entries
    int32_t requested = -1;
    int32_t written = -1;
};

// What a brace saves and the matching brace restores.
struct GroupSlot {
    int32_t requested;
    int32_t size;
    int32_t mapped_font;
    int32_t written_size;
    int32_t rtf_font;
    int32_t color;
    int32_t paragraph_flags;
    int32_t left_indent;
    int32_t first_indent;
    int32_t right_indent;
    bool annotation_mode;
    bool in_table;
    int32_t language;
    int32_t unicode_skip;
    bool in_number_text;
};

// The group stack grows as deep as the document nests, so a closing brace always restores
// the state of its own opening brace.
struct RtfGroupState {
    std::vector<GroupSlot> slots;
};

inline constexpr int kMaxDocumentFonts = 149;
inline constexpr int kFontEntries = 150;
inline constexpr int kFontNamePool = 3000;

struct RtfFontEntry {
    int32_t rtf_number = 0;
    int32_t mapped_number = -1;  // -1 without a font map
    int32_t name = 0;            // offset of the face name in the name pool
    int32_t charset = -1;        // \fcharset; -1 when the entry gives none
};

struct RtfFontTable {
    int count = 0;
    RtfFontEntry entries[kFontEntries];
    char name_pool[kFontNamePool] = {};
    int map_entry_count = 0;
    // The RTF font number of the last document font named exactly "MS LineDraw"; -1 none.
    int32_t line_draw_font = -1;
};

struct RtfReader {
    RtfDocumentState doc;
    ControlWordArea word;
    ParagraphState para;
    TabState tabs;
    CharacterState chars;
    RtfColorTable colors;
    RtfGroupState groups;
    RtfFontTable fonts;
    TableState table;
    FrameState frame;
    StyleState styles;
    PageState page;
    SectionState section;
    SubDocumentState sub;
    OutputHold hold;
    FieldState fields;
    EntryState entry;
    PictureState pictures;
    // The open table set aside while an annotation's hidden text is written.
    TableSnapshot annotation_table;

    int charset = kRtfCharsetWindows;
    // \ansicpgN: the code page of the document's bytes where no font says otherwise.
    int32_t ansi_code_page = 1252;
    // A character the intermediate format cannot carry was dropped, and the run says so.
    bool uncarried_noted = false;
    // 2 when the run's version code asks for it, or a font table or numbering text raised it.
    int input_level = 0;
    std::string font_map_name = "rtf-xxx.dat";
    std::string source_path;
    // The font table has just been read: the closing brace's restore looks the current font
    // up again.
    bool font_table_just_read = false;
};

}  // namespace pvx::rtf
