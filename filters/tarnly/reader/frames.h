// Frames of a document: text frames, tables, and pictures and objects, read from their "[frm]"
// sections while the sections are read, and written where they belong: at the anchor tag
// that names them in the text, or at the start of the estimated page they stand on.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// Reads a "[frm]" section after its header line: the frame number, the flags, then the
// frame of its kind. A frame of no known kind is skipped.
void ReadFrame(TarnlyReader& r);

void ReadTextFrame(TarnlyReader& r, int32_t flags, int32_t number);
void ReadTable(TarnlyReader& r, int32_t flags, int32_t number);
void ReadPictureFrame(TarnlyReader& r, int32_t flags, int32_t number);

// Copies a converted frame or table into the output; each is written once.
void EmitTextFrame(TarnlyReader& r, size_t index);
void EmitTable(TarnlyReader& r, size_t index);
// Writes a picture or object; in_cell leaves out the frame records around it.
void EmitObject(TarnlyReader& r, size_t index, bool in_cell);
// Writes every frame anchored to this page.
void EmitPageFrames(TarnlyReader& r, int64_t page);
// The anchor tag "A" or "t": the object, else the text frame, else the table it names.
void EmitAnchored(TarnlyReader& r, int32_t anchor);

// The "[Embedded]" list at the end of the document file.
void ReadEmbeddedList(TarnlyReader& r);

// The border word of FrameBegin from a frame's border flags and kind.
int FrameBorderWord(int32_t border_flags, int32_t kind);
// FrameBegin's anchor: 0 for a frame in the text, 1 for one on a page.
inline int FrameAnchorValue(int32_t flags) {
    return (flags & kFrameInText) != 0 ? 0 : 1;
}

// A field line's value k (k blanks skipped; 0 when the line ends first).
int32_t FieldValue(const std::string& line, int k);

// Frees every queue the frames still hold.
void FreeFrames(TarnlyReader& r);

}  // namespace pvx::tarnly
