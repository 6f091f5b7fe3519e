// The run state of the WordPerfect 6 reader.
//
// One Wp6Reader lives for one conversion run, on the heap (a block-mode run has a small
// stack), and every handler receives it. It starts from the values below in every run, so
// nothing one document sets reaches the next.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "reader/box_state.h"
#include "reader/table_state.h"

namespace pvx::wp6 {

// The result of a run that meets a function or packet whose structure is damaged (the code a
// host also sees when the separate converter program is missing).
inline constexpr int kExitDamagedStructure = kExitSeparate;

inline constexpr int kTabStopsMax = 256;
inline constexpr int kColumnsMax = 25;
inline constexpr int kDefaultTabCount = 30;
inline constexpr int kDefaultTabsFilled = 50;
inline constexpr int kDefaultFontSize = 240;  // twips: 12 points

// Justification values.
inline constexpr int kJustifyLeft = 0;
inline constexpr int kJustifyFull = 1;
inline constexpr int kJustifyCentre = 2;
inline constexpr int kJustifyRight = 3;
inline constexpr int kJustifyFullAll = 4;

// Kinds of an open centre or flush-right block (alignment kind).
inline constexpr int kAlignCentreTab = 1;
inline constexpr int kAlignCentre = 2;
inline constexpr int kAlignDotFlushRight = 4;
inline constexpr int kAlignFlushRight = 8;
inline constexpr int kAlignDecimal = 16;

// Relative-size flags.
inline constexpr uint8_t kSizeExtraLarge = 1;
inline constexpr uint8_t kSizeVeryLarge = 2;
inline constexpr uint8_t kSizeLarge = 4;
inline constexpr uint8_t kSizeSmall = 8;
inline constexpr uint8_t kSizeFine = 16;

// Output mode bit 0: text is written and handlers run.
inline constexpr int kOutputText = 1;
inline constexpr int kOutputNormal = 3;

// The formatting state. Sub-document handlers save a copy of the whole record and put it back
// afterwards. Lengths are twips unless said otherwise.
struct DocumentState {
    int32_t line_start = 1;       // the next text opens the line's alignment
    int32_t paragraph_start = 1;  // the next text writes spacing and indents
    int32_t output_mode = kOutputNormal;
    int32_t page_width = 12240;
    int32_t page_length = 15840;
    int32_t orientation = 0;  // 0 portrait, 1 landscape
    int32_t justification = kJustifyLeft;
    int32_t header_distance = 360;
    int32_t footer_distance = 360;
    int32_t header_lines = 0;
    int32_t footer_lines = 0;
    int32_t top_margin = 1440;
    int32_t bottom_margin = 1440;
    int32_t left_margin = 1440;
    int32_t right_margin = 1440;
    int32_t left_indent = 0;
    int32_t right_indent = 0;
    // Indent still to apply at the current paragraph's start: above 0 a first-line indent,
    // below 0 a margin release.
    int32_t temporary_indent = 0;
    int32_t first_line_indent = 0;  // copied into the temporary indent at paragraph ends
    int32_t line_height = 280;
    int32_t line_spacing = 240;
    int32_t size_depth = 0;     // open relative-size attributes
    int32_t current_font = -1;  // an index into the font list; -1 none
    int32_t font_size = kDefaultFontSize;
    int32_t initial_font_packet = 0;  // the font descriptor the initial-font packet names
    int32_t initial_font_size = kDefaultFontSize;
    uint8_t relative_size_flags = 0;
    int32_t tab_count = kDefaultTabCount;
    int32_t tabs_relative = 1;
    int32_t tab_positions[kTabStopsMax] = {};
    uint8_t tab_kinds[kTabStopsMax] = {};  // 'L', 'C', 'R', 'D', 'V', or 0 for none
    uint8_t tab_leaders[kTabStopsMax] = {};
    int32_t alignment_kind = 0;
    int32_t leader_number = '.';
    int32_t leader_set = 0;
    int32_t columns_on = 0;
    int32_t column_count = 0;
    int32_t column_widths[kColumnsMax] = {};
    int32_t column_width_fixed[kColumnsMax] = {};
    int32_t gutter_widths[kColumnsMax] = {};
    int32_t gutter_fixed[kColumnsMax] = {};
    int32_t current_column = 0;  // 0-based
    int32_t colour[3] = {0, 0, 0};
};

struct Wp6FontEntry {
    int32_t number = 0;          // the font's number in the intermediate output
    int32_t packet_id = -1;      // the font descriptor packet it came from; -1 none
    uint16_t alternate_key = 0;  // from a row of the font-entry table packet
    int32_t flag08 = -1;         // descriptor flags: -1 unknown, 0 or 1
    int32_t flag10 = -1;
    std::string name;
};

struct Wp6QueuedPacket {
    uint16_t index;  // its index number
    uint16_t type;
    uint32_t offset;
    uint32_t size;
    uint8_t flags;  // of its index entry
};

inline constexpr int kStyleNameBytes = 42;

struct Wp6StyleEntry {
    uint16_t index = 0;
    uint8_t kind = 0;
    uint8_t next = 0;
    uint16_t value = 0;
    // Two-byte characters (character, set), at most 42 bytes of them, ended by a zero pair.
    std::vector<uint8_t> name;
};

// An open packet sub-stream: the text loop reads a packet instead of the document area.
inline constexpr int kPacketBufferSize = 1048;
struct PacketStream {
    int64_t saved_position = 0;  // of the input file when it was opened
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t unread = 0;  // bytes of the region not yet read from the file
    uint8_t buffer[kPacketBufferSize] = {};
    int32_t buffer_pos = 0;
    int32_t buffer_fill = 0;
    int64_t delivered = 0;
    int64_t limit = 0;
    int push_back = -1;  // a byte queue, made at the first push-back
};

struct FunctionRow;

// One level of the outline definition.
struct OutlineLevel {
    int32_t level = 1;
    char before[8] = {};
    int32_t style = 0;  // 0 arabic, 2 lower letters, 3 upper letters, 4 lower roman, 5 upper
    char after[8] = {};
    int32_t value24 = 0;
    int32_t value28 = 1;
};
inline constexpr int kOutlineLevels = 8;

// The picture of a DateTime record: picture characters and literals, zeros after them.
inline constexpr int kDatePictureBytes = 30;

// Records that stay open across the document text that follows them, and the diversions some
// of them stand on: each is closed by its own end function, and whatever is still open when
// the text that opened it ends is closed there.
enum class ConstructKind { Reference, MergeText, Table };
struct OpenConstruct {
    ConstructKind kind;
    int level;       // the text it was opened in: 0 the document area, more for sub-documents
    int queue = -1;  // a cross-reference's diverted text
};
inline constexpr int kConstructKinds = 3;

// The fonts by number, packet ID and alternate key (the first of the list with each): a
// document can change fonts in every other function. A map is made again when a font's value
// of its kind has changed in place; a font added at the end joins the maps that stand.
struct FontMap {
    bool current = false;
    std::unordered_map<int32_t, int> at;
};
struct FontLookup {
    FontMap by_number;
    FontMap by_packet;
    FontMap by_key;
};

struct Wp6Reader {
    std::string document_path;
    FileHandle input = kNoFile;
    FileHandle output = kNoFile;
    uint32_t index_offset = 0;
    uint32_t document_offset = 0;
    bool streams_open = false;

    DocumentState state;
    std::vector<Wp6FontEntry> fonts;       // in the order the prefix made them
    int font_rows_read = 0;                // rows of font packets looked up so far
    int whole_packets_read = 0;            // font packets read whole so far
    mutable FontLookup font_lookup;        // FontsChanged() when a font changes in place
    std::vector<Wp6QueuedPacket> packets;  // oldest first; looked up newest first
    std::vector<Wp6StyleEntry> styles;     // oldest first; looked up newest first
    // Functions name packets and styles by index number: the position in packets and styles
    // of each number's newest entry (-1 none), so that a lookup costs the same whatever the
    // size of the index.
    std::vector<int32_t> packet_at;
    std::vector<int32_t> style_at;
    bool has_summary = false;
    uint32_t summary_offset = 0;
    uint32_t summary_size = 0;

    // Values beside the formatting state.
    bool pending_alignment = false;  // a centre or flush-right block the justification opened
    int32_t column_tenths = 0;       // the current column in tenths of an inch
    int32_t left_position = 1440;    // the current left position
    int32_t space_after_twips = 0;
    int32_t space_after_lines = 0;
    int32_t page_breaks = 1;
    // A soft-hyphen line end was the last thing handled, and the byte being handled follows
    // one: a soft return there has nothing left to write.
    bool soft_hyphen_end = false;
    bool after_soft_hyphen_end = false;

    // The function being handled: its row, and the code and subgroup the dispatcher read.
    const FunctionRow* current_row = nullptr;
    int current_code = 0;
    int current_subgroup = 0;
    std::vector<std::unique_ptr<PacketStream>> streams;  // innermost last
    OutlineLevel outline[kOutlineLevels];

    // Sub-documents: the text nesting level, the records still open, and how many bytes the
    // packets may still deliver (packets that name one another cannot make a run endless).
    int text_level = 0;
    std::vector<OpenConstruct> constructs;
    // Per text level, the constructs of each kind open in it, and the cross-references whose
    // text is diverted: what a closing function looks for is known to be there before the
    // stack is walked.
    std::vector<std::array<int32_t, kConstructKinds>> constructs_open;
    int32_t diverted_references = 0;
    int64_t packet_budget = int64_t{256} << 10;  // bytes
    int64_t packet_streams = 4096;               // sub-streams that may still be opened

    // Page, line and box groups.
    int32_t margin_adjust_left = 10;
    int32_t margin_adjust_right = 10;
    int32_t line_numbering_flags = 0;
    int32_t line_numbering_distance = 0;
    BoxState* box = nullptr;  // the box function being handled, for its packets' readers
    bool in_initial_characters = false;

    // Notes, page numbers and dates.
    int32_t footnote_counter = 1;
    int32_t endnote_counter = 1;
    int32_t page_number_style = 0;
    int32_t page_number_position = 0;
    uint8_t date_picture[kDatePictureBytes] = {'3', ' ', '1', ',', ' ', '4'};

    TableState table;

    // References, marks and generated text.
    bool reference_open = false;  // a reference opened by 0xD4 0x34 awaits its close
    bool bookmark_toggle = false;
    int32_t generated_kind = 0;
    std::string caption;  // of the next generated text of kind 1
};

// The reader of the run in progress, for the byte callbacks of the packet sub-streams.
Wp6Reader* ActiveReader();
void SetActiveReader(Wp6Reader* reader);

}  // namespace pvx::wp6
