// The reader's state for sub-documents (headers, footers, footnotes), the information group,
// fields, bookmarks and index entries.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/layout_state.h"
#include "reader/tab_list.h"

namespace pvx::rtf {

enum class SubDocumentKind { kHeaderFooter, kFootnote };

// One open header, footer or note: where it ends and the main text's state it set aside.
struct SubDocument {
    SubDocumentKind kind = SubDocumentKind::kHeaderFooter;
    int32_t level = 0;  // the group depth at which its closing brace arrives
    bool first_page = false;
    bool deferred = false;  // its output goes to the title-page queue

    TabSnapshot tabs;
    TableSnapshot table;
    int32_t line_width = 0;
    int32_t line_spacing = 240;
    int32_t last_line_spacing_written = 240;
    bool centre_open = false;
    bool flush_right_open = false;
    bool right_tab_open = false;
    bool full_justification = false;
    int32_t paragraph_flags = 0;
    int32_t border = 0;
    int32_t last_border_written = 0;

    // A note's character state at its start.
    int32_t requested = 0;
    int32_t written = 0;
    int32_t written_font = 0;
    int32_t mapped_font = 0;
};

struct SubDocumentState {
    // Innermost last: a closing brace is checked against the one opened last.
    std::vector<SubDocument> open;
    int32_t selection = 4;  // which header or footer was last started
    int32_t half_lines = 2;
    int32_t height = 0;  // twips
    bool title_page = false;
    // Headers and footers met on the first page of a title-page document wait here for the
    // first page break; -1 none.
    int title_queue = -1;
    // 0 footnote, 2 endnote. A note is a footnote at the foot of its page unless the document
    // says otherwise (\endnotes) or the note itself does (\ftnalt).
    int note_kind_default = 0;
    int32_t footnote_number = 1;
    int32_t endnote_number = 1;
    bool reference_mark = false;
};

// Output held in a queue from the stream's first record until the document's text begins, so
// that an information group met meanwhile can put its summary directly behind that record.
struct OutputHold {
    int queue = -1;
    bool active = false;
};

struct FieldState {
    int nesting = 0;               // fields being read, one inside the result of another
    bool public_bookmark = false;  // a \bkmkpub in the bookmark's name
};

struct EntryState {
    bool in_entry = false;  // an index or contents entry is being read
    bool hidden = false;    // the entry's text is hidden
};

}  // namespace pvx::rtf
